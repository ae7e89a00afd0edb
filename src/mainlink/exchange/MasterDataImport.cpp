// Reading the master-data package into the branch. The whole package is checked first,
// reading only, so a package refused for anything it holds changes nothing; then its rows
// are written a slice at a time, each slice a unit of its own, so the other users' saves go
// through between two slices whatever the size of the package. Every row is a master's
// current state at the main stock, matched by its key: a download that stops part way keeps
// what its slices wrote, and running it again completes it.
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/schema/MasterReferences.h"
#include "foundation/schema/NamedRecordChecks.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/MasterDataTables.h"
#include "mainlink/exchange/NamedRecords.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageTexts.h"
#include "mainlink/exchange/PackageXml.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/LongTask.h"
#include "platform/sys/TextCharacters.h"

using namespace exchange;

namespace {

// The Options row (user -1) of the last item change the branch holds; the item-change
// reader moves it too.
constexpr const char* kItemsLogPosition = "Items_Log_P_ID";

// Rows a slice writes: about half a second on SQLite under load, far below the limit a
// save waits within.
constexpr int kSliceRows = 10000;

// One download of all items data at a time in this server: two written slice by slice side
// by side would leave rows of the older package over rows of the newer.
std::mutex downloading;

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
// database as it stands, outside any unit.
std::string FindTaken(db::Connection& c, const MasterTable& t, pugi::xml_node child, bool partWay) {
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
                                sys::PrintableText(it->second.second, sys::TextLines::One), partWay);
      holder[value] = {key, RecordName(row, t)};
    }
  }
  return {};
}

// The records deleted here (the notes the named-record checks read): a row naming one is
// refused by the database unless the package brings that record again before the row.
class DeletedHere {
 public:
  bool load(db::Connection& c, std::string& error) {
    const db::QueryResult r = c.query(std::string("Select Master, Record_id From ") + schema::kDeletedRecordsTable);
    if (!r.ok) {
      error = r.error;
      return false;
    }
    for (const auto& row : r.rows) notes_.insert(Note(row[0].AsString(), row[1].AsString()));
    return true;
  }

  // The columns of the table's rows that name a record, as the named-record checks see them.
  struct Naming {
    size_t index;
    std::string column, master;
  };
  static std::vector<Naming> NamingColumns(const MasterTable& t) {
    std::vector<Naming> out;
    for (const schema::ColumnReference& r : schema::ColumnReferences()) {
      if (r.setting != 0 || !db::SameName(r.table, t.tn)) continue;
      if (r.kind != schema::ReferenceKind::Names && r.kind != schema::ReferenceKind::BelongsTo) continue;
      for (size_t i = 0; i < t.columns.size(); ++i)
        if (db::SameName(t.columns[i].column, r.column)) out.push_back({i, t.columns[i].column, r.master});
    }
    return out;
  }

  // The first record the row names that was deleted here; nothing when none is.
  std::optional<NamedRecords::Missing> named(const std::vector<Naming>& naming, const db::Params& row) const {
    if (notes_.empty()) return std::nullopt;
    for (const Naming& n : naming) {
      if (row[n.index].isNull()) continue;
      const std::string value = row[n.index].AsString();
      if (notes_.count(Note(n.master, value))) return NamedRecords::Missing{n.master, n.column, value, true};
    }
    return std::nullopt;
  }

  // A record the package brings: writing it takes its note away.
  void brought(const MasterTable& t, const db::Params& row) {
    if (notes_.empty() || t.keys.size() != 1) return;
    for (size_t i = 0; i < t.columns.size(); ++i)
      if (db::SameName(t.columns[i].column, t.keys.front())) notes_.erase(Note(t.tn, row[i].AsString()));
  }

 private:
  static std::string Note(const std::string& master, const std::string& id) { return db::AsciiLower(master) + '\x1f' + id; }
  std::unordered_set<std::string> notes_;
};

// One child of the package as it is written: its table, its rows and what its columns take.
struct Part {
  const MasterTable* table;
  pugi::xml_node child;
  std::vector<pugi::xml_node> rows;
  std::vector<ColumnRule> rules;
};

// The refusal of a package older than the item data held here, or of unknown age while
// some is held; empty when it is taken.
std::string StaleRefusal(const std::optional<int64_t>& made, long long held) {
  if (made && *made < held) return text::StaleItems(*made, held);
  // A package from before packages said where they stood: taken only while nothing newer is
  // held here, as nothing tells how old it is.
  if (!made && held > 0) return text::ItemsOfUnknownAge(held);
  return {};
}

// The item position held here (0 while none is), read without writing; false with the
// database's words in `error`.
bool HeldPosition(db::Connection& c, long long& held, std::string& error) {
  const db::QueryResult r = c.query("Select Option_data From Options Where User_id = -1 And Lower(Option_name) = Lower(?)",
                                    {std::string(kItemsLogPosition)});
  if (!r.ok) {
    error = r.error;
    return false;
  }
  held = r.rows.empty() ? 0 : ParseInt(r.rows[0][0].AsString()).value_or(0);
  return true;
}

