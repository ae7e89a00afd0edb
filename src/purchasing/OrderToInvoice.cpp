#include "purchasing/OrderToInvoice.h"

#include <algorithm>
#include <cstdlib>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/ItemChecks.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentAmounts.h"
#include "frame/documents/DocumentMoneyFields.h"
#include "frame/documents/HeaderMoneyWriter.h"
#include "frame/documents/PurchaseMoney.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "purchasing/PurchaseItemLines.h"

namespace {

// The typed book number as an integer, 0 when it is none.
long long bookNumber(const std::string& text) {
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  return end && end != text.c_str() && *end == 0 ? n : 0;
}

}  // namespace

std::vector<TOrderInvoiceLine> OrderInvoiceLines(int Store_id, int Trans_Type, int Trans_id) {
  // The order line's own price; without one the item's unit cost of the line's unit (0
  // when the unit has none).
  const auto r = BuyingQuery(
      "SELECT Purchase_b.Row_id, Purchase_b.Item_id, Purchase_b.Unit_id, Purchase_b.Qty, Purchase_b.Unit_qty, "
      "Items_units.Cost, Purchase_b.Cost, Items_units.Price, Items.Has_VAT, Purchase_b.Offer_disc, Purchase_b.Offer_extra FROM "
      "(Purchase_b "
      "LEFT JOIN Items ON Items.Item_id = Purchase_b.Item_id) LEFT JOIN Items_units ON Items_units.Item_id = "
      "Purchase_b.Item_id AND Items_units.Unit_id = Purchase_b.Unit_id WHERE Purchase_b.Store_id = ? AND Purchase_b.Trans_Type = ? AND "
      "Purchase_b.Trans_id = ? ORDER BY Purchase_b.Row_id",
      {Store_id, Trans_Type, Trans_id});
  std::vector<TOrderInvoiceLine> out;
  for (const auto& row : r.rows) {
    TOrderInvoiceLine l;
    l.Row_id = static_cast<int>(row[0].AsInteger());
    l.Item_id = row[1].AsString();
    l.Unit_id = ValueInt(row[2]);
    l.Qty = ValueMoney(row[3]);
    l.Unit_qty = row[4].isNull() ? Currency::fromInt(1) : ValueMoney(row[4]);
    l.Qty_in = l.Qty.mul(l.Unit_qty, db::Rounding::HalfEven);
    l.Cost = ValueMoney(row[6]) > Currency{} ? ValueMoney(row[6]) : ValueMoney(row[5]);
    l.Price = std::max(ValueMoney(row[7]), l.Cost);
    l.Disc_a = l.Price - l.Cost;
    l.Disc_b = documents::PercentOf(l.Disc_a, l.Price);
    l.HasVat = ValueInt(row[8]) != 0;
    l.Gross = documents::LineGoods(documents::PurchaseLineMoney(l.Qty, l.Cost, l.Disc_a, Currency{}, Currency{}));
    // A line whose quantity was lowered on the order after the offer keeps its share only
    // up to what it still charges.
    l.OfferDisc = std::clamp(ValueMoney(row[9]), Currency{}, std::max(l.Gross, Currency{}));
    l.OfferExtra = std::max(ValueMoney(row[10]), Currency{});
    out.push_back(std::move(l));
  }
  return out;
}

