// The sales return's checks and postings: a line puts its base quantity back into the sold
// batch and the item ledger and counts it as returned on the sold line; the header credits
// its net to the customer and adds it to the invoice's paid Amount; a cancel gives all of
// it back. A save of a stored row takes back what it posted before, then posts again.
#include <string>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/FieldCalls.h"
#include "engines/stock/ItemFacts.h"
#include "engines/stock/KitLine.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "sales/SalesReject.h"
#include "sales/SalesRejectData.h"
#include "frame/documents/ReturnCredit.h"

using salesreject::ExecOrRaise;
using salesreject::QueryOrRaise;

namespace {

const char* const kSoldLineKey = " WHERE Store_id = ? AND Trans_type = 7 AND Trans_id = ? AND Row_id = ?";
const char* const kInvoiceKey = " WHERE Store_id = ? AND Trans_type = 7 AND Trans_ID = ?";

[[noreturn]] void notOpen() {
  RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Lines

void TSalesReject::CheckLine(db::Dataset& l) {
  const db::Dataset& h = Header();
  const Currency qty = FieldMoney(l.FieldByName("Qty")), bonus = FieldMoney(l.FieldByName("Bonus_Qty"));
  if (qty < Currency{} || bonus < Currency{} || qty + bonus < Currency::fromInt(1)) RaiseError(Fx.GetItem(8), this);
  const int store = FieldInt(h.FieldByName("Sales_Store_id")), invoice = FieldInt(h.FieldByName("Sales_Trans_ID"));
  const int row = FieldInt(l.FieldByName("Return_id"));
  const auto r = QueryOrRaise(std::string("SELECT Qty, COALESCE(Bonus_Qty, 0), Qty_out - COALESCE(Qty_in, 0) "
                                          "FROM Trans_b") +
                                  kSoldLineKey + " AND Deleted = 0",
                              {store, invoice, row});
  if (row <= 0 || r.empty()) RaiseError(Fx.GetItem(2), this);
  const auto& sold = r.rows[0];
  if (bonus > ValueMoney(sold[1])) RaiseError(Fx.GetItem(120), this);
  if (qty > ValueMoney(sold[0])) RaiseError(Fx.GetItem(121), this);
  // What the sold line still holds, this line's own earlier return counted back.
  const bool stored = l.State() == db::DatasetState::Edit;
  const Currency before = stored ? ValueMoney(l.FieldByName("Qty_in").OldValue()) : Currency{};
  const Currency in = FieldMoney(l.FieldByName("Unit_qty")).mul(qty + bonus);
  if (in > ValueMoney(sold[2]) + before) RaiseError(Fx.GetItem(9), this);
  l.FieldByName("Qty_in").setAsCurrency(in);
  l.FieldByName("Store_id").setAsInteger(FieldInt(h.FieldByName("Store_id")));
}

void TSalesReject::addSoldLineQty(int Store_id, int Invoice, int Row_id, Currency qty) {
  // One conditional statement: two sessions returning one sold line never pass what it
  // sold, and a taking back never leaves it below nothing.
  const long long n =
      qty > Currency{}
          ? ExecOrRaise(std::string("UPDATE Trans_b SET Qty_in = COALESCE(Qty_in, 0) + ?") + kSoldLineKey +
                            " AND COALESCE(Qty_in, 0) + ? <= Qty_out",
                        {qty, Store_id, Invoice, Row_id, qty})
          : ExecOrRaise(std::string("UPDATE Trans_b SET Qty_in = COALESCE(Qty_in, 0) + ?") + kSoldLineKey +
                            " AND COALESCE(Qty_in, 0) + ? >= 0",
                        {qty, Store_id, Invoice, Row_id, qty});
  if (n != 1) RaiseError(Fx.GetItem(qty > Currency{} ? 9 : 2), this);
}

void TSalesReject::PostLine(db::Dataset& l, TPosting p) {
  const bool old = p == TPosting::TakeBack;
  const Currency in = AmountFor(l.FieldByName("Qty_in"), p);
  if (in.isZero()) return;
  const db::Dataset& h = Header();
  const int store = FieldInt(h.FieldByName("Sales_Store_id")), invoice = FieldInt(h.FieldByName("Sales_Trans_ID"));
  const int row = IntFor(l.FieldByName("Return_id"), p);
  const Currency q = old ? -in : in;
  if (!old) addSoldLineQty(store, invoice, row, q);
  // A kit's parts come back into the batches the sold line took them from.
  const TStockLine sold{false, store, 7, 0, invoice, row};
  const TKitLineScope kitLine(StockLineOf(l, false, old), IntFor(l.FieldByName("Trans_date"), p), &sold);
  // The goods go back at cost 0: a return never replaces the item's purchase cost.
  AddToStockFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Batch_id"),
                   l.FieldByName("Exp_date"), l.FieldByName("Unit_id"), AmountFor(l.FieldByName("Unit_qty"), p), q,
                   Currency{}, old);
  UpdateItemLedgerFromFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Trans_date"), q,
                             Currency{}, old);
  if (old) addSoldLineQty(store, invoice, row, q);
}

