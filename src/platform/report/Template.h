#pragma once
// The in-memory form of a report template: page setup, variables and bands with
// their objects. Sizes and positions are millimetres; object positions are relative
// to their band. Code may find objects by name, move, resize and save them back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace report {

enum class BandKind {
  ReportTitle,
  PageHeader,
  ColumnHeader,
  GroupHeader,
  MasterData,
  DetailData,
  GroupFooter,
  ReportSummary,
  PageFooter,
};

enum class ObjectKind { Text, Line, Rect, Picture, Barcode, CheckBox };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class BarcodeType { Code39, Ean13, Code128 };

// 0xRRGGBB
using Color = std::uint32_t;

struct Font {
  std::string family = "Noto Sans";
  double size = 10;  // points
  bool bold = false;
  bool italic = false;
  Color color = 0x000000;
  bool operator==(const Font&) const = default;
};

struct Border {
  bool left = false, top = false, right = false, bottom = false;
  double width = 0.2;  // millimetres; also the pen of lines and rectangles
  Color color = 0x000000;
  bool operator==(const Border&) const = default;
};

struct ReportObject {
  ObjectKind kind = ObjectKind::Text;
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;
  // Text: literal text with [expressions]. Picture: a file name, or an expression
  // such as [db."Photo"] giving a file name or the bytes of a PNG, JPEG, GIF or BMP. Barcode: the data, with
  // [expressions]. CheckBox: a condition expression without brackets.
  std::string text;
  std::string visible;  // condition expression; empty = always shown
  Font font;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wordWrap = true;
  // A stretching object grows its band when its text needs more lines than fit;
  // every stretching object of the band then grows with it (their borders and fills
  // reach the new bottom), the others keep their size.
  // The texts and frames of a column header always stretch: a heading wraps between its
  // words and its band grows to the tallest. A wrapped word wider than its box is set
  // smaller rather than cut.
  bool stretch = false;
  Border border;
  std::optional<Color> fill;
  BarcodeType barcode = BarcodeType::Code39;
  bool barcodeText = true;  // human-readable digits under the bars

  bool operator==(const ReportObject&) const = default;
};

struct Band {
  BandKind kind = BandKind::MasterData;
  std::string name;
  double height = 0;
  std::string visible;    // condition expression; empty = always
  std::string condition;  // GroupHeader: the expression whose change starts a group
  std::string dataset;    // MasterData, DetailData
  // DetailData: its rows are those whose detailFields equal the masterFields of the
  // master band's current row (field lists match by position; no fields: all rows).
  // GroupFooter: the GroupHeader it closes (empty: the header at the same position).
  std::string masterBand;
  std::vector<std::string> masterFields;
  std::vector<std::string> detailFields;
  std::vector<ReportObject> objects;

  ReportObject* findObject(std::string_view name);
  bool operator==(const Band&) const = default;
};

enum class Orientation { Portrait, Landscape };

struct PageSetup {
  std::string paper = "A4";  // A4, A5, Letter, Roll, Custom
  double width = 210;        // the paper as it stands in portrait
  double height = 297;
  Orientation orientation = Orientation::Portrait;
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
  // Roll paper: one page that grows with its content; height is not used.
  bool openLength = false;

  double pageWidth() const { return orientation == Orientation::Landscape ? height : width; }
  double pageHeight() const { return orientation == Orientation::Landscape ? width : height; }
  bool operator==(const PageSetup&) const = default;
};

// Named paper sizes; false for an unknown name. "Roll" is 80 mm roll paper.
bool SetPaper(PageSetup& page, std::string_view paper);
// A custom size in millimetres (setting a size makes the paper custom).
void SetCustomPaper(PageSetup& page, double width, double height);

struct Template {
  std::string name;
  PageSetup page;
  // The file gives band heights and object places and sizes in pixels at 96 per inch
  // (units="px"); in memory they are millimetres as always. The page is in millimetres.
  bool pixelUnits = false;
  // Name -> expression text (a text value is written in single quotes).
  std::vector<std::pair<std::string, std::string>> variables;
  std::vector<Band> bands;

  // Case-insensitive; the first match in band order.
  ReportObject* findObject(std::string_view name);
  Band* findBand(std::string_view name);
  void setVariable(std::string_view name, std::string expression);

  bool operator==(const Template&) const = default;
};

std::string_view BandKindName(BandKind kind);
std::optional<BandKind> BandKindFromName(std::string_view name);

}  // namespace report
