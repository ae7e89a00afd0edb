// The purchasing documents: purchase orders and lacking-items lists (Purchase_a/b by
// store, type and number), purchase invoices and returns (Trans_a/b), price requests and
// the vendors' offers.
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/HeaderMoneyWriter.h"
#include "frame/documents/PurchaseMoney.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/prints/PrintRun.h"
#include "reports/prints/PrintedLines.h"

namespace {

// The placeholders are the type, the number and the store. The left joins keep the order on the
// print, with blank names, when its vendor, user or store is no longer found.
const char* kOrderHeader =
    "Select Purchase_a.*, Vendors.Vendor_name, Vendors.Vendor_nameE, Vendors.Vendor_Code, Vendors.Contact, "
    "Vendors.Phone_1, Vendors.Phone_2, Vendors.Address, secUsers.User_name, Stores.Store_name, Stores.Store_nameE "
    "From ((Purchase_a Left Join Vendors On Purchase_a.Vendor_id = Vendors.Vendor_id) "
    "Left Join secUsers On Purchase_a.User_id = secUsers.User_id) "
    "Left Join Stores On Purchase_a.Store_id = Stores.Store_id "
    "Where (Purchase_a.Trans_Type = ?) And (Purchase_a.Trans_id = ?) And (Purchase_a.Store_id = ?)";

// Takes the same three values in the same order as kOrderHeader, so printOrder binds one list to
// both. The key of LUnit is itself called Item_id, so joining it to Unit_id finds the unit's name,
// not an item.
const char* kOrderLines =
    "Select Purchase_b.*, Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, "
    "LUnit.Name_e As UnitNameE "
    "From (Purchase_b Left Join Items On Purchase_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Purchase_b.Unit_id = LUnit.Item_id "
    "Where (Purchase_b.Trans_Type = ?) And (Purchase_b.Trans_id = ?) And (Purchase_b.Store_id = ?) "
    "Order By Purchase_b.Row_id";

// The purchase invoice's header and lines; its money columns are the document arithmetic's
// (calculated fields below), so the printed lines add up to the printed totals.
const char* kInvoiceHeader =
    "Select Trans_a.Store_id, Trans_a.Trans_type, Trans_a.Trans_ID, Trans_a.Trans_date, Trans_a.book_id, "
    "Trans_a.Vendor_Inv_ID, Trans_a.Vendor_id, Trans_a.Remarks, Trans_a.Extra_cost, Trans_a.Amount, "
    "Trans_a.Pay_Method_no, Trans_a.Deleted, Vendors.Vendor_name, Vendors.Vendor_nameE, Vendors.Vendor_Code, secUsers.User_name, "
    "Stores.Store_name, Stores.Store_nameE, LTType.Name_a As TransTypeA, LTType.Name_e As TransTypeE "
    "From (((Trans_a Left Join Vendors On Trans_a.Vendor_id = Vendors.Vendor_id) "
    "Left Join secUsers On Trans_a.User_id = secUsers.User_id) "
    "Left Join Stores On Trans_a.Store_id = Stores.Store_id) "
    "Left Join LTType On Trans_a.Trans_type = LTType.Item_id "
    "Where (Trans_a.Trans_type = ?) And (Trans_a.Trans_id = ?) And (Trans_a.Store_id = ?)";

// A line prints its list price (its net cost plus its discounts), both discounts together
// and its net cost, each for one unit (PrintedLines.h).
const char* kInvoiceLines =
    "Select Trans_b.Row_id, Trans_b.Item_id, Trans_b.Unit_id, Trans_b.Batch_id, Trans_b.Exp_date, Trans_b.Qty, "
    "Trans_b.Bonus_Qty, Trans_b.TaxPercent, "
    "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, "
    "LUnit.Name_e As UnitNameE "
    "From (Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id "
    "Where (Trans_b.Trans_type = ?) And (Trans_b.Trans_id = ?) And (Trans_b.Store_id = ?) And (Trans_b.Deleted = 0) "
    "Order By Trans_b.Row_id";

// Prints either kind of Purchase_a/b document; the caller supplies the type, the screen whose
// right is checked and the template. The right is checked before a dataset is opened, so a refused
// user costs no query.
void printOrder(const db::Params& keys, const char* screenKey, TPrintRight right, int type, const char* templ) {
  TPrintRun p;
  if (!p.Allowed(screenKey, right)) return;
  // The keys arrive as store, number but the statements want type, number, store. Keys {3, 120}
  // with type 1 are bound as {1, 120, 3}; all three are plain numbers, so a wrong order would not
  // fail but find another document or none.
  const db::Params params{type, PrintKey(keys, 1), PrintKey(keys, 0)};
  p.Open("db1", kOrderHeader, params);
  p.Open("db2", kOrderLines, params);
  p.Show(templ);
}

}  // namespace

