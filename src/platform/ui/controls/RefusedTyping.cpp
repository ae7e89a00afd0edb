#include "platform/ui/controls/RefusedTyping.h"

#include "platform/ui/Form.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"

namespace ui {

void RefuseWhileShowingRefused(Form& form) {
  for (const auto& c : form.components()) {
    if (auto* box = dynamic_cast<DBEdit*>(c.get())) box->refuseWhileShowingRefused();
    else if (auto* grid = dynamic_cast<DBGrid*>(c.get())) grid->refuseWhileShowingRefused();
  }
}

}  // namespace ui
