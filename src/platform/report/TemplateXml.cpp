/*
 * Reads report templates from XML and writes them back. ParseTemplateXml fills a Template through
 * a Reader, which notes the first bad value and lets the reading go on with fallbacks; a noted
 * error then discards the whole template. TemplateToXml is the counterpart and omits many values
 * that equal the defaults, since the reader fills those in again. Templates in pixels are scaled
 * to millimetres after reading and back before writing. LoadTemplateFile and SaveTemplateFile wrap
 * the two in file access.
 */
#include "platform/report/TemplateXml.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace report {
namespace {

// Element names of the object kinds, in ObjectKind order.
constexpr const char* kObjectElements[] = {"Text", "Line", "Rect", "Picture", "Barcode", "CheckBox"};
// These three lists follow the order of HAlign, VAlign and BarcodeType: choice() returns an index
// that is cast to the enum, and WriteObject indexes with the enum value.
constexpr const char* kHAlign[] = {"left", "center", "right"};
constexpr const char* kVAlign[] = {"top", "center", "bottom"};
constexpr const char* kBarcodes[] = {"Code39", "EAN13", "Code128"};

// Reads attributes with one rule: a missing one gives the fallback silently, a malformed one gives
// the fallback and records an error.
struct Reader {
  BiText error;

  // Keeps the first problem; later ones are dropped. ParseTemplateXml tests error.en to see
  // whether there was one, so it must be filled along with the Arabic.
  void bad(const std::string& what) {
    if (error.en.empty()) {
      error.en = "Report template is not valid: " + what;
      error.ar = "قالب التقرير غير صالح: " + what;
    }
  }

  // The whole value must be a number: "12mm" stops before its end and an empty value does not
  // start, so both are errors. The decimal sign is a point whatever the locale.
  double number(const pugi::xml_node& n, const char* name, double fallback) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return fallback;
    std::string_view s = a.value();
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "nan" and "inf", which no size or position can be.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) {
      bad(std::string(n.name()) + " " + name + "=\"" + std::string(s) + "\"");
      return fallback;
    }
    return v;
  }

  // Takes exactly a # and six hex digits: "#FF8000" gives 0xFF8000. The end pointer must reach the
  // seventh character, so "#12G456", which stops at the G, is refused.
  Color color(const pugi::xml_node& n, const char* name, Color fallback) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return fallback;
    std::string_view s = a.value();
    unsigned v = 0;
    if (s.size() != 7 || s[0] != '#' || std::from_chars(s.data() + 1, s.data() + 7, v, 16).ptr != s.data() + 7) {
      bad(std::string(n.name()) + " " + name + "=\"" + std::string(s) + "\"");
      return fallback;
    }
    return v;
  }

  // Compares with case, so "Left" is an error where "left" is expected. N comes from the array, so
  // a list can grow without a change here.
  template <size_t N>
  int choice(const pugi::xml_node& n, const char* name, const char* const (&names)[N], int fallback) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return fallback;
    for (size_t i = 0; i < N; ++i)
      if (std::string_view(a.value()) == names[i]) return static_cast<int>(i);
    bad(std::string(n.name()) + " " + name + "=\"" + a.value() + "\"");
    return fallback;
  }
};

// Names are not trimmed. "a;b" gives two items and "a;;b" three with an empty one in the middle,
// which keeps the positions that pair master with detail fields; an empty string gives none.
std::vector<std::string> SplitList(std::string_view s) {
  std::vector<std::string> out;
  while (!s.empty()) {
    size_t p = s.find(';');
    out.emplace_back(s.substr(0, p));
    if (p == std::string_view::npos) break;
    s.remove_prefix(p + 1);
  }
  return out;
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string s;
  for (size_t i = 0; i < items.size(); ++i) s += (i ? ";" : "") + items[i];
  return s;
}

// The shortest digits that read back as the same double, so 210 is written "210" and 0.2 "0.2". No
// double needs more than 24 characters this way, so the buffer is never short.
std::string Num(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The mask limits the number to six digits; with the # and the closing zero they fill the 8 bytes
// exactly.
std::string Hex(Color c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFFu);
  return buf;
}

