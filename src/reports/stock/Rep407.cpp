#include "reports/stock/Rep407.h"

#include <charconv>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/report/Report.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportOpeners.h"

namespace {

const char* kSelect =
    "Select Items_ledger.Store_id, Items_ledger.Year_id, Items_ledger.Month_id, Items_ledger.Item_id, Items.Name_a, "
    "Items.Name_e, Items.Group_id, IGroups.Group_name, IGroups.Group_name_e, Items_ledger.Qty_start, "
    "Items_ledger.Qty_in, Items_ledger.Qty_out, Items_ledger.Qty_end, LUnit.Name_a As UnitNameA, "
    "LUnit.Name_e As UnitNameE "
    "From ((Items_ledger Left Join Items On Items_ledger.Item_id = Items.Item_id) "
    "Left Join IGroups On Items.Group_id = IGroups.Group_id) "
    "Left Join LUnit On Items.Unit_id = LUnit.Item_id";
const char* kOrderBy =
    " Order By Items_ledger.Year_id, Items_ledger.Month_id, Items.Group_id, Items_ledger.Store_id, "
    "Items_ledger.Item_id";

int numberOf(const std::string& text) {
  const auto b = text.find_first_not_of(' ');
  if (b == std::string::npos) return 0;
  const auto e = text.find_last_not_of(' ') + 1;
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, v);
  return ec == std::errc() && end == text.data() + e ? v : 0;
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// From a month of a year to a month of a later (or the same) year, compared as
// year x 100 + month; without an end, the first month alone.
struct TPeriodDecl {};
class TPeriodCriterion : public TCriterion {
 public:
  TPeriodCriterion(TReportScreen& screen, TPeriodDecl) : TCriterion(screen) {
    auto row = [&](const char* name, ui::BiStr caption, const char* month, const char* year, ui::ComboBox*& m,
                   ui::Edit*& y) {
      ui::Panel& r = screen.CriteriaRow(name);
      auto& l = screen.add<ui::Label>(std::string("lbl") + month, &r);
      l.Caption = std::move(caption);
      l.TextFont.bold = true;
      l.Width = 170;
      m = &screen.add<ui::ComboBox>(month, &r);
      m->Width = 170;
      y = &screen.add<ui::Edit>(year, &r);
      y->Width = 70;
      y->MaxLength = 4;
      y->Filter = ui::KeyFilter::Digits;
    };
    row("pnlFrom", {"من", "From"}, "F6", "F7", FromMonth, FromYear);
    row("pnlTo", {"الى", "To"}, "F8", "F9", ToMonth, ToYear);
  }
  void Defaults() override {
    for (ui::ComboBox* m : {FromMonth, ToMonth}) {
      m->clear();
      Tx11AdoConnection* c = SessionConn();
      if (!c || !c->Connected()) continue;
      const db::QueryResult r = c->Db()->query("Select Item_id, Name_a, Name_e From LMonth Order By Item_id", {});
      if (r.ok)
        for (const auto& row : r.rows)
          m->addItem(row[0].AsString() + ": " + (SessionIsRTL() ? row[1] : row[2]).AsString(), row[0].AsString());
    }
    if (numberOf(FromYear->Text) == 0) FromYear->Text = std::to_string(IntDateYear(TodayIntDate()));
  }
  void Validate() override {
    if (MonthOf(*FromMonth) == 0 || (ToMonth->ItemIndex >= 0 && MonthOf(*ToMonth) == 0)) screen_.Refuse(91);
    const int y1 = numberOf(FromYear->Text);
    if (y1 < 1420 || y1 > 2099) screen_.Refuse(92);
    if (!blank(ToYear->Text) && (numberOf(ToYear->Text) < 1420 || numberOf(ToYear->Text) > 2099)) screen_.Refuse(92);
    if (HasEnd() && End() < Start()) screen_.Refuse(93);
  }
  // The months from the start to the end in (year, month) order, said on the two columns
  // themselves: the planner then reckons the rows from what it knows of each column (a
  // store's two years are half a million rows, not a thousand), and an index on them can
  // serve the range.
  BoundCriteria Condition() const override {
    const int start = Start(), end = HasEnd() ? End() : Start();
    const int y1 = start / 100, m1 = start % 100, y2 = end / 100, m2 = end % 100;
    return BoundCriteria{"(Items_ledger.Year_id Between ? And ? "
                         "And (Items_ledger.Year_id > ? Or Items_ledger.Month_id >= ?) "
                         "And (Items_ledger.Year_id < ? Or Items_ledger.Month_id <= ?))",
                         {y1, y2, y1, m1, y2, m2}};
  }
  bool HasEnd() const { return ToMonth->ItemIndex >= 0 && !blank(ToYear->Text); }
  int Start() const { return numberOf(FromYear->Text) * 100 + MonthOf(*FromMonth); }
  int End() const { return numberOf(ToYear->Text) * 100 + MonthOf(*ToMonth); }
  // The number of the month chosen, as its item shows it ("3: March"); 0 when none is.
  static int MonthOf(const ui::ComboBox& m) {
    const int n = numberOf(m.selectedKey());
    return n >= 1 && n <= 12 ? n : 0;
  }

