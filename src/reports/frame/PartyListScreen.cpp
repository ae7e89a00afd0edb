/*
 * Assembles the criteria of a vendor or customer list from a setup that supplies the columns,
 * captions and some of the messages. The constructor registers the messages, then adds the number,
 * name, contact, phone and status filters, each tied to its message by number. Sorting adds no
 * condition: its combo box is read by OrderBy when the statement's order is needed.
 */
#include "reports/frame/PartyListScreen.h"

#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

// The sort order: entries of the screen's messages, no condition.
class TSortCriterion : public TCriterion {
 public:
  TSortCriterion(TReportScreen& screen, std::string name) : TCriterion(screen) {
    ui::Panel& row = screen.CriteriaRow("pnl" + name);
    auto& caption = screen.add<ui::Label>("lbl" + name, &row);
    caption.Caption = {"ترتيب البيانات", "Sorting"};
    caption.TextFont.bold = true;
    caption.Width = 150;
    Combo = &screen.add<ui::ComboBox>(name, &row);
    Combo->Width = 200;
  }
  // Entries 4 and 5 are the setup's ByNumber and ByName, so those must carry these two ids. No
  // entry is selected here, and OrderBy then sorts by number.
  void Defaults() override {
    Combo->clear();
    for (int id : {4, 5}) Combo->addItem(screen_.Message(id));
  }
  BoundCriteria Condition() const override { return {}; }

  ui::ComboBox* Combo = nullptr;
};

}  // namespace

TPartyListScreen::TPartyListScreen(TReportSetup setup, TPartyListSetup list)
    : TReportScreen(std::move(setup)), list_(std::move(list)) {
  // The setup's NameMissing has to use id 68, the number the name criterion refers to below.
  Fx.SetItems({
      {1, "جميع السجلات", "All records"},
      {2, "المتاح التعامل معهم", "Active only"},
      {3, "الغير متاح التعامل معهم", "Non-active only"},
      list_.ByNumber,
      list_.ByName,
      {list_.NumberMessage, list_.Kind == TPartyKind::Vendor ? "رقم المورد غير صحيح." : "رقم العميل غير صحيح.",
       list_.Kind == TPartyKind::Vendor ? "Incorrect vendor number." : "Incorrect customer number."},
      list_.NameMissing,
      {69, "من فضلك أدخل اسم الشخص المسئول أو جزء منه.", "Please enter contact name or part of it."},
      {70, "من فضلك أدخل رقم الهاتف-1.", "Please enter phone-1."},
      {71, "من فضلك أدخل رقم الهاتف-2.", "Please enter phone-2."},
      {72, "من فضلك أدخل رقم الفاكس.", "Please enter fax number."},
      {73, "من فضلك أدخل رقم الهاتف الخلوي.", "Please enter mobile phone number."},
  });
  Numbers = &Criterion<TPartyListCriterion>(TPartyListDecl{.Kind = list_.Kind,
                                                           .Column = list_.IdColumn,
                                                           .Message = list_.NumberMessage,
                                                           .Caption = list_.NumberCaption,
                                                           .Code = list_.Code,
                                                           .Button = list_.Button,
                                                           .EmptyCodeForgets = list_.EmptyCodeForgets});
  Criterion<TTextCriterion>(TTextDecl{
      .Column = list_.NameColumn, .Message = 68, .Caption = list_.NameCaption, .Check = "C2", .Edit = "F2"});
  Criterion<TTextCriterion>(TTextDecl{
      .Column = "Contact", .Message = 69, .Caption = {"اسم المسئول", "Contact"}, .Check = "C3", .Edit = "F3"});
  struct Phone {
    const char* column;
    int message;
    ui::BiStr caption;
  };
  // The position in this array decides the control names, so moving a row renames its controls.
  const Phone phones[] = {{"Phone_1", 70, {"رقم الهاتف-1", "Phone 1"}},
                          {"Phone_2", 71, {"رقم الهاتف-2", "Phone 2"}},
                          {"Fax", 72, {"رقم الفاكس", "Fax"}},
                          {"Mobile", 73, {"رقم الموبايل", "Moblie"}}};
  // The first three filters use numbers up to 3, hence the offset of 4: Phone_1 at index 0 gets
  // "C4" and "F4", Mobile at index 3 gets "C7" and "F7". The status and sort combos continue with
  // F8 and F9. These four ask for an equal match, unlike the name and contact filters, which keep
  // the declaration's default.
  for (int i = 0; i < 4; ++i)
    Criterion<TTextCriterion>(TTextDecl{.Column = phones[i].column,
                                        .Match = TTextMatch::Equal,
                                        .Message = phones[i].message,
                                        .Caption = phones[i].caption,
                                        .Check = "C" + std::to_string(i + 4),
                                        .Edit = "F" + std::to_string(i + 4),
                                        .MaxLength = 15});
  // "Active only" is entry 1 and "Non-active only" entry 2, as deleted and undeleted are.
  Status = &Criterion<TStatusCriterion>(TStatusDecl{.Column = "Is_active", .Combo = "F8"});
  Sorting = Criterion<TSortCriterion>(std::string("F9")).Combo;
}

// Only index 1 sorts by name; index 0, no selection, or a call before the constructor has set
// Sorting falls back to the number column. The leading space lets the text be appended straight to
// a statement.
std::string TPartyListScreen::OrderBy() const {
  return " Order By " + (Sorting && Sorting->ItemIndex == 1 ? list_.NameColumn : list_.IdColumn);
}