// The row's values as they are bound; false with the reason in `why`.
bool ReadRow(const Part& p, pugi::xml_node row, db::Params& values, std::string& why) {
  const MasterTable& t = *p.table;
  values.assign(t.columns.size(), db::Value());
  for (size_t i = 0; i < t.columns.size(); ++i)
    if (!ReadColumn(row, t.columns[i], values[i], why, &p.rules[i])) return false;
  return true;
}

}  // namespace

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
  // The database's own words go to the log; the user reads what they mean for the package.
  bool partWay = false;
  auto refusedByDb = [&](const std::string& dbText) {
    ErrorDetail = dbText;
    log.add("Import All Items (" + tn + ")(" + statement + ")Error:" + dbText);
    return failed(text::DatabaseRefused(tn, partWay));
  };
  std::unique_lock<std::mutex> one(downloading);
  // What the caller did before is kept, as the slices would keep it; the checks read with no
  // lock held.
  if (c->inUnitOfWork() && !c->commit()) return refusedByDb(c->lastError());
  std::string dbText;
  long long held = 0;
  if (!HeldPosition(*c, held, dbText)) return refusedByDb(dbText);
  if (const std::string stale = StaleRefusal(made, held); !stale.empty()) return failed(stale);

  // The whole package checked, writing nothing: each value as its column takes it, every
  // record a row names that was deleted here, every value taken by another record.
  std::vector<Part> parts;
  DeletedHere deleted;
  if (!deleted.load(*c, dbText)) return refusedByDb(dbText);
  for (pugi::xml_node child : Elements(doc.document_element())) {
    tn = child.attribute("TN").value();
    const MasterTable* t = MasterTableByTN(tn);
    if (!t) continue;
    if (t->countsRows && std::string_view(child.attribute("RN").value()) == "0") continue;
    Part p{t, child, Elements(child), ColumnRules(*c, t->tn, t->columns)};
    const std::vector<DeletedHere::Naming> naming = DeletedHere::NamingColumns(*t);
    db::Params values;
    for (size_t n = 0; n < p.rows.size(); ++n) {
      std::string why;
      if (!ReadRow(p, p.rows[n], values, why))
        return failed(text::InRow(tn + " " + RecordName(p.rows[n], *t), static_cast<int>(n + 1), why));
      if (const auto m = deleted.named(naming, values)) return failed(MissingRecordText(*m, false));
      deleted.brought(*t, values);
    }
    if (const std::string taken = FindTaken(*c, *t, child, false); !taken.empty()) return failed(taken);
    parts.push_back(std::move(p));
  }
  tn.clear();
  statement.clear();

  // Written a slice of rows at a time, in package order. Each slice holds the package lock
  // and goes on only while the item position is where the first slice found it: item data
  // taken meanwhile (a change package, another download) stops this one.
  const size_t perSlice = static_cast<size_t>(db::SliceRows(kSliceRows));
  size_t part = 0, next = 0;
  int slices = 0;
  bool moved = false, sliceFailed = false;
  const Part* refused = nullptr;
  const db::SliceEnd end = db::RunSlices(
      *c,
      [&] {
        const bool first = slices++ == 0;
        if (!c->lockNextKey("Options", kItemsLogPosition)) {
          dbText = c->lastError();
          sliceFailed = true;
          return db::SliceEnd::Failed;
        }
        long long now = 0;
        if (!HeldPosition(*c, now, dbText)) {
          sliceFailed = true;
          return db::SliceEnd::Failed;
        }
        if (first) {
          held = now;
          if (const std::string stale = StaleRefusal(made, held); !stale.empty()) {
            ErrorMsg = stale;
            sliceFailed = true;
            return db::SliceEnd::Failed;
          }
        } else if (now != held) {
          moved = true;
          sliceFailed = true;
          return db::SliceEnd::Failed;
        }
        for (size_t room = perSlice; room > 0 && part < parts.size();) {
          const Part& p = parts[part];
          const MasterTable& t = *p.table;
          tn = t.tn;
          std::vector<std::string> names;
          for (const auto& col : t.columns) names.push_back(col.column);
          RowWriter w(*c, t.tn, names, t.keys, t.updatesExisting ? RowWriter::Mode::Upsert : RowWriter::Mode::InsertNew,
                      [&](const std::string& s) {
                        statement = s;
                        log.add(tn, s);
                      });
          const size_t last = std::min(p.rows.size(), next + room);
          room -= last - next;
          bool written = true;
          for (db::Params values; written && next < last; ++next) {
            std::string why;
            written = ReadRow(p, p.rows[next], values, why) && w.add(std::move(values));
          }
          if (!written || !w.flush()) {
            statement = w.statement();
            dbText = w.error();
            refused = &p;
            sliceFailed = true;
            return db::SliceEnd::Failed;
          }
          if (next == p.rows.size()) {
            ++part;
            next = 0;
          }
        }
        if (part < parts.size()) return db::SliceEnd::More;
        // The item-change reader goes on from here: changes at or below this position are in
        // the rows just taken.
        if (made && *made > held && !WriteOption(Conn, kItemsLogPosition, db::Value(std::to_string(*made)), -1)) {
          dbText = Conn.ErrorMessage;
          sliceFailed = true;
          return db::SliceEnd::Failed;
        }
        return db::SliceEnd::Done;
      },
      dbText);
  if (end == db::SliceEnd::Done) return true;
  // What earlier slices wrote stays; a failure in the first slice, or of its unit's begin,
  // leaves nothing.
  partWay = slices > 1 || (slices == 1 && !sliceFailed);
  if (!ErrorMsg.empty()) return failed(ErrorMsg);
  if (moved) return failed(text::ItemsTakenMeanwhile());
  if (refused) {
    // What the database refused is worked out on the database as the slice left it, and said
    // by name when it is a value taken.
    const std::string taken = FindTaken(*c, *refused->table, refused->child, partWay);
    if (!taken.empty()) {
      ErrorDetail = dbText;
      log.add("Import All Items (" + tn + ")(" + statement + ")Error:" + dbText);
      return failed(taken);
    }
  }
  return refusedByDb(dbText);
}