  ui::ComboBox *FromMonth = nullptr, *ToMonth = nullptr;
  ui::Edit *FromYear = nullptr, *ToYear = nullptr;
};

const char* const kMonthsE[] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthsA[] = {"يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
                                "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};

}  // namespace

TRep407_::TRep407_()
    : TReportScreen({.FormName = "Rep407_",
                     .ScreenKey = kScreenKey,
                     .Title = {"أستاذ الأصناف الشهري", "  Items' monthly ledger"},
                     .Template = "407-1",
                     .Select = kSelect,
                     .OrderBy = kOrderBy}) {
  Fx.SetItems({
      {1, "رقم المستودع غير صحيح.", "Incorrect store number."},
      {20, "رقم المجموعة غير صحيح.", "Incorrect group number."},
      {21, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {36, "رقم الصنف غير صحيح.", "Incorrect item number."},
      {91, "رقم الشهر غير صحيح.", "Incorrect month."},
      {92, "رقم السنة غير صحيح.", "Incorrect year."},
      {93, "المدة غير صحيحية ", "Invalid duration ."},
  });
  Store = &Criterion<TStoreCriterion>(TStoreDecl{.Column = "Items_ledger.Store_id", .Message = 1});
  Items = &Criterion<TItemsCriterion>(TItemsDecl{.Column = "Items.Item_id", .Message = 36});
  Unit = &Criterion<TItemUnitCriterion>(TItemUnitDecl{.Items = Items});
  Groups = &Criterion<TGroupsCriterion>(TGroupsDecl{.Message = 20});
  Vendors = &Criterion<TPartyListCriterion>(TPartyListDecl{.Kind = TPartyKind::Vendor,
                                                           .Column = "Items.Vendor_id",
                                                           .Message = 21,
                                                           .Caption = {"مورد / موردين", "Specific vendor(s)"},
                                                           .Check = "C4",
                                                           .Code = "VendorCode",
                                                           .Button = "B4",
                                                           .Id = "F4",
                                                           .Name = "VendorName"});
  auto& period = Criterion<TPeriodCriterion>(TPeriodDecl{});
  F6 = period.FromMonth;
  F7 = period.FromYear;
  F8 = period.ToMonth;
  F9 = period.ToYear;
  ui::Panel& options = CriteriaRow("pnlOptions");
  C5 = &add<ui::CheckBox>("C5", &options);
  C5->Caption = {"عرض التقرير حسب المجموعات", "View report by groups"};
  // The period line names the months the rows are chosen by.
  Variable("DateName", [&period] {
    auto name = [](int month) {
      return month == 0 ? std::string() : std::string(SessionIsRTL() ? kMonthsA[month - 1] : kMonthsE[month - 1]);
    };
    std::string text = name(TPeriodCriterion::MonthOf(*period.FromMonth)) + " " + period.FromYear->Text;
    if (period.HasEnd() && period.End() != period.Start())
      text += " - " + name(TPeriodCriterion::MonthOf(*period.ToMonth)) + " " + period.ToYear->Text;
    return text;
  });
  Variable("Unitnam", [this] { return Items->Check->Checked ? Unit->Edit->Text : std::string(); });
}

// PostgreSQL's trigram index on the item code answers an equality too, and a planner that
// expects few ledger rows (a table filled since it was last analysed) looks each row's item
// up through it: every lookup rechecks all the items sharing the code's trigrams, and two
// years of a big store never end. Without bitmap scans, which that index needs, a row's item
// is found by the key, and many rows are hashed.
TLedgerReadPlan::TLedgerReadPlan(db::Connection* c) {
  if (!c || c->kind() != db::Kind::Postgres) return;
  const db::QueryResult now = c->query("Select current_setting('enable_bitmapscan')", {});
  if (!now.ok || !c->query("Select set_config('enable_bitmapscan', 'off', true)", {}).ok) return;
  c_ = c;
  was_ = now.scalar().AsString();
}

TLedgerReadPlan::~TLedgerReadPlan() {
  if (c_) c_->query("Select set_config('enable_bitmapscan', ?, true)", {was_});
}

void TRep407_::OpenData(const BoundCriteria& where) {
  Tx11AdoConnection* conn = SessionConn();
  const TLedgerReadPlan plan(conn && conn->Connected() ? conn->Db() : nullptr);
  TReportScreen::OpenData(where);
}

void TRep407_::PrepareReport(report::Report& Report) { Report.setVariable("QTYUNIT", Unit->Read().Qty.toString()); }

std::string TRep407_::TemplateName() const { return C5->Checked ? "407-2" : "407-1"; }

void PrintRep407() { ShowReportScreen<TRep407_>(); }