// Fallbacks for the font and border come from the defaults of ReportObject itself, the same ones
// WriteObject compares with.
ReportObject ReadObject(Reader& r, const pugi::xml_node& n, ObjectKind kind) {
  ReportObject o;
  o.kind = kind;
  o.name = n.attribute("name").value();
  o.left = r.number(n, "left", 0);
  o.top = r.number(n, "top", 0);
  o.width = r.number(n, "width", 0);
  o.height = r.number(n, "height", 0);
  o.text = n.child_value();
  o.visible = n.attribute("visible").value();
  o.font.family = n.attribute("font").as_string(o.font.family.c_str());
  o.font.size = r.number(n, "size", o.font.size);
  o.font.bold = n.attribute("bold").as_bool(false);
  o.font.italic = n.attribute("italic").as_bool(false);
  o.font.color = r.color(n, "color", o.font.color);
  o.hAlign = static_cast<HAlign>(r.choice(n, "hAlign", kHAlign, 0));
  o.vAlign = static_cast<VAlign>(r.choice(n, "vAlign", kVAlign, 0));
  o.wordWrap = n.attribute("wordWrap").as_bool(true);
  o.stretch = n.attribute("stretch").as_bool(false);
  // Each side is a letter, in any order: "lb" draws left and bottom. A missing attribute reads as
  // empty and gives no border.
  std::string_view sides = n.attribute("border").value();
  o.border.left = sides.find('l') != std::string_view::npos;
  o.border.top = sides.find('t') != std::string_view::npos;
  o.border.right = sides.find('r') != std::string_view::npos;
  o.border.bottom = sides.find('b') != std::string_view::npos;
  o.border.width = r.number(n, "borderWidth", o.border.width);
  o.border.color = r.color(n, "borderColor", o.border.color);
  // Set only when the attribute is there, since an empty optional means no fill at all. The white
  // fallback is reached only by a malformed colour, and then the template is refused.
  if (n.attribute("fill")) o.fill = r.color(n, "fill", 0xFFFFFF);
  o.barcode = static_cast<BarcodeType>(r.choice(n, "type", kBarcodes, 0));
  o.barcodeText = n.attribute("showText").as_bool(true);
  // Recorded as an error like a bad attribute, so a negative size refuses the template.
  if (o.width < 0 || o.height < 0) r.bad("negative size of " + o.name);
  return o;
}

// Appends one element for the object. Its place and size are written even when zero; most other
// attributes only when they differ from what ReadObject would assume.
void WriteObject(pugi::xml_node parent, const ReportObject& o) {
  pugi::xml_node n = parent.append_child(kObjectElements[static_cast<int>(o.kind)]);
  if (!o.name.empty()) n.append_attribute("name") = o.name.c_str();
  n.append_attribute("left") = Num(o.left).c_str();
  n.append_attribute("top") = Num(o.top).c_str();
  n.append_attribute("width") = Num(o.width).c_str();
  n.append_attribute("height") = Num(o.height).c_str();
  if (!o.visible.empty()) n.append_attribute("visible") = o.visible.c_str();
  // A value equal to the default is left out of the file, so changing a default in Font or Border
  // also changes how saved templates read.
  const Font def;
  if (o.font.family != def.family) n.append_attribute("font") = o.font.family.c_str();
  if (o.font.size != def.size) n.append_attribute("size") = Num(o.font.size).c_str();
  if (o.font.bold) n.append_attribute("bold") = "1";
  if (o.font.italic) n.append_attribute("italic") = "1";
  if (o.font.color != def.color) n.append_attribute("color") = Hex(o.font.color).c_str();
  if (o.hAlign != HAlign::Left) n.append_attribute("hAlign") = kHAlign[static_cast<int>(o.hAlign)];
  if (o.vAlign != VAlign::Top) n.append_attribute("vAlign") = kVAlign[static_cast<int>(o.vAlign)];
  if (!o.wordWrap) n.append_attribute("wordWrap") = "0";
  if (o.stretch) n.append_attribute("stretch") = "1";
  std::string sides = std::string(o.border.left ? "l" : "") + (o.border.top ? "t" : "") +
                      (o.border.right ? "r" : "") + (o.border.bottom ? "b" : "");
  if (!sides.empty()) n.append_attribute("border") = sides.c_str();
  const Border defBorder;
  if (o.border.width != defBorder.width) n.append_attribute("borderWidth") = Num(o.border.width).c_str();
  if (o.border.color != defBorder.color) n.append_attribute("borderColor") = Hex(o.border.color).c_str();
  // A white fill is written too: it covers what lies under it, while no fill does not.
  if (o.fill) n.append_attribute("fill") = Hex(*o.fill).c_str();
  if (o.kind == ObjectKind::Barcode) {
    n.append_attribute("type") = kBarcodes[static_cast<int>(o.barcode)];
    if (!o.barcodeText) n.append_attribute("showText") = "0";
  }
  if (!o.text.empty()) n.text().set(o.text.c_str());
}

}  // namespace

