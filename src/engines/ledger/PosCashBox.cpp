// The cash boxes of the points of sale: one monthly ledger per point of sale, fed by the
// point-of-sale vouchers. POS_Cri is program text naming the point of sale.
#include "engines/ledger/CashLedger.h"
#include "engines/ledger/LedgerSql.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/Language.h"
#include "foundation/library/LibraryDialogs.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/ReadFailure.h"

namespace {

// The parentheses keep an OR inside POS_Cri from escaping the conditions it is joined to. An empty
// criterion adds nothing, so the query then covers every point of sale.
std::string AndCri(const std::string& POS_Cri) { return POS_Cri.empty() ? std::string() : " AND (" + POS_Cri + ")"; }

// A posting always goes to one point of sale: with no criterion, to gPOS_id's box.
std::string PostingCri(const std::string& POS_Cri, int gPOS_id) {
  return POS_Cri.empty() ? "(POS_id = " + std::to_string(gPOS_id) + ")" : POS_Cri;
}

}  // namespace

// Works the cash balance out from the vouchers themselves, not from the monthly ledger: credits of
// types 0 and 3 less debits of types 1 and 4, up to and including ADate. Credits of 500 and debits
// of 120 give 380. Without a connection the answer is zero.
Currency TCashLedger::POSCashAmount(int ADate, const std::string& POS_Cri) {
  db::Connection* c = conn();
  if (!c) return Currency();
  const std::string cash =
      "(Trans_date <= ?) AND ((Pay_mode = 0) OR (Pay_mode IS NULL)) AND (Deleted = 0)" + AndCri(POS_Cri);
  // The column and type list are literals from this method, so only the date needs binding. SUM
  // over no rows is NULL, which COALESCE turns into 0.
  auto sum = [&](const char* column, const char* types) {
    const std::string sql = std::string("SELECT COALESCE(SUM(") + column + "), 0) FROM POS_Vouchers WHERE " + cash +
                            " AND (Trans_type IN " + types + ")";
    const auto r = c->query(sql, {ADate});
    return db::Answered(r, sql).scalar().AsCurrency();
  };
  return sum("Credits", "(0,3)") - sum("Debits", "(1,4)");
}

// Read-only check of a voucher against the latest ledger row at or before its month. Voucher
// credits join the End_debits side (money in) and voucher debits the End_credits side (money out).
// Only the failure paths go through Fail; a plain false means that the money does not suffice.
bool TCashLedger::POSValidateCashLedger(Currency Credits, Currency Debits, Currency Cold, Currency DOld,
                                        int Trans_date, bool UseOld, int Transtype, const std::string& POS_Cri) {
  // The type matters only when no ledger row is found below: a type 2 voucher that pays out is
  // then refused as type 1 is.
  if (Transtype == 2 && Debits > Currency()) Transtype = 1;
  db::Connection* c = conn();
  if (!c) return Fail("POSValidateCashLedger: " + DBCashConn.ErrorMessage);
  // Year and month become one comparable number: December 2023 is 202312, below 202401 for January
  // 2024.
  const int ym = ledger::DateYear(Trans_date) * 100 + ledger::DateMonth(Trans_date);
  auto r = c->query(std::string("SELECT End_debits, End_credits FROM POS_Cash_ledger WHERE ") + ledger::kMonthKey +
                        " <= ?" + AndCri(POS_Cri) + " ORDER BY Year_id DESC, Month_id DESC LIMIT 1",
                    {ym});
  if (!r.ok) return Fail("POSValidateCashLedger: " + r.error);
  // With no row up to this month there is no balance to pay from, so types 1 and 4 are refused and
  // the others pass whatever their amounts.
  if (r.empty()) return !(Transtype == 1 || Transtype == 4);
  Currency in = r.rows[0][0].AsCurrency() + Credits;
  Currency out = r.rows[0][1].AsCurrency() + Debits;
  // When a voucher is edited, the balance already holds its old amounts, so they are taken out
  // first. With End at 1000/0 after an old payment of 200, a new payment of 1100 gives out = 1100
  // - 200 = 900, which 1000 covers.
  if (UseOld) {
    in -= Cold;
    out -= DOld;
  }
  // The first test matters once old amounts are removed: in = -50 and out = -80 would pass the
  // second test alone.
  return in >= Currency() && in >= out;
}

bool TCashLedger::POSDoUpdateCashLedger(int Year_id, int Month_id, Currency Debits, Currency Credits, bool ISRight,
                                        const std::string& POS_Cri, int gPOS_id) {
  const char* prefix = "POS UpdateAccLedger: ";
  if (!conn()) return Fail(prefix + DBCashConn.ErrorMessage);
  // The ledger steps must run inside one unit, so it is opened before PostCashBox, and a refused
  // or failed posting ends it with Finish(false).
  ledger::Unit unit(conn());
  if (!unit.Started()) return Fail(prefix + conn()->lastError());
  if (!PostCashBox("POS_Cash_ledger", PostingCri(POS_Cri, gPOS_id), Year_id, Month_id, Debits, Credits, ISRight,
                   gPOS_id, prefix))
    return unit.Finish(false);
  // The commit can fail too, so success is reported only after Finish(true) has answered.
  if (!unit.Finish(true)) return Fail(prefix + conn()->lastError());
  return true;
}

