#include "platform/ui/controls/DBEdit.h"

#include "platform/ui/Writer.h"
#include "platform/ui/controls/TypedText.h"
#include "platform/ui/controls/FieldCaption.h"

namespace ui {

DBEdit::DBEdit() {
  // The record is not saved under the field's old value while the box shows a refused
  // typing; the typing goes with the record's change.
  Link.OnBeforePost = [this] { refuseWhileShowingRefused(); };
  Link.OnEditEnded = [this] { refused_.reset(); };
}

void DBEdit::refuseWhileShowingRefused() {
  const db::Field* f = Link.field();
  if (!f || !refused_ || shown(f) != refused_->typed || Link.text(f) != refused_->over) return;
  SetFocus();
  ThrowStillRefused(CaptionOfControl(*this), refused_->typed);
}

void DBEdit::giveUpRefused() {
  if (!refused_) return;
  refused_.reset();
  Text = Link.text();
}

void DBEdit::writeProps(Writer& w) const {
  Edit::writeProps(w);
  const db::Field* f = Link.field();
  const std::string text = f ? shown(f) : Text;
  w.prop("text", text);
  w.prop("readOnly", ReadOnly || (f && !Link.canWrite(f)));
  // Escape in the box gives the refused typing up (the browser sends "revert").
  w.prop("refused", f && refused_ && text == refused_->typed);
}

void DBEdit::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "revert") {
    requireReachable();
    giveUpRefused();
    return;
  }
  Edit::handleEvent(ev, args);
}

int DBEdit::CharLimit() const {
  return Link.charLimit(MaxLength);
}

std::string DBEdit::shown(const db::Field* f) const {
  std::string text = Link.text(f);
  const db::Dataset* ds = Link.dataset();
  const bool stands = refused_ && refused_->over == text && ds->RecNo() == refused_->recNo;
  return stands ? refused_->typed : text;
}

std::string DBEdit::shownText() const {
  const db::Field* f = Link.field();
  return f ? shown(f) : Text;
}

void DBEdit::textTyped() {
  const db::Field* f = Link.field();
  if (!f) return;
  const db::Dataset* ds = Link.dataset();
  Kept before{Text, Link.text(f), ds->RecNo()};
  try {
    if (auto why = TypedRefusal(*this, Text)) throw db::FieldValueError(f->Label(), Text, why->ar, why->en);
    Link.write(Text);
    refused_.reset();
  } catch (const db::FieldValueError& e) {
    refused_ = std::move(before);
    ThrowNamed(e, CaptionOfControl(*this));
  } catch (...) {
    // Refused by the screen (its message already shown): the text stays, and leaving the
    // box with it does not ask again.
    refused_ = std::move(before);
    throw;
  }
}

}  // namespace ui
