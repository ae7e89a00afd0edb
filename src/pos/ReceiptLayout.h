#pragma once
// The till receipt's layout on roll paper: the receipt is W millimetres wide and as long as
// its content; its objects sit at fixed fractions of the printable width, counted in
// pixels at 96 per inch with 10 pixels of margin on the left.
#include <optional>
#include <string_view>

namespace report {
struct Template;
}

namespace pos {

// The stored width as millimetres: a value below 20 is read as centimetres (the settings'
// default 8 is 80 mm).
int ReceiptWidthMm(int stored);
// V: the printable width in pixels, Round(W x 96 / 25.4) - 20.
int ReceiptPrintableWidth(int widthMm);

struct TReceiptPlace {
  int Left = 0;
  int Width = 0;
};
// Where an object of the receipt goes (pixels), by its name; every line object spans the
// width; another object keeps its place (empty answer). The Arabic receipt reads from the
// right (Total | Qty | Price | Item from the left edge); the English one, leftToRight, is
// its mirror image (Item | Price | Qty | Total).
std::optional<TReceiptPlace> ReceiptPlace(std::string_view name, bool isLine, int V, bool leftToRight = false);
std::optional<TReceiptPlace> ReceiptPlaceRightToLeft(std::string_view name, bool isLine, int V);
// Lays the template out for a receipt W millimetres wide: the page W wide without side
// margins, its length fitted to the content, and every object placed.
void LayoutReceipt(report::Template& t, int widthMm, bool leftToRight = false);

}  // namespace pos