// Orders and lacking-items lists share the same tables and differ by Trans_Type: 1 here, 2 in
// PrintRep467.
void PrintRep420(const db::Params& Keys) { printOrder(Keys, "Rep420_PO", TPrintRight::Silent, 1, "420"); }

void PrintRep467(const db::Params& Keys) {
  printOrder(Keys, "Rep467_PurchaseLackingItems", TPrintRight::Message, 2, "467");
}

// Prints a purchase invoice from two sources: the line money from ReadPurchaseMoney, and the
// header money read again as it was saved. The two meet in the totals, which then feed both the
// header's calculated fields and each line's share of the goods.
void PrintRep437(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep437_PInvoice", TPrintRight::Message)) return;
  // Here the type comes from the caller as the third key, after the store and the number: keys {3,
  // 120, 5} are bound as type 5, number 120, store 3.
  const db::Params params{PrintKey(Keys, 2), PrintKey(Keys, 1), PrintKey(Keys, 0)};
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  documents::TPurchaseMoney money;
  // This call wants store, type, number, hence the indexes 2, 0, 1 into a list kept in the
  // statements' order. A failed read raises the database's error instead of printing an invoice
  // without its lines.
  if (!documents::ReadPurchaseMoney(*conn->Db(), ValueInt(params[2]), ValueInt(params[0]), ValueInt(params[1]), {},
                                    money))
    RaiseDbError(conn->Db()->lastError());
  // The money printed is the stored invoice's: its discount, VAT, extra cost and net as it
  // was saved, whatever the settings' rounding is today.
  documents::TLineSums sums;
  // The stored header has no part in these sums; they supply the goods side that
  // StoredHeaderTotals combines with the saved discount, VAT, extra cost and net.
  for (const documents::TLineMoney& l : money.Lines) sums.Add(l);
  const documents::TMoneyDocument& kind = documents::PurchaseInvoiceKind();
  const documents::TMoneyFields& fields = kind.Fields;
  // Amount is selected first and the stored money columns follow it. That is why
  // StoredHeaderTotals below is told to start at column 1, while column 0 is passed separately as
  // the amount paid. Putting another column in front would shift both.
  std::string sql = "SELECT Amount";
  for (const std::string& c : documents::StoredMoneyColumns(fields)) sql += ", " + c;
  sql += " FROM " + kind.HeaderTable + " WHERE Trans_type = ? AND Trans_id = ? AND Store_id = ?";
  const auto stored = conn->Db()->query(sql, params);
  // A refused statement and an empty result are different cases: the first raises here, the second
  // falls back to the totals ReadPurchaseMoney worked out.
  if (!stored) RaiseDatabaseError(stored.error, sql);
  const documents::TDocumentTotals t =
      stored.empty() ? money.Totals
                     : documents::StoredHeaderTotals(fields, stored.rows[0], 1, sums, ValueMoney(stored.rows[0][0]));
  // The calculated fields can take names such as Disc_a, TaxAmount and Net_cost because
  // kInvoiceHeader leaves those columns out of its list. Selecting Trans_a.* there would bring in
  // stored columns of the same names.
  p.Open("db1", kInvoiceHeader, params, [t](db::Dataset& d) {
    // Items total - discount + VAT + extra cost + rounding = net; net - paid = due.
    for (const char* f : {"Items_cost", "Disc_a", "TaxAmount", "Extra", "Rounding", "Net_cost", "Paid", "Due"})
      d.AddCalcField(f, db::FieldType::Currency);
    // For example goods 100, discount 5, VAT 14.25, extra cost 2 and rounding -0.25 give a net of
    // 111; with 50 paid, 61 is due. The totals are captured by value, so the handler does not rely
    // on this function's local variable.
    d.OnCalcFields = [t](db::Dataset& ds) {
      ds.FieldByName("Items_cost").setAsCurrency(t.Goods);
      ds.FieldByName("Disc_a").setAsCurrency(t.Discount);
      ds.FieldByName("TaxAmount").setAsCurrency(t.Vat);
      ds.FieldByName("Extra").setAsCurrency(t.Extra);
      ds.FieldByName("Rounding").setAsCurrency(t.Rounding);
      ds.FieldByName("Net_cost").setAsCurrency(t.Net);
      ds.FieldByName("Paid").setAsCurrency(t.Paid);
      ds.FieldByName("Due").setAsCurrency(t.Due);
    };
  });
  // Each line's goods as the arithmetic shares them out: they add up to the goods exactly.
  std::vector<TPrintedLine> lines;
  // money.Rows and money.Lines run in parallel: entry i of the first is the Row_id of entry i of
  // the second. That Row_id is what later ties the figures to the dataset's row.
  for (std::size_t i = 0; i < money.Lines.size(); ++i) lines.push_back({money.Rows[i], money.Lines[i]});
  std::vector<Currency> goods;
  // The charges are worked out from the same totals the header prints and are taken in line order,
  // so goods[i] belongs to lines[i].
  for (const documents::TLineCharge& c : documents::LineCharges(money.Lines, t)) goods.push_back(c.Goods);
  // PrintedLineFields looks its figures up by Row_id, so kInvoiceLines has to go on selecting that
  // column.
  p.Open("db2", kInvoiceLines, params, PrintedLineFields(lines, goods));
  p.Show("437");
}

