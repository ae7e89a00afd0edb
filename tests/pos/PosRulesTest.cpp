// The till's arithmetic and the receipt's layout, without a database.
#include <gtest/gtest.h>

#include "platform/report/Template.h"
#include "pos/PosPayment.h"
#include "pos/ReceiptLayout.h"

namespace {

// Dereferences the parse result unchecked, so each amount written in the tables must be valid
// currency text.
Currency C(const char* text) { return *Currency::parse(text); }

TEST(PosPayment, TenderAgainstTheNet) {
  // When settling, the card is taken first and cash covers the rest. With a net of 80, cash 50 and
  // card 50, the card leaves 30 to pay, so 30 of the cash is kept and 20 goes back as change.
  struct Case {
    const char *net, *cash, *card;
    pos::TSettle result;
    // Compared only when the result is Ok; the zeros in the CardOverNet rows are never read.
    const char *keptCash, *change;
  } cases[] = {
      // 5 tendered on a net of 3: 2 handed back.
      {"3", "5", "0", pos::TSettle::Ok, "3", "2"},
      {"80", "100", "0", pos::TSettle::Ok, "80", "20"},
      {"80", "0", "90", pos::TSettle::CardOverNet, "0", "0"},
      {"80", "50", "50", pos::TSettle::Ok, "30", "20"},
      {"80", "30", "0", pos::TSettle::Ok, "30", "0"},
      {"80", "0", "80", pos::TSettle::Ok, "0", "0"},
      {"0", "5", "0", pos::TSettle::Ok, "0", "5"},
      // 1.25 handed out by a return of an unpaid sale is owed beside the 2.10 left to pay.
      {"2.10", "-1.25", "3.35", pos::TSettle::Ok, "-1.25", "0"},
      {"2.10", "-1.25", "3.36", pos::TSettle::CardOverNet, "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.net) + " " + c.cash + " " + c.card);
    // Cash goes in as the tendered amount and comes back as the amount kept, so it has to be a
    // variable.
    Currency cash = C(c.cash), change;
    EXPECT_EQ(pos::SettlePayment(C(c.net), cash, C(c.card), change), c.result);
    if (c.result != pos::TSettle::Ok) continue;
    EXPECT_EQ(cash, C(c.keptCash));
    EXPECT_EQ(change, C(c.change));
  }
}

TEST(ReceiptLayout, StoredWidthIsMillimetresOrCentimetresBelowTwenty) {
  EXPECT_EQ(pos::ReceiptWidthMm(8), 80);
  EXPECT_EQ(pos::ReceiptWidthMm(19), 190);
  EXPECT_EQ(pos::ReceiptWidthMm(58), 58);
  // At 96 dots per inch 80 mm is 302.4, taken as 302; less 10 on each side that leaves 282.
  EXPECT_EQ(pos::ReceiptPrintableWidth(80), 282);
  EXPECT_EQ(pos::ReceiptPrintableWidth(58), 199);  // 219.2 -> 219
}

TEST(ReceiptLayout, EightyMillimetresPlacesEveryNamedObject) {
  const int V = pos::ReceiptPrintableWidth(80);
  // The four columns abut and fill the width: 53 + 35 + 53 + 141 = 282, from 10 to 292. MHQTY in
  // capitals must be found as well.
  struct Case {
    const char* name;
    bool line;
    int left, width;
  } cases[] = {
      {"mhTotal", false, 10, 53},  {"mTotal", false, 10, 53},     {"mQty", false, 63, 35},
      {"MHQTY", false, 63, 35},    {"mPrice", false, 98, 53},     {"mItem", false, 151, 141},
      {"mfTotal", false, 10, 141}, {"mfhDue", false, 151, 141},   {"mfDate", false, 10, 141},
      {"mfTime", false, 151, 141}, {"mfCasher", false, 10, 188},  {"mfhCasher", false, 198, 94},
      {"mHeader2", false, 10, 282}, {"mFooter3", false, 10, 282}, {"Line7", true, 10, 282},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto place = pos::ReceiptPlace(c.name, c.line, V);
    // Stops the whole test at a name without a place, since the lines below dereference it.
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->Left, c.left);
    EXPECT_EQ(place->Width, c.width);
  }
  EXPECT_FALSE(pos::ReceiptPlace("mLogo", false, V).has_value());
}

// The English receipt reads from the left: Item | Price | Qty | Total, captions before
// their amounts; what spans the width stays where it is.
TEST(ReceiptLayout, TheEnglishReceiptIsTheMirrorImage) {
  const int V = pos::ReceiptPrintableWidth(80);
  // Each left edge is 302 less the unmirrored left and width: mItem goes from 151 to 302 - 151 -
  // 141 = 10. Widths do not change.
  struct Case {
    const char* name;
    bool line;
    int left, width;
  } cases[] = {
      {"mItem", false, 10, 141},    {"mPrice", false, 151, 53},    {"mQty", false, 204, 35},
      {"mhTotal", false, 239, 53},  {"mTotal", false, 239, 53},    {"mfhDue", false, 10, 141},
      {"mfTotal", false, 151, 141}, {"mfhCasher", false, 10, 94},  {"mfCasher", false, 104, 188},
      {"mHeader1", false, 10, 282}, {"Line2", true, 10, 282},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto place = pos::ReceiptPlace(c.name, c.line, V, true);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->Left, c.left);
    EXPECT_EQ(place->Width, c.width);
  }
}

TEST(ReceiptLayout, TemplateGetsRollPaperAndMillimetrePlaces) {
  report::Template t;
  report::Band band;
  // One object has a known name and the other does not, to show that the layout moves the first
  // and leaves the second alone.
  report::ReportObject item, other;
  item.name = "mItem";
  item.top = 3;
  item.height = 4;
  other.name = "mLogo";
  other.left = 1;
  other.width = 2;
  band.objects = {item, other};
  t.bands = {band};
  pos::LayoutReceipt(t, 80);
  EXPECT_EQ(t.page.pageWidth(), 80);
  EXPECT_TRUE(t.page.openLength);
  EXPECT_EQ(t.page.marginLeft, 0);
  // Read back through the template, because the band and template hold copies; the local item
  // keeps its old values.
  const report::ReportObject& placed = t.bands[0].objects[0];
  // 151 dots are about 39.95 mm and 141 about 37.31; the tolerance leaves room for rounding to a
  // tenth.
  EXPECT_NEAR(placed.left, 151 * 25.4 / 96, 0.05);
  EXPECT_NEAR(placed.width, 141 * 25.4 / 96, 0.05);
  EXPECT_EQ(placed.top, 3);
  EXPECT_EQ(placed.height, 4);
  EXPECT_EQ(t.bands[0].objects[1].left, 1);
  EXPECT_EQ(t.bands[0].objects[1].width, 2);
}

}  // namespace
