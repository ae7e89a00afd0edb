/*
 * Splits the goods of one purchase invoice among the stores that asked for them and writes one
 * stock voucher per store. The calculation in ShareInvoice touches no database; ExportInvoice
 * gathers its input, refuses what cannot be exported, checks stock, and only then opens a unit,
 * locks, numbers and writes. The remark written on the invoice at the end is also what marks it as
 * exported for the next call. The screen's actions first look for the matching collection and
 * offer its number for the user to confirm or change.
 */
#include "purchasing/PurchaseExport.h"

#include <algorithm>
#include <map>
#include <string>

#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/OperationLog.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/AskFor.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/AskedBy.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "purchasing/PurchaseInvoice.h"

namespace {

// Both written to the invoice and searched for in it. If this text changes, invoices exported
// under the old wording are no longer recognised and could be exported twice.
const char* const kRemarkPrefix = "محول الى سندات الاخراج ارقام(";

// An unlisted number gives an empty string, not an error.
std::string text(int number) {
  switch (number) {
    case 129: return LangText("فشل فى عملية اخراج الاصناف .", "process of stock out failed.");
    case 130:
      return LangText("تم عملية اخراج الأصناف بنجاح وذلك فى سندات الاخراج ارقام : ",
                      "Stock out process completed successfully in voucher numbers : ");
    case 131: return LangText("سيصبح رصيد الصنف مكشوف", "Item ledger will be negative");
    case 132: return LangText("يوجد بعض الأصناف لا توجد فى التجميعة.", "There is some items not into collection.");
    case 133: return LangText("رقم التجميعة غير صحيح.", "Invalid collection Id.");
    case 134: return LangText("رقم التجميعة", "Collection id.");
    case 135:
      return LangText("تم تصدير هذه الفاتورة من قبل.", "This invoice was exported already.");
    default: return {};
  }
}

db::Connection& connection() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

// A failure while writing: message 129 with the reason.
// The database's own reason goes to the operation log; the user reads the screen's text.
[[noreturn]] void failed(const std::string& reason) {
  // Logging is only an attempt: an exception from it is swallowed so that the user still gets
  // message 129.
  try {
    WriteLog("Database refusal: " + reason);
  } catch (const std::exception&) {
  }
  RaiseError(text(129));
}

// Callers may use the rows without testing for an error, since a failed statement never returns
// from here. An empty result is not a failure.
db::QueryResult query(const std::string& sql, const db::Params& p) {
  auto r = connection().query(sql, p);
  if (!r) failed(r.error);
  return r;
}

void exec(const std::string& sql, const db::Params& p) {
  auto r = connection().exec(sql, p);
  if (!r) failed(r.error);
}

// a x b / c to whole units, halves to even.
Currency ShareOf(Currency total, Currency part, Currency whole) {
  // Nothing wanted means no share, and this also keeps the division below away from zero.
  if (whole <= Currency{}) return Currency{};
  // The product of two 64-bit raw amounts can exceed 64 bits, so it is formed in 128.
  const __int128 num = static_cast<__int128>(total.raw()) * part.raw();
  // The extra scale factor makes the quotient count whole units instead of raw ones. Total 10,
  // part 1, whole 4 gives 2.5.
  const __int128 den = static_cast<__int128>(whole.raw()) * Currency::kScale;
  __int128 q = num / den;
  const __int128 r = num % den;
  // Exactly half rounds up only from an odd quotient: 2.5 stays 2, while 7.5 (total 10, part 3,
  // whole 4) becomes 8.
  if (r * 2 > den || (r * 2 == den && q % 2 != 0)) ++q;
  return Currency::fromInt(static_cast<int64_t>(q));
}

}  // namespace

