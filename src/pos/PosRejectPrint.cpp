#include "pos/PosRejectPrint.h"

#include "platform/db/Dataset.h"
#include "reports/prints/PrintRun.h"

namespace {

// ? are the store and the return number.
const char* kHeader =
    "Select Trans_pos_a.*, Stores.Store_name, Stores.Store_nameE, secUsers.User_name "
    "From (Trans_pos_a Left Join Stores On Trans_pos_a.Store_id = Stores.Store_id) "
    "Left Join secUsers On Trans_pos_a.User_id = secUsers.User_id "
    "Where (Trans_pos_a.Trans_type = 8) And (Trans_pos_a.Store_id = ?) And (Trans_pos_a.Trans_id = ?)";

const char* kLines =
    "Select Trans_pos_b.*, Trans_pos_b.Qty * Trans_pos_b.Price As Gross, Items.Name_a As ItemNameA, "
    "Items.Name_e As ItemnameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (Trans_pos_b Left Join Items On Trans_pos_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_pos_b.Unit_id = LUnit.Item_id "
    "Where (Trans_pos_b.Trans_type = 8) And (Trans_pos_b.Store_id = ?) And (Trans_pos_b.Trans_id = ?) "
    "Order By Trans_pos_b.Row_id";

}  // namespace

void PrintRep451(const db::Params& Keys) {
  TPrintRun p;
  const db::Params params{PrintKey(Keys, 0), PrintKey(Keys, 1)};
  p.Open("db1", kHeader, params);
  p.Open("db2", kLines, params);
  p.Show("451");
}
