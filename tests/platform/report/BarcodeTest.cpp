/*
 * Checks EncodeBarcode from outside, through the shape and the error it returns. Good data is
 * judged by its bar count, bar positions and printed text; bad data must give an error in two
 * languages and no bars. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/report/Barcode.h"

namespace report {
namespace {

TEST(ReportBarcode, Code39AndEan13Encode) {
  BarcodeEncode code39 = EncodeBarcode(BarcodeType::Code39, "ITEM-100", true);
  ASSERT_TRUE(code39.ok()) << code39.error.en;
  // Code 39: 10 modules' worth of 5 bars per character, start and stop included.
  EXPECT_EQ(code39.shape.bars.size(), (8u + 2u) * 5u);
  ASSERT_EQ(code39.shape.texts.size(), 1u);
  EXPECT_EQ(code39.shape.texts[0].text, "*ITEM-100*");

  BarcodeEncode ean = EncodeBarcode(BarcodeType::Ean13, "4006381333931", false);
  ASSERT_TRUE(ean.ok()) << ean.error.en;
  EXPECT_TRUE(ean.shape.texts.empty());
  // Three guard patterns of 2 bars and 12 encoded digits of 2 bars each.
  EXPECT_EQ(ean.shape.bars.size(), 6u + 12u * 2u);
  // Rounding may carry a bar's right edge slightly past the symbol's width, hence the small
  // tolerance.
  for (const BarcodeBar& b : ean.shape.bars) {
    EXPECT_GE(b.x, 0);
    EXPECT_LE(b.x + b.width, ean.shape.width + 1e-6);
  }
  // Twelve digits get their check digit added: the same symbol.
  BarcodeEncode twelve = EncodeBarcode(BarcodeType::Ean13, "400638133393", false);
  // Weights 1 and 3 in turn give 20 + 23 * 3 = 89 for the twelve digits, so the added check digit
  // is 1, as in the full number above.
  ASSERT_TRUE(twelve.ok());
  ASSERT_EQ(twelve.shape.bars.size(), ean.shape.bars.size());
  for (size_t i = 0; i < ean.shape.bars.size(); ++i) EXPECT_DOUBLE_EQ(twelve.shape.bars[i].x, ean.shape.bars[i].x);
}

TEST(ReportBarcode, BadDataIsRefusedWithAReason) {
  // The reason is a part of the English message, so the wording around it may change.
  struct Case {
    BarcodeType type;
    const char* data;
    const char* reason;
  } cases[] = {
      {BarcodeType::Ean13, "4006381333932", "check digit"},
      {BarcodeType::Ean13, "4006381333930", "check digit"},
      {BarcodeType::Ean13, "40063813339", "12 or 13 digits"},
      {BarcodeType::Ean13, "40063813339312", "12 or 13 digits"},
      {BarcodeType::Ean13, "40063813339A1", "12 or 13 digits"},
      {BarcodeType::Code39, "", "No data"},
      {BarcodeType::Code39, "lower~case", "Can't encode"},
  };
  for (const Case& c : cases) {
    BarcodeEncode r = EncodeBarcode(c.type, c.data, true);
    EXPECT_FALSE(r.ok()) << c.data;
    EXPECT_TRUE(r.shape.bars.empty()) << c.data;
    EXPECT_NE(r.error.en.find(c.reason), std::string::npos) << c.data << ": " << r.error.en;
    EXPECT_FALSE(r.error.ar.empty()) << c.data;
  }
}

}  // namespace
}  // namespace report