// Works item by item: adds up what was bought and wanted, fixes each store's share, then fills the
// share from the batches. Quantities are consumed in a private copy, so the caller's batches are
// unchanged.
std::vector<TExportLine> ShareInvoice(const std::vector<TInvoicedBatch>& Batches,
                                      const std::vector<TStoreRequest>& Requests) {
  std::map<std::string, std::vector<TInvoicedBatch>> batches;
  for (const TInvoicedBatch& b : Batches) batches[b.Item_id].push_back(b);
  std::map<std::string, std::vector<TStoreRequest>> asked;
  for (const TStoreRequest& r : Requests)
    if (r.Qty > Currency{}) asked[r.Item_id].push_back(r);
  std::vector<TExportLine> out;
  for (auto& [item, stores] : asked) {
    auto it = batches.find(item);
    // An item that was asked for but not invoiced yields no line.
    if (it == batches.end()) continue;
    std::vector<TInvoicedBatch>& left = it->second;
    Currency bought, wanted;
    for (const TInvoicedBatch& b : left) bought += b.Qty;
    // Sorting by store makes the result independent of the order of the requests, and makes the
    // highest store number the one that absorbs the rounding.
    std::sort(stores.begin(), stores.end(), [](const TStoreRequest& a, const TStoreRequest& b) { return a.Store_id < b.Store_id; });
    for (const TStoreRequest& s : stores) wanted += s.Qty;
    Currency given;
    for (std::size_t i = 0; i < stores.size(); ++i) {
      // With 10 bought and three stores asking 5 each, 15 is wanted: each share is 3.33, rounded
      // to 3, and the last store gets 10 - 6 = 4.
      Currency share = wanted <= bought ? stores[i].Qty : ShareOf(bought, stores[i].Qty, wanted);
      if (wanted > bought && i + 1 == stores.size()) share = bought - given;  // the last takes what is left
      // Rounding up can use up the goods early. With 3 bought and five stores asking 1 each, every
      // share of 0.6 becomes 1, so the fourth store is cut to 0 here and the last gets 0 as well.
      share = std::min(share, bought - given);
      if (share <= Currency{}) continue;
      given += share;
      // A share of 7 over batches of 5 and 10 gives two lines, 5 and 2, and leaves 8 in the second
      // batch for the next store.
      for (TInvoicedBatch& b : left) {
        if (share <= Currency{}) break;
        const Currency take = std::min(share, b.Qty);
        // Batches emptied by earlier stores are passed over without writing a zero line.
        if (take <= Currency{}) continue;
        out.push_back({stores[i].Store_id, item, b.Batch_id, b.Exp_date, take, b.Price, b.Cost});
        b.Qty -= take;
        share -= take;
      }
    }
  }
  // The sort has to be stable: lines were produced item by item in batch order, and that order
  // must survive within each store.
  std::stable_sort(out.begin(), out.end(), [](const TExportLine& a, const TExportLine& b) { return a.Store_id < b.Store_id; });
  return out;
}

// Tries the path through a single offer first and the path through an offer collection only when
// that finds nothing. Where several collections match, the lowest number is taken.
int ExportCollection(int Store_id, int Invoice_id) {
  db::Connection& c = connection();
  // Both statements share these parameters, so their placeholders must stand in the order invoice,
  // then store. MIN over no rows returns one null row, which becomes 0.
  auto first = [&](const char* sql) {
    const auto r = c.query(sql, {Invoice_id, Store_id});
    if (!r) failed(r.error);
    return r.rows.empty() || r.rows[0][0].isNull() ? 0 : static_cast<int>(r.rows[0][0].AsInteger());
  };
  const int direct = first(
      "SELECT MIN(i.Trans_id) FROM Purchase_a o INNER JOIN Purchase_Offers_a f ON f.Invoice_id = o.Trans_id AND "
      "f.Inv_trans_type = 1 INNER JOIN Purchase_a_REQ q ON q.Trans_id = f.P_Offer_Req_ID INNER JOIN Imported_Data_a i "
      "ON i.Invoice_id = q.Trans_id WHERE o.Trans_Type = 1 AND o.Invoice_id = ? AND o.Store_id = ? AND i.Trans_id > 0");
  if (direct > 0) return direct;
  return first(
      "SELECT MIN(i.Trans_id) FROM Purchase_a o INNER JOIN Purchase_Offer_Collect_b cb ON cb.Trans_id = o.P_Offer_Coll_ID "
      "INNER JOIN Purchase_Offers_a f ON f.Trans_id = cb.Source_Trans_ID INNER JOIN Purchase_a_REQ q ON "
      "q.Trans_id = f.P_Offer_Req_ID INNER JOIN Imported_Data_a i ON i.Invoice_id = q.Trans_id WHERE "
      "o.Trans_Type = 1 AND o.Invoice_id = ? AND o.Store_id = ? AND i.Trans_id > 0 AND i.Deleted = 0");
}

