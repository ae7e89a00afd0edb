// The sales documents: the invoice, the return and the offer, each by its store and number.
#include "frame/security/PrintRegistry.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/prints/PrintRun.h"
#include "reports/prints/PrintedLines.h"

#include "frame/documents/DocumentMoney.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

namespace {

// The header of one sales document; ? are the type, the number and the store.
const char* kHeader =
    "Select Trans_a.*, Customers.Cust_Code, Customers.Cust_name, Customers.Cust_nameE, Customers.Area_id, "
    "Areas.Area_name As AreaName, Commissary.Comm_name, Drivers.Driver_name, secUsers.User_name, "
    "Stores.Store_name, Stores.Store_nameE "
    "From (((((Trans_a Left Join Customers On Trans_a.Cust_id = Customers.Cust_id) "
    "Left Join Areas On Customers.Area_id = Areas.Area_id) "
    "Left Join Commissary On Trans_a.Comm_id = Commissary.Comm_id) "
    "Left Join Drivers On Trans_a.Driver_id = Drivers.Driver_id) "
    "Left Join secUsers On Trans_a.User_id = secUsers.User_id) "
    "Left Join Stores On Trans_a.Store_id = Stores.Store_id "
    "Where (Trans_a.Trans_type = ?) And (Trans_a.Trans_id = ?) And (Trans_a.Store_id = ?)";

// The lines of that document only, in their order.
std::string lineRows() {
  return std::string("Select Trans_b.*, ") +
         "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, "
         "LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
         "From (Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id) "
         "Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id "
         "Where (Trans_b.Trans_type = ?) And (Trans_b.Trans_id = ?) And (Trans_b.Store_id = ?) "
         "Order By Trans_b.Row_id";
}

// The money of those lines, for the arithmetic.
const char* kLineMoney =
    "Select Row_id, Qty, Price, Disc_a, Disc_a_2, TaxPercent From Trans_b "
    "Where (Trans_type = ?) And (Trans_id = ?) And (Store_id = ?) Order By Row_id";

}  // namespace

void PrintRep422(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep422_SalesInvoice", TPrintRight::Message)) return;
  const db::Params params{7, PrintKey(Keys, 1), PrintKey(Keys, 0)};
  db::Dataset& h = p.Open("db1", kHeader, params);
  // The goods from the lines, the rest as stored; each line prints its goods as the
  // arithmetic shares them out, so the lines add up to the items total.
  const std::vector<TPrintedLine> lines = ReadPrintedLines(kLineMoney, params);
  const documents::TDocumentTotals t =
      HeaderTotals(h, PrintedLineSums(lines), h.IsEmpty() ? Currency{} : db::FieldMoney(h.FieldByName("Amount")));
  std::vector<documents::TLineMoney> money;
  for (const TPrintedLine& l : lines) money.push_back(l.Money);
  std::vector<Currency> goods;
  for (const documents::TLineCharge& c : documents::LineCharges(money, t)) goods.push_back(c.Goods);
  p.Open("db2", lineRows(), params, PrintedLineFields(lines, goods));
  TotalsVariables(p, t);
  p.Show("422");
}

// A return line holds the net price it was sold at; the return's goods, its share of the
// invoice's discount, VAT, extra cost and net are its stored credit, and the lines print
// their shares of its goods.
void PrintRep450(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep450_ReturnInvoice", TPrintRight::Silent)) return;
  const db::Params params{8, PrintKey(Keys, 1), PrintKey(Keys, 0)};
  db::Dataset& h = p.Open("db1", kHeader, params);
  const std::vector<TPrintedLine> lines = ReadPrintedLines(kLineMoney, params);
  const documents::TDocumentTotals t = StoredReturnTotals(h);
  p.Open("db2", lineRows(), params, PrintedLineFields(lines, GoodsShares(lines, t.Goods)));
  TotalsVariables(p, t);
  p.Show("450");
}

namespace {

const char* kOfferHeader =
    "Select Offers_a.*, Customers.Cust_name, Customers.Cust_nameE, Customers.Cust_Code, Commissary.Comm_name, "
    "secUsers.User_name, Stores.Store_name, Stores.Store_nameE "
    "From (((Offers_a Left Join Customers On Offers_a.Cust_id = Customers.Cust_id) "
    "Left Join Commissary On Offers_a.Comm_id = Commissary.Comm_id) "
    "Left Join secUsers On Offers_a.User_id = secUsers.User_id) "
    "Left Join Stores On Offers_a.Store_id = Stores.Store_id "
    "Where (Offers_a.Trans_id = ?) And (Offers_a.Store_id = ?)";

const char* kOfferLines =
    "Select Offers_b.*, "
    "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (Offers_b Left Join Items On Offers_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Offers_b.Unit_id = LUnit.Item_id "
    "Where (Offers_b.Trans_id = ?) And (Offers_b.Store_id = ?) Order By Offers_b.Row_id";

const char* kOfferLineMoney =
    "Select Row_id, Qty, Price, Disc_a, 0, 0 From Offers_b Where (Trans_id = ?) And (Store_id = ?) Order By Row_id";

}  // namespace

void PrintRep441(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep441_Offer", TPrintRight::Silent)) return;
  const db::Params params{PrintKey(Keys, 1), PrintKey(Keys, 0)};
  db::Dataset& h = p.Open("db1", kOfferHeader, params);
  const std::vector<TPrintedLine> lines = ReadPrintedLines(kOfferLineMoney, params);
  const documents::TDocumentTotals t = HeaderTotals(h, PrintedLineSums(lines), Currency{});
  p.Open("db2", kOfferLines, params, PrintedLineFields(lines, GoodsShares(lines, t.Goods)));
  TotalsVariables(p, t);
  p.Show("441");
}
