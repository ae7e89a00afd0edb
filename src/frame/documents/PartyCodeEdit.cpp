#include "frame/documents/PartyCodeEdit.h"

#include "platform/ui/Writer.h"

namespace documents {

void TPartyCodeEdit::giveUpRefused() {
  if (showsOwnRefused()) Text = refused_->taken;
  refused_.reset();
  Edit::giveUpRefused();
}

void TPartyCodeEdit::handleEvent(const std::string& ev, const ui::Args& args) {
  if (ev != "change" && !(ev == "exit" && args.has("value"))) {
    Edit::handleEvent(ev, args);
    return;
  }
  // A second refused typing gives up to the same code as the first.
  const std::string taken = showsOwnRefused() ? refused_->taken : Text;
  try {
    Edit::handleEvent(ev, args);
  } catch (...) {
    // The screen refused the code (it names no party) or the box its characters: the box
    // keeps showing what was typed.
    if (Text == taken) Text = args.str("value");
    if (Text != taken) refused_ = Refused{taken, Text};
    throw;
  }
  if (!showsOwnRefused()) refused_.reset();
}

}  // namespace documents
