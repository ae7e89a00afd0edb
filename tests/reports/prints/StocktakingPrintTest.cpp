// The stocktaking's print and spreadsheet list the lines its screen lists, in the screen's
// order: a filter on the item code keeps only the matching lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/report/ReportTestSupport.h"
#include "frame/security/PrintRegistry.h"
#include "platform/ui/Session.h"
#include "reports/kit/ReportKit.h"
#include "reports/prints/DocumentPrints.h"
#include "StockDocumentRows.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;

void registerOnce() {
  static const bool done = [] {
    RegisterDocumentPrints();
    return true;
  }();
  (void)done;
}

constexpr const char* kByCodeDown = "Stock_b.Item_id DESC, Stock_b.Batch_id ASC, Stock_b.Exp_date ASC";

TEST(StocktakingPrint, ListsTheScreensLinesInItsOrder) {
  registerOnce();
  stockprints::AddStockDocuments(reportkit::Engine::Sqlite);
  ReportSession s;
  // Every line, the codes from Z to A: Panadol's two batches before Amoxil.
  ReportRun all = reportkit::RunPrint(s, [] { CallPrint("PrintStocktaking", {1, 7, kByCodeDown, ""}); });
  ASSERT_TRUE(all.shown()) << (all.messages.empty() ? "" : all.messages[0]);
  const auto p500 = all.text.find("Panadol 500"), amx = all.text.find("Amoxil 250");
  ASSERT_NE(p500, std::string::npos) << all.text;
  ASSERT_NE(amx, std::string::npos) << all.text;
  EXPECT_LT(p500, amx);
  EXPECT_NE(all.text.find("Inventory Voucher"), std::string::npos);
  EXPECT_NE(all.text.find("Main branch"), std::string::npos);

  // The code filter: only Panadol, the total of its current price 8 x 9.50.
  ReportRun some = reportkit::RunPrint(
      s, [] { CallPrint("PrintStocktaking", {1, 7, kByCodeDown, "Items.Item_id LIKE ? ESCAPE '!'", "P%"}); });
  ASSERT_TRUE(some.shown());
  EXPECT_NE(some.text.find("Panadol 500"), std::string::npos);
  EXPECT_EQ(some.text.find("Amoxil"), std::string::npos) << some.text;
  EXPECT_NE(some.text.find("76.00"), std::string::npos) << some.text;

  // The spreadsheet of the same lines.
  ReportRun sheet = reportkit::RunPrint(
      s, [] { CallPrint("ExportStocktaking", {1, 7, kByCodeDown, "Items.Item_id LIKE ? ESCAPE '!'", "P%"}); });
  ASSERT_EQ(sheet.downloads.size(), 1u);
  ui::Session& session = s.t().session();
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(session.filesDir()))
    if (e.path().extension() == ".xlsx") file = e.path().string();
  ASSERT_FALSE(file.empty());
  const std::string cells = report_test::ZipEntry(file, "xl/sharedStrings.xml") +
                            report_test::ZipEntry(file, "xl/worksheets/sheet1.xml");
  EXPECT_NE(cells.find("Panadol 500"), std::string::npos);
  EXPECT_EQ(cells.find("Amoxil"), std::string::npos);
  // Amounts are numbers a spreadsheet sums, not texts: the total 76 is a number cell.
  const std::string texts = report_test::ZipEntry(file, "xl/sharedStrings.xml");
  EXPECT_EQ(texts.find("76.00"), std::string::npos) << texts;
  EXPECT_NE(report_test::ZipEntry(file, "xl/worksheets/sheet1.xml").find("<v>76</v>"), std::string::npos);
}

}  // namespace
