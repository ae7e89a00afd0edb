#pragma once
// A whole package moved with the main stock (a download or an upload) runs off the session's
// thread under a box that says what moves, how long it may take, and offers Cancel, which
// stops the call at once. The session's other screens stay usable meanwhile; the box closes
// when the transfer's outcome arrives, in a later event of the session. Every long call of
// the link goes through RunLinkTransfer.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mainlink/LinkConnection.h"
#include "platform/ui/Form.h"
#include "platform/ui/Session.h"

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

// How a transfer ended when it brought no answer: the user's Cancel, or the call's failure.
struct TLinkTransferEnd {
  bool Cancelled = false;
  std::string Error;  // the failure's reason (empty when cancelled or answered)
};

// What the user is told when he cancels: a download changed nothing; an upload changed
// nothing here, and the main stock may have taken the package before the Cancel (its
// readers never take the same package twice: LinkUnchangedText).
std::string LinkCancelledText(bool upload);

namespace linktransfer {
// Opens the box for what moves over link (with the link's limit for a whole transfer and
// Cancel wired to the link); when another transfer is under way, runs busy and ends the
// event with a message.
void Begin(const std::shared_ptr<TLinkConnection>& link, const std::string& what,
           const std::shared_ptr<std::atomic<bool>>& cancelled, const std::function<void()>& busy);
// The message of a call that threw nothing the link names.
std::string FailedText();
}  // namespace linktransfer

// Runs call (the whole-package call over link: it touches neither the session nor its
// database) off the session's thread under the box naming what moves. then runs in a later
// event of the session with the call's answer, or with nothing and how it ended. A session
// that has a transfer under way refuses a second one (busy runs first).
template <class R>
void RunLinkTransfer(const std::shared_ptr<TLinkConnection>& link, const std::string& what, std::function<R()> call,
                     std::function<void(std::optional<R>, const TLinkTransferEnd&)> then,
                     const std::function<void()>& busy = {}) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  linktransfer::Begin(link, what, cancelled, busy);
  struct Answer {
    std::optional<R> value;
    std::string error;
  };
  ui::Session::current()->offload<Answer>(
      [call = std::move(call)] {
        Answer a;
        try {
          a.value = call();
        } catch (const std::exception& e) {
          a.error = e.what();
        }
        return a;
      },
      [link, cancelled, then = std::move(then)](std::optional<Answer> a) {
        CloseLinkTransferBox();
        link->ForgetCancel();
        TLinkTransferEnd end;
        if (*cancelled) {
          end.Cancelled = true;
          return then(std::nullopt, end);
        }
        if (!a || (!a->value && a->error.empty())) {
          end.Error = linktransfer::FailedText();
          return then(std::nullopt, end);
        }
        if (!a->value) {
          end.Error = a->error;
          return then(std::nullopt, end);
        }
        then(std::move(a->value), end);
      });
}
