#include "frame/documents/PartyCodeEdit.h"

#include "platform/ui/Writer.h"

namespace documents {

void TPartyCodeEdit::writeProps(ui::Writer& w) const {
  Edit::writeProps(w);
  // The browser sends "revert" for Escape while the box shows a refused typing.
  w.prop("refused", showsRefused());
}

void TPartyCodeEdit::handleEvent(const std::string& ev, const ui::Args& args) {
  if (ev == "revert") {
    requireReachable();
    if (showsRefused()) Text = refused_->taken;
    refused_.reset();
    return;
  }
  if (ev != "change" && !(ev == "exit" && args.has("value"))) {
    Edit::handleEvent(ev, args);
    return;
  }
  // A second refused typing gives up to the same code as the first.
  const std::string taken = showsRefused() ? refused_->taken : Text;
  try {
    Edit::handleEvent(ev, args);
  } catch (...) {
    // The screen refused the code (it names no party) or the box its characters: the box
    // keeps showing what was typed.
    if (Text == taken) Text = args.str("value");
    if (Text != taken) refused_ = Refused{taken, Text};
    throw;
  }
  if (!showsRefused()) refused_.reset();
}

}  // namespace documents
