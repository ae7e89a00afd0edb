#pragma once
// The box a whole package transfer with the main stock shows while it runs off the session's
// thread: what moves, how long it may take, and Cancel, which stops the transfer (nothing is
// applied then). The session's other screens stay usable meanwhile; the box closes when the
// transfer's outcome arrives.
#include <functional>
#include <string>

#include "platform/ui/Form.h"

namespace ui {
class Label;
}

class TLinkTransferBox : public ui::Form {
 public:
  TLinkTransferBox();
  ui::Label* lblWhat = nullptr;
  std::function<void()> OnCancel;
};

// Opens the session's box for a transfer; false when one is under way already.
bool OpenLinkTransferBox(const std::string& text, std::function<void()> onCancel);
// Closes it, when open.
void CloseLinkTransferBox();
