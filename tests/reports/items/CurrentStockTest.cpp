// The current stock of a store: the template each choice prints from, the rows it lists, the
// stock in a chosen unit and its value.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controls/Edit.h"
#include "reports/frame/ReportPickers.h"
#include "reports/items/ItemsFixture.h"
#include "reports/stock/Rep406.h"

namespace {

using Rows = std::vector<std::string>;

// "IT1" for Totals, "IT1/2" (item and batch) for Detailed.
Rows Printed(const TRep406& rep, bool detailed) {
  Rows out;
  const report::MemoryRowSource* rows = rep.Rows();
  if (!rows) return out;
  const int item = rows->fieldIndex("Item_id"), batch = rows->fieldIndex("Batch_id");
  for (int r = 0; r < rows->rowCount(); ++r)
    out.push_back(rows->text(r, item) + (detailed ? "/" + rows->text(r, batch) : ""));
  return out;
}

std::string Cell(const TRep406& rep, int row, const char* field) {
  return rep.Rows()->text(row, rep.Rows()->fieldIndex(field));
}

class Rep406Test : public ::testing::Test {
 protected:
  void SetUp() override {
    items_test::Seed();
    // The unit picker answers the item's box of 12.
    SetReportPicker(TReportPicker::Unit, [](const std::string&, TPickedCallback onPick) { onPick({"4", {}, {}, {}}); });
  }
  void TearDown() override { SetReportPicker(TReportPicker::Unit, nullptr); }
};

TEST_F(Rep406Test, EachChoiceHasItsTemplateAndRows) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> set;  // check boxes and radios
    bool box;                                              // IT1 in its box of 12
    const char* templateName;
    Rows printed;
  } cases[] = {
      {"totals: items with stock, by group then item", {}, false, "406-1_1", {"IT3", "IT1", "IT2"}},
      {"detailed: batches with stock", {{"R2", "true"}}, false, "406-3_1", {"IT3/0", "IT1/1", "IT1/2", "IT2/4", "IT2/6"}},
      {"grouped totals", {{"C5", "true"}}, false, "406-2_1", {"IT3", "IT1", "IT2"}},
      {"grouped detailed in boxes", {{"C5", "true"}, {"R2", "true"}}, true, "406-4", {"IT1/1", "IT1/2"}},
      {"totals in boxes", {}, true, "406-1", {"IT1"}},
      {"zero stock too", {{"R2", "true"}, {"C6", "true"}},
       false, "406-3_1", {"IT3/0", "IT1/1", "IT1/2", "IT1/5", "IT2/3", "IT2/4", "IT2/6"}},
      // IT1 holds 30 over a reorder level of 25 (one batch of 10 below it): not listed.
      {"items to be requested", {{"C8", "true"}}, false, "406-1_1", {"IT2"}},
      {"by name", {{"C7", "true"}}, false, "406-1_1", {"IT1", "IT2", "IT3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reportkit::ReportSession s({.store = 7});
    TRep406& rep = s.open<TRep406>();
    for (const auto& [name, value] : c.set) ASSERT_TRUE(s.t().change(rep, name, value).ok()) << name;
    if (c.box) {
      ASSERT_TRUE(s.t().change(rep, "C2", "true").ok());
      ASSERT_TRUE(s.t().setText(rep, "F2", "IT1").ok());
      ASSERT_TRUE(s.t().key(rep, "xUnit", " ").ok());
      ASSERT_EQ(rep.xUnit->Text, "Box of 12");
    }
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(rep.TemplateUsed(), c.templateName);
    EXPECT_EQ(Printed(rep, rep.Type->Chosen() == 1), c.printed);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
}

TEST_F(Rep406Test, StockInBoxesAndPiecesWithItsValue) {
  for (bool arabic : {false, true}) {
    reportkit::ReportSession s({.arabic = arabic, .store = 7});
    TRep406& rep = s.open<TRep406>();
    ASSERT_TRUE(s.t().change(rep, "C2", "true").ok());
    ASSERT_TRUE(s.t().setText(rep, "F2", "IT1").ok());
    ASSERT_TRUE(s.t().key(rep, "xUnit", " ").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    EXPECT_EQ(rep.QtyUnit(), Currency::fromInt(12));
    // 30 pieces: 2 boxes of 12 and 6 pieces, worth what its batches are worth as Detailed
    // values them: batch 1's 20 pieces are a box at 24 (36) and 8 at the piece's 2 (its batch
    // price 4): 40 and 68; batch 2's 10 pieces at its own 2.5 and 3.5: 25 and 35. In all 65
    // and 103.
    EXPECT_EQ(Cell(rep, 0, "Units"), "2");
    EXPECT_EQ(Cell(rep, 0, "Rest"), "6");
    EXPECT_EQ(Cell(rep, 0, "CostValue"), "65");
    EXPECT_EQ(Cell(rep, 0, "PriceValue"), "103");
    for (const char* shown : {"IT1", arabic ? "علبة ١٢" : "Box of 12", "65.00", "103.00"})
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
  }
}

// An item number typed with either Arabic digit set names the item of the same digits: the
// same rows, the same stock and value as in 0-9, and the item's name beside the box.
TEST_F(Rep406Test, AnItemNumberTypedWithArabicDigitsIsTheSameItem) {
  for (const bool arabic : {false, true}) {
    for (const char* typed : {"IT1", "IT١", "IT۱", "IT۱-IT١"}) {
      SCOPED_TRACE(std::string(typed) + (arabic ? " (Arabic)" : ""));
      reportkit::ReportSession s({.arabic = arabic, .store = 7});
      TRep406& rep = s.open<TRep406>();
      ASSERT_TRUE(s.t().change(rep, "C2", "true").ok());
      ASSERT_TRUE(s.t().setText(rep, "F2", typed).ok());
      if (std::string(typed).find('-') == std::string::npos) {
        EXPECT_EQ(s.t().comp<ui::Edit>(rep, "ItemName").Text, arabic ? "صنف أول" : "First item");
      }
      const reportkit::ReportRun run = reportkit::RunReport(s, rep);
      ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
      ASSERT_EQ(Printed(rep, false), Rows{"IT1"});
      // IT1 holds 20 + 10 pieces in store 7 (its third batch is sold out): 30, valued
      // batch by batch: 20 at 2 and 10 at 2.5, 40 + 25 = 65.
      EXPECT_EQ(Cell(rep, 0, "Stock"), "30");
      EXPECT_EQ(Cell(rep, 0, "CostValue"), "65");
    }
  }
}

TEST_F(Rep406Test, ABatchPriceOfZeroIsValuedAtTheUnitsCost) {
  reportkit::ReportSession s({.store = 7});
  TRep406& rep = s.open<TRep406>();
  ASSERT_TRUE(s.t().change(rep, "R2", "true").ok());
  ASSERT_TRUE(s.t().change(rep, "C2", "true").ok());
  ASSERT_TRUE(s.t().setText(rep, "F2", "IT1").ok());
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_TRUE(run.shown());
  ASSERT_EQ(Printed(rep, true), (Rows{"IT1/1", "IT1/2"}));
  EXPECT_EQ(Cell(rep, 0, "Purch"), "2");       // no purchase price: the piece's cost
  EXPECT_EQ(Cell(rep, 0, "CostValue"), "40");  // 20 x 2
  EXPECT_EQ(Cell(rep, 1, "CostValue"), "25");  // 10 x 2.5
  EXPECT_EQ(Cell(rep, 0, "PriceValue"), "80");  // 20 x 4
}

TEST_F(Rep406Test, RefusesWhatIsMissing) {
  const struct {
    const char* check;
    const char* edit;
    const char* message;
  } cases[] = {
      {nullptr, "F1", "Please, Enter The required Store No."},
      {"C2", nullptr, "incorrect item number(s)."},
      {"C3", nullptr, "Incorrect group number(s)."},
      {"C4", nullptr, "Incorrect vendor number."},
  };
  for (const auto& c : cases) {
    reportkit::ReportSession s({.store = 7});
    TRep406& rep = s.open<TRep406>();
    if (c.check) {
      ASSERT_TRUE(s.t().change(rep, c.check, "true").ok());
    }
    if (c.edit) {
      ASSERT_TRUE(s.t().setText(rep, c.edit, "").ok());
    }
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(run.shown());
  }
}

}  // namespace
