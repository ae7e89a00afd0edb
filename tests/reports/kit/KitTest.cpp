// The kit itself: the fixture holds the same rows on both engines, and a real report run
// headless comes back as the text of its PDF (or as its refusal, with no PDF).
#include "reports/kit/ReportKit.h"

#include <gtest/gtest.h>

#include "reports/purchases/Rep402.h"

namespace {

using reportkit::Engine;

TEST(ReportKit, TheFixtureHoldsTheSameRowsOnBothEngines) {
  const struct {
    const char* sql;
    std::size_t rows;
  } tables[] = {
      {"Select * From Stores Order By Store_id", 2},
      {"Select * From Vendors Order By Vendor_id", 3},
      {"Select * From Customers Order By Cust_id", 2},
      {"Select * From Items Order By Item_id", 3},
      {"Select * From Items_units Order By Item_id, Unit_id", 3},
      {"Select * From Items_stock Order By Store_id, Item_id, Batch_id", 3},
      {"Select * From Trans_a Order By Store_id, Trans_type, Trans_ID", 16},
      {"Select * From Trans_b Order By Store_id, Trans_type, Trans_id, Row_id", 15},
      {"Select * From Vouchers Order By Trans_type, Trans_id", 12},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.sql);
    EXPECT_EQ(reportkit::FixtureRows(Engine::Sqlite, {t.sql, {}}).size(), t.rows);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines({t.sql, {}}));
  }
  // Names keep their apostrophes and their Arabic letters.
  EXPECT_EQ(reportkit::FixtureRows(Engine::Sqlite, {"Select Vendor_nameE, Vendor_name From Vendors Where Vendor_id = ?", {2}}),
            (reportkit::Rows{{"O'Neil Pharma", "مؤسسة أونيل الطبية"}}));
}

TEST(ReportKit, RunsAReportScreenAndReadsWhatItShowed) {
  reportkit::ReportSession s;
  ASSERT_TRUE(s.available());
  TRep402& rep = s.open<TRep402>();
  const reportkit::ReportRun shown = reportkit::RunReport(s, rep);
  EXPECT_TRUE(shown.messages.empty());
  ASSERT_TRUE(shown.shown());
  EXPECT_NE(shown.text.find("United Medicine Co."), std::string::npos) << shown.text;
  EXPECT_NE(shown.text.find("9001"), std::string::npos) << shown.text;

  ASSERT_TRUE(s.t().setText(rep, "F1", "").ok());
  const reportkit::ReportRun refused = reportkit::RunReport(s, rep);
  EXPECT_EQ(refused.messages, std::vector<std::string>{"Incorrect Store number."});
  EXPECT_FALSE(refused.shown());
  EXPECT_TRUE(refused.text.empty());
}

}  // namespace
