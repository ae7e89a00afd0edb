/*
 * Settles the caller's right to see the booking first, then opens two data sets in one print run,
 * db1 for the header and db2 for the lines, and shows them through the template. Both selects are
 * fixed to Trans_type 9 and take the same keys, booking number before store, so one parameter list
 * serves both.
 */
#include "webshop/BookingPrint.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/SecUserInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "reports/prints/PrintRun.h"
#include "webshop/ShopSession.h"

namespace {

constexpr const char* kHeader =
    "Select Trans_a.*, Customers.Cust_Code, Customers.Cust_name, Customers.Cust_nameE, Commissary.Comm_name, "
    "secUsers.User_name, Stores.Store_name, Stores.Store_nameE "
    "From (((Trans_a Left Join Customers On Trans_a.Cust_id = Customers.Cust_id) "
    "Left Join Commissary On Trans_a.Comm_id = Commissary.Comm_id) "
    "Left Join secUsers On Trans_a.User_id = secUsers.User_id) "
    "Left Join Stores On Trans_a.Store_id = Stores.Store_id "
    "Where (Trans_a.Trans_type = 9) And (Trans_a.Trans_id = ?) And (Trans_a.Store_id = ?)";

// Gross is the discounted price times the quantity, without tax: price 10, Disc_a 1 and quantity 3
// give 27. Coalesce keeps a null discount from turning the whole amount into null.
constexpr const char* kLines =
    "Select Trans_b.*, (Trans_b.Price - Coalesce(Trans_b.Disc_a, 0)) * Trans_b.Qty As Gross, "
    "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id "
    "Where (Trans_b.Trans_type = 9) And (Trans_b.Trans_id = ?) And (Trans_b.Store_id = ?) Order By Trans_b.Row_id";

}  // namespace

void PrintWebBooking(int Store_id, int Trans_id) {
  TPrintRun p;
  if (const TzSecUserInfo* customer = webshop::ShopCustomer()) {
    auto owner = webshop::ShopConn().Db()->query(
        "Select Cust_id From Trans_a Where Trans_type = 9 And Trans_id = ? And Store_id = ?", {Trans_id, Store_id});
    // The session's User_ID is compared with the booking's Cust_id. A failed query, a missing
    // booking and another customer's booking end alike, without a message.
    if (!owner.ok || owner.rows.empty() || owner.rows[0][0].AsInteger() != customer->User_ID) return;
  } else if (!p.Allowed("Rep442_1_Booking_Site", TPrintRight::Message)) {
    return;
  }
  const db::Params keys{Trans_id, Store_id};
  if (p.Open("db1", kHeader, keys).IsEmpty()) return;
  p.Open("db2", kLines, keys);
  p.Show("442_1");
}
