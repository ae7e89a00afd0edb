/*
 * Lists items with their units and prices, filtered by item, group, vendor, country and three
 * flags. The constructor creates the criteria and hands those that filter to WhereOrder; the
 * Sorting choice is read by OrderBy instead. TCountryCriterion is local to this report: it takes
 * typed or picked country numbers, shows the name of a single one and binds the list as a
 * condition on Items.
 */
#include "reports/stock/Rep403.h"

#include <charconv>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportPickers.h"

namespace {

// Joining Items_units gives a row for each unit of an item. An item without units still appears
// once, with null unit, cost and price, and one without a group, vendor or country is kept too.
const char* kSelect =
    "Select Items.Item_id, Items.Name_a As ItemsName_a, Items.Name_e As ItemsName_e, IGroups.Group_name, "
    "IGroups.Group_name_E, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE, Items_units.Cost, Items_units.Price, "
    "Vendors.Vendor_name, Vendors.Vendor_nameE, Items.Vendor_code, Items.Country_of_origin_id, "
    "LCountry.Name_a As CountryName_a, LCountry.Name_e As CountryName_e "
    "From ((((Items Left Join Items_units On Items.Item_id = Items_units.Item_id) "
    "Left Join LUnit On Items_units.Unit_id = LUnit.Item_id) "
    "Left Join IGroups On Items.Group_id = IGroups.Group_id) "
    "Left Join Vendors On Items.Vendor_id = Vendors.Vendor_id) "
    "Left Join LCountry On Items.Country_of_origin_id = LCountry.Item_id";

// Countries of origin by their dialling codes: picked one after the other or typed.
class TCountryCriterion : public TCriterion {
 public:
  explicit TCountryCriterion(TReportScreen& screen, int message) : TCriterion(screen), message_(message) {
    ui::Panel& row = screen.CriteriaRow("pnlF4");
    Check = &screen.add<ui::CheckBox>("C7", &row);
    Check->Caption = {"بلد المنشأ", "Specific Country"};
    Check->TextFont.bold = true;
    Check->Width = 170;
    Edit = &screen.add<ui::Edit>("F4", &row);
    Edit->Width = 160;
    Edit->Filter = ui::KeyFilter::NumberList;
    Edit->OnChange = [this] { showName(); };
    Button = &screen.add<ui::Button>("B4", &row);
    Button->Caption = ui::BiStr("...");
    Button->Width = 30;
    Button->OnClick = [this] { open(); };
    // A plain space acts as the button does. It is marked handled even when the box is unticked
    // and open() does nothing.
    Edit->Keys.push_back(" ");
    Edit->OnKeyDown = [this](ui::KeyEvent& key) {
      if (key.key != " " || key.shift || key.ctrl || key.alt) return;
      key.handled = true;
      open();
    };
    Name = &screen.add<ui::Edit>("CountryName", &row);
    Name->Width = 250;
    Name->ReadOnly = true;
  }
  // Text of spaces alone counts as empty. An unticked box passes whatever the field holds.
  void Validate() override {
    if (Check->Checked && Edit->Text.find_first_not_of(' ') == std::string::npos) screen_.Refuse(message_);
  }
  // Text left in the field has no effect while the box is unticked.
  BoundCriteria Condition() const override {
    if (!Check->Checked) return {};
    return NumberListCriteriaBound(Edit->Text, "Items.Country_of_origin_id");
  }

  ui::CheckBox* Check = nullptr;
  ui::Edit* Edit = nullptr;
  ui::Button* Button = nullptr;
  ui::Edit* Name = nullptr;

 private:
  void open() {
    if (!Check->Checked) return;
    // The ask is taken before the picker opens and tested first in the callback, so a pick that no
    // longer belongs to it returns before any control is touched.
    const TReportAsk ask = screen_.Ask();
    OpenReportPicker(TReportPicker::Country, [this, ask](const TPickedRow& picked) {
      if (!TReportScreen::Asked(ask)) return;
      std::string list = Edit->Text;
      // A pick is added to the list: 966 after "20" gives "20,966". After "20-" no comma is put
      // in, so the pick completes the range as "20-966".
      if (!list.empty() && list.back() != '-') list += ",";
      Edit->Text = list + picked.Key;
      // Set after the text, because showName, the text's change handler, clears the name and finds
      // none for a list.
      Name->Text = SessionIsRTL() ? picked.NameA : picked.NameE;
      Edit->SetFocus();
    });
  }
  // Clears the name first, so each early return or failed read leaves it blank. The number must
  // span the whole text: "966" is looked up, but "20,966" stops at the comma and shows no name, as
  // does a number too large for an int.
  void showName() {
    Name->Text.clear();
    const std::string& t = Edit->Text;
    int id = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), id);
    Tx11AdoConnection* c = SessionConn();
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !c || !c->Connected()) return;
    const db::QueryResult r = c->Db()->query("Select Name_a, Name_e From LCountry Where Item_id = ?", {id});
    if (r.ok && !r.rows.empty()) Name->Text = r.rows[0][SessionIsRTL() ? 0 : 1].AsString();
  }
  // Number of the text in the screen's Fx items that Validate refuses with.
  int message_;
};

}  // namespace

