/*
 * Builds the sales offers screen from a query over Offers_a and six criteria. Two criterion types
 * are defined here: a store number narrowed to a single value, and a combo of representatives
 * filled from the database. The constructor sets the numbered messages, creates the criteria,
 * keeps pointers for callers, and fixes the order in which the criteria are listed. Defaults fills
 * the combo, and Condition turns the chosen entry into a bound SQL condition.
 */
#include "reports/sales/Rep429.h"

#include "frame/data/SessionConn.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "platform/db/Connection.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportOpeners.h"

namespace {

// Left joins keep offers without a known customer or representative.
const char* kSelect =
    "Select Offers_a.*, Customers.Cust_Code, Customers.Cust_name, Customers.Cust_nameE, Commissary.Comm_name "
    "From (Offers_a Left Join Customers On Offers_a.Cust_id = Customers.Cust_id) "
    "Left Join Commissary On Offers_a.Comm_id = Commissary.Comm_id";
// Offers are grouped by their deleted mark, then put in number order within each group.
const char* kOrderBy = " Order By Offers_a.Deleted, Offers_a.Trans_id";

// Offers are kept per store: one store number, a list is refused.
class TOneStoreCriterion : public TStoreCriterion {
 public:
  using TStoreCriterion::TStoreCriterion;
  // The base check runs first, then the text between the outer blanks is read character by
  // character: " 12 " passes the loop, while "1,2" is refused at the comma and "1-3" at the dash,
  // both with message 7.
  void Validate() override {
    TStoreCriterion::Validate();
    const std::string& t = Edit->Text;
    const auto first = t.find_first_not_of(' '), last = t.find_last_not_of(' ');
    for (std::size_t i = first; i <= last; ++i)
      if (t[i] < '0' || t[i] > '9') screen_.Refuse(7);
  }
};

// The sales representative the offers were made by; none chosen lists them all.
class TCommissaryCriterion : public TCriterion {
 public:
  // The name also makes the names of the other controls: "Commid" gives the row "pnlCommid" and
  // the label "lblCommid".
  TCommissaryCriterion(TReportScreen& screen, const std::string& name) : TCriterion(screen) {
    ui::Panel& row = screen.CriteriaRow("pnl" + name);
    auto& caption = screen.add<ui::Label>("lbl" + name, &row);
    caption.Caption = {"المندوب", "Commissary"};
    caption.TextFont.bold = true;
    caption.Width = 150;
    Combo = &screen.add<ui::ComboBox>(name, &row);
    Combo->Width = 280;
  }
  // Clearing first keeps a second call from repeating the entries. With no open connection or a
  // failed query the combo stays empty and no message is given here. A row with number 3 gets the
  // key "3" and a text that starts with "3: ".
  void Defaults() override {
    Combo->clear();
    Tx11AdoConnection* c = SessionConn();
    if (!c || !c->Connected()) return;
    const db::QueryResult r = c->Db()->query("Select Comm_id, Comm_name From Commissary Order By Comm_id", {});
    if (!r.ok) return;
    for (const auto& row : r.rows)
      Combo->addItem(row[0].AsString() + ": " + row[1].AsString(), row[0].AsString());
  }
  // An empty key adds no condition, so offers without a representative are listed too. Otherwise
  // the key, a Comm_id stored as text by Defaults, becomes an integer parameter; stoll throws on
  // text that does not start with a number.
  BoundCriteria Condition() const override {
    const std::string key = Combo->selectedKey();
    if (key.empty()) return {};
    return BoundCriteria{"Offers_a.Comm_id = ?", {static_cast<int64_t>(std::stoll(key))}};
  }

  ui::ComboBox* Combo = nullptr;
};

}  // namespace

TRep429::TRep429()
    : TReportScreen({.FormName = "Rep429",
                     .ScreenKey = kScreenKey,
                     .Title = {"عروض الأسعار", "  Sales offers"},
                     .Template = "429",
                     .Select = kSelect,
                     .OrderBy = kOrderBy}) {
  // Items 4 to 7 are the numbers the criteria below pass as Message, and 7 is also used by
  // TOneStoreCriterion.
  Fx.SetItems({
      {1, "جميع السجلات", "All records"},
      {2, "السجلات الملغية", "Deleted records"},
      {3, "السجلات الغير ملغية", "Undeleted records"},
      {4, "من فضلك أدخل رقم أو مجال أرقام السندات.", "Please enter transaction(s) number(s)."},
      {5, "من فضلك أدخل التاريخ أو مجال التاريخ.", "Please enter date or date range."},
      {6, "رقم العميل غير صحيح.", "Incorrect customer number."},
      {7, "من فضلك أدخل رقم المستودع.", "Please, Enter Store number."},
  });
  Stores = &Criterion<TOneStoreCriterion>(TStoreDecl{.Column = "Offers_a.Store_id",
                                                     .List = TNumberList::Plain,
                                                     .Message = 7,
                                                     .Check = "CStore_id",
                                                     .Edit = "Storeid",
                                                     .Button = "btnPickStore"});
  Numbers = &Criterion<TNumbersCriterion>(TNumbersDecl{
      .Column = "Offers_a.Trans_id", .List = TNumberList::Ranges, .Message = 4, .Check = "cTrans_id", .Edit = "Transid"});
  Dates = &Criterion<TDateRangeCriterion>(
      TDateRangeDecl{.Column = "Offers_a.Trans_date", .Message = 5, .Check = "cDateRange"});
  Customer = &Criterion<TPartyCriterion>(TPartyDecl{.Kind = TPartyKind::Customer,
                                                    .Column = "Offers_a.Cust_id",
                                                    .Message = 6,
                                                    .Caption = {"كود العميل", "Customer Code"},
                                                    .Check = "cCust_id",
                                                    .Code = "CustCode",
                                                    .Button = "btnPickCust",
                                                    .Name = "CustName",
                                                    .Id = "Custid",
                                                    .SpaceOpens = {"Custid", "CustCode"}});
  auto& commissary = Criterion<TCommissaryCriterion>(std::string("Commid"));
  Commid = commissary.Combo;
  Status = &Criterion<TStatusCriterion>(TStatusDecl{.Column = "Offers_a.Deleted", .Combo = "Status"});
  // Stores is created first but listed last.
  WhereOrder({Numbers, Dates, Customer, &commissary, Status, Stores});
}

void PrintRep429() { ShowReportScreen<TRep429>(); }
