#pragma once
// The component library's bilingual labels: an Arabic and an English caption and font,
// text styles and an optional frame; Tx11dbText shows a field whose name depends on the
// language. They are not drawn in the browser; screens keep their state current.
#include <string>

#include "platform/ui/controls/FieldLink.h"
#include "platform/ui/controls/Label.h"

enum class TxTextStyle { TxNormal, Tx3D, TxShadow };

class Tx11CustomLabel : public ui::Label {
 public:
  Tx11CustomLabel();
  const char* type() const override { return "label"; }

  // Captions and fonts per language; setting one shows it when the label's mode matches.
  void set_Caption_a(const std::string& text);
  void set_Caption_e(const std::string& text);
  const std::string& _Caption_a() const { return caption_a_; }
  const std::string& _Caption_e() const { return caption_e_; }
  void set_Font_a(const ui::Font& f);
  void set_Font_e(const ui::Font& f);
  const ui::Font& _Font_a() const { return font_a_; }
  const ui::Font& _Font_e() const { return font_e_; }

  TxTextStyle _TextStyle = TxTextStyle::TxNormal;
  int _TextShade = 8421504;  // mid grey
  int _TextShadowPos = 1;
  bool _Rectangle = false;
  int _RectColor = 0;
  bool _Movable = false;
  bool Transparent = false;

  // The shown caption.
  const std::string& Text() const { return shown_; }
  bool rightToLeft() const { return rtl_; }
  // Switches the label's direction: right to left with a non-blank Arabic caption shows
  // it; left to right with a non-blank English caption shows that; otherwise the caption
  // stays.
  virtual void SetBiDiMode(bool rightToLeft);
  // After loading: the font of the application-wide direction.
  void Loaded(bool applicationRightToLeft);

 protected:
  void show(const std::string& text);
  std::string caption_a_, caption_e_, shown_;
  ui::Font font_a_, font_e_;
  bool rtl_ = false;
};

class Tx11dbText : public Tx11CustomLabel {
 public:
  Tx11dbText();
  ui::FieldLink DataLink;
  void setDataSource(db::Dataset* ds) { DataLink.bind(ds, DataLink.fieldName()); refresh(); }
  // Setting a field name binds it when the label's mode matches.
  void set_DataField_a(const std::string& field);
  void set_DataField_e(const std::string& field);
  const std::string& DataField() const { return DataLink.fieldName(); }
  void SetBiDiMode(bool rightToLeft) override;
  // The caption follows the field's display text.
  void refresh();

 private:
  std::string field_a_, field_e_;
};
