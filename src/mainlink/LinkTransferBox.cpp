/*
 * Shows the box that stands over a running transfer and carries the user's Cancel to the link.
 * Begin builds the text and opens the box; RunLinkTransfer then starts the call, and its later
 * event closes the box. The open form itself marks a transfer as under way: OpenBox looks it up in
 * the current session, so no separate flag is kept.
 */
#include "mainlink/LinkTransferBox.h"

#include "foundation/routines/Messages.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"

TLinkTransferBox::TLinkTransferBox() {
  setName("LinkTransferBox");
  setCaption("الاتصال بالمستودع الرئيسي", "Main stock link");
  Width = 420;
  Height = 160;
  // Screens opened meanwhile do not hide it: its Cancel stays at hand.
  StayOnTop = true;
  lblWhat = &add<ui::Label>("lblWhat");
  lblWhat->Alignment = ui::Align::Client;
  auto& cancel = add<ui::Button>("btnCancel");
  cancel.setCaption("إلغاء", "Cancel");
  cancel.Alignment = ui::Align::Bottom;
  cancel.Cancel = true;
  cancel.OnClick = [this] {
    if (OnCancel) OnCancel();
    Close();
  };
}

namespace {
TLinkTransferBox* OpenBox() {
  ui::Session* s = ui::Session::current();
  if (!s) return nullptr;
  ui::Form* f = s->formOfType(typeid(TLinkTransferBox));
  // A form already closed counts as none, so a new transfer can open its box.
  return f && !f->closed() ? static_cast<TLinkTransferBox*>(f) : nullptr;
}
}  // namespace

bool OpenLinkTransferBox(const std::string& text, std::function<void()> onCancel) {
  if (OpenBox()) return false;
  auto& box = ui::FormInstance<TLinkTransferBox>();
  box.lblWhat->setCaption(text, text);
  box.OnCancel = std::move(onCancel);
  box.Show();
  return true;
}

void CloseLinkTransferBox() {
  if (TLinkTransferBox* box = OpenBox()) box->Close();
}

std::string LinkCancelledText(bool upload) {
  return LangText("ألغيت العملية. ", "Cancelled. ") + LinkUnchangedText(upload, SessionIsRTL());
}

namespace linktransfer {

void Begin(const std::shared_ptr<TLinkConnection>& link, const std::string& what,
           const std::shared_ptr<std::atomic<bool>>& cancelled, const std::function<void()>& busy) {
  // Rounds up to whole minutes so the text does not understate the limit: 90000 gives 149999 /
  // 60000 = 2.
  const std::string minutes = std::to_string((link->Limits().Transfer.count() + 59999) / 60000);
  const std::string text = what + "\r\n" +
                           LangText("قد يستغرق ذلك حتى " + minutes + " دقائق؛ يمكنك متابعة العمل في الشاشات الأخرى.",
                                    "This may take up to " + minutes +
                                        " minutes; you may go on working on other screens.");
  // The flag is set before the link is stopped: the answer's event tests it first and so reports a
  // cancel, not the stopped call's error.
  if (OpenLinkTransferBox(text, [link, cancelled] {
        *cancelled = true;
        link->Cancel();
      }))
    return;
  // RaiseError ends the event, so busy must run before it, and RunLinkTransfer does not go on to
  // start the call.
  if (busy) busy();
  RaiseError(LangText("يجري نقل آخر مع المستودع الرئيسي: انتظر انتهاءه أو ألغه.",
                      "Another transfer with the main stock is under way: wait for it or cancel it."));
}

std::string FailedText() { return LangText("تعذر النقل.", "The transfer failed."); }

}  // namespace linktransfer
