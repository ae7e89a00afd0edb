/*
 * Builds the account statement of one vendor or customer from two queries, one for invoices and
 * returns and one for vouchers. OpenData drives a run: readLines fills lines_ and sorts it, the
 * ledger gives the opening balance, runningBalance writes the balance after each line, and the
 * finished lines are copied as text into rows_. PrepareReport then hands rows_ and the opening and
 * closing figures to the template. The order matters, because each balance depends on the opening
 * figure and on the lines before it.
 */
#include "reports/frame/StatementScreen.h"

#include <algorithm>
#include <tuple>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Dataset.h"
#include "platform/report/Report.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"

namespace {

using report::FieldType;

// The invoices of the period that post to the party's ledger: undeleted, postponed or not
// (the invoice screens post both).
const char* kVendorInvoices =
    "Select Trans_a.Trans_type, Trans_a.Trans_date, LTType.Name_a As TransTypeA, LTType.Name_e As TransTypeE, "
    "Trans_a.Vendor_id, Trans_a.Trans_id, Trans_a.Net_cost, Payment_methods.Name_a As PayMothodA, "
    "Payment_methods.Name_e As PayMethodE "
    "From (Trans_a Left Join LTType On Trans_a.Trans_type = LTType.Item_id) "
    "Left Join Payment_methods On Trans_a.Pay_Method_no = Payment_methods.id "
    "Where (Trans_a.Trans_date Between ? And ?) And (Trans_a.Trans_type In (5, 6)) And (Trans_a.Vendor_id = ?) "
    "And (Trans_a.Deleted = 0) "
    "Order By Trans_a.Trans_date, Trans_a.Trans_id, Trans_a.Trans_type";
// The customer twin of the query above: types 7 and 8, filtered on Cust_id. Both take their
// parameters in the order from, to, party and give the same aliases, PayMothodA included, so
// readLines can read either result with one loop.
const char* kCustomerInvoices =
    "Select Trans_a.Trans_type, Trans_a.Trans_date, LTType.Name_a As TransTypeA, LTType.Name_e As TransTypeE, "
    "Trans_a.Cust_id, Trans_a.Trans_id, Trans_a.Net_cost, Payment_methods.Name_a As PayMothodA, "
    "Payment_methods.Name_e As PayMethodE "
    "From (Trans_a Left Join LTType On Trans_a.Trans_type = LTType.Item_id) "
    "Left Join Payment_methods On Trans_a.Pay_Method_no = Payment_methods.id "
    "Where (Trans_a.Trans_date Between ? And ?) And (Trans_a.Trans_type In (7, 8)) And (Trans_a.Cust_id = ?) "
    "And (Trans_a.Deleted = 0) "
    "Order By Trans_a.Trans_date, Trans_a.Trans_id, Trans_a.Trans_type";
// Stops after "And " on purpose: readLines puts the vendor or customer test between this text and
// kVouchersWhere. The Coalesce makes a voucher with no pay mode join as mode 0 instead of finding
// no name.
const char* kVouchersSelect =
    "Select Vouchers.Trans_type, LVType.Name_a As TypeNameA, LVType.Name_e As TypeNameE, Vouchers.Trans_date, "
    "Vouchers.Trans_id, LPayMethod.Name_a As PayModeA, LPayMethod.Name_e As PayModeE, Vouchers.Debits, "
    "Vouchers.Credits "
    "From (Vouchers Left Join LVType On Vouchers.Trans_type = LVType.Item_id) "
    "Left Join LPayMethod On Coalesce(Vouchers.Pay_mode, 0) = LPayMethod.Item_id "
    "Where (Vouchers.Trans_date Between ? And ?) And ";
const char* kVouchersWhere = " And (Vouchers.Deleted = 0) Order By Vouchers.Trans_date, Vouchers.Trans_id, Vouchers.Trans_type";

std::string money(Currency c) { return c.toString(); }

}  // namespace

// Compares date, then kind, then number. On one day invoice 12, return 3 and voucher 1 stay in
// that order, since their kinds 0, 1 and 2 decide before the numbers do. Lines equal in all three
// count as equivalent, which is why readLines sorts stably.
bool StatementLineBefore(const TStatementLine& a, const TStatementLine& b) {
  const auto kind = [](const TStatementLine& l) { return l.Voucher ? 2 : l.Return ? 1 : 0; };
  return std::tuple(a.Trans_date, kind(a), a.Trans_id) < std::tuple(b.Trans_date, kind(b), b.Trans_id);
}