namespace {

// An offer is found by its number alone; unlike the orders and requests, no store is bound.
// Selecting the whole header row matters, because HeaderTotals looks for its money columns by name
// and counts one it doesn't find as 0.
const char* kOfferHeader =
    "Select Purchase_Offers_a.*, Vendors.Vendor_name, Vendors.Vendor_nameE, Vendors.Vendor_Code, secUsers.User_name "
    "From (Purchase_Offers_a Left Join Vendors On Purchase_Offers_a.Vendor_ID = Vendors.Vendor_id) "
    "Left Join secUsers On Purchase_Offers_a.User_id = secUsers.User_id "
    "Where Purchase_Offers_a.Trans_id = ?";

const char* kOfferLines =
    "Select Purchase_Offers_b.*, "
    "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (Purchase_Offers_b Left Join Items On Purchase_Offers_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Purchase_Offers_b.Unit_id = LUnit.Item_id "
    "Where Purchase_Offers_b.Trans_id = ? Order By Purchase_Offers_b.Row_id";

// An offer line's cost and its discount, for one unit.
const char* kOfferLineMoney =
    "Select Row_id, Qty, Cost, Disc_a, 0, 0 From Purchase_Offers_b Where Trans_id = ? Order By Row_id";

// The placeholders are the number and the store, with no type, and the two statements below take
// the same pair.
const char* kRequestHeader =
    "Select Purchase_a_REQ.*, secUsers.User_name, Stores.Store_name, Stores.Store_nameE "
    "From (Purchase_a_REQ Left Join secUsers On Purchase_a_REQ.User_id = secUsers.User_id) "
    "Left Join Stores On Purchase_a_REQ.Store_id = Stores.Store_id "
    "Where (Purchase_a_REQ.Trans_id = ?) And (Purchase_a_REQ.Store_id = ?)";

const char* kRequestLines =
    "Select Purchase_b_REQ.*, Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, "
    "LUnit.Name_e As UnitNameE "
    "From (Purchase_b_REQ Left Join Items On Purchase_b_REQ.Item_id = Items.Item_id) "
    "Left Join LUnit On Purchase_b_REQ.Unit_id = LUnit.Item_id "
    "Where (Purchase_b_REQ.Trans_id = ?) And (Purchase_b_REQ.Store_id = ?) Order By Purchase_b_REQ.Row_id";

// A request can name several vendors, so they form a list of their own, ordered by vendor code.
const char* kRequestVendors =
    "Select Purchase_Offers_Vend_Req.*, Vendors.Vendor_name, Vendors.Vendor_nameE, Vendors.Vendor_Code "
    "From Purchase_Offers_Vend_Req Left Join Vendors On Purchase_Offers_Vend_Req.Vendor_id = Vendors.Vendor_id "
    "Where (Purchase_Offers_Vend_Req.Trans_id = ?) And (Purchase_Offers_Vend_Req.Store_id = ?) "
    "Order By Vendors.Vendor_Code";

}  // namespace

