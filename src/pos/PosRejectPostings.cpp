// The return's checks and postings: a line's goods back into their batch and item ledger
// and the sold line's returned quantity; the header's refund voucher with the terminal's
// cash box and the sold invoice's cash and returned amounts; the cancel of a whole return.
#include <string>

#include "engines/stock/FieldCalls.h"
#include "engines/stock/KitLine.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/ReturnCredit.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "pos/PosLedgerCalls.h"
#include "pos/PosReject.h"
#include "pos/SaleDue.h"

namespace {

db::Connection& sessionDb() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

void checked(const db::ExecResult& r, const std::string& what) {
  WrittenOrFail(r, what);
  if (r.affected != 1) RaiseError(LangText("بيانات السند غير صحيحة.", "Incorrect voucher information.") + " (" + what + ")");
}

// The sold line a return line names.
const char* kSoldLine = "Store_id = ? AND Trans_type = 7 AND Trans_id = ? AND Cashier_id = ? AND Row_id = ?";

const char* kSoldHeader = "Store_id = ? AND Trans_type = 7 AND Trans_id = ? AND Cashier_id = ?";

// Credits the sold invoice with a return's Credit and takes the Refund paid out of it from
// its cash (both negative: back).
void moveSoldAmounts(int Store_id, int Trans_id, int Cashier_id, Currency Credit, Currency Refund) {
  if (Credit.isZero() && Refund.isZero()) return;
  checked(sessionDb().exec(std::string("UPDATE Trans_pos_a SET Amount_Cash = ROUND(COALESCE(Amount_Cash, 0) - ?, 4), "
                                       "AmountRejected = ROUND(COALESCE(AmountRejected, 0) + ?, 4) WHERE ") +
                               kSoldHeader,
                           {Refund, Credit, Store_id, Trans_id, Cashier_id}),
          "Trans_pos_a");
}

// The sold invoice's money as stored.
pos::TSaleMoney soldMoney(int Store_id, int Trans_id, int Cashier_id) {
  const auto r = sessionDb().query(
      std::string("SELECT Items_cost, Net_cost, Amount_Cash, Amount_Credit, AmountRejected FROM Trans_pos_a WHERE ") +
          kSoldHeader,
      {Store_id, Trans_id, Cashier_id});
  ReadOrFail(r, "Trans_pos_a sold invoice's money");
  if (r.empty()) return {};
  const auto& row = r.rows[0];
  return {ValueMoney(row[0]), ValueMoney(row[1]), ValueMoney(row[2]), ValueMoney(row[3]), ValueMoney(row[4])};
}

// A return's refund vouchers: the one its header links (a row an older version wrote may
// name no source) and each that names the return as its source. A return changed on a later
// day has one of that day beside those of earlier days; the header links the newest.
// Each branch reads through its own index (the key; the source), the union keeping a voucher
// both find once.
std::string refundVouchers(const std::string& columns) {
  return "SELECT POS_id, Trans_id, " + columns + " FROM POS_Vouchers WHERE Trans_type = 1 AND POS_id = ? AND Trans_id = ? "
         "AND Deleted = 0 UNION SELECT POS_id, Trans_id, " + columns + " FROM POS_Vouchers WHERE Source_type = 8 AND "
         "Source_id = ? AND Trans_type = 1 AND POS_id = ? AND Store_id = ? AND Deleted = 0";
}

db::Params refundVoucherParams(const db::Dataset& h) {
  const int pos = FieldInt(h.FieldByName("Cashier_id"));
  const int linked = FieldInt(h.FieldByName("V_Cash_POS"));
  return {linked != 0 ? linked : pos, FieldInt(h.FieldByName("V_Cash_Id")), FieldInt(h.FieldByName("Trans_id")), pos,
          FieldInt(h.FieldByName("Store_id"))};
}

// What the return's refund vouchers paid out (0 without one): rows of every version hold it.
Currency refundPaid(const db::Dataset& h) {
  const auto v = sessionDb().query(
      "SELECT COALESCE(SUM(Paid), 0) FROM (" + refundVouchers("COALESCE(Debits, 0) - COALESCE(Credits, 0) AS Paid") +
          ") u",
      refundVoucherParams(h));
  ReadOrFail(v, "POS_Vouchers refund voucher");
  return v.empty() ? Currency{} : ValueMoney(v.scalar());
}

// Whether some of the return's refund left the box on a day other than `today`.
bool refundOfAnotherDay(const db::Dataset& h, int today) {
  db::Params p = refundVoucherParams(h);
  p.emplace_back(today);
  const auto v = sessionDb().query("SELECT COUNT(*) FROM (" + refundVouchers("Trans_date") + ") u WHERE Trans_date <> ?", p);
  ReadOrFail(v, "POS_Vouchers refund of another day");
  return !v.empty() && v.scalar().AsInteger() > 0;
}

}  // namespace