// Select stays empty because the rows come from OpenData and not from a query of the base class.
// The base takes copies from decl before decl_ moves it away, so the body must read decl_. The
// columns of rows_ are filled by position in OpenData: a column added or moved here has to change
// there too.
TStatementScreen::TStatementScreen(TStatementDecl decl)
    : TReportScreen({.FormName = decl.FormName, .ScreenKey = decl.ScreenKey, .Title = decl.Title,
                     .Template = decl.Template, .Select = {}, .OrderBy = {}, .Dataset = "db1"}),
      decl_(std::move(decl)),
      rows_("db1", {{"Trans_date", FieldType::Date},
                    {"Trans_type"},
                    {"Trans_id", FieldType::Number},
                    {"Pay_mode"},
                    {"Debits", FieldType::Number},
                    {"Credits", FieldType::Number},
                    {"Net_cost", FieldType::Number},
                    {"CurD", FieldType::Number},
                    {"CurC", FieldType::Number},
                    {"Pay_Method"}}) {
  const bool vendor = decl_.Kind == TPartyKind::Vendor;
  Fx.SetItems({
      {1, vendor ? "رقم المورد غير صحيح." : "رقم العميل غير صحيح.",
       vendor ? "Incorrect vendor number." : "Incorrect customer number."},
      {3, "من", "from"},
      {4, "إلى", "to"},
  });
  // Always is set because a statement has no meaning without its party; readLines and OpenData
  // both turn the text of Party->Id into a number.
  Party = &Criterion<TPartyCriterion>(TPartyDecl{
      .Kind = decl_.Kind,
      .Column = vendor ? "Trans_a.Vendor_id" : "Trans_a.Cust_id",
      .Message = 1,
      .Caption = vendor ? ui::BiStr("كود المورد", "Vendor Code") : ui::BiStr("كود العميل", "Customer Code"),
      .Check = "C" + decl_.Id,
      .Code = decl_.Code,
      .Button = decl_.Button,
      .Name = decl_.Name,
      .Id = decl_.Id,
      .SpaceOpens = {decl_.Id, decl_.Code},
      .Always = true,
      .TypedCodeChooses = true});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Trans_a.Trans_date",
                                                         .Message = 5,
                                                         .Caption = {"مجال الفترة", "Date range"},
                                                         .Check = "CDateRange",
                                                         .Always = true,
                                                         .OneDate = true});
  btnCancel->OnClick = [this] {
    lines_.clear();
    Close();
  };
}

// Appends to lines_ without clearing it, which OpenData does first. std::stoi throws on blank or
// non-numeric text, so the party number must be filled in before a run gets here.
void TStatementScreen::readLines() {
  const bool vendor = decl_.Kind == TPartyKind::Vendor;
  const int party = std::stoi(Party->Id->Text);
  const db::Params params{Dates->FromDate(), Dates->ToDate(), party};
  // Both statements are kept in members so that InvoiceStatement and VoucherStatement can show
  // what the last run asked.
  invoices_ = {vendor ? kVendorInvoices : kCustomerInvoices, params};
  vouchers_ = {std::string(kVouchersSelect) + (vendor ? "(Vouchers.Vendor_id = ?)" : "(Vouchers.Cust_id = ?)") +
                   kVouchersWhere,
               params};

  db::Dataset& inv = OpenQuery("Invoices", invoices_.sql, invoices_.params);
  for (inv.First(); !inv.Eof(); inv.Next()) {
    TStatementLine l;
    l.Trans_date = static_cast<int>(inv.FieldByName("Trans_date").AsInteger());
    l.Trans_type = LangText(inv.FieldByName("TransTypeA").AsString(), inv.FieldByName("TransTypeE").AsString());
    l.Trans_id = static_cast<int>(inv.FieldByName("Trans_id").AsInteger());
    l.Pay_Method = LangText(inv.FieldByName("PayMothodA").AsString(), inv.FieldByName("PayMethodE").AsString());
    l.Net_cost = inv.FieldByName("Net_cost").AsCurrency();
    // What the document does to the party's account.
    const int type = static_cast<int>(inv.FieldByName("Trans_type").AsInteger());
    // A purchase (5) credits the vendor and its return (6) debits him; a sale (7) debits the
    // customer and its return (8) credits him. A purchase with a net of 500 thus becomes Credits
    // 500, with Debits left at 0.
    const bool debit = vendor ? type == 6 : type == 7;
    (debit ? l.Debits : l.Credits) = l.Net_cost;
    l.Return = type == 6 || type == 8;
    lines_.push_back(std::move(l));
  }
  db::Dataset& v = OpenQuery("Vouchers", vouchers_.sql, vouchers_.params);
  for (v.First(); !v.Eof(); v.Next()) {
    TStatementLine l;
    l.Voucher = true;
    l.Trans_date = static_cast<int>(v.FieldByName("Trans_date").AsInteger());
    l.Trans_type = LangText(v.FieldByName("TypeNameA").AsString(), v.FieldByName("TypeNameE").AsString());
    l.Trans_id = static_cast<int>(v.FieldByName("Trans_id").AsInteger());
    l.Pay_mode = LangText(v.FieldByName("PayModeA").AsString(), v.FieldByName("PayModeE").AsString());
    // Vouchers carry their own two sides, so no type test is needed; Net_cost keeps its 0.
    l.Debits = v.FieldByName("Debits").AsCurrency();
    l.Credits = v.FieldByName("Credits").AsCurrency();
    lines_.push_back(std::move(l));
  }
  // Each query is ordered only within itself, so the two blocks are merged here. The stable sort
  // keeps the queries' order for lines that compare equal.
  std::stable_sort(lines_.begin(), lines_.end(), StatementLineBefore);
}

