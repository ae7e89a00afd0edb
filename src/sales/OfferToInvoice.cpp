#include "sales/OfferToInvoice.h"

#include <map>
#include <vector>

#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "sales/SaleFromSource.h"
#include "sales/SaleLineVat.h"
#include "frame/documents/DocumentMoney.h"
#include "sales/SalesDocParts.h"

namespace {

struct TOfferLine {
  std::string Item_id;
  int Unit_id = 0;
  Currency Qty, Unit_qty, Price, Disc_a, Disc_b, Need;
};

std::vector<TOfferLine> offerLines(int store, int id) {
  const auto r = sales::QueryOrRaise("SELECT Item_id, Unit_id, Qty, Unit_qty, Price, Disc_a, Disc_b FROM Offers_b WHERE "
                              "Store_id = ? AND Trans_id = ? ORDER BY Row_id",
                              {store, id});
  std::vector<TOfferLine> out;
  for (const auto& row : r.rows) {
    TOfferLine l;
    l.Item_id = row[0].AsString();
    l.Unit_id = ValueInt(row[1]);
    l.Qty = ValueMoney(row[2]);
    l.Unit_qty = ValueMoney(row[3]);
    l.Price = ValueMoney(row[4]);
    l.Disc_a = ValueMoney(row[5]);
    l.Disc_b = ValueMoney(row[6]);
    l.Need = l.Qty.mul(l.Unit_qty, db::Rounding::HalfEven);
    out.push_back(std::move(l));
  }
  return out;
}

// The store's batches of the offer's items with what each still holds, the earliest
// expiry first: one read for the check, the row locks and the walk.
struct TBatch {
  int Batch_id = 0, Exp_date = 0;
  Currency Available;
};
using TBatches = std::map<std::string, std::vector<TBatch>>;

TBatches offerBatches(int store, int id) {
  const auto r = sales::QueryOrRaise(
      "SELECT Item_id, Batch_id, Exp_date, Qty_in - Qty_out FROM Items_stock WHERE Store_id = ? AND Item_id IN "
      "(SELECT Item_id FROM Offers_b WHERE Store_id = ? AND Trans_id = ?) ORDER BY Item_id, Exp_date, Batch_id",
      {store, store, id});
  TBatches out;
  for (const auto& row : r.rows)
    out[row[0].AsString()].push_back({ValueInt(row[1]), ValueInt(row[2]), ValueMoney(row[3])});
  return out;
}

// Whether the batches hold each item's summed need.
bool stockSuffices(const TBatches& batches, const std::vector<TOfferLine>& lines) {
  std::map<std::string, Currency> need;
  for (const auto& l : lines) need[l.Item_id] += l.Need;
  for (const auto& [item, qty] : need) {
    if (qty <= Currency{}) continue;
    Currency held;
    if (auto it = batches.find(item); it != batches.end())
      for (const TBatch& b : it->second) held += b.Available;
    if (held < qty) return false;
  }
  return true;
}

}  // namespace

bool OfferStockSuffices(int Store_id, int Trans_id) {
  return stockSuffices(offerBatches(Store_id, Trans_id), offerLines(Store_id, Trans_id));
}