void TPOSReject::CheckHeader(db::Dataset& h) {
  const auto r = sessionDb().query("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {FieldInt(h.FieldByName("Store_id"))});
  ReadOrFail(r, "Stores of a till return", this);
  // The store comes with the sold invoice: without its number the number is what is missing.
  if (FieldInt(h.FieldByName("Rej_Trans_id")) <= 0) {
    if (ui::Component* box = findComponent("xRejInv")) box->SetFocus();
    RaiseError(Fx.GetItem(21), this);
  }
  if (r.scalar().AsInteger() == 0) RaiseError(Fx.GetItem(19), this);
  if (documents::OwnExtraCost(h) < Currency{}) RaiseError(Fx.GetItem(7), this);
  writeCredit(h);
}

namespace {

documents::TReturnSource soldOf(const db::Dataset& h) {
  return {FieldInt(h.FieldByName("Rej_Store_id")), FieldInt(h.FieldByName("Rej_Trans_id")),
          FieldInt(h.FieldByName("Rej_Cashier_id"))};
}

}  // namespace

void TPOSReject::writeCredit(db::Dataset& h) {
  // What the returned quantities were charged at the till: their goods less their share of
  // its discount, plus their VAT, with the sale's extra cost and rounding once it is
  // returned whole; the return's own extra cost on top.
  const documents::TReturnCredit credit =
      documents::CreditOfReturn(documents::TillReturnKind(), soldOf(h),
                                {FieldInt(h.FieldByName("Store_id")), FieldInt(h.FieldByName("Trans_id")),
                                 FieldInt(h.FieldByName("Cashier_id"))});
  writing_ = true;
  try {
    documents::WriteReturnCredit(h, credit);
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
}

void TPOSReject::restateOthers(const documents::TReturnSource& sold, const documents::TReturnKey& self) {
  documents::RestateReturns(documents::TillReturnKind(), sold, self, [this](db::Dataset& h) {
    PostHeader(h, TPosting::TakeBack);
    PostHeader(h, TPosting::Apply);
  });
}

void TPOSReject::CheckLine(db::Dataset& l) {
  const db::Dataset& h = Header();
  // A line is one of the sold lines, chosen in the picker: a quantity alone names no item.
  if (FieldInt(l.FieldByName("Return_id")) <= 0) {
    Grid().SelectedField = "Item_id";
    Grid().SetFocus();
    RaiseError(Fx.GetItem(20), this);
  }
  const Currency qty = FieldMoney(l.FieldByName("Qty"));
  if (qty <= Currency{}) RaiseError(Fx.GetItem(8), this);
  const bool stored = l.State() == db::DatasetState::Edit;
  const Currency before = stored ? ValueMoney(l.FieldByName("Qty_in").OldValue()) : Currency{};
  const Currency base = qty.mul(FieldMoney(l.FieldByName("Unit_qty")));
  const auto r = sessionDb().query(std::string("SELECT Qty_out - COALESCE(Qty_in, 0) FROM Trans_pos_b WHERE ") + kSoldLine,
                                   {FieldInt(h.FieldByName("Rej_Store_id")), FieldInt(h.FieldByName("Rej_Trans_id")),
                                    FieldInt(h.FieldByName("Rej_Cashier_id")), FieldInt(l.FieldByName("Return_id"))});
  ReadOrFail(r, "Trans_pos_b sold line", this);
  if (r.empty()) RaiseError(Fx.GetItem(2), this);
  if (base - before > ValueMoney(r.scalar())) RaiseError(Fx.GetItem(9), this);
  l.FieldByName("Qty_in").setAsCurrency(base);
  l.FieldByName("Trans_type").setAsInteger(8);
  l.FieldByName("Trans_date").setValue(h.FieldByName("Trans_date").AsValue());
  l.FieldByName("Cashier_id").setValue(h.FieldByName("Cashier_id").AsValue());
  // The box must pay what this line adds to the refund; what is paid already counts.
  const Currency was = stored ? ValueMoney(l.FieldByName("Qty").OldValue()).mul(ValueMoney(l.FieldByName("Price").OldValue()))
                              : Currency{};
  // Only what the sale's payment gives back leaves the box: the rest pays off its due.
  const Currency more = pos::ReturnRefund(soldMoney(FieldInt(h.FieldByName("Rej_Store_id")),
                                                    FieldInt(h.FieldByName("Rej_Trans_id")),
                                                    FieldInt(h.FieldByName("Rej_Cashier_id"))),
                                          qty.mul(FieldMoney(l.FieldByName("Price"))) - was);
  if (more > Currency{} &&
      !POSValidateCashLedgerF(TodayIntDate(), false, 1, Currency{}, more, Currency{}, Currency{},
                              POSCriterionOf(FieldInt(h.FieldByName("Cashier_id")))))
    RaiseError(Fx.GetItem(127), this);
}

void TPOSReject::raiseSoldLine(const db::Dataset& l, TPosting p, Currency q) {
  const db::Dataset& h = Header();
  const db::Params params{q,
                          q,
                          FieldInt(h.FieldByName("Rej_Store_id")),
                          FieldInt(h.FieldByName("Rej_Trans_id")),
                          FieldInt(h.FieldByName("Rej_Cashier_id")),
                          IntFor(l.FieldByName("Return_id"), p)};
  // Conditional, so that two returns of one sold line at once cannot pass together.
  const auto r = sessionDb().exec(
      std::string("UPDATE Trans_pos_b SET Qty_in = COALESCE(Qty_in, 0) + ? WHERE COALESCE(Qty_in, 0) + ? <= Qty_out AND ") +
          kSoldLine,
      params);
  WrittenOrFail(r, "Trans_pos_b returned quantity", this);
  if (r.affected != 1) RaiseError(Fx.GetItem(9), this);
}

void TPOSReject::PostLine(db::Dataset& l, TPosting p) {
  const bool old = p == TPosting::TakeBack;
  const Currency base = AmountFor(l.FieldByName("Qty_in"), p);
  const Currency q = old ? -base : base;
  if (q.isZero()) return;
  // A kit's parts come back into the batches the sold line took them from.
  const db::Dataset& h = Header();
  const TStockLine sold{true, FieldInt(h.FieldByName("Rej_Store_id")), 7, FieldInt(h.FieldByName("Rej_Cashier_id")),
                        FieldInt(h.FieldByName("Rej_Trans_id")), IntFor(l.FieldByName("Return_id"), p)};
  const TKitLineScope kitLine(StockLineOf(l, true, old), IntFor(l.FieldByName("Trans_date"), p), &sold);
  // Back into the sold batch at cost 0: the item's purchase cost stays as it is.
  AddToStockFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Batch_id"),
                   l.FieldByName("Exp_date"), l.FieldByName("Unit_id"), AmountFor(l.FieldByName("Unit_qty"), p), q,
                   Currency{}, old);
  UpdateItemLedgerFromFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Trans_date"), q,
                             Currency{}, old);
  raiseSoldLine(l, p, q);
}