// ---------------------------------------------------------------------------------------
// Header

void TSalesReject::CheckHeader(db::Dataset& h) {
  const int invoice = FieldInt(h.FieldByName("Sales_Trans_ID")), store = FieldInt(h.FieldByName("Store_id"));
  if (invoice <= 0 || store <= 0) RaiseError(Fx.GetItem(5), this);
  if (QueryOrRaise("SELECT Store_id FROM Stores WHERE Store_id = ?", {store}).empty()) RaiseError(Fx.GetItem(19), this);
  if (!IsValidDateInt(FieldInt(h.FieldByName("Trans_date")))) RaiseError(Fx.GetItem(6), this);
  if (documents::OwnExtraCost(h) < Currency{}) RaiseError(Fx.GetItem(7), this);
  // The invoice must still be an open sale of that store; the return takes its customer.
  const salesreject::TOpenInvoice inv = salesreject::FindOpenInvoice(invoice);
  if (!inv.Found || inv.Store_id != store) RaiseError(Fx.GetItem(5), this);
  if (FieldInt(h.FieldByName("Cust_id")) != inv.Cust_id || h.FieldByName("Cust_id").IsNull())
    h.FieldByName("Cust_id").setAsInteger(inv.Cust_id);
  if (FieldInt(h.FieldByName("Sales_Store_id")) != store) h.FieldByName("Sales_Store_id").setAsInteger(store);
  if (FieldInt(h.FieldByName("Sales_Trans_type")) != 7) h.FieldByName("Sales_Trans_type").setAsInteger(7);
  writeCredit(h);
}

namespace {

documents::TReturnSource invoiceOf(const db::Dataset& h) {
  return {FieldInt(h.FieldByName("Sales_Store_id")), FieldInt(h.FieldByName("Sales_Trans_ID")), 0};
}

}  // namespace

void TSalesReject::writeCredit(db::Dataset& h) {
  // What the returned quantities were charged: their goods less their share of the
  // invoice's discount, plus their VAT, with the invoice's extra cost and rounding once the
  // invoice is returned whole; the return's own extra cost on top.
  documents::WriteReturnCredit(
      h, documents::CreditOfReturn(documents::SalesReturnKind(), invoiceOf(h),
                                   {FieldInt(h.FieldByName("Store_id")), FieldInt(h.FieldByName("Trans_ID")), 0}));
}

void TSalesReject::restateOthers(const documents::TReturnSource& invoice, int self) {
  documents::RestateReturns(documents::SalesReturnKind(), invoice, {invoice.Store_id, self, 0}, [this](db::Dataset& h) {
    PostHeader(h, TPosting::TakeBack);
    PostHeader(h, TPosting::Apply);
  });
}

void TSalesReject::moveLinesDate(db::Dataset& h) {
  const db::Field& date = h.FieldByName("Trans_date");
  const int id = FieldInt(h.FieldByName("Trans_ID")), store = FieldInt(h.FieldByName("Store_id"));
  const int from = ValueInt(date.OldValue());
  const int to = FieldInt(date);
  if (id <= 0 || from == to) return;
  const auto lines = QueryOrRaise("SELECT Item_id, Qty_in, Trans_date, Row_id FROM Trans_b WHERE Store_id = ? AND "
                                  "Trans_type = 8 AND Trans_id = ? AND Deleted = 0",
                                  {store, id});
  // The lines' received quantities move with them to the new month of the item ledger.
  TTStock* stock = SessionStock();
  if (!stock) notOpen();
  for (const auto& l : lines.rows) {
    const int was = static_cast<int>(l[2].AsInteger());
    const Currency in = ValueMoney(l[1]);
    if (in.isZero() || IntDateYear(was) * 100 + IntDateMonth(was) == IntDateYear(to) * 100 + IntDateMonth(to)) continue;
    const std::string item = l[0].AsString(), s = std::to_string(store);
    // A kit's line moves the months of the parts it brought back.
    if (ItemFactsRead(stock->Db(), item).IsKit) {
      if (!stock->MoveKitLineMonth({false, store, 8, 0, id, static_cast<int>(l[3].AsInteger())}, was, to))
        RaiseError(stock->ErrorMsg, this);
      continue;
    }
    if (!stock->DoUpdateItemLedger(s, item, IntDateYear(was), IntDateMonth(was), -in, Currency{}) ||
        !stock->DoUpdateItemLedger(s, item, IntDateYear(to), IntDateMonth(to), in, Currency{}))
      RaiseError(stock->ErrorMsg, this);
  }
  ExecOrRaise("UPDATE Trans_b SET Trans_date = ? WHERE Store_id = ? AND Trans_type = 8 AND Trans_id = ?",
              {to, store, id});
  linesMoved_ = !lines.empty();
}

