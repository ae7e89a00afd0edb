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
    if (!box || dynamic_cast<DBEdit*>(box) || !box->showsRefused()) continue;
    // A box the user no longer reaches (its panel closed by Cancel, switched off) cannot
    // be mended: what it refused is dropped, never read.
    if (!box->Visible || !box->reachable()) box->giveUpRefused();
    else box->refuseWhileShowingRefused();
  }
}

void GiveUpRefusedTypings(Form& form) {
  for (const auto& c : form.components())
    if (auto* box = dynamic_cast<Edit*>(c.get())) box->giveUpRefused();
}

}  // namespace ui