void TPOSReject::RecomputeTotals(db::Dataset& h) { writeCredit(h); }

void TPOSReject::PostHeader(db::Dataset& h, TPosting p) {
  const int soldStore = FieldInt(h.FieldByName("Rej_Store_id")), soldId = FieldInt(h.FieldByName("Rej_Trans_id")),
            soldCashier = FieldInt(h.FieldByName("Rej_Cashier_id"));
  if (p == TPosting::TakeBack) {
    // What the stored return moved on its sold invoice goes back; the refund voucher
    // follows the new refund in Apply, from what it holds itself.
    moveSoldAmounts(soldStore, soldId, soldCashier, -AmountFor(h.FieldByName("Net_cost"), p), -refundPaid(h));
    return;
  }
  // The credit is taken first (so that two returns of one sale wait for each other here),
  // then the cash it gives back is worked out from the sale as it stood before it.
  const Currency credit = FieldMoney(h.FieldByName("Net_cost"));
  moveSoldAmounts(soldStore, soldId, soldCashier, credit, Currency{});
  pos::TSaleMoney before = soldMoney(soldStore, soldId, soldCashier);
  before.Returned = before.Returned - credit;
  const Currency refund = pos::ReturnRefund(before, credit);
  h.FieldByName("Amount_Cash").setAsCurrency(refund);
  postRefund(h, refund);
  moveSoldAmounts(soldStore, soldId, soldCashier, Currency{}, refund);
  // The other returns of the sale follow this one's lines.
  restateOthers(soldOf(h), {FieldInt(h.FieldByName("Store_id")), FieldInt(h.FieldByName("Trans_id")),
                           FieldInt(h.FieldByName("Cashier_id"))});
}

