// A line's batch movement and its item-ledger month in one call.
#include <string>

#include "engines/stock/KitLine.h"
#include "engines/stock/MovementSql.h"
#include "engines/stock/StockInternal.h"

namespace {

constexpr const char* kLedgerPrefix = "[UpdateItemLedger]\r\n";

// The movement, then the month and every later one posted and the month inserted when it
// has no row, both only when the movement changed its row: the first column counts the
// moved rows, the second the posted months.
std::string AtOnceSql(const char* move) {
  return std::string("WITH s AS (") + move + " RETURNING 1), upd AS (" + kPostSql +
         " AND EXISTS (SELECT 1 FROM s) RETURNING 1), ins AS (" + kInsertPostedMonthSql +
         " AND EXISTS (SELECT 1 FROM s) RETURNING 1) "
         "SELECT (SELECT COUNT(*) FROM s), (SELECT COUNT(*) FROM upd) + (SELECT COUNT(*) FROM ins)";
}

}  // namespace

TTStock::AtOnce TTStock::moveAndPostAtOnce(int store, const std::string& item, int batch, int exp, Currency qin,
                                           Currency qout, int year, int month) {
  db::Connection& c = Db();
  const char* prefix = qout.isZero() ? kAddPrefix : kOutPrefix;
  const bool ownUnit = !c.inUnitOfWork();
  // The batch row, then the item's months: the order every unit that moves stock takes
  // them in. Locks the unit already holds are not asked again.
  if (!LockStockRows({{store, item, batch, exp}})) return AtOnce::Failed;
  db::Params p;
  const char* move = nullptr;
  if (!qout.isZero()) {
    move = kOutPlainSql;
    p = {qout, store, item, batch, exp, qout, item};
  } else if (qin > Currency{}) {
    move = kAddPlainSql;
    p = {store, item, batch, exp, qin, item};
  } else {
    move = kReverseAddPlainSql;
    p = {qin, store, item, batch, exp, qin, item};
  }
  const int ym = year * 100 + month;
  const Currency net = qin - qout;
  for (const db::Value& v : db::Params{ym, qin, ym, qout, ym, qin, qout, net, ym, net, store, item, ym, store, item,
                                       year, month, qin, qout, qin, qout, store, item, ym, store, item, year, month})
    p.push_back(v);
  const auto r = c.query(AtOnceSql(move), p);
  const bool moved = r && !r.empty() && r.rows[0][0].AsInteger() > 0;
  if (!r || (moved && r.rows[0][1].AsInteger() == 0)) {
    ErrorMsg = TStockText::DbFailure(r ? kLedgerPrefix : prefix, c);
    if (ownUnit) c.rollback();
    return AtOnce::Failed;
  }
  if (!moved) {
    if (ownUnit) c.rollback();  // nothing was written
    return AtOnce::Declined;
  }
  NoteLineMoved(c, false);  // only a plain item's row moves here
  if (ownUnit && !c.commit()) {
    ErrorMsg = TStockText::DbFailure(prefix, c);
    return AtOnce::Failed;
  }
  return AtOnce::Done;
}

bool TTStock::DoMoveAndPostLedger(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                                  int Unit_id, Currency /*Unit_qty*/, Currency Qty_in, Currency Qty_out, int Year_id,
                                  int Month_id) {
  const TRefusalUnit lineUnit(Item_id, Unit_id);
  int store = 0;
  if (!storeNumber(Store_id, store)) return false;
  // A kit's line moves its parts' months in the month named here.
  struct TMonthFor {
    TKitLineScope* scope;
    int was;
    ~TMonthFor() {
      if (scope) scope->Ym = was;
    }
  } monthFor{TKitLineScope::Current(), TKitLineScope::Current() ? TKitLineScope::Current()->Ym : 0};
  if (monthFor.scope) monthFor.scope->Ym = Year_id * 100 + Month_id;
  // A kit, or a refusal to word, goes the whole way below.
  if (Db().kind() == db::Kind::Postgres && Qty_in.isZero() != Qty_out.isZero()) {
    const AtOnce done = moveAndPostAtOnce(store, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Year_id, Month_id);
    if (done != AtOnce::Declined) return done == AtOnce::Done;
  }
  TStockCall call(*this);
  if (!call.begun()) return false;
  if (!Qty_in.isZero() &&
      !addImpl(store, Item_id, Batch_id, Exp_date, Unit_id, Qty_in, Currency{}, Wording::Full, 0))
    return false;
  if (!Qty_out.isZero() && !outImpl(Out::Take, store, Item_id, Batch_id, Exp_date, Qty_out, Wording::Full, 0))
    return false;
  if (!ledgerImpl(store, Item_id, Year_id, Month_id, Qty_in, Qty_out)) return false;
  return call.commit();
}