namespace {

// An inch is 25.4 mm, so a pixel is about 0.2646 mm and 96 pixels make 25.4 mm.
constexpr double kMmPerPixel = 25.4 / 96.0;

// Band heights and object geometry multiplied by factor; written pixels are kept to four
// decimals, so that a whole number of pixels reads back whole.
void ScaleGeometry(Template& t, double factor, bool toFile) {
  // Without the rounding, 100 pixels turned into millimetres and back could be written as a number
  // just beside 100. Values read from a file are not rounded. Font sizes, border widths and the
  // page are not scaled.
  auto scale = [factor, toFile](double& v) { v = toFile ? std::round(v * factor * 1e4) / 1e4 : v * factor; };
  for (Band& b : t.bands) {
    scale(b.height);
    for (ReportObject& o : b.objects) {
      scale(o.left);
      scale(o.top);
      scale(o.width);
      scale(o.height);
    }
  }
}

}  // namespace

// On return either value is set or error is filled, never both.
TemplateLoad ParseTemplateXml(const std::string& xml) {
  TemplateLoad result;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    std::string where = std::string(parsed.description()) + " (" + std::to_string(parsed.offset) + ")";
    // BiText takes the Arabic text first, then the English.
    result.error = {"قالب التقرير ليس ملف XML صحيحا: " + where, "Report template is not valid XML: " + where};
    return result;
  }
  pugi::xml_node root = doc.child("Report");
  if (!root) {
    result.error = {"الملف ليس قالب تقرير.", "The file is not a report template."};
    return result;
  }
  Reader r;
  Template t;
  t.name = root.attribute("name").value();
  // Without a Page element the defaults of PageSetup stand: A4 portrait with margins of 10 mm.
  if (pugi::xml_node page = root.child("Page")) {
    PageSetup& p = t.page;
    // The name is only stored, not looked up among the known papers; the size comes from width and
    // height or their defaults.
    p.paper = page.attribute("paper").as_string("A4");
    p.width = r.number(page, "width", p.width);
    p.height = r.number(page, "height", p.height);
    p.orientation = std::string_view(page.attribute("orientation").value()) == "landscape" ? Orientation::Landscape
                                                                                            : Orientation::Portrait;
    p.marginLeft = r.number(page, "marginLeft", p.marginLeft);
    p.marginTop = r.number(page, "marginTop", p.marginTop);
    p.marginRight = r.number(page, "marginRight", p.marginRight);
    p.marginBottom = r.number(page, "marginBottom", p.marginBottom);
    p.openLength = page.attribute("openLength").as_bool(false);
    // Margins that use up the width are refused as well: 20 with 10 and 10 is an error. Paper of
    // open length grows with its content, so its height is not tested.
    if (p.width <= p.marginLeft + p.marginRight || (!p.openLength && p.height <= p.marginTop + p.marginBottom))
      r.bad("the page is smaller than its margins");
  }
  // Without a Variables element pugixml gives a null node, whose children are an empty range, so
  // the loop does nothing.
  for (pugi::xml_node v : root.child("Variables").children("Variable"))
    t.variables.emplace_back(v.attribute("name").value(), v.attribute("value").value());
  for (pugi::xml_node b : root.child("Bands").children()) {
    if (std::string_view(b.name()) != "Band") {
      r.bad(std::string("unknown element ") + b.name());
      continue;
    }
    Band band;
    // Band kinds match without regard to case, unlike element names and the values read by
    // choice().
    auto kind = BandKindFromName(b.attribute("kind").value());
    if (!kind) {
      r.bad(std::string("band kind \"") + b.attribute("kind").value() + "\"");
      continue;
    }
    band.kind = *kind;
    band.name = b.attribute("name").value();
    band.height = r.number(b, "height", 0);
    if (band.height < 0) r.bad("negative height of band " + band.name);
    band.visible = b.attribute("visible").value();
    band.condition = b.attribute("condition").value();
    band.dataset = b.attribute("dataset").value();
    band.masterBand = b.attribute("master").value();
    band.masterFields = SplitList(b.attribute("masterFields").value());
    band.detailFields = SplitList(b.attribute("detailFields").value());
    // Text lying directly in a band is passed over; an element that is no known object is an
    // error.
    for (pugi::xml_node o : b.children()) {
      if (o.type() != pugi::node_element) continue;
      // The index found becomes the ObjectKind. The loop's 6 is the length of kObjectElements, so
      // a new kind needs both changed.
      int kindIndex = -1;
      for (int i = 0; i < 6; ++i)
        if (std::string_view(o.name()) == kObjectElements[i]) kindIndex = i;
      if (kindIndex < 0) {
        r.bad(std::string("unknown object ") + o.name());
        continue;
      }
      band.objects.push_back(ReadObject(r, o, static_cast<ObjectKind>(kindIndex)));
    }
    t.bands.push_back(std::move(band));
  }
  // The local template is dropped here, so a caller never gets one filled with fallbacks for bad
  // values.
  if (!r.error.en.empty()) {
    result.error = r.error;
    return result;
  }
  // Scaled once, after all bands are read. The flag stays set so that TemplateToXml writes pixels
  // again.
  t.pixelUnits = std::string_view(root.attribute("units").value()) == "px";
  if (t.pixelUnits) ScaleGeometry(t, kMmPerPixel, false);
  result.value = std::move(t);
  return result;
}

