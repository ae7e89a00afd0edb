/*
 * Keeps a drop-down's chosen index and its text in step, whether the choice comes from code by key
 * or from the browser by index or typed text. Typed text counts only when the combo is editable;
 * otherwise the event's index is used.
 */
#include "platform/ui/controls/ComboBox.h"

#include "platform/db/DatasetError.h"
#include "platform/ui/Writer.h"
#include "platform/ui/controls/FieldCaption.h"
#include "platform/ui/controls/TypedText.h"

namespace ui {

std::string ComboBox::selectedKey() const {
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(Items.size())) return {};
  return Items[static_cast<std::size_t>(ItemIndex)].key;
}

bool ComboBox::selectKey(const std::string& key) {
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (Items[i].key == key) {
      ItemIndex = static_cast<int>(i);
      Text = Items[i].text;
      return true;
    }
  }
  // Text stays as it was, so writeProps then sends that text with index -1.
  ItemIndex = -1;
  return false;
}

void ComboBox::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.key("items");
  w.beginArray();
  for (const auto& i : Items) w.value(i.text);
  w.endArray();
  w.prop("index", ItemIndex);
  w.prop("text", ItemIndex >= 0 && ItemIndex < static_cast<int>(Items.size()) ? Items[static_cast<std::size_t>(ItemIndex)].text : Text);
  w.prop("editable", Editable);
}

void ComboBox::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "change") {
    requireReachable();
    if (args.has("text") && Editable) {
      const std::string typed = args.str("text");
      // Checked before anything is stored, so a refused typing changes neither Text nor ItemIndex.
      if (const auto why = CharacterRefusal(typed, sys::TextLines::One)) {
        SetFocus();
        ThrowNamed(db::FieldValueError(name(), typed, why->ar, why->en), CaptionOfControl(*this));
      }
      Text = typed;
      ItemIndex = -1;
      // The loop runs to the end: of two items with the same text the later one is chosen, while
      // selectKey takes the first match.
      for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].text == Text) ItemIndex = static_cast<int>(i);
    } else {
      const auto i = args.num("value", -2);
      if (i < -1 || i >= static_cast<std::int64_t>(Items.size())) throw Refused("'" + name() + "': no item " + args.str("value"));
      ItemIndex = static_cast<int>(i);
      Text = i >= 0 ? Items[static_cast<std::size_t>(i)].text : std::string();
    }
    // Runs even when the same item is chosen again.
    if (OnChange) OnChange();
    return;
  }
  Component::handleEvent(ev, args);
}

}  // namespace ui
