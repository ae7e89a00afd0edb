#pragma once
// A refused value named the way the user sees it: by the caption of the box or column it was
// typed into, never by the field's name in the database.
#include <string>

#include "platform/db/DatasetError.h"
#include "platform/ui/Component.h"

namespace ui {

// The caption a data-aware control stands under: its own caption, else the label beside it
// (named "lbl" and the control's name, with or without its "edt" or "x" prefix, else the
// label placed just before it in the same panel), else "this box": never a field's name in
// the database.
BiStr CaptionOfControl(const Component& control);

// The caption of the box the current session's open forms bind to `field` (of any dataset),
// else "this box".
BiStr CaptionOfField(const std::string& field);

// The same refusal, naming its field by caption in both languages.
[[noreturn]] void ThrowNamed(const db::FieldValueError& e, const BiStr& caption);

// A record's save refused because the box or cell under `caption` still shows `typed`, a
// typing it refused: what it shows would not be what is saved.
[[noreturn]] void ThrowStillRefused(const BiStr& caption, const std::string& typed);

}  // namespace ui
