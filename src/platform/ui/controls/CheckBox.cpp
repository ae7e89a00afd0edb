/*
 * Turns the browser's "change" events into the state of check boxes, radio buttons and radio
 * groups, and writes that state out for the browser. Each handler checks that the control may be
 * used, stores the new value, then runs OnChange before OnClick; other events go to Component. A
 * check box bound to a field shows the record's value, and Checked only without one.
 */
#include "platform/ui/controls/CheckBox.h"

#include "platform/ui/Form.h"
#include "platform/ui/Writer.h"

namespace ui {

bool CheckBox::checked() const {
  // An empty dataset has no record to read and shows unchecked, unless one is being edited.
  if (db::Field* f = Link.field()) return !Link.dataset()->IsEmpty() || Link.dataset()->IsEditing() ? f->AsBoolean() : false;
  return Checked;
}

void CheckBox::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("checked", checked());
  const db::Field* f = Link.field();
  w.prop("readOnly", ReadOnly || (f && !Link.canWrite(f)));
}

void CheckBox::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "change") {
    if (ReadOnly || !reachable()) throw Refused("'" + name() + "' is read-only");
    const bool v = args.flag("value");
    if (v == checked()) return;
    // The field is written first: if that throws, Checked keeps its old value and no handler runs.
    if (Link.field()) Link.writeBool(v);
    Checked = v;
    if (OnChange) OnChange();
    if (OnClick) OnClick();
    return;
  }
  Component::handleEvent(ev, args);
}

void RadioButton::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("checked", Checked);
  w.prop("group", Group);
}

void RadioButton::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "change") {
    requireReachable();
    if (!args.flag("value") || Checked) return;  // a radio button is only ever switched on
    // Switching one on switches its siblings of the same group off.
    if (Component* p = parent())
      for (Component* c : p->children())
        if (auto* r = dynamic_cast<RadioButton*>(c); r && r != this && r->Group == Group) r->Checked = false;
    Checked = true;
    if (OnChange) OnChange();
    if (OnClick) OnClick();
    return;
  }
  Component::handleEvent(ev, args);
}

void RadioGroup::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.key("items");
  w.beginArray();
  for (const auto& i : Items) w.value(i.pick(rtl()));
  w.endArray();
  w.prop("index", ItemIndex);
  w.prop("columns", ItemColumns);
}

void RadioGroup::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "change") {
    requireReachable();
    // A missing or non-numeric value becomes -2 and is refused, while -1 clears the choice; three
    // items accept -1 to 2.
    const auto i = args.num("value", -2);
    if (i < -1 || i >= static_cast<std::int64_t>(Items.size())) throw Refused("'" + name() + "': no item " + args.str("value"));
    if (i == ItemIndex) return;
    ItemIndex = static_cast<int>(i);
    if (OnChange) OnChange();
    if (OnClick) OnClick();
    return;
  }
  Component::handleEvent(ev, args);
}

}  // namespace ui
