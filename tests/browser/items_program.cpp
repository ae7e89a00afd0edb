// The program with a probe screen behind the main form's stocktaking button (its button
// opens the item picker on every item and shows the chosen code) and the item-code screen
// behind the adjustments button, for the browser tests of the item screens.
#include "app/Program.h"
#include "frame/security/Registries.h"
#include "masters/ItemPicker.h"
#include "platform/ui/Form.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

class TItemPickerProbe : public ui::Form {
 public:
  TItemPickerProbe() {
    setName("ItemPickerProbe");
    Caption = ui::BiStr("تجربة اختيار الصنف", "Item picker probe");
    Width = 400;
    Height = 200;
    auto& top = add<ui::Panel>("pnlTop");
    top.Alignment = ui::Align::Client;
    auto& pick = add<ui::Button>("btnPick", &top);
    pick.setCaption("اختيار", "Pick");
    add<ui::Label>("lblChosen", &top);
    pick.OnClick = [this] {
      ui::Session* session = &owner();
      const std::string formId = id();
      ShowSelectItem(
          [session, formId](TUniFormSelectItem& p, int result) {
            auto* f = session->formById(formId);
            if (!f || f->closed()) return;
            auto* label = dynamic_cast<ui::Label*>(f->findComponent("lblChosen"));
            if (label) label->Caption = ui::BiStr(p.SelItem_id + "/" + std::to_string(result),
                                                  p.SelItem_id + "/" + std::to_string(result));
          },
          0);
    };
  }
};

}  // namespace

int main(int /*argc*/, char** argv) {
  return RunKestrum(argv, [] {
    RegisterProc("StockTaking", [] { ui::FormInstance<TItemPickerProbe>().Show(); });
    RegisterProc("StockAdjust", [] { CallProc("ChangeItemID"); });
  });
}
