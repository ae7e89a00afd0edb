// The monthly item ledger: one row per store, item and month that moved, each opening at
// the closing quantity of the latest earlier row, every later row carried by each posting.
#include "engines/stock/KitLine.h"
#include "engines/stock/MovementSql.h"
#include "engines/stock/StockInternal.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "platform/db/Field.h"

namespace {

constexpr const char* kLedgerPrefix = "[UpdateItemLedger]\r\n";

// A month without a row gets one first, opened (and closed) at the closing quantity of
// the latest earlier month; nothing happens when the row exists.
constexpr const char* kOpenMonthSql =
    "INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) "
    "SELECT ?, ?, ?, ?, p.o, 0, 0, p.o FROM (SELECT COALESCE((SELECT Qty_end FROM Items_ledger "
    "WHERE Store_id = ? AND Item_id = ? AND Year_id * 100 + Month_id < ? "
    "ORDER BY Year_id DESC, Month_id DESC LIMIT 1), 0) AS o) p "
    "WHERE NOT EXISTS (SELECT 1 FROM Items_ledger WHERE Store_id = ? AND Item_id = ? AND Year_id = ? AND Month_id = ?)";

// Where one statement may write several tables (PostgreSQL), both steps at once: the
// month and every later month posted, and the month, when it has no row yet, inserted
// already posted (opened at the closing quantity of the latest earlier month). Both parts
// see the rows as they were before the statement, so the update never meets the new row.
const std::string kOpenAndPostSql = std::string("WITH upd AS (") + kPostSql +
                                    " RETURNING 1), ins AS (" + kInsertPostedMonthSql +
                                    " RETURNING 1) SELECT (SELECT COUNT(*) FROM upd) + (SELECT COUNT(*) FROM ins)";

std::string FieldText(const db::Field& f, bool old) { return old ? f.OldValue().AsString() : f.AsString(); }

}  // namespace

namespace {

// One plain item's month posted and carried into the later months; false when a statement
// failed.
bool PostMonth(db::Connection& c, int store, const std::string& item, int year, int month, Currency qin,
               Currency qout) {
  // Postings of one store and item are serialised between sessions (on SQLite the unit of
  // work already holds the write lock), so a month created here opens at the closing
  // quantity every earlier posting left. The lock goes with the posting's own statement,
  // and is not asked again while the unit holds it.
  if (!c.lockNextKeyWithNext("Items_ledger", std::to_string(store) + "/" + item)) return false;
  const int ym = year * 100 + month;
  const Currency net = qin - qout;
  const db::Params post{ym, qin, ym, qout, ym, qin, qout, net, ym, net, store, item, ym};
  if (c.kind() == db::Kind::Postgres) {
    db::Params p = post;
    for (const db::Value& v : db::Params{store, item, year, month, qin, qout, qin, qout, store, item, ym, store, item,
                                         year, month})
      p.push_back(v);
    const auto posted = c.query(kOpenAndPostSql, p);
    return posted && posted.scalar().AsInteger() != 0;
  }
  if (!c.exec(kOpenMonthSql, {store, item, year, month, store, item, ym, store, item, year, month})) return false;
  const auto posted = c.exec(kPostSql, post);
  return posted && posted.affected != 0;
}

}  // namespace

