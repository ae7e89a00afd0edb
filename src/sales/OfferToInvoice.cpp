#include "sales/OfferToInvoice.h"

#include <map>
#include <set>
#include <vector>

#include "engines/stock/ItemFacts.h"
#include "engines/stock/KitLine.h"
#include "engines/stock/KitNeed.h"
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

TTStock& sessionStock() {
  TTStock* stock = SessionStock();
  if (!stock) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  return *stock;
}

// An offer line with what its base quantity takes of the items that hold stock: the item
// itself, or a kit's parts.
struct TOfferLine {
  std::string Item_id;
  int Unit_id = 0;
  Currency Qty, Unit_qty, Price, Disc_a, Disc_b, Need;
  bool Kit = false;
  std::vector<TPartNeed> Takes;
};

std::vector<TOfferLine> offerLines(TTStock& stock, int store, int id) {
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
    l.Kit = ItemFactsRead(stock.Db(), l.Item_id).IsKit;
    if (!ReadStockNeed(stock, l.Item_id, l.Need, l.Takes)) RaiseError(stock.ErrorMessage());
    out.push_back(std::move(l));
  }
  return out;
}

// The items the lines take out of stock (a kit's parts, not the kit).
std::vector<std::string> stockItems(const std::vector<TOfferLine>& lines) {
  std::set<std::string> items;
  for (const auto& l : lines)
    for (const TPartNeed& t : l.Takes) items.insert(t.Item_id);
  return {items.begin(), items.end()};
}

// The store's batches of those items with what each still holds, the earliest expiry
// first: one read for the check, the row locks and the walk.
struct TBatch {
  int Batch_id = 0, Exp_date = 0;
  Currency Available;
};
using TBatches = std::map<std::string, std::vector<TBatch>>;

TBatches storeBatches(int store, const std::vector<std::string>& items) {
  TBatches out;
  if (items.empty()) return out;
  std::string in;
  db::Params p{store};
  for (const auto& item : items) {
    in += in.empty() ? "?" : ", ?";
    p.emplace_back(item);
  }
  const auto r = sales::QueryOrRaise("SELECT Item_id, Batch_id, Exp_date, Qty_in - Qty_out FROM Items_stock WHERE "
                                     "Store_id = ? AND Item_id IN (" + in + ") ORDER BY Item_id, Exp_date, Batch_id",
                                     p);
  for (const auto& row : r.rows)
    out[row[0].AsString()].push_back({ValueInt(row[1]), ValueInt(row[2]), ValueMoney(row[3])});
  return out;
}

// Why the batches cannot serve the lines in their order ("" when they can). A plain item's
// lines are summed against all its batches (NotEnough); a kit's line needs each part from
// the batches that hold some, refused as its take-out refuses it, naming the part.
std::string shortage(TTStock& stock, const TBatches& batches, const std::vector<TOfferLine>& lines,
                     const std::string& NotEnough) {
  struct THeld {
    Currency all, positive;
  };
  std::map<std::string, THeld> held;
  for (const auto& [item, list] : batches)
    for (const TBatch& b : list) {
      held[item].all += b.Available;
      if (b.Available > Currency{}) held[item].positive += b.Available;
    }
  for (const auto& l : lines) {
    if (l.Need <= Currency{}) continue;
    for (const TPartNeed& t : l.Takes) {
      if (t.Qty <= Currency{}) continue;
      THeld& h = held[t.Item_id];
      if (l.Kit && h.positive < t.Qty) return KitPartShortText(stock, l.Item_id, t.Item_id, t.Qty, h.positive);
      if (!l.Kit && h.all < t.Qty) return NotEnough;
      h.all -= t.Qty;
      h.positive -= t.Qty;
    }
  }
  return {};
}

