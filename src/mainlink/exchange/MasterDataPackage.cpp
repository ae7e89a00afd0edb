// The master-data package: units, item groups, items, barcodes, item units, prices, kit
// components and alternatives.
#include <future>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/MasterDataTables.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageTextWriter.h"
#include "mainlink/exchange/PackageTexts.h"
#include "mainlink/exchange/PackageXml.h"
#include "platform/db/AsciiCase.h"
#include "platform/sys/TextCharacters.h"

using namespace exchange;

namespace {

// The Options row (user -1) of the last item change the branch holds; the item-change
// reader moves it too.
constexpr const char* kItemsLogPosition = "Items_Log_P_ID";

std::string Joined(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

// A record as a refusal names it: the value of its first key column, printable.
std::string RecordName(pugi::xml_node row, const MasterTable& t) {
  for (const Column& c : t.columns)
    if (db::SameName(c.column, t.keys.front())) return sys::PrintableText(row.attribute(c.attr).value(), sys::TextLines::One);
  return {};
}

const Column* ColumnNamed(const MasterTable& t, const std::string& name) {
  for (const Column& c : t.columns)
    if (db::SameName(c.column, name)) return &c;
  return nullptr;
}

// Why the database would refuse the child's rows on a column that holds each value once: a
// row gives such a column the value of another record, one the database keeps beside the
// package's rows or one the package brings first. Empty when no row does. Read on the
// database as it stands without the package (the package's writes rolled back).
std::string FindTaken(db::Connection& c, const MasterTable& t, pugi::xml_node child) {
  const auto keyOf = [&](auto valueOf) {
    std::string k;
    for (const std::string& key : t.keys) k += valueOf(key) + '\x1f';
    return k;
  };
  std::unordered_set<std::string> brought;
  for (pugi::xml_node row : Elements(child))
    brought.insert(keyOf([&](const std::string& key) {
      const Column* col = ColumnNamed(t, key);
      return std::string(col ? row.attribute(col->attr).value() : "");
    }));
  for (const std::string& unique : t.uniques) {
    const Column* u = ColumnNamed(t, unique);
    if (!u) continue;
    std::string select;
    for (const std::string& key : t.keys) select += key + ", ";
    const db::QueryResult r = c.query("Select " + select + unique + " From " + t.tn);
    if (!r.ok) return {};
    // value -> (the record's key, its name)
    std::unordered_map<std::string, std::pair<std::string, std::string>> holder;
    std::unordered_set<std::string> kept;
    for (const auto& row : r.rows) {
      size_t i = 0;
      const std::string key = keyOf([&](const std::string&) { return row[i++].AsString(); });
      kept.insert(key);
      // A record the package brings again takes the package's value.
      if (t.updatesExisting && brought.count(key)) continue;
      holder[row[t.keys.size()].AsString()] = {key, row[0].AsString()};
    }
    for (pugi::xml_node row : Elements(child)) {
      const std::string key = keyOf([&](const std::string& k) {
        const Column* col = ColumnNamed(t, k);
        return std::string(col ? row.attribute(col->attr).value() : "");
      });
      // A row that exists is left alone where rows are only added.
      if (!t.updatesExisting && kept.count(key)) continue;
      const std::string value = row.attribute(u->attr).value();
      const auto it = holder.find(value);
      if (it != holder.end() && it->second.first != key)
        return text::ValueTaken(t.tn, RecordName(row, t), unique, sys::PrintableText(value, sys::TextLines::One),
                                sys::PrintableText(it->second.second, sys::TextLines::One));
      holder[value] = {key, RecordName(row, t)};
    }
  }
  return {};
}

}  // namespace

std::string TExpVoucher::Items_Export_Rec_gen(Tx11AdoConnection& Conn, int& /*OperationTime*/,
                                              int& /*OperationDate*/) {
  ErrorMsg.clear();
  ItemsPosition = 0;
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return {};
  const db::QueryResult last = c->query("Select Max(P_Id) From Items_Log");
  if (!last.ok) {
    ErrorMsg = last.error;
    return {};
  }
  ItemsPosition = last.scalar().AsInteger();
  const std::vector<MasterTable>& tables = MasterTables();
  auto select = [c](const MasterTable* t) {
    return c->query("Select " + SelectList(t->columns) + " From " + t->tn + " Order By " + Joined(t->keys));
  };
  // Each table is read while the one before it is written out; the connection serves one
  // thread at a time, the one reading. Hundreds of thousands of rows: written straight out
  // rather than built as a document.
  std::future<db::QueryResult> next = std::async(std::launch::async, select, &tables.front());
  std::optional<PackageTextWriter> out;
  for (size_t i = 0; i < tables.size(); ++i) {
    const MasterTable& t = tables[i];
    const db::QueryResult r = next.get();
    if (!r.ok) {
      ErrorMsg = r.error;
      return {};
    }
    // Without units there is no master data worth sending.
    if (!out && r.rows.empty()) return {};
    if (i + 1 < tables.size()) next = std::async(std::launch::async, select, &tables[i + 1]);
    if (!out) {
      out.emplace("ItemsData");
      // Where the item data stood: the receiver takes nothing older than what it holds.
      out->attr("P_ID", ItemsPosition);
    }
    out->open(t.element);
    out->attr("TN", t.tn);
    if (t.countsRows) out->attr("RN", static_cast<long long>(r.rows.size()));
    for (const auto& row : r.rows) out->row(t.columns, row);
    out->close();
  }
  return out->finish();
}

bool TImportVoucher::Items_Data_Import_All(Tx11AdoConnection& Conn, const std::string& XmlStr) {
  ErrorMsg.clear();
  ErrorDetail.clear();
  pugi::xml_document doc;
  std::string tn, statement;
  LogLines log;
  auto failed = [&](const std::string& why) {
    ErrorMsg = why;
    log.add("Import All Items (" + tn + ")(" + statement + ")Error:" + why);
    return false;
  };
  // The database's own words go to the log; the user reads what they mean for the package.
  auto refusedByDb = [&](const std::string& dbText) {
    ErrorDetail = dbText;
    log.add("Import All Items (" + tn + ")(" + statement + ")Error:" + dbText);
    return failed(text::DatabaseRefused(tn));
  };
  const Loaded loaded = LoadPackage(XmlStr, doc, ErrorMsg, "ItemsData");
  if (loaded == Loaded::Empty) return true;
  if (loaded == Loaded::Failed) return failed(ErrorMsg);
  std::optional<int64_t> made;
  if (doc.document_element().attribute("P_ID")) {
    int64_t p = 0;
    std::string why;
    if (!ReadInt(doc.document_element(), "P_ID", p, why)) return failed(why);
    made = p;
  }
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return failed(ErrorMsg);
  PackageTx tx(*c);
  if (!tx.begun()) return refusedByDb(tx.error());
  // One item-data package or item-change package at a time, judged against the position
  // held under that lock: a late or resent package never sets newer figures back.
  if (!c->lockNextKey("Options", kItemsLogPosition)) return refusedByDb(c->lastError());
  const long long held = ParseInt(ReadOption(Conn, kItemsLogPosition, db::Value("0"), -1).AsString()).value_or(0);
  if (made && *made < held) {
    return failed(text::StaleItems(*made, held));
  }
  // A package from before packages said where they stood: taken only while nothing newer is
  // held here, as nothing tells how old it is.
  if (!made && held > 0) {
    return failed(text::ItemsOfUnknownAge(held));
  }
  for (pugi::xml_node child : Elements(doc.document_element())) {
    tn = child.attribute("TN").value();
    const MasterTable* t = MasterTableByTN(tn);
    if (!t) continue;
    if (t->countsRows && std::string_view(child.attribute("RN").value()) == "0") continue;
    std::vector<std::string> names;
    for (const auto& col : t->columns) names.push_back(col.column);
    const std::vector<ColumnRule> rules = ColumnRules(*c, t->tn, t->columns);
    // The rows were written, or not, by a database that refused one: what it refused is
    // worked out on the database as it was, and said by name when it is a value taken.
    auto writeFailed = [&](const RowWriter& w) {
      statement = w.statement();
      const std::string dbText = w.error();
      tx.rollback();
      const std::string taken = FindTaken(*c, *t, child);
      if (taken.empty()) return refusedByDb(dbText);
      ErrorDetail = dbText;
      log.add("Import All Items (" + tn + ")(" + statement + ")Error:" + dbText);
      return failed(taken);
    };
    RowWriter w(*c, t->tn, names, t->keys, t->updatesExisting ? RowWriter::Mode::Upsert : RowWriter::Mode::InsertNew,
                [&](const std::string& s) {
                  statement = s;
                  log.add(tn, s);
                });
    int n = 0;
    for (pugi::xml_node row : Elements(child)) {
      ++n;
      db::Params values(t->columns.size());
      std::string why;
      for (size_t i = 0; i < t->columns.size(); ++i)
        if (!ReadColumn(row, t->columns[i], values[i], why, &rules[i]))
          return failed(text::InRow(tn + " " + RecordName(row, *t), n, why));
      if (!w.add(std::move(values))) return writeFailed(w);
    }
    if (!w.flush()) return writeFailed(w);
  }
  // The item-change reader goes on from here: changes at or below this position are in
  // the rows just taken.
  if (made && *made > held && !WriteOption(Conn, kItemsLogPosition, db::Value(std::to_string(*made)), -1))
    return refusedByDb(Conn.ErrorMessage);
  if (!tx.commit()) return refusedByDb(tx.error());
  return true;
}
