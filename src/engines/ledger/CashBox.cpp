// The main cash box: its monthly ledger, the check before a cash voucher and the cash on
// hand from the vouchers. Shared with the point-of-sale boxes: the guarded posting.
#include "engines/ledger/CashLedger.h"
#include "engines/ledger/LedgerSql.h"
#include "engines/ledger/MonthLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/CashBoxTexts.h"
#include "foundation/settings/SettingValueText.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadFailure.h"

namespace {

// The company-wide switch that lets vendor vouchers move the cash box (default on).
constexpr int kPurchaseAffectCashBoxSetting = 186;
// Company-wide settings are the rows stored under this user with Dept_ID 0.
constexpr int kCompanySettingsUser = -1;

// Refusal texts for the point-of-sale boxes; the main box has its own pair, kMainCashShortA and
// kMainCashShortE.
const char* kCashNegativeAr = "سيصبح رصيد الصندوق مكشوفاً ، لايمكن الاستمرار.";
const char* kCashNegativeEn = "Cash becomes negative amount. Can't continue this process.";

}  // namespace

// Without a connection, a row or a readable value the answer is true, the default. A failed query
// is thrown by db::Answered instead of passing for that default.
bool TCashLedger::PurchaseAffectsCashBox() {
  db::Connection* c = conn();
  if (!c) return true;
  constexpr const char* sql = "SELECT Setting_value FROM Settings WHERE Setting_id = ? AND Dept_ID = 0 AND User_ID = ?";
  auto r = c->query(sql, {kPurchaseAffectCashBoxSetting, kCompanySettingsUser});
  if (db::Answered(r, sql).empty() || r.rows[0][0].isNull()) return true;
  return SettingTextToFlag(r.rows[0][0].AsString()).value_or(true);
}

// The posting of one cash box (main or point of sale) under its lock, inside a unit.
bool TCashLedger::PostCashBox(const std::string& table, const std::string& keyCri, int Year_id, int Month_id,
                              Currency Debits, Currency Credits, bool ISRight, int gPOS_id, const char* errorPrefix) {
  // The connection is not checked here, so callers test conn() and open the unit first, as
  // DoUpdateCashLedger does.
  db::Connection& c = *conn();
  ledger::MonthLedgerKey key;
  key.table = table;
  key.criteria = keyCri;
  // The main box is one ledger without key columns; the other tables hold a row set for each
  // POS_id. No criteria parameters are set, so keyCri must carry its values in its own text.
  if (table != "Cash_ledger") {
    key.keyColumns = {"POS_id"};
    key.keyValues = {gPOS_id};
  }
  // Each point-of-sale box locks under its own name, such as the table name followed by ":3" for
  // box 3, so postings to different boxes don't wait for one another.
  const std::string lockKey = table == "Cash_ledger" ? table : table + ":" + std::to_string(gPOS_id);
  if (!ledger::LockLedgerKey(c, lockKey)) return Fail(errorPrefix + c.lastError());
  std::string error;
  // Refused means the guard found the balance would go negative and gets a message for the user;
  // Failed leaves the switch and reports the error text.
  switch (ledger::PostToMonth(c, key, Year_id, Month_id, Debits, Credits, ledger::BalanceGuard::NonNegative, error)) {
    case ledger::PostOutcome::Posted: return true;
    case ledger::PostOutcome::Refused:
      if (table == "Cash_ledger") return Fail(ISRight ? kMainCashShortA : kMainCashShortE);
      return Fail(ISRight ? kCashNegativeAr : kCashNegativeEn);
    case ledger::PostOutcome::Failed: break;
  }
  return Fail(errorPrefix + error);
}

