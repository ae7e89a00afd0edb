/*
 * Lists the cash vouchers of the terminals and works out what their boxes hold, in two modes. From
 * the screen, the period and terminals come from the criteria; for a terminal's own book,
 * PrintTerminalBook sets terminal_, from_, to_ and roll_ before RunReport, and they replace the
 * criteria. OpenData, PrepareReport and TemplateName read those fields, so list, total, paper and
 * template must agree on the mode. The free functions below find or make the screen's instance and
 * start either mode.
 */
#include "reports/pos/Rep470.h"

#include <charconv>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/security/Permissions.h"
#include "platform/db/Connection.h"
#include "platform/report/Report.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"

namespace {

// Left joins keep a voucher in the list even when its type, pay mode, terminal or user has no
// matching row; the names are then null.
const char* kSelect =
    "Select POS_Vouchers.*, POS_LVType.Name_a As TypeNameA, POS_LVType.Name_e As TypeNameE, "
    "LPayMethod.Name_a As paymodeA, LPayMethod.Name_e As PaymodeE, POS.POS_name, secUsers.User_name "
    "From (((POS_Vouchers Left Join POS_LVType On POS_Vouchers.Trans_type = POS_LVType.Item_id) "
    "Left Join LPayMethod On POS_Vouchers.Pay_mode = LPayMethod.Item_id) "
    "Left Join POS On POS_Vouchers.POS_id = POS.POS_id) "
    "Left Join secUsers On POS_Vouchers.User_id = secUsers.User_id";
// A voucher without a pay mode sorts as mode 0, just as CalcTotalAmount counts it.
const char* kOrderBy =
    " Order By POS_Vouchers.POS_id, COALESCE(POS_Vouchers.Pay_mode, 0), POS_Vouchers.Trans_date, POS_Vouchers.Trans_type, "
    "POS_Vouchers.Trans_id";
// CalcTotalAmount repeats this condition in its own text; a change to one belongs in the other, or
// the total covers other vouchers than the list.
const char* kLive = "(POS_Vouchers.Deleted = 0) And (POS_Vouchers.Trans_type In (0, 1, 3, 4))";

const TAppSetupDataRec* setup() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

// Reads the leading digits only: "12ab" gives 12, and an empty text or one starting with a letter
// leaves 0.
int dateOf(const std::string& text) {
  int v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

}  // namespace

TRep470::TRep470()
    : TReportScreen({.FormName = "Rep470",
                     .ScreenKey = kScreenKey,
                     .Title = {"يومية صندوق نقاط بيع", " POS Cash book"},
                     .Template = "470",
                     .Select = kSelect,
                     .OrderBy = kOrderBy}) {
  Fx.SetItems({
      {4, "من فضلك أدخل التاريخ أو مجال الفترة.", "Please enter specific date or date range."},
      {5, "من فضلك أدخل رقم أو أرقام الكاشير.", "Please enter cahier number(s)."},
  });
  Cashiers = &Criterion<TNumbersCriterion>(TNumbersDecl{.Column = "POS_Vouchers.POS_id",
                                                        .Message = 5,
                                                        .Caption = {"ارقام الكاشير", "Cashier number(s)"},
                                                        .Check = "cCashier",
                                                        .Edit = "Cashier"});
  Dates = &Criterion<TDateRangeCriterion>(
      TDateRangeDecl{.Column = "POS_Vouchers.Trans_date", .Message = 4, .Check = "cDateRange"});
}

// Pay mode 0 or null counts in full, modes 1 and 2 only while Out_Of_Box is 0. Cash credits of
// 500, cash debits of 120, a mode 1 credit of 300 still in the box and a mode 2 credit of 200
// taken out give 500 - 120 + 300 = 680. The 200 still shows in the list, so the total need not
// equal the sum of its rows.
Currency TRep470::CalcTotalAmount(int From, int To, bool SessionPOS) const {
  BoundCriteria terminals;
  if (SessionPOS) {
    const TAppSetupDataRec* s = setup();
    terminals = {"POS_Vouchers.POS_id = ?", {s ? s->POSNo : 0}};
  } else if (Cashiers->Check->Checked) {
    terminals = InListCriteriaBound(Cashiers->Edit->Text, "POS_Vouchers.POS_id");
  }
  BoundCriteria c{"(POS_Vouchers.Deleted = 0) And (POS_Vouchers.Trans_type In (0, 1, 3, 4)) And "
                  "((COALESCE(POS_Vouchers.Pay_mode, 0) = 0) Or ((POS_Vouchers.Pay_mode In (1, 2)) And (POS_Vouchers.Out_Of_Box = 0)))",
                  {}};
  AddCriteria(terminals, c);
  // Only From is tested: 0 drops the period whatever To holds.
  if (From != 0) AddCriteria({"POS_Vouchers.Trans_date Between ? And ?", {From, To}}, c);
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Connected()) return Currency();
  const db::QueryResult r = conn->Db()->query(
      "Select COALESCE(Sum(Credits), 0) - COALESCE(Sum(Debits), 0) From POS_Vouchers Where " + c.sql, c.params);
  // Zero is also the answer to a failed query, as to a missing connection above; no message is
  // raised here. The COALESCE calls turn the null sum of no vouchers into 0.
  return r.ok && !r.rows.empty() ? r.rows[0][0].AsCurrency() : Currency();
}