bool TCashLedger::POSUpdateCashLedger(const db::Field* Trans_date, bool ISRight, bool UseOldValues,
                                      const std::string& POS_Cri, int gPOS_id, Currency Debits, Currency Credits) {
  // UseOldValues chooses only the date, and so the month posted to. Debits and Credits go through
  // as passed, so a caller undoing an earlier posting must negate them.
  const int date =
      Trans_date ? static_cast<int>((UseOldValues ? Trans_date->OldValue() : Trans_date->AsValue()).AsInteger()) : 0;
  return POSDoUpdateCashLedger(ledger::DateYear(date), ledger::DateMonth(date), Debits, Credits, ISRight, POS_Cri,
                               gPOS_id);
}

// Reads the voucher first, then reverses its cash, marks it deleted and unlinks its invoice in one
// unit, so a refusal at any step keeps none of them.
bool TCashLedger::POSDeleteVoucher(int Voucher_type, int Trans_id, bool ISRight, const std::string& POS_Cri,
                                   int gPOS_id) {
  db::Connection* c = conn();
  auto shown = [&](const std::string& text) {
    ErrorMsg = text;
    LibraryShowError(text);
    return false;
  };
  if (!c) return shown("POS DeleteVoucher: " + DBCashConn.ErrorMessage);
  const std::string cri = PostingCri(POS_Cri, gPOS_id);
  const std::string voucher = "(" + cri + ") AND (Trans_type = ?) AND (Trans_id = ?)";
  auto v = c->query("SELECT Trans_date, Debits, Credits, Pay_mode, Source_type, Source_id, Deleted, POS_id "
                    "FROM POS_Vouchers WHERE " + voucher,
                    {Voucher_type, Trans_id});
  if (!v.ok) return shown("POS DeleteVoucher: " + v.error);
  // A voucher already deleted was reversed once: a second reversal would count it twice.
  if (v.empty() || v.rows[0][6].AsInteger() != 0)
    return shown(std::string("POS DeleteVoucher") + ledger::kCrLf +
                 BiDiText("بيانات السند غير صحيحة.", "Incorrect voucher information."));
  const auto& row = v.rows[0];
  const int date = static_cast<int>(row[0].AsInteger());
  const Currency debits = row[1].AsCurrency(), credits = row[2].AsCurrency();
  const bool cash = row[3].AsInteger() == 0;
  // From here the voucher's own POS_id is used, not gPOS_id, because POS_Cri may select by
  // something other than the current point of sale.
  const int posId = static_cast<int>(row[7].AsInteger());

  ledger::Unit unit(c);
  if (!unit.Started()) return shown("POS DeleteVoucher: " + c->lastError());
  // These are the types POSCashAmount counts. The sides swap and change sign: a type 0 voucher
  // with Credits 250 posts Debits -250, taking 250 back out of the box.
  if (cash && (Voucher_type == 0 || Voucher_type == 1 || Voucher_type == 3 || Voucher_type == 4)) {
    // The voucher's own box; its refusal text stays in ErrorMsg for the caller.
    if (!PostCashBox("POS_Cash_ledger", "(POS_id = " + std::to_string(posId) + ")", ledger::DateYear(date),
                     ledger::DateMonth(date), -credits, -debits, ISRight, posId, "POS UpdateAccLedger: "))
      return unit.Finish(false);
  }
  // The voucher was read before the unit began, so Deleted = 0 is tested again here. If another
  // session deleted it meanwhile, no row changes and the box reversal above is dropped with the
  // unit.
  auto d = c->exec("UPDATE POS_Vouchers SET Deleted = 1 WHERE (POS_id = ?) AND (Trans_type = ?) AND (Trans_id = ?) "
                   "AND (Deleted = 0)",
                   {posId, Voucher_type, Trans_id});
  if (!d.ok || d.affected != 1) {
    // The unit ends before the message is shown, so that its locks are not held while the user
    // reads.
    unit.Finish(false);
    if (!d.ok) return shown("POS DeleteVoucher: " + d.error);
    return shown(std::string("POS DeleteVoucher") + ledger::kCrLf +
                 BiDiText("بيانات السند غير صحيحة.", "Incorrect voucher information."));
  }
  if (Voucher_type == 0 && !row[5].isNull()) {
    // The collection no longer settles the invoice it was linked to.
    auto u = c->exec("UPDATE Trans_pos_a SET Voucher_Id = 0 WHERE (Trans_type = 7) AND (Trans_id = ?) "
                     "AND (Voucher_Id = ?) AND (Deleted = 0) AND EXISTS (SELECT 1 FROM Trans_pos_a s "
                     "WHERE (s.Trans_type = ?) AND (s.Trans_id = ?) AND (s.Voucher_Id = ?) AND (s.Deleted = 0))",
                     {row[5], Trans_id, row[4], row[5], Trans_id});
    // Only a database error stops the deletion. Matching no row is accepted: the invoice may
    // already be linked to another voucher, and that link must stay.
    if (!u.ok) {
      unit.Finish(false);
      return shown("POS DeleteVoucher: " + u.error);
    }
  }
  if (!unit.Finish(true)) return shown("POS DeleteVoucher: " + c->lastError());
  return true;
}