// The ledger moves what the stock moves: a kit's posting goes to its parts, times the
// kit's quantities, and a kit keeps no ledger of its own.
bool TTStock::ledgerImpl(int store, const std::string& item, int year, int month, Currency qin, Currency qout) {
  db::Connection& c = Db();
  if (!stockdb::IsKit(c, item)) {
    if (PostMonth(c, store, item, year, month, qin, qout)) return true;
    ErrorMsg = TStockText::DbFailure(kLedgerPrefix, c);
    return false;
  }
  // A kit's line moved its parts' months with the rows it recorded (KitLine.h).
  if (TKitLineScope::Current()) return true;
  // In and out taken apart each on its own, as the stock's movements take them.
  std::vector<TKitPart> ins, outs;
  if (!spreadOrRefuse(kLedgerPrefix, item, qin, 0, ins) || !spreadOrRefuse(kLedgerPrefix, item, qout, 0, outs))
    return false;
  for (size_t i = 0; i < ins.size() && i < outs.size(); ++i)
    if ((!ins[i].Qty.isZero() || !outs[i].Qty.isZero()) &&
        !PostMonth(c, store, ins[i].Asm_id, year, month, ins[i].Qty, outs[i].Qty)) {
      ErrorMsg = TStockText::DbFailure(kLedgerPrefix, c);
      return false;
    }
  return true;
}

bool TTStock::DoUpdateItemLedger(const std::string& Store_id, const std::string& Item_id, int Year_id, int Month_id,
                                 Currency Qty_in, Currency Qty_out) {
  int store = 0;
  if (!storeNumber(Store_id, store)) return false;
  db::Connection& c = Db();
  if (c.kind() == db::Kind::Postgres && !stockdb::IsKit(c, Item_id)) {
    // One statement posts it all (its lock travels with it and fails it when refused): a
    // failure leaves nothing of it, so no savepoint is needed around it.
    const bool ownUnit = !c.inUnitOfWork();
    if (!ledgerImpl(store, Item_id, Year_id, Month_id, Qty_in, Qty_out)) {
      if (ownUnit) c.rollback();
      return false;
    }
    if (ownUnit && !c.commit()) {
      ErrorMsg = TStockText::DbFailure(kLedgerPrefix, c);
      return false;
    }
    return true;
  }
  TStockCall call(*this);
  if (!call.begun()) return false;
  if (!ledgerImpl(store, Item_id, Year_id, Month_id, Qty_in, Qty_out)) return false;
  return call.commit();
}

// Inside the recalculation's own transaction a failure must end that transaction too;
// since every posting already fails as a whole, both forms are one.
bool TTStock::DoUpdateItemLedger_(const std::string& Store_id, const std::string& Item_id, int Year_id, int Month_id,
                                  Currency Qty_in, Currency Qty_out) {
  return DoUpdateItemLedger(Store_id, Item_id, Year_id, Month_id, Qty_in, Qty_out);
}

bool TTStock::UpdateItemLedger(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Trans_date,
                               Currency Qty_in, Currency Qty_out, bool UseOldValues) {
  const int date = FieldAsInt(Trans_date, UseOldValues);
  return DoUpdateItemLedger(FieldText(Store_id, UseOldValues), FieldText(Item_id, UseOldValues), IntDateYear(date),
                            IntDateMonth(date), Qty_in, Qty_out);
}

bool TTStock::UpdateItemLedger(int Store_id, const db::Field& Item_id, const db::Field& Trans_date, Currency Qty_in,
                               Currency Qty_out, bool UseOldValues) {
  const int date = FieldAsInt(Trans_date, UseOldValues);
  return DoUpdateItemLedger(std::to_string(Store_id), FieldText(Item_id, UseOldValues), IntDateYear(date),
                            IntDateMonth(date), Qty_in, Qty_out);
}

bool TTStock::UpdateItemLedgerRep(int Store_id, int Year_id, int Month_id) {
  db::Connection& c = Db();
  TStockCall call(*this);
  if (!call.begun()) return false;
  const auto items = c.query(
      "SELECT DISTINCT Item_id FROM Items_ledger WHERE Store_id = ? AND Year_id * 100 + Month_id < ? ORDER BY Item_id",
      {Store_id, Year_id * 100 + Month_id});
  if (!items) {
    ErrorMsg = TStockText::DbFailure(kLedgerPrefix, c);
    return false;
  }
  for (const auto& row : items.rows)
    if (!ledgerImpl(Store_id, row[0].AsString(), Year_id, Month_id, Currency{}, Currency{})) return false;
  return call.commit();
}
