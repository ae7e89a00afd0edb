/*
 * Fits a report template to a roll of a given width. LayoutReceipt sets up the page, turns the
 * millimetres into a pixel budget V, asks ReceiptPlace for each object's left edge and width by
 * its name, and converts the answer back to millimetres. Pixels exist only inside the calculation,
 * and nothing is kept between calls.
 */
#include "pos/ReceiptLayout.h"

#include <array>
#include <cmath>

#include "platform/report/Template.h"
#include "platform/ui/Component.h"

namespace pos {
namespace {

// a / b rounded to the nearest whole number, halves to the even neighbour.
int roundHalfEven(int a, int b) {
  int q = a / b;
  const int r = a % b;
  // With 5 / 2 the quotient 2 is even and stays; with 7 / 2 the quotient 3 is odd and becomes 4.
  // The test holds for a >= 0 and b > 0.
  if (2 * r > b || (2 * r == b && (q & 1))) ++q;
  return q;
}

bool isOneOf(std::string_view name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (ui::SameTextCI(name, n)) return true;
  return false;
}

constexpr double kPixelsPerMm = 96.0 / 25.4;

}  // namespace

int ReceiptWidthMm(int stored) { return stored < 20 ? stored * 10 : stored; }

// Scaling by 10 keeps the sum in integers: 80 mm gives 76800 / 254, rounded to 302, less 20 = 282.
int ReceiptPrintableWidth(int widthMm) { return roundHalfEven(widthMm * 96 * 10, 254) - 20; }

std::optional<TReceiptPlace> ReceiptPlace(std::string_view name, bool isLine, int V) {
  constexpr int m = 10;
  const int half = roundHalfEven(V, 2), twoThirds = roundHalfEven(2 * V, 3);
  const int total = roundHalfEven(3 * V, 16), qty = roundHalfEven(2 * V, 16), price = roundHalfEven(3 * V, 16);
  if (isLine || isOneOf(name, {"mHeader1", "mHeader2", "mHeader3", "mFooter1", "mFooter2", "mFooter3"}))
    return TReceiptPlace{m, V};
  if (isOneOf(name, {"mfTotal", "mfCredit", "mfDue", "mfDate", "mfDisc", "mfVat", "mfExtra", "mfNet", "mfTendered",
                     "mfChange"}))
    return TReceiptPlace{m, half};
  if (isOneOf(name, {"mfhTotal", "mfhCredit", "mfhDue", "mfTime", "mfhDisc", "mfhVat", "mfhExtra", "mfhNet",
                     "mfhTendered", "mfhChange"}))
    return TReceiptPlace{half + m, V - half};
  if (isOneOf(name, {"mfCasher"})) return TReceiptPlace{m, twoThirds};
  if (isOneOf(name, {"mfhCasher"})) return TReceiptPlace{twoThirds + m, V - twoThirds};
  if (isOneOf(name, {"mhTotal", "mTotal", "mDisc"})) return TReceiptPlace{m, total};
  if (isOneOf(name, {"mhQty", "mQty"})) return TReceiptPlace{total + m, qty};
  if (isOneOf(name, {"mhPrice", "mPrice"})) return TReceiptPlace{total + qty + m, price};
  // The item column takes what the three rounded columns leave, so a row ends exactly at V + 10.
  // With V = 282 they are 53, 35 and 53 wide, and the item starts at 151 with a width of 141.
  if (isOneOf(name, {"mhItem", "mItem", "mhDisc"})) return TReceiptPlace{total + qty + price + m, V - total - qty - price};
  return std::nullopt;
}

void LayoutReceipt(report::Template& t, int widthMm) {
  report::PageSetup& page = t.page;
  // A template with no positive height of its own starts from 150.
  report::SetCustomPaper(page, widthMm, page.height > 0 ? page.height : 150);
  page.orientation = report::Orientation::Portrait;
  page.marginLeft = page.marginRight = 0;
  page.openLength = true;
  const int V = ReceiptPrintableWidth(widthMm);
  for (report::Band& band : t.bands)
    for (report::ReportObject& o : band.objects) {
      const auto place = ReceiptPlace(o.name, o.kind == report::ObjectKind::Line, V);
      if (!place) continue;
      // Pixels at 96 per inch, kept to a tenth of a millimetre.
      o.left = std::round(place->Left / kPixelsPerMm * 10) / 10;
      o.width = std::round(place->Width / kPixelsPerMm * 10) / 10;
    }
}

}  // namespace pos