// Prints a vendor's offer. The header is opened first because its stored discount, VAT, extra cost
// and net are needed for the totals, and the totals are needed before the lines can be given their
// amounts.
void PrintRep463(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep463_PurchaseOffer", TPrintRight::Silent)) return;
  db::Dataset& h = p.Open("db1", kOfferHeader, {PrintKey(Keys, 0)});
  // The goods from the lines, each line its share of them; the rest as stored.
  const std::vector<TPrintedLine> lines = ReadPrintedLines(kOfferLineMoney, {PrintKey(Keys, 0)});
  // An offer has nothing paid against it here, so zero goes in and the due equals the net. If the
  // offer isn't found, every total is zero.
  const documents::TDocumentTotals t = HeaderTotals(h, PrintedLineSums(lines), Currency{});
  // Sharing out the total avoids cents lost by rounding line by line: three lines worth 0.333
  // would print 0.33 each and add up to 0.99, while their sum 0.999 rounds to 1.00.
  p.Open("db2", kOfferLines, {PrintKey(Keys, 0)}, PrintedLineFields(lines, GoodsShares(lines, t.Goods)));
  TotalsVariables(p, t);
  p.Show("463");
}

void PrintRep462(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep462_Purchase_Price_Offer_Order", TPrintRight::Silent)) return;
  // The keys are store then number and are swapped for the statements, which bind the number
  // first.
  const db::Params params{PrintKey(Keys, 1), PrintKey(Keys, 0)};
  p.Open("db1", kRequestHeader, params);
  p.Open("db2", kRequestLines, params);
  p.Open("db3", kRequestVendors, params);
  p.Show("462");
}

namespace {

// The user's id comes out as UID, so a template field has to use that name and not User_id.
const char* kCollectHeader =
    "Select Purchase_Offer_Collect_a.Trans_id, Purchase_Offer_Collect_a.Trans_date, Purchase_Offer_Collect_a.Remarks, "
    "Purchase_Offer_Collect_a.User_id As UID, Purchase_Offer_Collect_a.Posted, Purchase_Offer_Collect_a.Deleted, "
    "secUsers.User_name "
    "From Purchase_Offer_Collect_a Left Join secUsers On Purchase_Offer_Collect_a.User_id = secUsers.User_id "
    "Where Purchase_Offer_Collect_a.Trans_id = ?";

// The offer lines a collection took, each with its vendor; the gross is quantity x cost.
const char* kCollectLines =
    "Select Purchase_Offer_Collect_b.*, Purchase_Offers_b.Item_id, Purchase_Offers_b.Trans_date, "
    "Purchase_Offers_b.Unit_id, Purchase_Offers_b.Unit_qty, Purchase_Offers_b.Qty, Purchase_Offers_b.Bonus_Qty, "
    "Purchase_Offers_b.Cost, Purchase_Offers_b.Price, Purchase_Offers_b.Disc_a, Purchase_Offers_b.Disc_b, "
    "Purchase_Offers_b.Item_Cost, Vendors.Vendor_Code, "
    "Vendors.Vendor_name, Vendors.Vendor_nameE, Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, "
    "LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (((Purchase_Offer_Collect_b Left Join Purchase_Offers_b On "
    "(Purchase_Offer_Collect_b.Source_Trans_ID = Purchase_Offers_b.Trans_Id) And "
    "(Purchase_Offer_Collect_b.SourceRow_ID = Purchase_Offers_b.Row_ID)) "
    "Left Join Vendors On Purchase_Offer_Collect_b.Vendor_id = Vendors.Vendor_id) "
    "Left Join Items On Purchase_Offers_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Purchase_Offers_b.Unit_id = LUnit.Item_id "
    "Where Purchase_Offer_Collect_b.Trans_id = ? Order By Purchase_Offer_Collect_b.Row_id";

// The quantity and cost of each offer line taken: its amount is quantity x cost.
const char* kCollectLineMoney =
    "Select c.Row_id, o.Qty, o.Cost, 0, 0, 0 From Purchase_Offer_Collect_b c Left Join Purchase_Offers_b o On "
    "(c.Source_Trans_ID = o.Trans_Id) And (c.SourceRow_ID = o.Row_ID) Where c.Trans_id = ? Order By c.Row_id";

}  // namespace

