#pragma once
// The box where a document's party (vendor, customer) is typed by its code. It is bound to
// no field: the screen finds the party from the code when the box is left, and refuses a
// code that names none, the typing kept in the box. Escape then gives that typing up: the
// box shows again the last code it held that was taken, as a refused date or number does.
#include <optional>
#include <string>

#include "platform/ui/controls/Edit.h"

namespace documents {

class TPartyCodeEdit : public ui::Edit {
 public:
  void handleEvent(const std::string& ev, const ui::Args& args) override;
  void giveUpRefused() override;

 protected:
  bool refusedShown() const override { return showsOwnRefused() || Edit::refusedShown(); }

 private:
  struct Refused {
    std::string taken;  // what the box held before the refused typing
    std::string typed;
  };
  // Stands while the box still shows the refused typing.
  std::optional<Refused> refused_;
  bool showsOwnRefused() const { return refused_ && Text == refused_->typed; }
};

}  // namespace documents
