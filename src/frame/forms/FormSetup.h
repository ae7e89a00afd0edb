#pragma once
// The setup every form and frame runs when it is created, the small form routines, and the
// data buttons whose names say what they do ("btnAdd_db1", "btnSave_db1", "btnNext_db1" ...).
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Button;
class Component;
class DataSetRef;
class Form;
}  // namespace ui
class Tx60MsgHolder;

// Applies the session language, blanks placeholder captions, gives speed buttons their
// pictures by name, flips right-aligned labels in right-to-left forms, styles caption panels
// and grids, and points the form's message tables at the session language. Screens pass 2,
// 0, 4 (sizeable, normal, centred). Does nothing without a session module.
void InitForm(ui::Form& form, int borderStyle, int formStyle, int position,
              std::initializer_list<Tx60MsgHolder*> messageTables = {});
// The same for a frame (a container of a form).
void InitFrame(ui::Component& frame, std::initializer_list<Tx60MsgHolder*> messageTables = {});

// Left := (areaWidth - width) div 2; Top := (areaHeight - height) div 3, at least 92.
void PlaceForm(ui::Form& form, int areaWidth, int areaHeight);
// Brings the session's open form of that name (ASCII case ignored) to the front: true,
// or false when the session has no such form, so that an opener shows a new one.
bool BringFormToFront(const std::string& Name);
// The same where the answer does not matter: no such form is ignored.
void BringNamedFormToFront(const std::string& name);

// Enables or disables every data button of the form by its dataset's state.
void SetDBButtons(ui::Form& form);
// The same for a form that does it after every change of its data: its data buttons and
// their datasets' components are found once. A form's components are only ever added, so
// what was found stands while their number does.
class TDBButtons {
 public:
  void Set(ui::Form& form);

 private:
  struct Entry {
    ui::Button* button;
    int action;
    ui::DataSetRef* dataset;  // null: no such dataset on the form
  };
  std::vector<Entry> entries_;
  std::size_t components_ = 0;
  bool found_ = false;
};
// Performs the action of a data button (speed buttons only).
void Button_BDClick_(ui::Form& form, ui::Component& sender);
// Every data edit without a data field takes its hint as the field name.
void BindDBEditsFromHint(ui::Form& form);

// The first component, in component order, whose name equals name after both are trimmed
// and turned to upper case; null when none.
ui::Component* FindComponentCI(const ui::Form& form, std::string_view name);
bool SameNameCI(std::string_view a, std::string_view b);

// The picture a speed button of this name gets (the last matching rule wins); "" for none.
std::string GlyphForButtonName(std::string_view name, bool rightToLeft);

// House colours.
inline constexpr const char* kCaptionPanelColor = "#DCE1DC";
inline constexpr const char* kCaptionFontColor = "#000080";
inline constexpr const char* kGridTitleColor = "#FAF0C8";
inline constexpr const char* kGridTitleFontColor = "#800080";
inline constexpr const char* kGridCellColor = "#FFFFFF";