// The invoice line of an offer line, its quantities and batch still to set. An offer is
// priced without VAT; the invoice charges the rate in force for a VAT item, as every sales
// screen does (InsertSaleLine stores the line's VAT from it).
sales::TSaleLine saleLineOf(const TOfferLine& l, int row) {
  sales::TSaleLine s;
  s.Row_id = row;
  s.Item_id = l.Item_id;
  s.Unit_id = l.Unit_id;
  s.Unit_qty = l.Unit_qty;
  s.Price = l.Price;
  s.Disc_a = l.Disc_a;
  s.Disc_b = l.Disc_b;
  s.TaxPercent = sales::SaleVatPercent(l.Item_id);
  return s;
}

// A kit's line as the sales invoice stores one: one line of the kit (batch and expiry 0)
// whose parts the stock engine takes from their own batches, first to expire first, and
// keeps with the line. It is costed once its parts have left, on what they took.
void takeKit(TTStock& stock, const sales::TSaleHeader& h, const TOfferLine& l, int row) {
  sales::TSaleLine s = saleLineOf(l, row);
  s.Qty = l.Qty;
  s.Qty_out = l.Need;
  {
    // The parts' item-ledger months move with what the line records of them.
    const TKitLineScope kitLine({false, h.Store_id, 7, 0, h.Trans_id, row}, h.Trans_date);
    if (!stock.DoOuTfrxomStock(std::to_string(h.Store_id), l.Item_id, 0, 0, l.Unit_id, l.Unit_qty, l.Need))
      RaiseError(stock.ErrorMessage());
  }
  sales::InsertSaleLine(h, s);
}

}  // namespace

std::string OfferStockShortage(int Store_id, int Trans_id, const std::string& NotEnough) {
  TTStock& stock = sessionStock();
  const std::vector<TOfferLine> lines = offerLines(stock, Store_id, Trans_id);
  return shortage(stock, storeBatches(Store_id, stockItems(lines)), lines, NotEnough);
}

int ConvertOfferToInvoice(int Store_id, int Trans_id, double Book_Id, const TOfferToInvoiceTexts& texts) {
  db::Connection& c = sales::ConversionUnit();
  TTStock* stock = &sessionStock();
  const std::vector<TOfferLine> lines = offerLines(*stock, Store_id, Trans_id);
  const std::vector<std::string> items = stockItems(lines);
  const auto customer = sales::QueryOrRaise("SELECT Cust_id FROM Offers_a WHERE Store_id = ? AND Trans_id = ?",
                                            {Store_id, Trans_id});
  if (customer.empty()) RaiseError(texts.NoLongerOpen);
  const Currency credit = sales::HoldCustomerCredit(ValueInt(customer.rows[0][0]));

  // Every batch of the items the offer takes (its kits' parts) is locked in the fixed
  // order, then read again for the check and the walk.
  std::vector<TTStock::TRowKey> keys;
  for (const auto& [item, batches] : storeBatches(Store_id, items))
    for (const TBatch& b : batches) keys.push_back({Store_id, item, b.Batch_id, b.Exp_date});
  if (!stock->LockStockRows(keys)) RaiseError(stock->ErrorMessage());
  TBatches batches = storeBatches(Store_id, items);
  if (const std::string why = shortage(*stock, batches, lines, texts.NotEnough); !why.empty()) RaiseError(why);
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
    if (l.Kit) {
      takeKit(*stock, h, l, ++nextRow);
      // The parts it took are gone from the batches a later line walks.
      batches = storeBatches(Store_id, items);
      continue;
    }
    for (TBatch& b : batches[l.Item_id]) {
      if (need <= Currency{}) break;
      if (b.Available <= Currency{}) continue;
      const Currency available = b.Available;
      const Currency take = need > available ? available : need;
      sales::TSaleLine s = saleLineOf(l, ++nextRow);
      s.Qty_out = take;
      s.Qty = l.Unit_qty > Currency{} ? take.div(l.Unit_qty, db::Rounding::HalfEven) : take;
      s.Batch_id = b.Batch_id;
      s.Exp_date = b.Exp_date;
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
