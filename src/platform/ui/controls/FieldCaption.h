#pragma once
// A refused value named the way the user sees it: by the caption of the box or column it was
// typed into, never by the field's name in the database.
#include <string>

#include "platform/db/DatasetError.h"
#include "platform/ui/Component.h"

namespace ui {

// The caption a data-aware control stands under: its own caption, else the label beside it
// (named "lbl" and the control's name, with or without an "edt" prefix), else `fallback`.
BiStr CaptionOfControl(const Component& control, const std::string& fallback);

// The same refusal, naming its field by caption in both languages.
[[noreturn]] void ThrowNamed(const db::FieldValueError& e, const BiStr& caption);

}  // namespace ui
