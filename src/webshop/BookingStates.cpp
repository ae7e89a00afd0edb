#include "webshop/BookingStates.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/TimeOfDay.h"
#include "foundation/routines/Messages.h"
#include "platform/db/Connection.h"
#include "webshop/ShopSession.h"

namespace webshop {

std::string ChangeBookingState(int store, int number, int next, int userId) {
  Tx11AdoConnection& conn = ShopConn();
  db::Connection& c = *conn.Db();
  auto r = c.query("Select DeliveryStatus_id, ISWebSite From Trans_a Where Store_id = ? And Trans_type = 9 And Trans_ID = ?",
                   {store, number});
  if (!r.ok) return TranslatedErrorText(r.error);
  if (r.rows.empty()) return LangText("السجل المحدد غير موجود.", "The specified record not found.");
  const int before = static_cast<int>(r.rows[0][0].AsInteger());
  const bool web = r.rows[0][1].AsInteger() != 0;
  // Drawn under the lock of this unit of work: a second change of the same booking at the
  // same moment waits and takes the following row.
  const db::Value row = conn.GetNextID("Trans_A_Action_Log", "Row_id", "Store_id = ? And Trans_type = 9 And Trans_id = ?",
                                       {store, number});
  if (row.isNull() || row.AsInteger() <= 0)
    return LangText("لم يمكن الحصول على الرقم التالي.", "The next number could not be drawn.") + "\r\n" +
           conn.ErrorMessage;
  auto ins = c.exec(
      "Insert Into Trans_A_Action_Log (Store_id, Trans_type, Trans_id, Row_id, User_ID, Trans_date, Trans_Time, "
      "BeforeSate_ID, NextSate_ID, ISWebSite) Values (?, 9, ?, ?, ?, ?, ?, ?, ?, ?)",
      {store, number, row, userId, TodayIntDate(), NowHhmm(), before, next, web ? 1 : 0});
  if (!ins.ok) return TranslatedErrorText(ins.error);
  auto upd = c.exec("Update Trans_a Set DeliveryStatus_id = ? Where Store_id = ? And Trans_type = 9 And Trans_ID = ?",
                    {next, store, number});
  if (!upd.ok) return TranslatedErrorText(upd.error);
  return {};
}

}  // namespace webshop
