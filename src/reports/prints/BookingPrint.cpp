// The item booking print (template 442_1), from the booking screen and the web shop's
// payment screen, by the booking's store and number.
#include "foundation/routines/Messages.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "platform/db/Dataset.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/prints/PrintRun.h"
#include "reports/prints/PrintedLines.h"
#include "platform/db/FieldReads.h"

namespace {

const char* kBookingHeader =
    "Select Trans_a.*, Customers.Cust_name, Customers.Cust_nameE, Customers.Cust_Code, Commissary.Comm_name, "
    "secUsers.User_name, Stores.Store_name, Stores.Store_nameE "
    "From (((Trans_a Left Join Customers On Trans_a.Cust_id = Customers.Cust_id) "
    "Left Join Commissary On Trans_a.Comm_id = Commissary.Comm_id) "
    "Left Join secUsers On Trans_a.User_id = secUsers.User_id) "
    "Left Join Stores On Trans_a.Store_id = Stores.Store_id "
    "Where (Trans_a.Trans_type = 9) And (Trans_a.Trans_id = ?) And (Trans_a.Store_id = ?)";

const char* kBookingLines =
    "Select Trans_b.*, "
    "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id "
    "Where (Trans_b.Trans_type = 9) And (Trans_b.Trans_id = ?) And (Trans_b.Store_id = ?) Order By Trans_b.Row_id";

const char* kBookingLineMoney =
    "Select Row_id, Qty, Price, Disc_a, Disc_a_2, TaxPercent From Trans_b "
    "Where (Trans_type = 9) And (Trans_id = ?) And (Store_id = ?) Order By Row_id";

}  // namespace

void PrintWebBooking(const db::Params& Keys) {
  TPrintRun p;
  // A web customer holds no staff right: he prints his own bookings, and no one else's.
  const TUniMainModule* m = UniMainModule();
  const TzSecUserInfo* user = m && m->UserInfo ? m->UserInfo.get() : nullptr;
  const bool customer = user && user->ISCustomer;
  if (!customer && !p.Allowed("Rep442_1_Booking_Site", TPrintRight::Message)) return;
  const db::Params params{PrintKey(Keys, 1), PrintKey(Keys, 0)};
  db::Dataset& h = p.Open("db1", kBookingHeader, params);
  // No such booking in that store (the order page before its order): nothing to print.
  if (h.Eof()) return;
  if (customer && h.FieldByName("Cust_id").AsInteger() != user->User_ID) return;
  std::string store;
  if (PrintKey(Keys, 0) != 0)
    store = LangText(h.FieldByName("Store_name").AsString(), h.FieldByName("Store_nameE").AsString());
  p.Variable("StoreName", store);
  // The goods from the lines, each line its share of them; the rest as stored.
  const std::vector<TPrintedLine> lines = ReadPrintedLines(kBookingLineMoney, params);
  const documents::TDocumentTotals t = HeaderTotals(h, PrintedLineSums(lines), Currency{});
  p.Open("db2", kBookingLines, params, PrintedLineFields(lines, GoodsShares(lines, t.Goods)));
  TotalsVariables(p, t);
  p.Show("442_1");
}
