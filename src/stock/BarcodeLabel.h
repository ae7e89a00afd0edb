#pragma once
// The item label's layout: the label's size and the place and size of its seven elements,
// kept in the 30 BarcodeLabel settings and in the label template "460" (Arabic) or "460e"
// (English), whose named objects follow the settings. The template measures its objects
// in pixels at 96 per inch; the settings in millimetres.
#include <string>
#include <vector>

#include "platform/report/Template.h"

struct TBarcodeLabel;

// One setting box: its name on the screen, its caption and the settings field it keeps.
struct TLabelBox {
  std::string Name;     // "edtHzBarcode"
  std::string Caption;  // for messages: "BarCode : Left"
  std::string TBarcodeLabel::*Field;
  const char* Default;
};
const std::vector<TLabelBox>& LabelBoxes();

// The built-in label: a 100 x 45 mm page with the seven named objects at their default
// places; one label page per row of the dataset "Copies".
report::Template BuiltInLabelTemplate();

// The label template of the session's language in the session's reports folder.
std::string LabelTemplatePath();

// Lays the template at Path out from the settings and saves it (written beside it and
// renamed over it, one session at a time). A box that is not a whole number refuses with a
// message naming it, before anything is written. A missing or unreadable template is
// made again from the built-in label first. Empty on success, else the reason.
std::string ApplyLabelLayout(const TBarcodeLabel& Label, const std::string& Path);

// One label's PDF from the template at Path (laid out from the settings, or the built-in
// label, when it cannot be loaded): Copies label pages of the item's number, name and
// price, shown to the browser.
void ShowLabelPdf(const std::string& Path, const std::string& Item_id, const std::string& Name, long long Copies,
                  const std::string& Price);

// Millimetres into the template's pixels: x 96 / 25.4, rounded half to even.
int LabelUnits(int Millimetres);