// The fixed order is left empty because the OrderBy override builds it from the chosen sorting.
TRep403::TRep403()
    : TReportScreen({.FormName = "Rep403",
                     .ScreenKey = kScreenKey,
                     .Title = {"الأصناف", "  Items"},
                     .Template = "403",
                     .Select = kSelect,
                     .OrderBy = {}}) {
  Fx.SetItems({
      {1, "رقم الصنف غير صحيح.", "incorrect item number(s)."},
      {2, "رقم المجموعة غير صحيح.", "Incorrect group umber(s)."},
      {3, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {4, "بلد المنشأ غير صحيح.", "Incorrect Country of origin."},
  });
  Items = &Criterion<TItemsCriterion>(
      TItemsDecl{.Column = "Items.Item_id", .Message = 1, .Check = "C1", .Edit = "F1", .Button = "B1"});
  Groups = &Criterion<TGroupsCriterion>(
      TGroupsDecl{.Message = 2, .Check = "C2", .Edit = "F2", .Button = "B2"});
  Vendors = &Criterion<TPartyListCriterion>(TPartyListDecl{.Kind = TPartyKind::Vendor,
                                                           .Column = "Items.Vendor_id",
                                                           .Message = 3,
                                                           .Caption = {"مورد / موردين", "Specific vendor(s)"},
                                                           .Check = "C3",
                                                           .Code = "VendorCode",
                                                           .Button = "B3",
                                                           .Id = "F3",
                                                           .Name = "VendorName"});
  Countries = &Criterion<TCountryCriterion>(4);
  // Each flag is a choice with a single entry, so the three are separate criteria and can be
  // ticked independently.
  auto flag = [this](const char* check, ui::BiStr caption, const char* condition) -> TCriterion& {
    return Criterion<TChoiceCriterion>(TChoiceDecl{.Entries = {{check, std::move(caption), condition}}});
  };
  auto& buy = flag("C4", {"متاح للشراء", "Can buy"}, "Items.Can_buy<>0");
  auto& sell = flag("C5", {"متاح للبيع", "Can sell"}, "Items.Can_sell<>0");
  auto& asm_ = flag("C6", {"صنف مجمع", "Assembled"}, "Items.Is_asm<>0");
  // The position of an entry is what OrderBy switches on: R1 is 0 and R4 is 3. Moving an entry
  // here means moving its case there.
  Sorting = &Criterion<TRadioCriterion>(TRadioDecl{.Group = "Sorting",
                                                   .Caption = {"  الترتيب  ", "  Sorting  "},
                                                   .Entries = {{"R1", {"رقم الصنف", "Item number"}},
                                                               {"R2", {"اسم الصنف", "Item name"}},
                                                               {"R3", {"رقم المجموعة", "Group"}},
                                                               {"R4", {"رقم المورد", "Vendor"}}}});
  WhereOrder({Items, Groups, Vendors, &buy, &sell, &asm_, Countries});
}

// Item_id follows the leading column in each order so that an item's rows stay together. If items
// 5 and 9 had the same name, sorting by name and unit alone would mix their units. The default
// covers R1 as well as a value outside the other cases.
std::string TRep403::OrderBy() const {
  switch (Sorting->Chosen()) {
    // An item's units follow one another in the order of their numbers.
    case 1: return LangText(" Order By Items.Name_a", " Order By Items.Name_e") + ", Items.Item_id, Items_units.Unit_id";
    case 2: return " Order By Items.Group_id, Items.Item_id, Items_units.Unit_id";
    case 3: return " Order By Items.Vendor_id, Items.Item_id, Items_units.Unit_id";
    default: return " Order By Items.Item_id, Items_units.Unit_id";
  }
}

// The "Open" permission is checked before the form instance is requested, so a refused user gets
// no form. A form that reports itself closed is not shown.
void PrintRep403() {
  if (!HasPermission(TRep403::kScreenKey, "Open")) return;
  TRep403& f = ui::FormInstance<TRep403>();
  if (f.closed()) return;
  f.Show();
}
