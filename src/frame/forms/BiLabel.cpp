/*
 * Keeps a label's text and font in step with its direction, from a pair of values per language. A
 * setter stores its value and shows it only if it belongs to the current direction; switching
 * direction shows the other stored value. The data label does the same with two field names over
 * one link, whose changes refresh the shown text.
 */
#include "frame/forms/BiLabel.h"

namespace {
bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }
}

Tx11CustomLabel::Tx11CustomLabel() {
  Width = 101;
  Height = 21;
  TextFont.name = "Tahoma";
  TextFont.size = 8;
  TextFont.color = "#000080";  // navy
  Color = "#FAF0C8";           // 13168890
  // Both languages start from the font set just above, so these copies must come after it.
  font_a_ = TextFont;
  font_e_ = TextFont;
  Visible = false;  // kept for its state; the browser does not draw it
}

void Tx11CustomLabel::show(const std::string& text) {
  shown_ = text;
  Caption = text;
}

void Tx11CustomLabel::set_Caption_a(const std::string& text) {
  caption_a_ = text;
  if (rtl_) show(text);
}

void Tx11CustomLabel::set_Caption_e(const std::string& text) {
  caption_e_ = text;
  if (!rtl_) show(text);
}

void Tx11CustomLabel::set_Font_a(const ui::Font& f) {
  font_a_ = f;
  if (rtl_) TextFont = f;
}

void Tx11CustomLabel::set_Font_e(const ui::Font& f) {
  font_e_ = f;
  if (!rtl_) TextFont = f;
}

// The direction changes even when the caption for it is blank; the old caption and font then stay
// together.
void Tx11CustomLabel::SetBiDiMode(bool rightToLeft) {
  rtl_ = rightToLeft;
  if (rtl_ && !blank(caption_a_)) {
    show(caption_a_);
    TextFont = font_a_;
  } else if (!rtl_ && !blank(caption_e_)) {
    show(caption_e_);
    TextFont = font_e_;
  }
}

void Tx11CustomLabel::Loaded(bool applicationRightToLeft) { TextFont = applicationRightToLeft ? font_a_ : font_e_; }

Tx11dbText::Tx11dbText() {
  // The handler holds this label's address, so the label must stay in place while the link can
  // fire.
  DataLink.OnChange = [this] { refresh(); };
}

void Tx11dbText::refresh() { show(DataLink.field() ? DataLink.text() : std::string()); }

void Tx11dbText::set_DataField_a(const std::string& field) {
  field_a_ = field;
  if (rtl_) {
    DataLink.setFieldName(field);
    refresh();
  }
}

void Tx11dbText::set_DataField_e(const std::string& field) {
  field_e_ = field;
  if (!rtl_) {
    DataLink.setFieldName(field);
    refresh();
  }
}

void Tx11dbText::SetBiDiMode(bool rightToLeft) {
  // The base goes first because it sets the direction and may show a fixed caption, which the
  // field's text then replaces. A blank field name leaves the link on its former field.
  Tx11CustomLabel::SetBiDiMode(rightToLeft);
  const std::string& f = rightToLeft ? field_a_ : field_e_;
  if (!blank(f)) {
    DataLink.setFieldName(f);
    refresh();
  }
}
