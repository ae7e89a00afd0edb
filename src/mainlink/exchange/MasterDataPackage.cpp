// The master-data package: units, item groups, items, barcodes, item units, prices, kit
// components and alternatives.
#include <future>
#include <optional>

#include "foundation/ado/Tx11AdoConnection.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/MasterDataTables.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageTextWriter.h"
#include "mainlink/exchange/PackageTexts.h"

using namespace exchange;

namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

}  // namespace

std::string TExpVoucher::Items_Export_Rec_gen(Tx11AdoConnection& Conn, int& /*OperationTime*/,
                                              int& /*OperationDate*/) {
  ErrorMsg.clear();
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return {};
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
    if (!out) out.emplace("ItemsData");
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
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return failed(ErrorMsg);
  PackageTx tx(*c);
  if (!tx.begun()) return failed(tx.error());
  for (pugi::xml_node child : Elements(doc.document_element())) {
    tn = child.attribute("TN").value();
    const MasterTable* t = MasterTableByTN(tn);
    if (!t) continue;
    if (t->countsRows && std::string_view(child.attribute("RN").value()) == "0") continue;
    std::vector<std::string> names;
    for (const auto& col : t->columns) names.push_back(col.column);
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
        if (!ReadColumn(row, t->columns[i], values[i], why)) return failed(text::InRow(tn, n, why));
      if (!w.add(std::move(values))) {
        statement = w.statement();
        return failed(w.error());
      }
    }
    if (!w.flush()) {
      statement = w.statement();
      return failed(w.error());
    }
  }
  if (!tx.commit()) return failed(tx.error());
  return true;
}
