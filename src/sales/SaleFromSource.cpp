/*
 * Builds a sales invoice in steps that hand their results on through TSaleHeader. The number drawn
 * goes into the header, lines are stored under it, and the totals are then read back from those
 * stored lines, so settling must follow the last line. The debit comes last: it needs the settled
 * net and the credit held at the start. ConversionUnit gives the steps one shared unit of work,
 * and a failure raises out of the step, leaving the unit to whoever runs the conversion.
 */
#include "sales/SaleFromSource.h"

#include <cmath>
#include <cstdlib>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/DatabaseReadError.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentMoneyFields.h"
#include "frame/documents/HeaderMoneyWriter.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "sales/SaleLines.h"
#include "sales/SaleMoney.h"

namespace sales {

namespace {

void execOrRaise(db::Connection& c, const std::string& sql, const db::Params& p) {
  auto r = c.exec(sql, p);
  if (!r) RaiseDatabaseError(r.error, sql);
}

}  // namespace

// Joins the unit already open or begins one, so a first call from any step opens it and later
// calls share it. Nothing here commits; the caller's event has to end the unit.
db::Connection& ConversionUnit() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db())
    RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  db::Connection& c = *conn->Db();
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseDbError(c.lastError());
  return c;
}

// Accepts spaces after the number but no other text: "12.5 " gives 12.5, while "12a", an empty
// text and an infinite or NaN value give 0. A caller cannot tell a typed 0 from a text that is no
// number.
double BookIdOf(const std::string& typed) {
  const char* s = typed.c_str();
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  if (end == s) return 0;
  while (*end == ' ') ++end;
  if (*end != 0 || !std::isfinite(v)) return 0;
  // Rounding to four decimals makes the value comparable with stored ids: 12.34567 becomes
  // 123456.7, then 123457, then 12.3457.
  return std::round(v * 10000) / 10000;
}

// Neither the store nor the Deleted mark is filtered, so a cancelled invoice still occupies its
// book id. A postponed sale (type 11) does not count.
bool BookIdUsed(double Book_Id) {
  db::Connection& c = ConversionUnit();
  return ReadOrFail(c, "SELECT COUNT(*) FROM Trans_a WHERE book_id = ? AND +Trans_type = 7", {Book_Id})
             .scalar()
             .AsInteger() > 0;
}

// The number is one above the highest of both types: with sale 40 and postponed sale 42 stored,
// the next is 43. Both locks are taken before the maximum is read, otherwise two sessions could
// read the same one. Their order has to stay the same wherever both are taken, or two sessions
// could each wait for the other.
int DrawSaleNumber() {
  db::Connection& c = ConversionUnit();
  // Keyed and ordered as the sales invoice screen draws its numbers.
  for (const char* key : {"Trans_id#7", "Trans_id#11"})
    if (!c.lockNextKey("Trans_a", key)) RaiseDbError(c.lastError());
  const auto next = ReadOrFail(c, "SELECT MAX(Trans_ID) FROM Trans_a WHERE Trans_type IN (7, 11)", {}).scalar();
  // An empty table gives a null maximum and so number 1. The sum is made in long long, so a
  // maximum of 2147483647 is refused below instead of overflowing.
  const long long n = (next.isNull() ? 0 : next.AsInteger()) + 1;
  if (n > 2147483647) RaiseError(LangText("لا توجد أرقام متاحة.", "No document numbers are left."));
  return static_cast<int>(n);
}

// Stores the money figures just as the header holds them at this moment. A conversion that inserts
// the header before its lines has to call SettleSaleTotals with Update afterwards. The user is the
// session's, and the invoice starts unpaid and not postponed.
void InsertSaleHeader(const TSaleHeader& h) {
  execOrRaise(ConversionUnit(),
              "INSERT INTO Trans_a (Trans_type, Store_id, Trans_ID, book_id, Trans_date, Cust_id, Net_cost, Items_cost, "
              "User_id, Comm_id, Extra_cost, Disc_a, Disc_b, Serial_id, TaxAmount, TaxPercent, Pay_Method_no, Amount, "
              "Deleted, Posted, Postponed) VALUES (7, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0)",
              {h.Store_id, h.Trans_id, h.Book_Id, h.Trans_date, h.Cust_id, h.Net_cost, h.Items_cost, SessionUserId(),
               h.Comm_id, h.Extra_cost, h.Disc_a, h.Disc_b, h.Serial_id, h.TaxAmount, h.TaxPercent});
}