int ConvertOfferToInvoice(int Store_id, int Trans_id, double Book_Id, const TOfferToInvoiceTexts& texts) {
  db::Connection& c = sales::ConversionUnit();
  TTStock* stock = SessionStock();
  if (!stock) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  const std::vector<TOfferLine> lines = offerLines(Store_id, Trans_id);
  const auto customer = sales::QueryOrRaise("SELECT Cust_id FROM Offers_a WHERE Store_id = ? AND Trans_id = ?",
                                            {Store_id, Trans_id});
  if (customer.empty()) RaiseError(texts.NoLongerOpen);
  const Currency credit = sales::HoldCustomerCredit(ValueInt(customer.rows[0][0]));

  // Every batch of the offer's items is locked in the fixed order, then read again for the
  // check and the walk.
  std::vector<TTStock::TRowKey> keys;
  for (const auto& [item, batches] : offerBatches(Store_id, Trans_id))
    for (const TBatch& b : batches) keys.push_back({Store_id, item, b.Batch_id, b.Exp_date});
  if (!stock->LockStockRows(keys)) RaiseError(stock->ErrorMessage());
  TBatches batches = offerBatches(Store_id, Trans_id);
  if (!stockSuffices(batches, lines)) RaiseError(texts.NotEnough);
  if (sales::BookIdUsed(Book_Id)) RaiseError(texts.RepeatedBook);

  sales::TSaleHeader h;
  h.Store_id = Store_id;
  h.Trans_id = sales::DrawSaleNumber();
  h.Book_Id = Book_Id;
  h.Trans_date = TodayIntDate();
  h.Serial_id = Trans_id;
  // The offer is taken by one statement that requires it still open: of two sessions
  // converting it at once, the second finds it posted and writes nothing.
  auto taken = c.exec("UPDATE Offers_a SET Posted = -1, Invoice_id = ? WHERE Store_id = ? AND Trans_id = ? AND "
                      "Deleted = 0 AND Posted = 0",
                      {h.Trans_id, Store_id, Trans_id});
  if (!taken) RaiseDatabaseError(taken.error, {});
  if (taken.affected != 1) RaiseError(texts.NoLongerOpen);
  auto linesPosted = c.exec("UPDATE Offers_b SET Posted = -1 WHERE Store_id = ? AND Trans_id = ?", {Store_id, Trans_id});
  if (!linesPosted) RaiseDatabaseError(linesPosted.error, {});
  const auto o = sales::QueryOrRaise("SELECT Cust_id, Comm_id, Items_cost, Disc_a, Disc_b, Extra_cost, Net_cost FROM "
                              "Offers_a WHERE Store_id = ? AND Trans_id = ?",
                              {Store_id, Trans_id});
  const auto& row = o.rows.at(0);
  h.Cust_id = ValueInt(row[0]);
  // Another session changed the offer's customer before it was taken: hold that one's credit.
  const Currency owedCredit =
      h.Cust_id == ValueInt(customer.rows[0][0]) ? credit : sales::HoldCustomerCredit(h.Cust_id);
  h.Comm_id = ValueInt(row[1]);
  h.Items_cost = ValueMoney(row[2]);
  h.Disc_a = ValueMoney(row[3]);
  h.Disc_b = ValueMoney(row[4]);
  h.Extra_cost = ValueMoney(row[5]);
  h.Net_cost = ValueMoney(row[6]);
  sales::InsertSaleHeader(h);

  const std::string store = std::to_string(Store_id);
  int nextRow = 0;
  for (const auto& l : lines) {
    Currency need = l.Need;
    if (need <= Currency{}) continue;
    for (TBatch& b : batches[l.Item_id]) {
      if (need <= Currency{}) break;
      if (b.Available <= Currency{}) continue;
      const Currency available = b.Available;
      const Currency take = need > available ? available : need;
      sales::TSaleLine s;
      s.Row_id = ++nextRow;
      s.Item_id = l.Item_id;
      s.Unit_id = l.Unit_id;
      s.Unit_qty = l.Unit_qty;
      s.Qty_out = take;
      s.Qty = l.Unit_qty > Currency{} ? take.div(l.Unit_qty, db::Rounding::HalfEven) : take;
      s.Price = l.Price;
      s.Disc_a = l.Disc_a;
      s.Disc_b = l.Disc_b;
      s.Batch_id = b.Batch_id;
      s.Exp_date = b.Exp_date;
      // An offer is priced without VAT; the invoice charges the rate in force for a VAT item,
      // as every sales screen does (InsertSaleLine stores the line's VAT from it).
      s.TaxPercent = sales::SaleVatPercent(l.Item_id);
      if (!stock->DoOuTfrxomStock(store, l.Item_id, s.Batch_id, s.Exp_date, l.Unit_id, l.Unit_qty, take))
        RaiseError(stock->ErrorMessage());
      sales::InsertSaleLine(h, s);
      b.Available -= take;
      need -= take;
    }
    if (!stock->DoUpdateItemLedger(store, l.Item_id, IntDateYear(h.Trans_date), h.Trans_date / 100 % 100, Currency{},
                                   l.Need))
      RaiseError(stock->ErrorMessage());
  }
  // The invoice's figures as its screen keeps them, from the lines the stock allowed.
  sales::SettleSaleTotals(h, true);
  sales::DebitCustomer(h.Cust_id, h.Trans_date, h.Net_cost, owedCredit);
  return h.Trans_id;
}