int TPOSReject::nextVoucherNumber(int pos) {
  db::Connection& c = sessionDb();
  LockNextKeyOrFail(c, "POS_Vouchers", "Trans_id#1#" + std::to_string(pos), this);
  const auto r = c.query("SELECT MAX(Trans_id) FROM POS_Vouchers WHERE Trans_type = 1 AND POS_id = ?", {pos});
  ReadOrFail(r, "POS_Vouchers next number", this);
  const std::int64_t next = (r.scalar().isNull() ? 0 : r.scalar().AsInteger()) + 1;
  if (next > 2147483647) RaiseError(LangText("لا توجد أرقام متاحة.", "No voucher numbers are left."), this);
  return static_cast<int>(next);
}

void TPOSReject::postRefund(db::Dataset& h, Currency net) {
  const int linked = bookRefund(h, net);
  if (linked == FieldInt(h.FieldByName("V_Cash_Id"))) return;
  const int pos = linked == 0 ? 0 : FieldInt(h.FieldByName("Cashier_id"));
  h.FieldByName("V_Cash_Id").setAsInteger(linked);
  h.FieldByName("V_Cash_Type").setAsInteger(linked == 0 ? 0 : 1);
  h.FieldByName("V_Cash_POS").setAsInteger(pos);
}

int TPOSReject::bookRefund(const db::Dataset& h, Currency net) {
  db::Connection& c = sessionDb();
  const int id = FieldInt(h.FieldByName("V_Cash_Id"));
  // Cash leaves the box, or comes back into it, on the day it is handed over: today's
  // voucher of the return takes the change, and a return changed on a later day books what
  // its change moves in a voucher of that day (money out, or in where it now gives back
  // less than earlier days paid), its vouchers of earlier days left with their own days'
  // ends of day.
  const auto out = [](Currency m) { return m > Currency{} ? m : Currency{}; };
  const auto in = [](Currency m) { return m < Currency{} ? -m : Currency{}; };
  const int today = TodayIntDate();
  const Currency paid = refundPaid(h);
  const Currency delta = net - paid;
  if (delta.isZero()) return id;
  const int pos = FieldInt(h.FieldByName("Cashier_id"));
  const std::string cri = POSCriterionOf(pos);
  if (delta > Currency{} && !POSValidateCashLedgerF(today, false, 1, Currency{}, delta, Currency{}, Currency{}, cri))
    RaiseError(Fx.GetItem(127), this);
  if (!POSUpdateCashLedgerAt(today, cri, Currency{}, delta)) RaiseError(Fx.GetItem(127), this);
  if (id != 0) {
    const int at = FieldInt(h.FieldByName("V_Cash_POS"));
    const std::string key = "(Trans_type = 1) AND (Trans_id = ?) AND (POS_id = ?) AND (Deleted = 0)";
    const auto v =
        c.query("SELECT COALESCE(Debits, 0) - COALESCE(Credits, 0), Trans_date FROM POS_Vouchers WHERE " + key, {id, at});
    ReadOrFail(v, "POS_Vouchers refund voucher", this);
    if (v.empty())
      RaiseError(LangText("بيانات السند غير صحيحة.", "Incorrect voucher information.") + " (" + std::to_string(id) + ")",
                 this);
    if (static_cast<int>(v.rows[0][1].AsInteger()) == today) {
      const Currency now = ValueMoney(v.rows[0][0]) + delta;
      if (!now.isZero()) {
        checked(c.exec("UPDATE POS_Vouchers SET Debits = ?, Credits = ? WHERE " + key, {out(now), in(now), id, at}),
                "POS_Vouchers");
        return id;
      }
      // Nothing moves today any more: the voucher goes and the link is emptied.
      checked(c.exec("DELETE FROM POS_Vouchers WHERE " + key, {id, at}), "POS_Vouchers");
      return 0;
    }
    // The header's link moves to today's voucher: the earlier one, which an older version
    // may have left naming no source, is found by its source from now on.
    WrittenOrFail(c.exec("UPDATE POS_Vouchers SET Source_type = 8, Source_id = ?, Store_id = ? WHERE " + key +
                             " AND (Source_type IS NULL OR Source_id IS NULL OR Store_id IS NULL)",
                         {FieldInt(h.FieldByName("Trans_id")), FieldInt(h.FieldByName("Store_id")), id, at}),
                  "POS_Vouchers source", this);
  }
  const int voucher = nextVoucherNumber(pos);
  const auto w = c.exec(
      "INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Trans_date, Source_type, Pay_mode, Source_id, Debits, "
      "Credits, User_id, Store_id, Cashier_id) VALUES (?, 1, ?, ?, 8, 0, ?, ?, ?, ?, ?, ?)",
      {pos, voucher, today, FieldInt(h.FieldByName("Trans_id")), out(delta), in(delta),
       FieldInt(h.FieldByName("User_id")), FieldInt(h.FieldByName("Store_id")), pos});
  checked(w, "POS_Vouchers");
  return voucher;
}

