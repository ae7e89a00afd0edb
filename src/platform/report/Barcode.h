#pragma once
// Barcodes through libzint, reduced to plain bars and texts so that drawing code
// needs no zint header.
#include <string>
#include <vector>

#include "platform/report/BiText.h"
#include "platform/report/Template.h"

namespace report {

struct BarcodeBar {
  double x, y, width, height;  // in symbol units
};
struct BarcodeText {
  double x, y, size;  // baseline centre and font size, symbol units
  std::string text;
};
struct BarcodeShape {
  double width = 0, height = 0;  // the whole symbol, symbol units
  std::vector<BarcodeBar> bars;
  std::vector<BarcodeText> texts;
};

struct BarcodeEncode {
  BarcodeShape shape;
  BiText error;  // empty on success
  bool ok() const { return error.en.empty(); }
};

// EAN-13 takes 12 digits (the check digit is added) or 13 digits whose last digit
// must be the right check digit.
BarcodeEncode EncodeBarcode(BarcodeType type, const std::string& data, bool withText);

}  // namespace report
