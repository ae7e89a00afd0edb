// The item label's layout in the settings and the template.
#include "stock/BarcodeLabel.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "foundation/routines/Messages.h"
#include "foundation/settings/AppSetupData.h"
#include "foundation/session/UniMainModule.h"
#include "frame/reports/DataFrTools.h"
#include "frame/reports/FrxReport.h"
#include "frame/reports/ReportLoader.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/TemplateXml.h"

namespace {

using L = TBarcodeLabel;

// The template's object of each element row, with its four fields in box order (left,
// top, width, height).
struct TElement {
  // ApplyLabelLayout finds the object in the template by this name.
  const char* object;
  std::string L::*left, L::*top, L::*width, L::*height;
  const char* names[4];  // the settings' names of the four, in the same order
};

// The field names are also turned into text, and LabelBoxes builds box names from them: HzBarcode
// gives "edtHzBarcode". Renaming a field therefore renames its box.
#define LABEL_ELEMENT(object, l, t, w, h) {object, &L::l, &L::t, &L::w, &L::h, {#l, #t, #w, #h}}
// The order is shared with the captions and defaults in LabelBoxes and with the objects
// BuiltInLabelTemplate adds. A new or moved element must change in all of them, along with the
// loops that count to 7.
const TElement kElements[] = {
    LABEL_ELEMENT("MName", HzItemNameHeader, VerItemNameHeader, WidthItemNameHeader, HeightItemNameHeader),
    LABEL_ELEMENT("MNameValue", HzItemName, VerItemName, WidthItemName, HeightItemName),
    LABEL_ELEMENT("Bar1", HzBarcode, VerBarcode, WidthBarcode, HeightBarcode),
    LABEL_ELEMENT("MSN", HzItemNo, VerItemNo, WidthItemNo, HeightItemNo),
    LABEL_ELEMENT("MPriceHeader", HzItemPriceHeader, VerItemPriceheader, WidthItemPriceHeader, HeightItemPriceHeader),
    LABEL_ELEMENT("MCurrency", HzCurrency, VerCurrency, WidthCurrency, HeightCurrency),
    LABEL_ELEMENT("MPriceValue", HzItemPrice, VerItemPrice, WidthItemPrice, HeightItemPrice),
};
#undef LABEL_ELEMENT

// The whole text must be used up: an empty text, "1.5", "12 " or a number too large for int is
// refused, while "-3" passes. After a refusal out is not to be relied on.
bool wholeNumber(const std::string& text, int& out) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// One lock for the whole process, so that two sessions cannot interleave loading, changing and
// saving a template.
std::mutex& templateLock() {
  static std::mutex m;
  return m;
}

}  // namespace

// Built once, 30 boxes in a fixed order: label width, label height, then four for each element.
// Side s of element e is at 2 + e * 4 + s, so the left of Bar1 (e = 2) is box 10. ApplyLabelLayout
// and BuiltInLabelTemplate both index by this rule.
const std::vector<TLabelBox>& LabelBoxes() {
  static const std::vector<TLabelBox> boxes = [] {
    std::vector<TLabelBox> b = {{"edtLabelWidth", "Label Dimensions : Width", &L::LabelWidth, "100"},
                                {"edtLabelHeight", "Label Dimensions : Height", &L::LabelHeight, "45"}};
    const char* rows[] = {"Item name header:", "Item name :", "BarCode :", "Item no. :", "Item price header :", "Currency:",
                          "Item price :"};
    const char* defaults[][4] = {{"3", "3", "30", "30"},  {"23", "3", "30", "30"},  {"23", "12", "72", "6"},
                                 {"3", "23", "30", "30"}, {"3", "33", "30", "30"},  {"23", "33", "30", "30"},
                                 {"33", "33", "30", "30"}};
    const char* sides[] = {"Left", "Top", "Width", "Height"};
    for (int e = 0; e < 7; ++e) {
      const TElement& el = kElements[e];
      std::string L::*fields[] = {el.left, el.top, el.width, el.height};
      for (int s = 0; s < 4; ++s)
        b.push_back({std::string("edt") + el.names[s], std::string(rows[e]) + " " + sides[s], fields[s], defaults[e][s]});
    }
    return b;
  }();
  return boxes;
}

// Turns millimetres into whole pixels at 96 per inch, rounding to the nearest: 3 mm is 11.34 and
// gives 11, 100 mm is 377.95 and gives 378.
int LabelUnits(int mm) {
  const double px = mm * 96.0 * 0.0393700787;
  const double down = std::floor(px);
  const double frac = px - down;
  // Within 1e-9 of a half the value counts as exactly half and goes to the even neighbour, 12.5 to
  // 12 and 13.5 to 14, so floating-point noise does not decide it.
  if (frac > 0.5 + 1e-9) return static_cast<int>(down) + 1;
  if (frac < 0.5 - 1e-9) return static_cast<int>(down);
  return static_cast<int>(down) % 2 == 0 ? static_cast<int>(down) : static_cast<int>(down) + 1;
}

