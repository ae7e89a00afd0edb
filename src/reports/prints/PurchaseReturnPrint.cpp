// The purchase return (Trans_a/b type 6): goods sent back to a vendor on one purchase
// invoice. Its money is its stored credit: the goods, the share of the invoice's discount,
// the VAT, the extra cost (the invoice's once the return completes it, and its own) and the
// rounding it holds, which add up to the net the vendor is debited; each line prints its
// quantity, net unit cost and its share of the goods.
#include "platform/db/Dataset.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/prints/PrintRun.h"
#include "reports/prints/PrintedLines.h"

namespace {

// ? are the number and the store.
const char* kHeader =
    "Select Trans_a.*, Vendors.Vendor_Code, Vendors.Vendor_name, Vendors.Vendor_nameE, secUsers.User_name, "
    "Stores.Store_name, Stores.Store_nameE "
    "From ((Trans_a Left Join Vendors On Trans_a.Vendor_id = Vendors.Vendor_id) "
    "Left Join secUsers On Trans_a.User_id = secUsers.User_id) "
    "Left Join Stores On Trans_a.Store_id = Stores.Store_id "
    "Where (Trans_a.Trans_type = 6) And (Trans_a.Trans_id = ?) And (Trans_a.Store_id = ?)";

const char* kLines =
    "Select Trans_b.*, Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, "
    "LUnit.Name_e As UnitNameE "
    "From (Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id "
    "Where (Trans_b.Trans_type = 6) And (Trans_b.Trans_id = ?) And (Trans_b.Store_id = ?) And (Trans_b.Deleted = 0) "
    "Order By Trans_b.Row_id";

// A returned line holds the net unit cost the invoice charged (its discounts taken off).
const char* kLineMoney =
    "Select Row_id, Qty, Cost, 0, 0, 0 From Trans_b "
    "Where (Trans_type = 6) And (Trans_id = ?) And (Store_id = ?) And (Deleted = 0) Order By Row_id";

}  // namespace

void PrintRep437_1(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep437_PInvoice", TPrintRight::Message)) return;
  const db::Params params{PrintKey(Keys, 1), PrintKey(Keys, 0)};
  db::Dataset& h = p.Open("db1", kHeader, params);
  const std::vector<TPrintedLine> lines = ReadPrintedLines(kLineMoney, params);
  const documents::TDocumentTotals t = StoredReturnTotals(h);
  p.Open("db2", kLines, params, PrintedLineFields(lines, GoodsShares(lines, t.Goods)));
  TotalsVariables(p, t);
  p.Show("437_1");
}