// Reads the whole file into memory and parses it. A parse error gets the path added in both
// languages, as ParseTemplateXml does not know where its text came from.
TemplateLoad LoadTemplateFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    TemplateLoad r;
    r.error = {"لم يمكن فتح ملف قالب التقرير.", "Can't open the report's template file.", path};
    return r;
  }
  std::ostringstream s;
  s << in.rdbuf();
  TemplateLoad r = ParseTemplateXml(s.str());
  if (!r.value) {
    r.error.en += " [" + path + "]";
    r.error.ar += " [" + path + "]";
  }
  return r;
}

// A template in pixels is scaled in a copy, as the source must stay in millimetres; any other is
// written straight from the source without copying.
std::string TemplateToXml(const Template& source) {
  Template scaled;
  if (source.pixelUnits) {
    scaled = source;
    ScaleGeometry(scaled, 1.0 / kMmPerPixel, true);
  }
  const Template& t = source.pixelUnits ? scaled : source;
  pugi::xml_document doc;
  // Added by hand because the declaration pugixml writes on its own names no encoding.
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("Report");
  root.append_attribute("name") = t.name.c_str();
  if (t.pixelUnits) root.append_attribute("units") = "px";
  pugi::xml_node page = root.append_child("Page");
  page.append_attribute("paper") = t.page.paper.c_str();
  page.append_attribute("width") = Num(t.page.width).c_str();
  page.append_attribute("height") = Num(t.page.height).c_str();
  page.append_attribute("orientation") = t.page.orientation == Orientation::Landscape ? "landscape" : "portrait";
  page.append_attribute("marginLeft") = Num(t.page.marginLeft).c_str();
  page.append_attribute("marginTop") = Num(t.page.marginTop).c_str();
  page.append_attribute("marginRight") = Num(t.page.marginRight).c_str();
  page.append_attribute("marginBottom") = Num(t.page.marginBottom).c_str();
  if (t.page.openLength) page.append_attribute("openLength") = "1";
  if (!t.variables.empty()) {
    pugi::xml_node vars = root.append_child("Variables");
    for (const auto& [name, value] : t.variables) {
      pugi::xml_node v = vars.append_child("Variable");
      v.append_attribute("name") = name.c_str();
      v.append_attribute("value") = value.c_str();
    }
  }
  pugi::xml_node bands = root.append_child("Bands");
  for (const Band& b : t.bands) {
    pugi::xml_node n = bands.append_child("Band");
    // A string_view need not end in a zero, so it goes through a std::string before c_str().
    n.append_attribute("kind") = std::string(BandKindName(b.kind)).c_str();
    if (!b.name.empty()) n.append_attribute("name") = b.name.c_str();
    n.append_attribute("height") = Num(b.height).c_str();
    if (!b.visible.empty()) n.append_attribute("visible") = b.visible.c_str();
    if (!b.condition.empty()) n.append_attribute("condition") = b.condition.c_str();
    if (!b.dataset.empty()) n.append_attribute("dataset") = b.dataset.c_str();
    if (!b.masterBand.empty()) n.append_attribute("master") = b.masterBand.c_str();
    if (!b.masterFields.empty()) n.append_attribute("masterFields") = JoinList(b.masterFields).c_str();
    if (!b.detailFields.empty()) n.append_attribute("detailFields") = JoinList(b.detailFields).c_str();
    for (const ReportObject& o : b.objects) WriteObject(n, o);
  }
  std::ostringstream out;
  // The indentation is only whitespace between elements, which parse_default drops on reading;
  // kept as text nodes it would fail the test for Band elements.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// Writes a temporary file beside the target and renames it over the target, so a failed write
// leaves the old template as it was. An empty BiText means success.
BiText SaveTemplateFile(const Template& t, const std::string& path) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << TemplateToXml(t);
    // Flushed before the test, so that a full disk shows in the stream's state; an error while the
    // destructor closes the file would go unseen. A file that could not be opened fails the same
    // test.
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return {"لم يمكن حفظ ملف التقرير: " + path, "Can't save report file: " + path};
    }
  }
  std::error_code ec;
  // The stream's scope has ended, so the file is complete and closed before it takes the target's
  // name.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return {"لم يمكن حفظ ملف التقرير: " + path, "Can't save report file: " + path};
  }
  return {};
}

}  // namespace report