// The fallback when no template file can be loaded. Its band runs over the dataset "Copies", the
// name ShowLabelPdf gives its rows, which makes one label for each copy.
report::Template BuiltInLabelTemplate() {
  report::Template t;
  t.name = "460";
  t.pixelUnits = true;
  report::SetCustomPaper(t.page, 100, 45);
  t.page.marginLeft = t.page.marginTop = t.page.marginRight = t.page.marginBottom = 0;
  // ShowLabelPdf sets these variables by name, and the objects below show three of them in
  // brackets.
  for (const char* v : {"_ItemNo", "_ItemName", "_CopiesNo", "_ItemPrice"}) t.setVariable(v, "''");
  report::Band band;
  band.kind = report::BandKind::MasterData;
  band.name = "Label";
  band.dataset = "Copies";
  band.height = 45;
  auto text = [&](const char* name, const char* content, double size, bool bold) {
    report::ReportObject o;
    o.name = name;
    o.text = content;
    o.font.size = size;
    o.font.bold = bold;
    o.wordWrap = false;
    band.objects.push_back(o);
  };
  text("MName", "Item :", 8, true);
  text("MNameValue", "[_ItemName]", 8, false);
  report::ReportObject bar;
  bar.kind = report::ObjectKind::Barcode;
  bar.name = "Bar1";
  bar.text = "[_ItemNo]";
  bar.barcode = report::BarcodeType::Code39;
  // The number under the bars is off because MSN prints it as its own object.
  bar.barcodeText = false;
  band.objects.push_back(bar);
  text("MSN", "S/N : [_ItemNo]", 8, false);
  text("MPriceHeader", "Price :", 9, true);
  text("MCurrency", "RS", 9, true);
  text("MPriceValue", "[_ItemPrice]", 9, true);
  t.bands.push_back(band);
  // Every element at its default place.
  const auto& boxes = LabelBoxes();
  // Relies on the objects having been added in the order of kElements. The parse result is not
  // checked, so each default in LabelBoxes must stay a whole number.
  for (std::size_t e = 0; e < 7; ++e) {
    report::ReportObject& o = t.bands[0].objects[e];
    int v[4];
    for (int s = 0; s < 4; ++s) wholeNumber(boxes[2 + e * 4 + s].Default, v[s]);
    // Back to millimetres after the rounding, which snaps the place to a whole pixel: 3 mm becomes
    // 11 pixels, stored as about 2.91 mm.
    o.left = LabelUnits(v[0]) * 25.4 / 96;
    o.top = LabelUnits(v[1]) * 25.4 / 96;
    o.width = LabelUnits(v[2]) * 25.4 / 96;
    o.height = LabelUnits(v[3]) * 25.4 / 96;
  }
  return t;
}

// Each language has its own file, 460.fr3 or 460e.fr3, so a layout saved in one leaves the other
// as it was.
std::string LabelTemplatePath() { return SessionReportsFolder() + "460" + (SessionIsRTL() ? "" : "e") + ".fr3"; }

// Returns an empty text on success, otherwise the message to show. An existing template is loaded
// and only its paper, margins, band height and element boxes change, so its texts and fonts are
// kept.
std::string ApplyLabelLayout(const TBarcodeLabel& label, const std::string& path) {
  // Every box first: a refusal writes nothing.
  std::vector<int> values;
  for (const TLabelBox& b : LabelBoxes()) {
    int v = 0;
    if (!wholeNumber(label.*(b.Field), v))
      return LangText("قيمة غير صحيحة فى الخانة: ", "Not a whole number in the box: ") + b.Caption;
    values.push_back(v);
  }
  if (values[0] <= 0 || values[1] <= 0)
    return LangText("أبعاد الملصق يجب أن تكون أكبر من صفر.", "The label's width and height must be above 0.");
  // Taken before the load, since the file is read, changed and written back as one step.
  std::lock_guard<std::mutex> lock(templateLock());
  report::TemplateLoad loaded = report::LoadTemplateFile(path);
  report::Template t = loaded.value ? *loaded.value : BuiltInLabelTemplate();
  t.pixelUnits = true;
  report::SetCustomPaper(t.page, values[0], values[1]);
  t.page.marginLeft = t.page.marginTop = t.page.marginRight = t.page.marginBottom = 0;
  t.page.orientation = report::Orientation::Portrait;
  // The band follows the label's height so that one copy fills one label.
  for (report::Band& band : t.bands)
    if (band.kind == report::BandKind::MasterData) band.height = values[1];
  for (std::size_t e = 0; e < 7; ++e) {
    report::ReportObject* o = t.findObject(kElements[e].object);
    // A template may lack an element; the others are still placed.
    if (!o) continue;
    const int* v = &values[2 + e * 4];
    o->left = LabelUnits(v[0]) * 25.4 / 96;
    o->top = LabelUnits(v[1]) * 25.4 / 96;
    o->width = LabelUnits(v[2]) * 25.4 / 96;
    o->height = LabelUnits(v[3]) * 25.4 / 96;
  }
  // With ec a folder that cannot be made does not throw; the save that follows reports the
  // failure.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const report::BiText saved = report::SaveTemplateFile(t, path);
  if (!saved.en.empty()) return LangText(saved.ar, saved.en);
  return {};
}

// Tries the file first, then a file written from the saved settings, and at last the built-in
// layout in memory. The result of ApplyLabelLayout is not looked at because the second load shows
// whether it worked.
void ShowLabelPdf(const std::string& path, const std::string& item, const std::string& name, long long copies,
                  const std::string& price) {
  TfrxReport rep;
  if (!rep.loadFromFile(path)) {
    TUniMainModule* m = UniMainModule();
    if (m && m->SetupData) ApplyLabelLayout(m->SetupData->BarcodeLabel, path);
    if (!rep.loadFromFile(path)) rep.layout() = BuiltInLabelTemplate();
  }
  rep.setTextVariable("_ItemNo", item);
  rep.setTextVariable("_ItemName", name);
  rep.setTextVariable("_CopiesNo", std::to_string(copies));
  rep.setTextVariable("_ItemPrice", price);
  report::MemoryRowSource rows("Copies", {{"No", report::FieldType::Number}});
  // One row for each copy: 3 copies give rows 1 to 3, and 0 or less gives none.
  for (long long i = 1; i <= copies; ++i) rows.addRow({std::to_string(i)});
  rep.addDataset(rows);
  DataFrTools().MyFrxShow(rep);
}
