// The stocktaking's print and spreadsheet list the lines its screen lists, in the screen's
// order: a filter on the item code keeps only the matching lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/db/AnswerLimit.h"
#include "platform/report/ReportTestSupport.h"
#include "frame/security/PrintRegistry.h"
#include "platform/ui/Session.h"
#include "reports/kit/ReportKit.h"
#include "reports/prints/DocumentPrints.h"
#include "StockDocumentRows.h"
#include "support/Patience.h"

namespace {

using reportkit::Engine;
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
  const std::string cells = report_test::XlsxTexts(file) +
                            report_test::ZipEntry(file, "xl/worksheets/sheet1.xml");
  EXPECT_NE(cells.find("Panadol 500"), std::string::npos);
  EXPECT_EQ(cells.find("Amoxil"), std::string::npos);
  // Amounts are numbers a spreadsheet sums, not texts: the total 76 is a number cell.
  const std::string texts = report_test::XlsxTexts(file);
  EXPECT_EQ(texts.find("76.00"), std::string::npos) << texts;
  EXPECT_NE(report_test::ZipEntry(file, "xl/worksheets/sheet1.xml").find("<v>76</v>"), std::string::npos);
}

// Both languages: every heading word printed whole (the long Arabic headings wrap in their
// cells instead of being cut short), and each total under the column it adds up. Stocktaking 7
// counts P500 batch 3 (2 of 4, price 9.50, cost 7.25), P500 batch 5 (6 of 5) and AMX250 (3 of 3,
// price 30.00, cost 20.50).
TEST(StocktakingPrint, HeadingsWholeAndTotalsUnderTheirColumns) {
  registerOnce();
  stockprints::AddStockDocuments(reportkit::Engine::Sqlite);
  struct Column {
    const char* total;
    const char* cell;  // a figure only that column shows
  };
  const Column columns[] = {
      {"166.00", "57.00"},  // current price: 19.00 + 57.00 + 90.00
      {"119.50", "43.50"},  // current cost: 14.50 + 43.50 + 61.50
      {"9.50", "-9.50"},    // difference at price: 19.00 - 9.50 + 0
      {"7.25", "-7.25"},    // difference at cost: 14.50 - 7.25 + 0
  };
  for (bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    ReportSession s({.arabic = arabic});
    ReportRun run = reportkit::RunPrint(s, [] { CallPrint("PrintStocktaking", {1, 7, kByCodeDown, ""}); });
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_TRUE(reportkit::HeadingsWhole(s.files() + "Reports/415" + (arabic ? "" : "e") + ".fr3", run.pdf));
    for (const Column& c : columns) EXPECT_TRUE(reportkit::UnderItsColumn(run.pdf, c.total, c.cell)) << run.text;
  }
}

// A whole store's sheet: sheet 70 of store 1 counts P500 in kBigSheet batches, each line 2 counted
// of a book of 3 (a difference of -1) at cost 1.25 and price 2.50.
constexpr int kBigSheet = 4000;

void addBigSheet(Engine e) {
  static bool added[2] = {false, false};
  settingstest::EngineDb* fixture = reportkit::FixtureDb(e);
  const int i = e == Engine::Sqlite ? 0 : 1;
  if (!fixture || added[i]) return;
  added[i] = true;
  const auto r = fixture->conn().exec(
      "INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, Qty_Stock, "
      "Difference, cost, Price) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
      "SELECT 1, 70, 'P500', i, 20271231, 1, 1, 2, 3, -1, 1.25, 2.5 FROM n",
      {kBigSheet});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_TRUE(fixture->conn().exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted, User_id) "
                                   "VALUES (1, 70, 20240310, 0, 2)")
                  .ok);
  ASSERT_TRUE(fixture->conn().commit()) << fixture->conn().lastError();
}