// Refuses by raising, so a returned string always means that the vouchers were written. The order
// matters: every check that can refuse for a business reason comes before the unit is opened.
std::string ExportInvoice(int Store_id, int Invoice_id, int Collection, bool Transfer) {
  db::Connection& c = connection();
  TTStock* stock = SessionStock();
  if (!stock) failed(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  const auto remark = query("SELECT Remarks FROM Trans_a WHERE Store_id = ? AND Trans_type = 5 AND Trans_ID = ?",
                            {Store_id, Invoice_id});
  // The prefix is searched for anywhere in the remark, so text typed in front of it does not hide
  // an earlier export.
  if (!remark.empty() && remark.rows[0][0].AsString().find(kRemarkPrefix) != std::string::npos) RaiseError(text(135));
  if (query("SELECT COUNT(*) FROM Imported_Data_b WHERE Trans_id = ?", {Collection}).scalar().AsInteger() < 1)
    RaiseError(text(133));
  // A single invoiced item that the collection does not contain refuses the whole export, not just
  // that item.
  if (query("SELECT COUNT(DISTINCT Item_id) FROM Trans_b WHERE Store_id = ? AND Trans_type = 5 AND Trans_id = ? AND "
            "Item_id NOT IN (SELECT Item_id FROM Imported_Data_b WHERE Trans_id = ?)",
            {Store_id, Invoice_id, Collection})
          .scalar()
          .AsInteger() > 0)
    RaiseError(text(132));

  // The invoiced batches in base units, each with its own line's price and cost.
  const auto lines = query(
      "SELECT Item_id, Batch_id, Exp_date, SUM((Qty + COALESCE(Bonus_Qty, 0)) * Unit_qty), MIN(Price / Unit_qty), "
      "MIN(Cost / Unit_qty) FROM Trans_b WHERE Store_id = ? AND Trans_type = 5 AND Trans_id = ? AND Unit_qty > 0 "
      "GROUP BY Item_id, Batch_id, Exp_date ORDER BY Item_id, Batch_id, Exp_date",
      {Store_id, Invoice_id});
  // Bonus goods are shared too: 2 cartons plus 1 free at 12 pieces each count as 36, and a carton
  // price of 24 becomes 2 per piece. When several lines hold the same batch, their quantities are
  // added and the lowest price and cost are kept.
  std::vector<TInvoicedBatch> batches;
  for (const auto& l : lines.rows)
    batches.push_back({l[0].AsString(), static_cast<int>(l[1].AsInteger()), static_cast<int>(l[2].AsInteger()),
                       ValueMoney(l[3]), Currency::fromDouble(l[4].AsFloat()), Currency::fromDouble(l[5].AsFloat())});
  // Collection lines for items that are not on this invoice are left out, and repeated lines of
  // one store and item are added together.
  const auto asked = query("SELECT Store_id, Item_id, SUM(Qty * Unit_qty) FROM Imported_Data_b WHERE Trans_id = ? AND "
                           "Item_id IN (SELECT Item_id FROM Trans_b WHERE Store_id = ? AND Trans_type = 5 AND "
                           "Trans_id = ?) GROUP BY Store_id, Item_id ORDER BY Store_id, Item_id",
                           {Collection, Store_id, Invoice_id});
  std::vector<TStoreRequest> requests;
  std::vector<int> stores;
  for (const auto& r : asked.rows) {
    const int s = static_cast<int>(r[0].AsInteger());
    requests.push_back({s, r[1].AsString(), ValueMoney(r[2])});
    // Each store is kept once, in the ascending order of the query, which is also the order in
    // which the vouchers are numbered.
    if (std::find(stores.begin(), stores.end(), s) == stores.end()) stores.push_back(s);
  }
  const std::vector<TExportLine> share = ShareInvoice(batches, requests);

  // The invoice's store must hold every batch's total before anything is written.
  std::map<TTStock::TRowKey, Currency> out;
  // Stores can draw on the same batch, so the check needs their sum: 5 for one and 2 for another
  // must be tested as 7.
  for (const TExportLine& l : share) out[{Store_id, l.Item_id, l.Batch_id, l.Exp_date}] += l.Qty;
  for (const auto& [k, q] : out)
    if (!stock->ValidateItemStock(k.Item_id, k.Store_id, k.Batch_id, k.Exp_date, 2, Currency{}, q, false)) {
      // The name only completes the message, so this query goes round the failing helper; without
      // a result the item's id is shown instead.
      const auto n = c.query("SELECT Name_a, Name_e FROM Items WHERE Item_id = ?", {k.Item_id});
      const std::string name = n && !n.empty() ? (SessionIsRTL() ? n.rows[0][1].AsString() : n.rows[0][0].AsString()) : k.Item_id;
      RaiseError(text(131) + name);
    }

  // An open unit is joined. Nothing in this function commits it, so the vouchers, stock movements
  // and remark stay together.
  if (!c.inUnitOfWork() && !c.beginUnit()) failed(c.lastError());
  // Stock rows in one order: the invoice's store, then the receiving stores.
  std::vector<TTStock::TRowKey> keys;
  for (const TExportLine& l : share) {
    keys.push_back({Store_id, l.Item_id, l.Batch_id, l.Exp_date});
    // A transfer also changes the receiving store's row, so that one is locked as well.
    if (Transfer) keys.push_back({l.Store_id, l.Item_id, l.Batch_id, l.Exp_date});
  }
  if (!stock->LockStockRows(keys)) failed(stock->ErrorMsg);
  const int type = Transfer ? 4 : 2;
  // The lock must come before MAX is read, otherwise two sessions could draw the same number.
  if (!c.lockNextKey("Trans_a", "Trans_id#" + std::to_string(type))) failed(c.lastError());
  // There is no store condition, so each voucher type has one number sequence across all stores,
  // starting at 1.
  long long number = query("SELECT COALESCE(MAX(Trans_ID), 0) FROM Trans_a WHERE Trans_type = ?", {type}).scalar().AsInteger();
  const int today = TodayIntDate();
  // Splits a yyyymmdd number: 20240315 gives year 2024 and month 3.
  const int year = today / 10000, month = today / 100 % 100;
  std::string numbers;
  for (int s : stores) {
    const int doc = static_cast<int>(++number);
    const auto name = query("SELECT Store_name FROM Stores WHERE Store_id = ?", {s});
    const std::string docRemark = "سند اخراج لمستودع  " + (name.empty() ? std::string() : name.rows[0][0].AsString());
    // The receiving store is stored only for a transfer; a type 2 voucher keeps it null and names
    // the store in the remark alone.
    exec("INSERT INTO Trans_a (Store_id, TStore_id, Trans_type, Trans_ID, book_id, Trans_date, User_id, Remarks, "
         "Deleted, Posted) VALUES (?, ?, ?, ?, 0, ?, ?, ?, 0, 0)",
         {Store_id, Transfer ? db::Value(s) : db::Value(), type, doc, today, SessionUserId(), docRemark});
    numbers += "(" + std::to_string(doc) + ")";
    // Row numbers start again at 1 in every voucher.
    int row = 0;
    for (const TExportLine& l : share) {
      if (l.Store_id != s) continue;
      // Base units, factor 1: the item's unit of factor 1, else its own unit.
      const auto unit = query("SELECT COALESCE((SELECT MIN(Unit_id) FROM Items_units WHERE Item_id = ? AND Qty = 1), "
                              "(SELECT Unit_id FROM Items WHERE Item_id = ?))",
                              {l.Item_id, l.Item_id});
      // Qty and Qty_out carry the same figure and Qty_in is zero, for transfers too, because the
      // voucher belongs to the store that gives.
      exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
           "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Cost, Price, Deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, 0, "
           "?, ?, ?, 0)",
           {Store_id, type, doc, ++row, l.Item_id, l.Batch_id, today, l.Exp_date, unit.scalar(), l.Qty, l.Qty, l.Cost,
            l.Price});
      const std::string from = std::to_string(Store_id), to = std::to_string(s);
      // The ledger is updated only after the stock row accepted the quantity; the first refusal
      // ends the export.
      if (!stock->DoOuTfrxomStock(from, l.Item_id, l.Batch_id, l.Exp_date, 0, Currency::fromInt(1), l.Qty) ||
          !stock->DoUpdateItemLedger(from, l.Item_id, year, month, Currency{}, l.Qty))
        failed(stock->ErrorMsg);
      // The goods arrive under the same batch and expiry date they left with, and the ledger gets
      // the quantity on its incoming side.
      if (Transfer && (!stock->DoAddToStock(to, l.Item_id, l.Batch_id, l.Exp_date, 0, Currency::fromInt(1), l.Qty,
                                            Currency{}) ||
                       !stock->DoUpdateItemLedger(to, l.Item_id, year, month, l.Qty, Currency{})))
        failed(stock->ErrorMsg);
    }
  }
  // Replaces the whole remark, so earlier text is not kept. Its prefix is what the test at the top
  // of this function looks for.
  exec("UPDATE Trans_a SET Remarks = ? WHERE Store_id = ? AND Trans_type = 5 AND Trans_ID = ?",
       {std::string(kRemarkPrefix) + numbers + ")", Store_id, Invoice_id});
  return numbers;
}