// Carries both sides from line to line and nets them after each one. Opening at credit 300, a
// voucher with debit 500 gives 500 against 300, kept as debit 200; an invoice with credit 200 then
// gives 200 against 200, and both sides become 0. Needs lines_ sorted and the opening balance set.
void TStatementScreen::runningBalance() {
  Currency d = startDebits_, c = startCredits_;
  for (TStatementLine& l : lines_) {
    d = d + l.Debits;
    c = c + l.Credits;
    if (c < d) {
      d = d - c;
      c = Currency();
    } else if (d < c) {
      c = c - d;
      d = Currency();
    } else {
      d = c = Currency();
    }
    l.ED = d;
    l.EC = c;
  }
}

void TStatementScreen::OpenData(const BoundCriteria& where) {
  (void)where;
  // Lines and rows are both appended to below, so a second run without these clears would repeat
  // the first one's.
  lines_.clear();
  rows_.clear();
  startDebits_ = startCredits_ = Currency();
  readLines();

  TUniMainModule* m = UniMainModule();
  Tx11AdoConnection* conn = SessionConn();
  // Holds a ledger made for this run only, when the session has none. It has to live as long as
  // the raw pointer ledger is used, that is to the end of the method.
  std::unique_ptr<TCashLedger> own;
  TCashLedger* ledger = m && m->CashAdm ? m->CashAdm.get() : nullptr;
  if (!ledger && conn) {
    own = TCashLedger::CreateUser(*conn);
    ledger = own.get();
  }
  if (!ledger) RaiseError(LangText("دفتر الحسابات غير متاح.", "The ledger is not available."), this);
  const int party = std::stoi(Party->Id->Text);
  // Positive: the vendor is owed, the customer owes.
  const Currency b = decl_.Kind == TPartyKind::Vendor ? ledger->VendorBalanceBefore(party, Dates->FromDate())
                                                      : ledger->CustBalanceBefore(party, Dates->FromDate());
  // The sign picks the side and the amount is stored positive. For a vendor, 80 opens as credit 80
  // and -50 as debit 50; for a customer, 80 opens as debit 80 and -50 as credit 50. The lines
  // begin on FromDate itself, so the opening figure must not include that day, or its documents
  // would count twice.
  const bool owedByParty = decl_.Kind == TPartyKind::Vendor ? b < Currency() : !(b < Currency());
  (owedByParty ? startDebits_ : startCredits_) = b < Currency() ? -b : b;
  runningBalance();

  // The values follow the column order given to rows_ in the constructor; ED and EC land in CurD
  // and CurC.
  for (const TStatementLine& l : lines_)
    rows_.addRow({std::to_string(l.Trans_date), l.Trans_type, std::to_string(l.Trans_id), l.Pay_mode,
                  money(l.Debits), money(l.Credits), money(l.Net_cost), money(l.ED), money(l.EC), l.Pay_Method});
}

// Reads what OpenData left behind, so it belongs after it. With no lines in the period, FDebits
// and FCredits give the opening balance again.
void TStatementScreen::PrepareReport(report::Report& Report) {
  Report.addDataset(rows_);
  Report.setVariable("StartDebits", money(startDebits_));
  Report.setVariable("StartCredits", money(startCredits_));
  Report.setVariable("FDebits", money(FDebits()));
  Report.setVariable("FCredits", money(FCredits()));
  Report.setTextVariable(decl_.Kind == TPartyKind::Vendor ? "Vendor_id" : "Cust_id", Party->Id->Text);
  Report.setTextVariable(decl_.Kind == TPartyKind::Vendor ? "VendorCode" : "CustCode", Party->Code->Text);
  Report.setTextVariable(decl_.Kind == TPartyKind::Vendor ? "VendorName" : "CustName", Party->Name->Text);
  Report.setTextVariable("DateName", Dates->RangeText());
}
