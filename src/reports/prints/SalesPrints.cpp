// The sales documents: the invoice, the return and the offer, each by its store and number.
#include "frame/security/PrintRegistry.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/prints/PrintRun.h"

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

// The lines of that document only, in their order, with the computed `columns`. The gross
// of a return line leaves its second discount out.
std::string lines(const std::string& columns) {
  return std::string("Select Trans_b.*, ") + columns +
         ", Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, "
         "LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
         "From (Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id) "
         "Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id "
         "Where (Trans_b.Trans_type = ?) And (Trans_b.Trans_id = ?) And (Trans_b.Store_id = ?) "
         "Order By Trans_b.Row_id";
}

void printSales(const db::Params& keys, const char* screenKey, TPrintRight right, int type, const char* gross,
                const char* templ) {
  TPrintRun p;
  if (!p.Allowed(screenKey, right)) return;
  const db::Params params{type, PrintKey(keys, 1), PrintKey(keys, 0)};
  p.Open("db1", kHeader, params);
  p.Open("db2", lines(std::string(gross) + " As Gross"), params);
  p.Show(templ);
}

}  // namespace

void PrintRep422(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep422_SalesInvoice", TPrintRight::Message)) return;
  const db::Params params{7, PrintKey(Keys, 1), PrintKey(Keys, 0)};
  db::Dataset& h = p.Open("db1", kHeader, params);
  // A line shows its gross and its discounts; the totals read as a sum of what is stored.
  p.Open("db2",
         lines("Trans_b.Price * Trans_b.Qty As Gross, "
               "(Coalesce(Trans_b.Disc_a, 0) + Coalesce(Trans_b.Disc_a_2, 0)) * Trans_b.Qty As LineDisc"),
         params);
  db::Dataset& sums = p.Open("sums",
                             "Select Coalesce(Sum(Qty * Price), 0) As Gross, "
                             "Coalesce(Sum(Qty * (Price - Coalesce(Disc_a, 0) - Coalesce(Disc_a_2, 0))), 0) As Goods "
                             "From Trans_b Where (Trans_type = ?) And (Trans_id = ?) And (Store_id = ?)",
                             params);
  if (!h.IsEmpty()) {
    documents::TLineSums s;
    s.Gross = db::FieldMoney(sums.FieldByName("Gross"));
    s.Goods = db::FieldMoney(sums.FieldByName("Goods"));
    const documents::TDocumentTotals t = documents::StoredTotals(
        s, db::FieldMoney(h.FieldByName("Disc_a")), Currency::fromDouble(h.FieldByName("TaxAmount").AsFloat()),
        db::FieldMoney(h.FieldByName("Extra_cost")), db::FieldMoney(h.FieldByName("Net_cost")),
        db::FieldMoney(h.FieldByName("Amount")));
    p.Variable("Gross", documents::MoneyText(t.Gross));
    p.Variable("Discount", documents::MoneyText(t.AllDiscounts()));
    p.Variable("Vat", documents::MoneyText(t.Vat));
    p.Variable("Extra", documents::MoneyText(t.Extra));
    p.Variable("Rounding", documents::MoneyText(t.Rounding));
    p.Variable("Net", documents::MoneyText(t.Net));
    p.Variable("Paid", documents::MoneyText(t.Paid));
    p.Variable("Due", documents::MoneyText(t.Due));
  }
  p.Show("422");
}

void PrintRep450(const db::Params& Keys) {
  printSales(Keys, "Rep450_ReturnInvoice", TPrintRight::Silent, 8,
             "(Trans_b.Price - Coalesce(Trans_b.Disc_a, 0)) * Trans_b.Qty", "450");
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
    "Select Offers_b.*, Offers_b.Qty * (Offers_b.Price - Coalesce(Offers_b.Disc_a, 0)) As Gross, "
    "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (Offers_b Left Join Items On Offers_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Offers_b.Unit_id = LUnit.Item_id "
    "Where (Offers_b.Trans_id = ?) And (Offers_b.Store_id = ?) Order By Offers_b.Row_id";

}  // namespace

void PrintRep441(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep441_Offer", TPrintRight::Silent)) return;
  const db::Params params{PrintKey(Keys, 1), PrintKey(Keys, 0)};
  p.Open("db1", kOfferHeader, params);
  p.Open("db2", kOfferLines, params);
  p.Show("441");
}
