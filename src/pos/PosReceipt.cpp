/*
 * Prints a till sale by reading its header, its lines and the lines' money, and handing them with
 * named text variables to a print run. The money read feeds both the totals and the amount printed
 * on each line, so the two come from the same figures. All three queries take the same parameters:
 * invoice number, store, terminal. Store texts and the printer come from the session's setup data
 * when there is one.
 */
#include "pos/PosReceipt.h"

#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "pos/SaleDue.h"
#include "reports/prints/PrintRun.h"
#include "reports/prints/PrintedLines.h"

namespace {

// The invoice with what the receipt's totals show, its paid and due as the till shows them;
// ? are the number, the store and the terminal.
const std::string kHeader =
    "Select Trans_pos_a.*, secUsers.User_name, " + pos::SaleDueShownSql("Trans_pos_a") + " As Remainder, " +
    pos::SalePaidHeldSql("Trans_pos_a") + " As Paid, "
    "(Select Coalesce(Sum(b.Qty * b.Price), 0) From Trans_pos_b b Where b.Store_id = Trans_pos_a.Store_id "
    "And b.Trans_type = Trans_pos_a.Trans_type And b.Trans_id = Trans_pos_a.Trans_id "
    "And b.Cashier_id = Trans_pos_a.Cashier_id) As LinesTotal, "
    "Trans_pos_a.Disc_a + (Select Coalesce(Sum(b.Qty * b.Disc_a), 0) From Trans_pos_b b "
    "Where b.Store_id = Trans_pos_a.Store_id And b.Trans_type = Trans_pos_a.Trans_type "
    "And b.Trans_id = Trans_pos_a.Trans_id And b.Cashier_id = Trans_pos_a.Cashier_id) As TotalDisc "
    "From Trans_pos_a Left Join secUsers On Trans_pos_a.User_id = secUsers.User_id "
    "Where (Trans_pos_a.Trans_type = 7) And (Trans_pos_a.Trans_id = ?) And (Trans_pos_a.Store_id = ?) "
    "And (Trans_pos_a.Cashier_id = ?)";

// Left joins keep a line on the receipt even when its item or unit no longer has a master row; the
// names are then null.
const char* kLines =
    "Select Trans_pos_b.*, "
    "Items.Name_a As ItemNameA, Items.Name_e As ItemnameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (Trans_pos_b Left Join Items On Trans_pos_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_pos_b.Unit_id = LUnit.Item_id "
    "Where (Trans_pos_b.Trans_type = 7) And (Trans_pos_b.Trans_id = ?) And (Trans_pos_b.Store_id = ?) "
    "And (Trans_pos_b.Cashier_id = ?) Order By Trans_pos_b.Row_id";

// Takes the same filter, parameters and row order as kLines, so the money read covers the same
// sold lines as the printed rows.
const char* kLineMoney =
    "Select Row_id, Qty, Price, Disc_a, 0, TaxPercent From Trans_pos_b "
    "Where (Trans_type = 7) And (Trans_id = ?) And (Store_id = ?) And (Cashier_id = ?) Order By Row_id";

}  // namespace

// Keys arrive as store, number, terminal, while the queries want number, store, terminal; hence
// the order 1, 0, 2 below.
void PrintRep443(const db::Params& Keys) {
  TPrintRun p;
  const db::Params params{PrintKey(Keys, 1), PrintKey(Keys, 0), PrintKey(Keys, 2)};
  db::Dataset& header = p.Open("db1", kHeader, params);
  // Each line prints its quantity times its price, as its share of the items' total; the
  // totals under them read as a sum: total - discount + VAT + extra cost + rounding = net.
  const std::vector<TPrintedLine> lines = ReadPrintedLines(kLineMoney, params);
  // An empty header counts as nothing paid, so the Paid field is not read from a missing row.
  const documents::TDocumentTotals t = HeaderTotals(
      header, PrintedLineSums(lines), header.IsEmpty() ? Currency{} : db::FieldMoney(header.FieldByName("Paid")));
  // One gross per line, in the order of lines; Spread divides the total over them in that order.
  std::vector<Currency> gross;
  for (const TPrintedLine& l : lines) gross.push_back(documents::LineGross(l.Money));
  p.Open("db2", kLines, params, PrintedLineFields(lines, documents::Spread(t.Gross, gross)));
  p.Variable("Gross", documents::MoneyText(t.Gross));
  p.Variable("Discount", documents::MoneyText(t.AllDiscounts()));
  p.Variable("Vat", documents::MoneyText(t.Vat));
  p.Variable("Extra", documents::MoneyText(t.Extra));
  p.Variable("Rounding", documents::MoneyText(t.Rounding));
  p.Variable("Net", documents::MoneyText(t.Net));
  // Without a session or setup data the header and footer variables are not set, and the printer
  // number passed to Show is -1.
  const TUniMainModule* m = UniMainModule();
  const TAppSetupDataRec* s = m && m->SetupData ? m->SetupData.get() : nullptr;
  if (s) {
    const TRecieptInfo& r = s->RecieptInfo;
    p.Variable("Header1", r.Header1);
    p.Variable("Header2", r.Header2);
    p.Variable("Header3", r.Header3);
    p.Variable("Footer1", r.Footer1);
    p.Variable("Footer2", r.Footer2);
    p.Variable("Footer3", r.Footer3);
  }
  // What was tendered and handed back, as the till shows them.
  p.Variable("Tendered", Keys.size() > 3 && !Keys[3].isNull() ? Keys[3].AsString() : std::string("0.00"));
  // A caller may pass fewer than five keys: a missing or null text prints as 0.00, as for Tendered
  // above.
  p.Variable("Change", Keys.size() > 4 && !Keys[4].isNull() ? Keys[4].AsString() : std::string("0.00"));
  p.Variable("CasherName", header.IsEmpty() ? std::string() : header.FieldByName("User_name").AsString());
  p.Show("443", s ? s->ReceiptPrinter : -1);
}