void TPOSReject::CancelDocument(const TDocumentKey& key) {
  db::Connection& c = sessionDb();
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseError(c.lastError(), this);
  db::Dataset h(&c);
  h.setCommandText("SELECT * FROM Trans_pos_a WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?");
  h.setParams({key.Store_id, key.Trans_type, key.Trans_id});
  h.Open();
  if (h.IsEmpty()) RaiseError(Fx.GetItem(1), this);
  db::Dataset l(&c);
  l.setCommandText(
      "SELECT * FROM Trans_pos_b WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ? AND Deleted = 0 "
      "ORDER BY Store_id, Item_id, Batch_id, Exp_date, Row_id");
  l.setParams({key.Store_id, key.Trans_type, key.Trans_id});
  l.Open();
  const int soldStore = FieldInt(h.FieldByName("Rej_Store_id")), soldId = FieldInt(h.FieldByName("Rej_Trans_id")),
            soldCashier = FieldInt(h.FieldByName("Rej_Cashier_id"));
  for (l.First(); !l.Eof(); l.Next()) {
    const Currency q = FieldMoney(l.FieldByName("Qty_in"));
    if (q.isZero()) continue;
    const TStockLine sold{true, soldStore, 7, soldCashier, soldId, FieldInt(l.FieldByName("Return_id"))};
    const TKitLineScope kitLine(StockLineOf(l, true, false), FieldInt(l.FieldByName("Trans_date")), &sold);
    AddToStockFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Batch_id"),
                     l.FieldByName("Exp_date"), l.FieldByName("Unit_id"), FieldMoney(l.FieldByName("Unit_qty")), -q,
                     Currency{}, false);
    UpdateItemLedgerFromFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Trans_date"), -q,
                               Currency{}, false);
    checked(c.exec(std::string("UPDATE Trans_pos_b SET Qty_in = COALESCE(Qty_in, 0) - ? WHERE ") + kSoldLine,
                   {q, soldStore, soldId, soldCashier, FieldInt(l.FieldByName("Return_id"))}),
            "Trans_pos_b");
  }
  moveSoldAmounts(soldStore, soldId, soldCashier, -FieldMoney(h.FieldByName("Net_cost")), -refundPaid(h));
  if (refundOfAnotherDay(h, TodayIntDate())) {
    // The refund handed over on an earlier day stays that day's: the cash back comes into
    // today's box.
    bookRefund(h, Currency{});
  } else if (FieldInt(h.FieldByName("V_Cash_Id")) > 0 &&
             !POSDeleteVoucherF(h.FieldByName("V_Cash_Type"), h.FieldByName("V_Cash_Id"),
                                POSCriterionOf(FieldInt(h.FieldByName("V_Cash_POS"))))) {
    throw ui::Abort{};
  }
  const db::Params k{key.Store_id, key.Trans_type, key.Trans_id};
  for (const char* table : {"Trans_pos_b", "Trans_pos_a"}) {
    const auto r = c.exec(std::string("UPDATE ") + table + " SET Deleted = 1 WHERE Store_id = ? AND Trans_type = ? "
                          "AND Trans_id = ?", k);
    WrittenOrFail(r, table, this);
  }
  restateOthers({soldStore, soldId, soldCashier}, {key.Store_id, key.Trans_id, FieldInt(h.FieldByName("Cashier_id"))});
}
