/*
 * Changes a booking's delivery state and words the reason when the change is refused.
 * MoveBookingState tries its update without a check beforehand, and the number of changed rows
 * tells whether it took effect. When it did not, BookingChangedText reads the booking again to
 * find the cause; it tests the particular causes before the general one, so the order of its tests
 * decides which sentence the user sees.
 */
#include "webshop/BookingStates.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/TimeOfDay.h"
#include "platform/db/Connection.h"
#include "webshop/ShopSession.h"

namespace webshop {

std::string BookingChangedText(int store, int number, int expected) {
  db::Connection& c = *ShopConn().Db();
  auto r = c.query("Select Trans_a.DeliveryStatus_id, Trans_a.Deleted, Trans_a.Posted, LDeliveryState.Name_a, "
                   "LDeliveryState.Name_e From Trans_a Left Join LDeliveryState On LDeliveryState.Item_id = "
                   "Trans_a.DeliveryStatus_id Where Trans_a.Store_id = ? And Trans_a.Trans_type = 9 And "
                   "Trans_a.Trans_ID = ?",
                   {store, number});
  if (!r.ok) return DatabaseFailureText(r.error);
  if (r.rows.empty()) return LangText("السجل المحدد غير موجود.", "The specified record not found.");
  const auto& h = r.rows[0];
  const int now = h[0].isNull() ? 0 : static_cast<int>(h[0].AsInteger());
  if (now == kCancelledByCustomer)
    return LangText("ألغى العميل هذا الطلب. لم يتغير شيء.", "The customer has cancelled this order. Nothing was changed.");
  if (now == kCancelledByStaff)
    return LangText("ألغى الموظف هذا الطلب. لم يتغير شيء.", "This order was cancelled by staff. Nothing was changed.");
  if (h[1].AsInteger() != 0)
    return LangText("هذا الحجز ملغى. لم يتغير شيء.", "This booking is deleted. Nothing was changed.");
  // With the state still the expected kWaiting, the state itself did not stop the move, so the
  // invoice is named as the cause. A posted booking that went from 3 to 4 gets the general text
  // below instead.
  if (h[2].AsInteger() != 0 && expected == kWaiting && now == kWaiting)
    return LangText("تم تحويل هذا الطلب لفاتورة مبيعات فلا يمكن إلغاؤه. لم يتغير شيء.",
                    "This order was converted to a sales invoice and can no longer be cancelled. Nothing was changed.");
  return LangText("تغيرت حالة هذا الطلب إلى \"" + h[3].AsString() + "\". لم يتغير شيء.",
                  "This order's state has changed to \"" + h[4].AsString() + "\". Nothing was changed.");
}

// Two conditions of the update are switched by their own parameters. With cancel false, "? = 0"
// holds and Posted does not matter; with customer -1, "? < 0" holds and any Cust_id passes, which
// is why customer is bound twice.
std::string MoveBookingState(const TBookingMove& move) {
  Tx11AdoConnection& conn = ShopConn();
  db::Connection& c = *conn.Db();
  // One statement from the state read: a second change made from the same state finds the
  // header moved on and writes nothing. It is the unit's first write, so the header stays
  // held until the unit ends.
  auto upd = c.exec(
      "Update Trans_a Set DeliveryStatus_id = ? Where Store_id = ? And Trans_type = 9 And Trans_ID = ? "
      "And DeliveryStatus_id = ? And Deleted = 0 And (? = 0 Or Posted = 0) And (? < 0 Or Cust_id = ?)",
      {move.next, move.store, move.number, move.from, move.cancel ? 1 : 0, move.customer, move.customer});
  // Nothing has been written at this point, so the failure is returned as text; the failures
  // further down are raised instead.
  if (!upd.ok) return DatabaseFailureText(upd.error);
  if (upd.affected != 1) return BookingChangedText(move.store, move.number, move.from);
  auto web = c.query("Select ISWebSite From Trans_a Where Store_id = ? And Trans_type = 9 And Trans_ID = ?",
                     {move.store, move.number});
  // From here the state has moved: a failure must not leave it moved without its history.
  if (!web.ok) RaiseError(DatabaseFailureText(web.error));
  const bool isWeb = !web.rows.empty() && web.rows[0][0].AsInteger() != 0;
  // Row_id counts within one booking, as the filter on store and number sets. Null or a value
  // below 1 means that no number was obtained.
  const db::Value row = conn.GetNextID("Trans_A_Action_Log", "Row_id", "Store_id = ? And Trans_type = 9 And Trans_id = ?",
                                       {move.store, move.number});
  if (row.isNull() || row.AsInteger() <= 0) RaiseError(DatabaseFailureText(conn.ErrorMessage));
  auto ins = c.exec(
      "Insert Into Trans_A_Action_Log (Store_id, Trans_type, Trans_id, Row_id, User_ID, Trans_date, Trans_Time, "
      "BeforeSate_ID, NextSate_ID, ISWebSite) Values (?, 9, ?, ?, ?, ?, ?, ?, ?, ?)",
      {move.store, move.number, row, move.userId, TodayIntDate(), NowHhmm(), move.from, move.next, isWeb ? 1 : 0});
  if (!ins.ok) RaiseError(DatabaseFailureText(ins.error));
  return {};
}

}  // namespace webshop