// The line sums come from the database, so every line must be inserted first. Without Update only
// h changes, which suits a header not inserted yet; with Update the row must already exist, or the
// statement matches nothing.
void SettleSaleTotals(TSaleHeader& h, bool Update) {
  db::Connection& c = ConversionUnit();
  const documents::TMoneyFields fields = documents::SaleMoneyFields();
  const std::string where = "Store_id = ? AND Trans_type = 7 AND Trans_id = ?";
  const db::Params key{h.Store_id, h.Trans_id};
  documents::TStoredLines stored;
  std::string error, sql;
  if (!documents::ReadStoredLines(c, fields, "Trans_b", where, key, stored, error, sql))
    RaiseDatabaseReadError(error, sql);
  documents::TLineSums sums;
  for (const documents::TLineMoney& l : stored.Lines) sums.Add(l);
  documents::THeaderMoney m;
  m.Discount = h.Disc_a;
  m.Extra = h.Extra_cost;
  m.Rounding = SettingsRounding();
  const documents::TDocumentTotals t = documents::DocumentTotals(sums, m);
  // Each line's VAT column holds what the line is charged after its share of the header
  // discount, as on a typed invoice, so the lines add up to the header's VAT.
  if (!t.Discount.isZero() &&
      !documents::WriteChargedLineVat(c, fields, "Trans_b", where, key, stored, t.Discount, error, sql))
    RaiseDatabaseError(error, sql);
  // The discount and extra cost are replaced too, by the amounts the totals were really made with,
  // so the header's figures agree with one another. DebitCustomer can then take its net from h.
  h.Items_cost = t.Goods;
  h.Disc_a = t.Discount;
  h.Extra_cost = t.Extra;
  h.TaxAmount = t.Vat.toDouble();
  h.Net_cost = t.Net;
  if (Update)
    execOrRaise(ConversionUnit(),
                "UPDATE Trans_a SET Items_cost = ?, Disc_a = ?, Extra_cost = ?, TaxAmount = ?, Net_cost = ? "
                "WHERE Store_id = ? AND Trans_type = 7 AND Trans_ID = ?",
                {h.Items_cost, h.Disc_a, h.Extra_cost, h.TaxAmount, h.Net_cost, h.Store_id, h.Trans_id});
}

// For a kit, its stock has to be moved under this same line key before the call, since the cost is
// looked up by that key.
void InsertSaleLine(const TSaleHeader& h, const TSaleLine& l) {
  // The net price and profit a line typed on the invoice stores, so the invoice's totals,
  // reports and later edits read the same columns whichever way the line came. A kit's
  // parts have left for the line already: it costs what they took.
  const TUnitCost cost =
      TakenPurchaseCost({false, h.Store_id, 7, 0, h.Trans_id, l.Row_id}, l.Item_id, l.Unit_id, l.Batch_id, l.Exp_date, l.Qty);
  // With Qty 3, Price 10 and Disc_a 1 the net unit price is 9; at a purchase cost of 6 a unit the
  // profit is 27 - 18 = 9. The second discount is zero here and is stored as 0 below.
  const TSaleLineNet net = SaleLineNet(l.Qty, l.Price, l.Disc_a, Currency{}, cost);
  // The VAT column as a line typed on the invoice stores it: its own VAT at its percent.
  documents::TLineMoney money{l.Qty, l.Price, l.Disc_a, Currency{}, Currency::fromDouble(l.TaxPercent).rounded(4)};
  // Only a line without a percent carries the source's tax as a fixed amount per unit; otherwise
  // the percent decides and the source's amount is ignored.
  if (money.TaxPercent.isZero()) money.UnitTax = Currency::fromDouble(l.TaxAmount).rounded(4);
  const double vat = documents::StoredUnitVat(money);
  execOrRaise(ConversionUnit(),
              "INSERT INTO Trans_b (Trans_type, Store_id, Trans_id, Trans_date, Row_id, Item_id, Unit_id, Unit_qty, Qty, "
              "Qty_out, Price, Disc_a, Disc_b, Batch_id, Exp_date, Profit, Cost, Bonus_Qty, Qty_in, Disc_a_2, Disc_b_2, "
              "TaxAmount, TaxPercent, Deleted) VALUES (7, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, ?, ?, 0)",
              {h.Store_id, h.Trans_id, h.Trans_date, l.Row_id, l.Item_id, l.Unit_id, l.Unit_qty, l.Qty, l.Qty_out,
               l.Price, l.Disc_a, l.Disc_b, l.Batch_id, l.Exp_date, net.Profit, net.Cost, vat, l.TaxPercent});
}

namespace {

TCashLedger& sessionLedger() {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->CashAdm)
    RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  return *m->CashAdm;
}

const Currency kNoLimit = Currency::fromInt(-1);

}  // namespace

Currency HoldCustomerCredit(int Cust_id) {
  if (Cust_id < 0) return kNoLimit;
  TCashLedger& ledger = sessionLedger();
  // The unit must be open before the ledger is read, because the hold lasts only as long as the
  // unit.
  ConversionUnit();
  // Cleared first so that a reason left from an earlier call is not mistaken for a failure of this
  // one.
  ledger.ErrorMsg.clear();
  const Currency avail = ledger.CreditsAvailHeld(Cust_id, SessionIsRTL());
  // A hold that failed answers no credit: its reason is shown, not the limit's text.
  if (!ledger.ErrorMsg.empty()) RaiseError(ledger.ErrorMsg);
  return avail;
}

// Credit must come from HoldCustomerCredit in the same unit of work, otherwise another session may
// have used it meanwhile. A zero net or a negative customer id posts nothing.
void DebitCustomer(int Cust_id, int Trans_date, Currency Net_cost, Currency Credit) {
  TCashLedger& ledger = sessionLedger();
  if (Net_cost.isZero() || Cust_id < 0) return;
  // A net equal to the credit passes: with 100 open, 100 is accepted and 100.01 is refused.
  if (Credit != kNoLimit && Credit < Net_cost)
    RaiseError(LangText("تجاوز العميل حد الائتمان.", "The customer exceeded his credits limit."));
  if (!ledger.UpdateCustLedger(Cust_id, Cust_id, Trans_date, Trans_date, Net_cost, Currency{}, false))
    RaiseError(ledger.ErrorMessage());
}

}  // namespace sales
