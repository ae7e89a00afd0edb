/*
 * Works out the words by which a refusal names a control, and throws refusals that carry them in
 * both languages. CaptionOfField searches the session's forms for a control bound to the field and
 * leaves the wording to CaptionOfControl. That one tries the control's own caption, then labels,
 * then a general phrase, so a caller gets something to show in each case. The two throwing
 * functions take a caption already found.
 */
#include "platform/ui/controls/FieldCaption.h"

#include <cctype>

#include "platform/ui/Form.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Memo.h"

namespace ui {

namespace {
// A label's text without the colon and blanks that end it.
std::string bare(std::string s) {
  while (!s.empty() && (s.back() == ':' || s.back() == ' ')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The name without its prefix: "edtStore_id" and "xStore_id" stand beside "lblStore_id".
std::string unprefixed(const std::string& name) {
  if (name.rfind("edt", 0) == 0) return name.substr(3);
  // The capital is required so that a name such as "xml_path" is not cut. A name without a prefix
  // gives an empty stem, which the caller skips.
  if (name.size() > 1 && name[0] == 'x' && std::isupper(static_cast<unsigned char>(name[1]))) return name.substr(1);
  return {};
}

// A label with no caption counts as no label, so the search goes on to the next candidate.
const Label* labelled(const Label* l) { return l && !l->Caption.empty() ? l : nullptr; }

// The label added just before the control in the same panel: the one a grid of captions and
// boxes shows beside it.
const Label* labelBefore(const Form& f, const Component& control) {
  const Component* before = nullptr;
  for (const auto& c : f.components()) {
    // Stopping at the control leaves the nearest earlier component of the same parent in `before`.
    // If that one is not a label the cast gives null, and labels further back are not tried.
    if (c.get() == &control) break;
    if (c->parent() == control.parent()) before = c.get();
  }
  return labelled(dynamic_cast<const Label*>(before));
}

}  // namespace

BiStr CaptionOfControl(const Component& control) {
  if (!control.Caption.empty()) return control.Caption;
  if (const Form* f = control.form()) {
    const Label* l = nullptr;
    // The full name goes first: for "edtStore_id", "lbledtStore_id" wins over "lblStore_id".
    for (const std::string& stem : {control.name(), unprefixed(control.name())}) {
      if (!stem.empty() && !l) l = labelled(dynamic_cast<const Label*>(f->findComponent("lbl" + stem)));
    }
    if (!l) l = labelBefore(*f, control);
    // A label "Store :" gives "Store", so its colon does not end up inside a message.
    if (l) return BiStr(bare(l->Caption.ar), bare(l->Caption.en));
  }
  return BiStr("هذا الحقل", "this box");
}

BiStr CaptionOfField(const std::string& field) {
  if (const Session* s = Session::current()) {
    for (const Form* f : s->forms()) {
      if (f->closed()) continue;
      for (const auto& c : f->components()) {
        const FieldLink* link = nullptr;
        if (const auto* e = dynamic_cast<const DBEdit*>(c.get())) link = &e->Link;
        else if (const auto* l = dynamic_cast<const LookupCombo*>(c.get())) link = &l->Link;
        else if (const auto* m = dynamic_cast<const Memo*>(c.get())) link = &m->Link;
        else if (const auto* b = dynamic_cast<const CheckBox*>(c.get())) link = &b->Link;
        // The first match in form order wins, and a link with no dataset is passed over.
        if (link && link->dataset() && SameTextCI(link->fieldName(), field)) return CaptionOfControl(*c);
      }
    }
  }
  return BiStr("هذا الحقل", "this box");
}

void ThrowNamed(const db::FieldValueError& e, const BiStr& caption) {
  // The Arabic text comes first and the English second, so each caption must be picked in the
  // language of its sentence.
  throw db::DatasetError(e.named(caption.pick(true), true), e.named(caption.pick(false), false));
}

void ThrowStillRefused(const BiStr& caption, const std::string& typed) {
  throw db::DatasetError("«" + caption.pick(true) + "» ما زال يعرض «" + typed +
                             "» وقد رُفض: اكتب قيمة يقبلها، أو اضغط Escape للتراجع عن التعديل.",
                         caption.pick(false) + " still shows '" + typed +
                             "', which was refused: type a value it takes, or press Escape to give up the change.");
}

}  // namespace ui