// The progress windows a session was sent, in order: each one's caption, its last state's
// position and text before it closed, and whether it closed.
struct ShownProgress {
  std::string caption, text;
  int pos = 0;
  bool closed = false;
};
std::vector<ShownProgress> progressShown(ReportSession& s) {
  std::vector<ShownProgress> out;
  std::vector<int> ids;
  for (const auto& text : s.t().ops("progress")) {
    const auto op = nlohmann::json::parse(text);
    const int id = op["id"];
    size_t at = 0;
    while (at < ids.size() && ids[at] != id) ++at;
    if (at == ids.size()) {
      ids.push_back(id);
      out.emplace_back();
    }
    ShownProgress& p = out[at];
    if (op.value("done", false)) {
      p.closed = true;
      continue;
    }
    p.caption = op.value("caption", p.caption);
    p.text = op.value("text", "");
    p.pos = op.value("pos", 0);
  }
  return out;
}

// The limit of a person's key press set for the span of a test.
struct EventLimit {
  std::chrono::milliseconds before = db::EventAnswerLimit();
  explicit EventLimit(std::chrono::milliseconds limit) { db::SetEventAnswerLimit(limit); }
  ~EventLimit() { db::SetEventAnswerLimit(before); }
};

class BigSheet : public testing::TestWithParam<Engine> {};

// A sheet whose lines take longer to read than a key press may wait is printed and exported
// whole all the same: the print reads under the long limit. The key press's limit here is a
// millisecond, which reading four thousand lines passes on either engine.
TEST_P(BigSheet, PrintsAndExportsPastTheKeyPresssLimit) {
  registerOnce();
  addBigSheet(GetParam());
  ReportSession s({.engine = GetParam()});
  if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  EventLimit quick(testlimits::Patient(std::chrono::milliseconds(1)));

  ReportRun printed = reportkit::RunPrint(s, [] { CallPrint("PrintStocktaking", {1, 70, "", ""}); });
  ASSERT_TRUE(printed.shown()) << (printed.messages.empty() ? "" : printed.messages[0]);
  EXPECT_TRUE(printed.messages.empty()) << printed.messages[0];
  // The totals of the whole sheet, 4,000 lines: counted at price 4,000 x 2 x 2.50 = 20,000.00,
  // at cost 4,000 x 2 x 1.25 = 10,000.00; the difference -4,000 at price -10,000.00, at cost
  // -5,000.00.
  for (const char* total : {"20,000.00", "10,000.00", "-10,000.00", "-5,000.00"})
    EXPECT_NE(printed.text.find(total), std::string::npos) << total;
  // A print of this length shows how far it has come, page by page, and closes the window.
  // On a busy machine the read may take long enough to show its own window first; every
  // window shown is closed.
  const auto shown = progressShown(s);
  const auto pages = std::find_if(shown.begin(), shown.end(),
                                  [](const ShownProgress& p) { return p.caption == "Preparing the print"; });
  ASSERT_NE(pages, shown.end());
  EXPECT_GE(pages->pos, 20);
  EXPECT_EQ(pages->text, "Page " + std::to_string(pages->pos));
  for (const ShownProgress& p : shown) EXPECT_TRUE(p.closed) << p.caption;
  EXPECT_LE(shown.size(), 2u);

  ReportRun exported = reportkit::RunPrint(s, [] { CallPrint("ExportStocktaking", {1, 70, "", ""}); });
  EXPECT_TRUE(exported.messages.empty()) << exported.messages[0];
  ASSERT_EQ(exported.downloads.size(), 1u);
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(s.t().session().filesDir()))
    if (e.path().extension() == ".xlsx") file = e.path().string();
  ASSERT_FALSE(file.empty());
  // Every line is a row of the sheet: the last batch's line is there.
  const std::string sheet = report_test::ZipEntry(file, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<v>4000</v>"), std::string::npos);
  EXPECT_NE(sheet.find("<v>20000</v>"), std::string::npos);
  EXPECT_NE(sheet.find("<v>-5000</v>"), std::string::npos);
  // The spreadsheet's second pass writes the pages the first counted.
  const auto both = progressShown(s);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].caption, "Preparing the spreadsheet");
  EXPECT_EQ(both[1].text, "Page " + std::to_string(both[1].pos) + " of " + std::to_string(both[1].pos));
  EXPECT_TRUE(both[1].closed);
}

INSTANTIATE_TEST_SUITE_P(Engines, BigSheet, testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const testing::TestParamInfo<Engine>& i) {
                           return i.param == Engine::Sqlite ? std::string("Sqlite") : std::string("Postgres");
                         });

}  // namespace