int ConvertOrderToInvoice(int Store_id, int Trans_Type, int Trans_id, const std::string& book,
                          const TOrderToInvoiceTexts& texts) {
  db::Connection& c = BuyingConnection();
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseDbError(c.lastError());
  TUniMainModule* m = UniMainModule();
  TTStock* stock = SessionStock();
  if (!m || !m->CashAdm || !stock)
    RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  const auto order = BuyingQuery("SELECT Vendor_id FROM Purchase_a WHERE Store_id = ? AND Trans_Type = ? AND "
                                 "Trans_id = ? AND Deleted = 0 AND Posted = 0",
                                 {Store_id, Trans_Type, Trans_id});
  if (order.empty()) RaiseError(texts.AlreadyPosted);
  const int vendor = order.rows[0][0].isNull() ? -1 : static_cast<int>(order.rows[0][0].AsInteger());
  const long long B = bookNumber(book);
  if (BuyingQuery("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 5 AND Book_Id = ?", {B}).scalar().AsInteger() > 0)
    RaiseError(texts.RepeatedBook);
  // The invoice's number, drawn as the purchase invoice screen draws it (postponed
  // purchases share the range).
  for (const char* key : {"Trans_id#5", "Trans_id#10"})
    if (!c.lockNextKey("Trans_a", key)) RaiseDbError(c.lastError());
  const long long next = BuyingQuery("SELECT MAX(Trans_id) FROM Trans_a WHERE Trans_type IN (5, 10)", {}).scalar().AsInteger() + 1;
  if (next > 2147483647) RaiseError(LangText("لا توجد أرقام متاحة.", "No document numbers are left."));
  const int T = static_cast<int>(next);
  // The order is taken by one statement that requires it still open: of two sessions
  // converting it at once, the second finds it posted and writes nothing.
  if (BuyingExec("UPDATE Purchase_a SET Posted = -1, Invoice_id = ? WHERE Store_id = ? AND Trans_Type = ? AND "
                 "Trans_id = ? AND Deleted = 0 AND Posted = 0",
                 {T, Store_id, Trans_Type, Trans_id}) != 1)
    RaiseError(texts.AlreadyPosted);
  BuyingExec("UPDATE Purchase_b SET Posted = -1 WHERE Store_id = ? AND Trans_Type = ? AND Trans_id = ?",
             {Store_id, Trans_Type, Trans_id});

  std::vector<TOrderInvoiceLine> lines = OrderInvoiceLines(Store_id, Trans_Type, Trans_id);
  // The vendor is owed the goods plus their VAT, as the purchase invoice screen owes them.
  const TAppSetupDataRec* s = m->SetupData.get();
  const Currency vatPercent = s ? s->SalesTax : Currency{};
  documents::TLineSums sums;
  documents::THeaderMoney header;
  for (auto& l : lines) {
    l.TaxPercent = l.HasVat ? vatPercent : Currency{};
    const documents::TLineMoney money = documents::PurchaseLineMoney(l.Qty, l.Cost, l.Disc_a, Currency{}, l.TaxPercent);
    l.TaxAmount = documents::UnitVat(money);
    sums.Add(money);
    header.Discount += l.OfferDisc;
    header.Extra += l.OfferExtra;
  }
  header.Rounding = {s && s->UseTotalsAproxNearstInt, s && s->UseTotalsAproxHieghtHalf};
  const documents::TDocumentTotals totals = documents::DocumentTotals(sums, header);
  const Currency net = totals.Net;
  const int today = TodayIntDate();
  BuyingExec("INSERT INTO Trans_a (Trans_type, Store_id, Trans_id, Book_Id, Trans_date, Vendor_id, Net_cost, "
             "Items_Cost, User_id, Serial_id, Pay_Method_no, Cust_Id, Amount, Disc_a, Disc_b, Extra_cost, Deleted, "
             "Posted, Postponed, TaxAmount, TaxPercent) VALUES (5, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, -1, 0, ?, ?, ?, 0, "
             "0, 0, ?, ?)",
             {Store_id, T, B, today, vendor, net, totals.Goods, SessionUserId(), Trans_id, totals.Discount,
              documents::PercentForDiscount(totals.Discount, totals.Goods), totals.Extra, totals.Vat.toDouble(),
              vatPercent.toDouble()});
  // The stock rows in the fixed order first, then each line.
  std::vector<TTStock::TRowKey> keys;
  for (const auto& l : lines) keys.push_back({Store_id, l.Item_id, 0, 0});
  if (!stock->LockStockRows(keys)) RaiseError(stock->ErrorMessage());
  const std::string store = std::to_string(Store_id);
  int row = 0;
  for (const auto& l : lines) {
    if (!stock->DoAddToStock(store, l.Item_id, 0, 0, l.Unit_id, l.Unit_qty, l.Qty_in, Currency{}))
      RaiseError(stock->ErrorMessage());
    // A purchase like one typed on the purchase screen: the line's cost becomes the item's.
    TakePurchaseCost(l.Item_id, l.Unit_id, 0, 0, l.Cost);
    if (!stock->DoUpdateItemLedger(store, l.Item_id, today / 10000, today / 100 % 100, l.Qty_in, Currency{}))
      RaiseError(stock->ErrorMessage());
    BuyingExec("INSERT INTO Trans_b (Trans_type, Store_id, Trans_id, Trans_date, Row_id, Item_id, Unit_id, Unit_Qty, "
               "Qty, Qty_in, Cost, Batch_id, Exp_date, Bonus_Qty, Qty_out, Price, Disc_a, Disc_b, Disc_a_2, "
               "Disc_b_2, Deleted, TaxPercent, TaxAmount) VALUES (5, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, ?, ?, ?, 0, 0, "
               "0, ?, ?)",
               {Store_id, T, today, ++row, l.Item_id, l.Unit_id, l.Unit_qty, l.Qty, l.Qty_in, l.Cost, l.Price,
                l.Disc_a, l.Disc_b, l.TaxPercent.toDouble(),
                documents::StoredUnitVat(documents::PurchaseLineMoney(l.Qty, l.Cost, l.Disc_a, Currency{}, l.TaxPercent))});
  }
  // Each line's VAT column holds what the line is charged after its share of the header
  // discount, as on a typed invoice, so the lines add up to the header's VAT.
  if (!totals.Discount.isZero()) {
    const documents::TMoneyFields fields = documents::PurchaseMoneyFields();
    const std::string where = "Store_id = ? AND Trans_type = 5 AND Trans_id = ?";
    const db::Params key{Store_id, T};
    documents::TStoredLines stored;
    std::string error, sql;
    if (!documents::ReadStoredLines(c, fields, "Trans_b", where, key, stored, error, sql) ||
        !documents::WriteChargedLineVat(c, fields, "Trans_b", where, key, stored, totals.Discount, error, sql))
      RaiseDatabaseError(error, sql);
  }
  if (!net.isZero() && !m->CashAdm->UpdateVendorLedger(vendor, vendor, today, today, Currency{}, net, false))
    RaiseError(m->CashAdm->ErrorMessage());
  return T;
}
