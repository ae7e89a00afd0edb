#include "platform/ui/controls/RefusedTyping.h"

#include "platform/ui/Form.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"

namespace ui {

void RefuseWhileShowingRefused(Form& form) {
  for (const auto& c : form.components()) {
    if (auto* box = dynamic_cast<Edit*>(c.get())) box->refuseWhileShowingRefused();
    else if (auto* grid = dynamic_cast<DBGrid*>(c.get())) grid->refuseWhileShowingRefused();
  }
}

void RefuseWhilePlainBoxShowsRefused(Form& form) {
  for (const auto& c : form.components()) {
    auto* box = dynamic_cast<Edit*>(c.get());
    // A box the user no longer sees (its panel closed by Cancel) shows nothing.
    if (!box || dynamic_cast<DBEdit*>(box) || !box->showsRefused() || !box->Visible || !box->reachable()) continue;
    box->refuseWhileShowingRefused();
  }
}

}  // namespace ui