bool TCashLedger::DoUpdateCashLedger(int Year_id, int Month_id, Currency Debits, Currency Credits, bool ISRight) {
  if (!conn()) return Fail("UpdateAccLedger: " + DBCashConn.ErrorMessage);
  ledger::Unit unit(conn());
  if (!unit.Started()) return Fail("UpdateAccLedger: " + conn()->lastError());
  if (!PostCashBox("Cash_ledger", "", Year_id, Month_id, Debits, Credits, ISRight, 0, "UpdateAccLedger: "))
    return unit.Finish(false);
  if (!unit.Finish(true)) return Fail("UpdateAccLedger: " + conn()->lastError());
  return true;
}

// UseOldValues only chooses which date's month is posted; the amounts go in as given.
bool TCashLedger::UpdateCashLedger(int Trans_date, int Trans_dateOldValue, Currency Debits, Currency Credits,
                                   bool ISRight, bool UseOldValues) {
  const int date = UseOldValues ? Trans_dateOldValue : Trans_date;
  return DoUpdateCashLedger(ledger::DateYear(date), ledger::DateMonth(date), Debits, Credits, ISRight);
}

bool TCashLedger::ValidateCashLedger(Currency Credits, Currency Debits, Currency Cold, Currency DOld, int Trans_date,
                                     bool UseOld, int Transtype) {
  // Leveling vouchers that pay out count as the outlay of their side.
  if (Transtype == 7 && Debits > Currency()) Transtype = 6;
  if (Transtype == 2 && Debits > Currency()) Transtype = 1;
  db::Connection* c = conn();
  if (!c) return Fail("ValidateCashLedger: " + DBCashConn.ErrorMessage);
  // Year 2024 and month 3 give 202403, so one comparison finds the latest month up to the
  // voucher's.
  const int ym = ledger::DateYear(Trans_date) * 100 + ledger::DateMonth(Trans_date);
  auto r = c->query(std::string("SELECT End_debits, End_credits FROM Cash_ledger WHERE ") + ledger::kMonthKey +
                        " <= ? ORDER BY Year_id DESC, Month_id DESC LIMIT 1",
                    {ym});
  if (!r.ok) return Fail("ValidateCashLedger: " + r.error);
  // With no month row yet there is no cash to pay from: the paying kinds are refused whatever
  // their amount, the others pass. This is the only use of the adjusted Transtype.
  if (r.empty()) return !(Transtype == 1 || Transtype == 4 || Transtype == 6 || Transtype == 8);
  // A voucher's Credits are money into the box, so they add to the ledger's debits, and its Debits
  // add to the credits.
  Currency in = r.rows[0][0].AsCurrency() + Credits;
  Currency out = r.rows[0][1].AsCurrency() + Debits;
  // An edited voucher is already in the totals, so its old amounts come off first. With 500 in and
  // 450 out, changing a payment from 40 to 80 gives 490 out and passes; without this step 530
  // would be refused.
  if (UseOld) {
    in -= Cold;
    out -= DOld;
  }
  return in >= Currency() && in >= out;
}

// Counts the cash from the vouchers themselves, ADate included, not from the monthly ledger.
Currency TCashLedger::CashAmount(int ADate) {
  db::Connection* c = conn();
  if (!c) return Currency();
  const bool purchases = PurchaseAffectsCashBox();
  const std::string cash = "(Trans_date <= ?) AND ((Pay_mode = 0) OR (Pay_mode IS NULL)) AND (Deleted = 0)";
  auto sum = [&](const char* column, const char* types) {
    const std::string sql = std::string("SELECT COALESCE(SUM(") + column + "), 0) FROM Vouchers WHERE " + cash +
                            " AND (Trans_type IN " + types + ")";
    const auto r = c->query(sql, {ADate});
    return db::Answered(r, sql).scalar().AsCurrency();
  };
  // Vendor kinds 5 and 6 count only when purchases move the box; kinds 2 and 7 are in neither
  // list.
  const Currency in = sum("Credits", purchases ? "(0,3,5)" : "(0,3)");
  const Currency out = sum("Debits", purchases ? "(1,4,6,8)" : "(1,4,8)");
  return in - out;
}