namespace {

// The question is answered later, so the lambda copies the invoice key, the kind of voucher and
// the asker. With no collection found the box starts at 0.
void exportAction(const TDocumentKey& invoice, bool transfer) {
  const int found = ExportCollection(invoice.Store_id, invoice.Trans_id);
  const TAskedBy asker;
  AskForInteger(
      [=](TUniFormAskFor& form, int result) {
        if (result != ui::mrOk || !asker.StillAsked()) return;
        // The upper limit given to the question is the largest int, so this cast cannot overflow.
        const int collection = static_cast<int>(form.Integer());
        const std::string numbers = ExportInvoice(invoice.Store_id, invoice.Trans_id, collection, transfer);
        // The invoice on screen shows its new remark.
        if (TPurchaseInvoice* f = OpenDocumentScreen<TPurchaseInvoice>(); f && f->GotoKey(invoice)) f->RefreshDocument();
        ui::ShowMessage(ui::MsgKind::Info, text(130) + numbers);
      },
      text(134), text(134), found, 0, 2147483647);
}

}  // namespace

// These names are the ones the invoice screen passes to RunAction; a different spelling would
// leave its button reporting an unregistered action.
void RegisterPurchaseExports() {
  SetPurchaseInvoiceAction("ExportToStockOutVoucher", [](const TDocumentKey& k) { exportAction(k, false); });
  SetPurchaseInvoiceAction("ExportToTransferVoucher", [](const TDocumentKey& k) { exportAction(k, true); });
}
