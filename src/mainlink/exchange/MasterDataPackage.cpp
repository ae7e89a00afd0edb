// The master-data package as the main stock writes it: units, item groups, items, barcodes,
// item units, prices, kit components and alternatives, then the deletions of its change log
// (MasterDataImport.cpp reads it).
#include <future>
#include <optional>

#include "foundation/ado/Tx11AdoConnection.h"
#include "mainlink/exchange/ChangeLogOrder.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/MasterDataTables.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageRemovals.h"
#include "mainlink/exchange/PackageTextWriter.h"
#include "mainlink/exchange/PackageXml.h"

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
  ItemsPosition = 0;
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return {};
  // The changes committed so far are numbered: the position is the last of them.
  if (!NumberChangesNow(*c, kItemsLog, ItemsPosition, ErrorMsg)) return {};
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
  // What the main stock deleted, with where in its log: a branch applies the deletions after
  // the item data it holds. A barcode changed is the deletion of the row it changed.
  const db::QueryResult removed = c->query(RemovedSelect(), {ItemsPosition});
  if (!removed.ok) {
    ErrorMsg = removed.error;
    return {};
  }
  std::vector<std::vector<db::Value>> rows;
  for (const auto& row : removed.rows)
    if (const std::optional<std::string> statement = RemovedStatement(row[1].AsString()))
      rows.push_back({row[0], db::Value(*statement)});
  out->open("Removed");
  out->attr("TN", kRemovedPart);
  out->attr("RN", static_cast<long long>(rows.size()));
  for (const auto& row : rows) out->row(RemovedColumns(), row);
  out->close();
  return out->finish();
}