// Prints the offer lines gathered into one collection. Its header query brings no money columns,
// so the only total is the one summed from the lines.
void PrintRep464(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep464_POCollect", TPrintRight::Silent)) return;
  p.Open("db1", kCollectHeader, {PrintKey(Keys, 0)});
  // These rows carry the collection's own Row_id, not the offer's, since lines from different
  // offers could share a number. A line whose offer line is gone still appears, with quantity and
  // cost read as 0.
  const std::vector<TPrintedLine> lines = ReadPrintedLines(kCollectLineMoney, {PrintKey(Keys, 0)});
  // This one value is both shared out over the lines and printed as Total, which keeps the column
  // and its total in agreement.
  const Currency total = documents::Shown(PrintedLineSums(lines).Goods);
  p.Open("db2", kCollectLines, {PrintKey(Keys, 0)}, PrintedLineFields(lines, GoodsShares(lines, total)));
  p.Variable("Total", documents::MoneyText(total));
  p.Show("464");
}

// Header and lines come from one joined statement, so the document's own fields repeat on each row
// and db2 is the only dataset opened.
void PrintRep465(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep465_ItemLackingCollection", TPrintRight::Message)) return;
  // The inner join means a collection without lines gives no rows at all, not even its header
  // fields. LUnit is joined twice: once for the unit of the line, and as MU for the unit held on
  // the item itself.
  p.Open("db2",
         "Select Imported_Data_a.Deleted, Imported_Data_a.Inv_Store_id, Imported_Data_a.Invoice_id, "
         "Imported_Data_a.Posted, Imported_Data_a.Remarks, Imported_Data_a.Trans_date, Imported_Data_a.Trans_id, "
         "Imported_Data_a.User_id, secUsers.User_name, Imported_Data_b.Item_id, Imported_Data_b.Row_id, "
         "Imported_Data_b.Qty, Imported_Data_b.Unit_qty, Imported_Data_b.Unit_id, Imported_Data_b.CurrentItemQty, "
         "Imported_Data_b.LastMonthSoldItemQty, Imported_Data_b.Vendor_id, Imported_Data_b.Store_id, "
         "Imported_Data_b.UserName, Vendors.Vendor_Code, Vendors.Vendor_name, Vendors.Vendor_nameE, "
         "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, "
         "LUnit.Name_e As UnitNameE, Stores.Store_name, Stores.Store_nameE, MU.Name_a As MUnitNameA, "
         "MU.Name_e As MUnitNameE "
         "From (((((((Imported_Data_a Inner Join Imported_Data_b On Imported_Data_a.Trans_id = Imported_Data_b.Trans_id) "
         "Left Join secUsers On Imported_Data_a.User_id = secUsers.User_id) "
         "Left Join Vendors On Imported_Data_b.Vendor_id = Vendors.Vendor_id) "
         "Left Join Items On Imported_Data_b.Item_id = Items.Item_id) "
         "Left Join LUnit On Imported_Data_b.Unit_id = LUnit.Item_id) "
         "Left Join Stores On Imported_Data_b.Store_id = Stores.Store_id) "
         "Left Join LUnit As MU On Items.Unit_id = MU.Item_id) "
         "Where Imported_Data_a.Trans_id = ? Order By Imported_Data_b.Row_id",
         {PrintKey(Keys, 0)});
  p.Show("465");
}
