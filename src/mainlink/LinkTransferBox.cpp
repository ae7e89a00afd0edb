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