void TSalesReject::postCustomer(db::Dataset& h, TPosting p, Currency signedNet) {
  // Customer -1 is no customer: an invoice without one has nothing on a ledger to credit.
  if (ValueFor(h.FieldByName("Cust_id"), p).isNull()) return;
  const int cust = IntFor(h.FieldByName("Cust_id"), p);
  if (cust < 0) return;
  const int date = IntFor(h.FieldByName("Trans_date"), p);
  TUniMainModule* m = UniMainModule();
  if (!m || !m->CashAdm) notOpen();
  if (!m->CashAdm->UpdateCustLedger(cust, cust, date, date, Currency{}, signedNet, false))
    RaiseError(m->CashAdm->ErrorMessage(), this);
}

void TSalesReject::PostHeader(db::Dataset& h, TPosting p) {
  if (p == TPosting::Apply && h.State() == db::DatasetState::Edit) moveLinesDate(h);
  const Currency net = AmountFor(h.FieldByName("Net_cost"), p);
  const int store = FieldInt(h.FieldByName("Sales_Store_id")), invoice = FieldInt(h.FieldByName("Sales_Trans_ID"));
  // The other returns of the invoice follow this one's lines.
  if (p == TPosting::Apply) restateOthers(invoiceOf(h), FieldInt(h.FieldByName("Trans_ID")));
  if (net.isZero() || invoice <= 0) return;
  const Currency signedNet = p == TPosting::TakeBack ? -net : net;
  if (ExecOrRaise(std::string("UPDATE Trans_a SET Amount = COALESCE(Amount, 0) + ?") + kInvoiceKey,
                  {signedNet, store, invoice}) != 1)
    RaiseError(Fx.GetItem(5), this);
  postCustomer(h, p, signedNet);
}

void TSalesReject::RecomputeTotals(db::Dataset& h) { writeCredit(h); }

void TSalesReject::CancelDocument(const TDocumentKey& key) {
  // The engine takes the goods out of stock and the item ledger again, takes the credit off
  // the customer's ledger and marks the return cancelled; the sold lines get their
  // quantities back (they can be returned again) and the invoice its paid amount.
  const auto h = QueryOrRaise("SELECT Sales_Store_id, Sales_Trans_ID, Net_cost FROM Trans_a WHERE Store_id = ? AND "
                              "Trans_type = 8 AND Trans_ID = ?",
                              {key.Store_id, key.Trans_id});
  const auto lines = QueryOrRaise("SELECT Return_id, Qty_in FROM Trans_b WHERE Store_id = ? AND Trans_type = 8 AND "
                                  "Trans_id = ? AND Deleted = 0",
                                  {key.Store_id, key.Trans_id});
  TDocumentScreen::CancelDocument(key);
  if (h.empty()) return;
  const int store = static_cast<int>(h.rows[0][0].AsInteger()), invoice = static_cast<int>(h.rows[0][1].AsInteger());
  for (const auto& row : lines.rows)
    if (!ValueMoney(row[1]).isZero()) addSoldLineQty(store, invoice, static_cast<int>(row[0].AsInteger()), -ValueMoney(row[1]));
  const Currency net = ValueMoney(h.rows[0][2]);
  if (!net.isZero() && ExecOrRaise(std::string("UPDATE Trans_a SET Amount = COALESCE(Amount, 0) - ?") + kInvoiceKey,
                                   {net, store, invoice}) != 1)
    RaiseError(Fx.GetItem(5), this);
  restateOthers({store, invoice, 0}, key.Trans_id);
}
