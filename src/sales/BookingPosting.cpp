#include "sales/BookingPosting.h"

#include <vector>

#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "sales/SaleFromSource.h"
#include "sales/SaleLineVat.h"
#include "sales/SaleLines.h"
#include "sales/SalesDocParts.h"

namespace sales {

bool PostBookingReservation(TTStock& stock, const TBookingReservation& r) {
  if (r.Qty_out.isZero()) return true;
  const std::string store = std::to_string(r.Store_id);
  const TKitLineScope kitLine(r.Line, r.Trans_date);
  if (!stock.DoReserveStock(store, r.Item_id, r.Batch_id, r.Exp_date, r.Unit_id, r.Unit_qty, r.Qty_out)) return false;
  return stock.DoUpdateItemLedger(store, r.Item_id, IntDateYear(r.Trans_date), r.Trans_date / 100 % 100, Currency{},
                                  r.Qty_out);
}

namespace {

// Why a conversion found the booking taken: converted, cancelled (by whom) or deleted.
std::string NotTakenText(int Store_id, int Trans_id, const TBookingToInvoiceTexts& texts) {
  const auto h = sales::QueryOrRaise("SELECT Posted, DeliveryStatus_id FROM Trans_a WHERE Store_id = ? AND Trans_type = 9 "
                                     "AND Trans_ID = ?",
                                     {Store_id, Trans_id});
  if (h.empty()) return texts.Deleted;
  if (ValueInt(h.rows[0][0]) != 0) return texts.Posted;
  switch (ValueInt(h.rows[0][1])) {
    case 1:
      return LangText("ألغى العميل هذا الطلب فلا يمكن تحويله لفاتورة.",
                      "The customer has cancelled this order; it cannot be converted to an invoice.");
    case 2:
      return LangText("ألغى الموظف هذا الطلب فلا يمكن تحويله لفاتورة.",
                      "This order was cancelled by staff; it cannot be converted to an invoice.");
    default:
      return texts.Deleted;
  }
}

}  // namespace

int ConvertBookingToInvoice(int Store_id, int Trans_id, double Book_Id, const TBookingToInvoiceTexts& texts) {
  db::Connection& c = ConversionUnit();
  TTStock* stock = SessionStock();
  if (!stock) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  const auto b = sales::QueryOrRaise("SELECT Deleted, Posted, Cust_id, Comm_id, Disc_a, Disc_b, Extra_cost, TaxPercent, "
                              "ISWebSite FROM Trans_a WHERE Store_id = ? AND Trans_type = 9 AND Trans_ID = ?",
                              {Store_id, Trans_id});
  if (b.empty()) RaiseError(texts.Deleted);
  const auto& row = b.rows[0];
  if (ValueInt(row[1]) != 0 || ValueInt(row[0]) != 0) RaiseError(NotTakenText(Store_id, Trans_id, texts));
  if (BookIdUsed(Book_Id)) RaiseError(texts.RepeatedBook);
  const Currency credit = HoldCustomerCredit(ValueInt(row[2]));

  TSaleHeader h;
  h.Store_id = Store_id;
  h.Trans_id = DrawSaleNumber();
  h.Book_Id = Book_Id;
  h.Trans_date = TodayIntDate();
  h.Serial_id = Trans_id;
  h.Cust_id = ValueInt(row[2]);
  h.Comm_id = ValueInt(row[3]);
  h.Disc_a = ValueMoney(row[4]);
  h.Disc_b = ValueMoney(row[5]);
  h.Extra_cost = ValueMoney(row[6]);
  h.TaxPercent = row[7].isNull() ? 0 : row[7].AsFloat();
  const bool web = ValueInt(row[8]) != 0;
  // Taken by one statement that requires it still open and not cancelled by the customer
  // or staff (delivery states 1 and 2): of two conversions, or of a conversion and a cancel
  // of one booking, the second finds it taken and writes nothing. The header is held
  // before any stock row, as a cancel holds them, so the two never wait in a circle.
  auto taken = c.exec("UPDATE Trans_a SET Posted = -1, Serial_id = ? WHERE Store_id = ? AND Trans_type = 9 AND "
                      "Trans_ID = ? AND Deleted = 0 AND Posted = 0 AND COALESCE(DeliveryStatus_id, 0) NOT IN (1, 2)",
                      {h.Trans_id, Store_id, Trans_id});
  if (!taken) RaiseDatabaseError(taken.error, {});
  if (taken.affected != 1) RaiseError(NotTakenText(Store_id, Trans_id, texts));
  // The lines as they stand once the booking is held.
  const auto lines = sales::QueryOrRaise("SELECT Row_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, Qty_out, Price, "
                                  "Disc_a, Disc_b, TaxAmount, TaxPercent, Trans_date FROM Trans_b WHERE Store_id = ? AND Trans_type = 9 AND Trans_id = ? "
                                  "AND Deleted = 0 ORDER BY Row_id",
                                  {Store_id, Trans_id});
  std::vector<TTStock::TRowKey> keys;
  for (const auto& l : lines.rows) keys.push_back({Store_id, l[1].AsString(), ValueInt(l[2]), ValueInt(l[3])});
  if (!stock->LockStockRows(keys)) RaiseError(stock->ErrorMessage());

  const std::string store = std::to_string(Store_id);
  for (const auto& l : lines.rows) {
    TSaleLine s;
    s.Row_id = ValueInt(l[0]);
    s.Item_id = l[1].AsString();
    s.Batch_id = ValueInt(l[2]);
    s.Exp_date = ValueInt(l[3]);
    s.Unit_id = ValueInt(l[4]);
    s.Unit_qty = ValueMoney(l[5]);
    s.Qty = ValueMoney(l[6]);
    s.Qty_out = ValueMoney(l[7]);
    s.Price = ValueMoney(l[8]);
    s.Disc_a = ValueMoney(l[9]);
    s.Disc_b = ValueMoney(l[10]);
    s.TaxAmount = l[11].isNull() ? 0 : l[11].AsFloat();
    s.TaxPercent = l[12].isNull() ? 0 : l[12].AsFloat();
    // A staff booking's line saved before its lines carried VAT holds none: the invoice
    // charges the rate in force for its item, as every sales screen does. A web order's
    // line keeps what its customer was charged.
    if (!web && s.TaxPercent == 0 && s.TaxAmount == 0) s.TaxPercent = SaleVatPercent(s.Item_id);
    // The reservation given back, then the same quantity taken out of the same batch (a
    // kit's parts: the booking's line gives back what it reserved, the invoice's takes them
    // again, each in its own line's month).
    const int booked = ValueInt(l[13]);
    {
      const TKitLineScope kitLine({false, Store_id, 9, 0, Trans_id, s.Row_id}, booked);
      if (!stock->DoReserveStock(store, s.Item_id, s.Batch_id, s.Exp_date, s.Unit_id, s.Unit_qty, -s.Qty_out))
        RaiseError(stock->ErrorMessage());
    }
    const TKitLineScope kitLine({false, Store_id, 7, 0, h.Trans_id, s.Row_id}, h.Trans_date);
    if (!stock->DoOuTfrxomStock(store, s.Item_id, s.Batch_id, s.Exp_date, s.Unit_id, s.Unit_qty, s.Qty_out))
      RaiseError(stock->ErrorMessage());
    // The booking counted the quantity out in its own month; the invoice's month takes it
    // (a kit's parts moved theirs above).
    const int bookedMonth = IntDateYear(booked) * 100 + booked / 100 % 100;
    const int invoiceMonth = IntDateYear(h.Trans_date) * 100 + h.Trans_date / 100 % 100;
    if (bookedMonth != invoiceMonth &&
        !(stock->DoUpdateItemLedger(store, s.Item_id, bookedMonth / 100, bookedMonth % 100, Currency{}, -s.Qty_out) &&
          stock->DoUpdateItemLedger(store, s.Item_id, invoiceMonth / 100, invoiceMonth % 100, Currency{}, s.Qty_out)))
      RaiseError(stock->ErrorMessage());
    InsertSaleLine(h, s);
  }
  // The invoice's figures as its screen keeps them, so a later change of a line keeps them.
  SettleSaleTotals(h, false);
  InsertSaleHeader(h);
  DebitCustomer(h.Cust_id, h.Trans_date, h.Net_cost, credit);
  return h.Trans_id;
}

}  // namespace sales
