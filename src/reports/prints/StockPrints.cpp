// The stock voucher prints: the receiving voucher (409) and the outlay voucher (410), each
// by its store and number.
#include "frame/security/PrintRegistry.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/prints/PrintRun.h"

namespace {

// The voucher's header; ? are the type, the number and the store.
const char* kHeader =
    "Select Trans_a.Trans_type, Trans_a.Store_id, Trans_a.Trans_id, Trans_a.Trans_date, Trans_a.Remarks, "
    "Trans_a.Deleted, secUsers.User_Name, Stores.Store_name, Stores.Store_nameE "
    "From (Trans_a Left Join secUsers On Trans_a.User_id = secUsers.User_id) "
    "Left Join Stores On Trans_a.Store_id = Stores.Store_id "
    "Where (Trans_a.Trans_type = ?) And (Trans_a.Trans_id = ?) And (Trans_a.Store_id = ?)";

// The lines of that voucher only, in their order.
const char* kLines =
    "Select Trans_b.Row_id, Trans_b.Trans_ID, Trans_b.Trans_type, Trans_b.Item_id, Trans_b.Batch_id, Trans_b.Exp_date, "
    "Trans_b.Price, Trans_b.Cost, Trans_b.Qty, Trans_b.Qty * Trans_b.Cost As PurchTotal, "
    "Trans_b.Qty * Trans_b.Price As SalesTotal, Trans_b.Qty * Trans_b.Price As Gross, "
    "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id "
    "Where (Trans_b.Trans_type = ?) And (Trans_b.Trans_id = ?) And (Trans_b.Store_id = ?) "
    "Order By Trans_b.Row_id";

void printVoucher(const db::Params& keys, const char* screenKey, TPrintRight right, int type, const char* templ) {
  TPrintRun p;
  if (!p.Allowed(screenKey, right)) return;
  const db::Params params{type, PrintKey(keys, 1), PrintKey(keys, 0)};
  p.Open("db1", kHeader, params);
  p.Open("db2", kLines, params);
  p.Show(templ);
}

}  // namespace

void PrintReceivingVoucher(const db::Params& Keys) {
  printVoucher(Keys, "Rep409_ReceivingVoucher", TPrintRight::Silent, 1, "409");
}

void PrintOutlayVoucher(const db::Params& Keys) {
  printVoucher(Keys, "Rep410_OutlayVoucher", TPrintRight::Message, 2, "410");
}

void RegisterStockVoucherPrints() {
  RegisterPrint("PrintReceivingVoucher", PrintReceivingVoucher);
  RegisterPrint("PrintOutlayVoucher", PrintOutlayVoucher);
}
