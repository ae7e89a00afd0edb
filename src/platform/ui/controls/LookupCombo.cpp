/*
 * Sends the rows of the list dataset to the browser as key and text pairs, and takes the chosen
 * key back. The key comes from the bound field when there is one, otherwise from Value, and textOf
 * turns it into the text shown. A change event is checked against the same list before it reaches
 * the field, then Value, then OnChange.
 */
#include "platform/ui/controls/LookupCombo.h"

#include "platform/ui/Writer.h"
#include "platform/ui/controls/FieldCaption.h"

namespace ui {

// Falls back to the other language's field when the session language has none, so a list with only
// ListFieldE set still shows in a right-to-left session.
const std::string& LookupCombo::listField() const {
  const std::string& f = rtl() ? ListFieldA : ListFieldE;
  return f.empty() ? (rtl() ? ListFieldE : ListFieldA) : f;
}

std::string LookupCombo::key() const {
  if (db::Field* f = Link.field()) {
    // An empty dataset gives no key unless it is being edited, so a first record still being
    // entered shows its choice.
    if (Link.dataset()->IsEmpty() && !Link.dataset()->IsEditing()) return {};
    return f->IsNull() ? std::string() : f->AsString();
  }
  return Value;
}

std::string LookupCombo::textOf(const std::string& k) const {
  if (!ListSource || !ListSource->Active() || k.empty()) return {};
  db::Field* kf = ListSource->FindField(KeyField);
  db::Field* lf = ListSource->FindField(listField());
  if (!kf || !lf) return {};
  const int n = ListSource->RecordCount();
  // Keys are compared as text and the first matching row wins, so a duplicate key shows the text
  // of its earliest row.
  for (int r = 0; r < n; ++r)
    if (ListSource->ValueAt(r, kf->Index()).AsString() == k) return ListSource->DisplayTextAt(r, lf->Index());
  return {};
}

void LookupCombo::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.key("items");
  w.beginArray();
  if (ListSource && ListSource->Active()) {
    db::Field* kf = ListSource->FindField(KeyField);
    db::Field* lf = ListSource->FindField(listField());
    if (kf && lf) {
      const int n = ListSource->RecordCount();
      for (int r = 0; r < n; ++r) {
        w.beginArray();
        w.value(ListSource->ValueAt(r, kf->Index()).AsString());
        w.value(ListSource->DisplayTextAt(r, lf->Index()));
        w.endArray();
      }
    }
  }
  w.endArray();
  const std::string k = key();
  w.prop("value", k);
  w.prop("text", textOf(k));
  w.prop("anywhere", MatchAnywhere);
  w.prop("clearButton", ClearButton);
}

void LookupCombo::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "change") {
    requireReachable();
    const std::string k = args.str("value");
    // Only keys of the list (or clearing) are accepted.
    if (!k.empty() && textOf(k).empty() && ListSource) throw Refused("'" + name() + "': unknown key " + k);
    // Choosing the key already shown neither puts the dataset into edit nor calls OnChange.
    if (k == key()) return;
    if (Link.field()) {
      if (k.empty()) {
        if (!Link.dataset()->IsEditing()) Link.dataset()->Edit();
        Link.field()->Clear();
      } else {
        try {
          Link.write(k);
        } catch (const db::FieldValueError& e) {
          ThrowNamed(e, CaptionOfControl(*this));
        }
      }
    }
    // Set after the field, so an exception leaving the block above keeps the old Value and
    // OnChange is not called.
    Value = k;
    if (OnChange) OnChange();
    return;
  }
  Component::handleEvent(ev, args);
}

}  // namespace ui
