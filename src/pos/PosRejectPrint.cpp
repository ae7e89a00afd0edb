#include "pos/PosRejectPrint.h"

#include "platform/db/Dataset.h"
#include "reports/prints/PrintRun.h"
#include "reports/prints/PrintedLines.h"

namespace {

// ? are the store and the return number.
const char* kHeader =
    "Select Trans_pos_a.*, Stores.Store_name, Stores.Store_nameE, secUsers.User_name "
    "From (Trans_pos_a Left Join Stores On Trans_pos_a.Store_id = Stores.Store_id) "
    "Left Join secUsers On Trans_pos_a.User_id = secUsers.User_id "
    "Where (Trans_pos_a.Trans_type = 8) And (Trans_pos_a.Store_id = ?) And (Trans_pos_a.Trans_id = ?)";

const char* kLines =
    "Select Trans_pos_b.*, Items.Name_a As ItemNameA, "
    "Items.Name_e As ItemnameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (Trans_pos_b Left Join Items On Trans_pos_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_pos_b.Unit_id = LUnit.Item_id "
    "Where (Trans_pos_b.Trans_type = 8) And (Trans_pos_b.Store_id = ?) And (Trans_pos_b.Trans_id = ?) "
    "Order By Trans_pos_b.Row_id";

const char* kLineMoney =
    "Select Row_id, Qty, Price, Disc_a, 0, TaxPercent From Trans_pos_b "
    "Where (Trans_type = 8) And (Store_id = ?) And (Trans_id = ?) Order By Row_id";

}  // namespace

void PrintRep451(const db::Params& Keys) {
  TPrintRun p;
  const db::Params params{PrintKey(Keys, 0), PrintKey(Keys, 1)};
  db::Dataset& h = p.Open("db1", kHeader, params);
  // The return's goods, VAT, extra cost and refund as stored; each line prints its share of
  // the goods, so the lines add up to them.
  const std::vector<TPrintedLine> lines = ReadPrintedLines(kLineMoney, params);
  const documents::TDocumentTotals t = StoredReturnTotals(h);
  p.Open("db2", kLines, params, PrintedLineFields(lines, GoodsShares(lines, t.Goods)));
  TotalsVariables(p, t);
  p.Show("451");
}