void TRep470::OpenData(const BoundCriteria& where) {
  // A terminal's book leaves the criteria in where aside and binds the stored period and the
  // terminal number from the setup, 0 when there is no setup.
  if (!terminal_) {
    BoundCriteria all{kLive, {}};
    AddCriteria(where, all);
    SetLastStatement({std::string(kSelect) + " Where " + all.sql + kOrderBy, all.params});
  } else {
    const TAppSetupDataRec* s = setup();
    SetLastStatement({std::string(kSelect) + " Where " + kLive +
                          " And (POS_Vouchers.Trans_date Between ? And ?) And (POS_Vouchers.POS_id = ?)" + kOrderBy,
                      {from_, to_, s ? s->POSNo : 0}});
  }
  // Opens the statement just recorded, so LastStatement() is exactly what was run.
  OpenQuery("dbx", LastStatement().sql, LastStatement().params);
}

void TRep470::PrepareReport(report::Report& Report) {
  // Takes the period from the same source as OpenData; 0 stands for no period, which gives an
  // empty DateName and a total over all dates.
  const int from = terminal_ ? from_ : Dates->Active() ? Dates->FromDate() : 0;
  const int to = terminal_ ? to_ : Dates->Active() ? Dates->ToDate() : 0;
  Report.setTextVariable("DateName", from == 0 ? std::string() : DateRangeText(from, to));
  Report.setVariable("TotalAmount", CalcTotalAmount(from, to, terminal_).toString());
  if (roll_) {
    // A roll as wide as the receipt printer's paper (a width below 20 is in centimetres),
    // as long as what it holds.
    const TAppSetupDataRec* s = setup();
    // A missing or zero width becomes 80; 8 is read as centimetres and becomes 80, while 58 stays
    // 58.
    int width = s ? s->RecieptInfo.rWidth : 0;
    if (width <= 0) width = 80;
    if (width < 20) width *= 10;
    report::PageSetup& page = Report.layout().page;
    report::SetCustomPaper(page, width, page.height);
    page.orientation = report::Orientation::Portrait;
    page.openLength = true;
  }
}

std::string TRep470::TemplateName() const { return roll_ ? "470_1" : "470"; }

// The mode must be set before RunReport, which leads to the overrides that read it. Without setup
// data roll_ stays false and the book prints on template "470".
void TRep470::PrintTerminalBook(int From, int To) {
  const TAppSetupDataRec* s = setup();
  terminal_ = true;
  from_ = From;
  to_ = To;
  roll_ = s && s->UseReceiptinPOSEndOfDayRep;
  // Clears the mode on every way out, an exception included; left set, it would make the next run
  // from the screen a terminal's book.
  struct Reset {
    TRep470* r;
    ~Reset() { r->terminal_ = r->roll_ = false; }
  } reset{this};
  const bool cashiers = Cashiers->Check->Checked, dates = Dates->Check->Checked;
  // The instance may be the screen the person has open, so its ticks are set aside for this run
  // and put back by Restore afterwards.
  Cashiers->Check->Checked = Dates->Check->Checked = false;
  struct Restore {
    TRep470* r;
    bool c, d;
    ~Restore() {
      r->Cashiers->Check->Checked = c;
      r->Dates->Check->Checked = d;
    }
  } restore{this, cashiers, dates};
  RunReport();
}

namespace {

// Prints on the session's screen without showing it; an instance made for the print is
// closed after it.
void printBook(int From, int To) {
  // Must be found out before FormInstance below, which may make the instance; after that, a new
  // one could not be told from one already open.
  bool existed = false;
  if (ui::Session* session = ui::Session::current())
    for (ui::Form* f : session->forms())
      if (dynamic_cast<TRep470*>(f) && !f->closed()) existed = true;
  TRep470& book = ui::FormInstance<TRep470>();
  if (book.closed()) return;
  // Closes only an instance made for this print, also when the print ends in an exception; a
  // screen that was open before stays open.
  struct Done {
    TRep470& book;
    bool existed;
    ~Done() {
      if (!existed && !book.closed()) book.Close();
    }
  } done{book, existed};
  book.PrintTerminalBook(From, To);
}

}  // namespace

void PrintTodayPOSCashBook() {
  if (!CheckOpenPermission(TRep470::kScreenKey)) return;
  // Today as both ends gives a period of one day.
  printBook(TodayIntDate(), TodayIntDate());
}

void PrintPOSBoxCashBook(const std::string& FromDate, const std::string& ToDate) {
  printBook(dateOf(FromDate), dateOf(ToDate));
}

void ShowRep470() {
  TRep470& book = ui::FormInstance<TRep470>();
  if (!book.closed()) book.Show();
}
