// Document prints whose lines multiply out: each line prints its unit price as held (up to
// four decimals), its discount and net price of one unit, and an amount that is its quantity
// times its net price to the cent; the lines add up to the total printed under them, and
// the totals read as a sum. Every figure below is worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/db/Connection.h"
#include "pos/PosReceipt.h"
#include "pos/PosRejectPrint.h"
#include "reports/kit/ReportKit.h"
#include "reports/prints/DocumentPrints.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;
using settingstest::Engine;

// Rows added once per engine to the fixture: documents numbered 900 and up.
void addDocuments(Engine e) {
  static std::set<Engine> added;
  settingstest::EngineDb* fixture = reportkit::FixtureDb(e);
  if (!fixture || !added.insert(e).second) return;
  const char* rows[] = {
      // Sales invoice 901: three items at 1.005, a header discount of 0.02.
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Disc_a, "
      "TaxAmount, Extra_cost, Net_cost, Amount, Deleted, Postponed) VALUES (1, 7, 901, 20240301, 1, 2, 3.02, 0.02, 0, "
      "0, 3, 1, 0, 0)",
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, "
      "Unit_qty, Qty, Qty_out, Cost, Price, Disc_a, Disc_a_2, TaxPercent) VALUES "
      "(1, 7, 901, 1, 'P500', 0, 20240301, 0, 1, 1, 1, 1, 0.5, 1.005, 0, 0, 0), "
      "(1, 7, 901, 2, 'AMX250', 0, 20240301, 0, 1, 1, 1, 1, 0.5, 1.005, 0, 0, 0), "
      "(1, 7, 901, 3, 'VITC', 0, 20240301, 0, 1, 1, 1, 1, 0.5, 1.005, 0, 0, 0)",
      // Sales return 902: 4 at the net price 34.6875 the invoice sold them at.
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Disc_a, "
      "TaxAmount, Extra_cost, Net_cost, Amount, Deleted, Postponed) VALUES (1, 8, 902, 20240302, 1, 2, 138.75, 0, 0, "
      "0, 138.75, 138.75, 0, 0)",
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, "
      "Unit_qty, Qty, Qty_in, Cost, Price) VALUES (1, 8, 902, 1, 'P500', 0, 20240302, 0, 1, 1, 4, 4, 20, 34.6875)",
      // Purchase 903: 1,000 strips costing 2.4875 net; 20 boxes listed at 12.50 less 4.50 (net 8).
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Disc_a, "
      "TaxAmount, Extra_cost, Net_cost, Amount, Deleted, Postponed) VALUES (1, 5, 903, 20240303, 1, 2, 2647.5, 0, 0, "
      "0, 2647.5, 0, 0, 0)",
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, "
      "Unit_qty, Qty, Qty_in, Price, Disc_a, Disc_a_2, Cost, TaxPercent, Deleted) VALUES "
      "(1, 5, 903, 1, 'P500', 0, 20240303, 0, 2, 1, 1000, 1000, 3, 0, 0, 2.4875, 0, 0), "
      "(1, 5, 903, 2, 'AMX250', 0, 20240303, 0, 1, 1, 20, 20, 15, 3, 1.5, 8, 0, 0)",
      // Till sale 904 of terminal 1: 8 at 5.2031 (41.6248) and 3 at 2.5.
      "INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Disc_a, Disc_b, "
      "Extra_cost, Net_cost, Amount_Cash, Amount_Credit, AmountRejected, TaxAmount, User_id, Deleted, Posted) VALUES "
      "(1, 1, 7, 904, 20240304, 49.12, 0, 0, 0, 49.12, 49.12, 0, 0, 0, 3, 0, 0)",
      "INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, Trans_date, "
      "Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Cost, Price, Disc_a, Disc_b, Profit) VALUES "
      "(1, 7, 904, 1, 1, 'P500', 0, 20240304, 0, 1, 1, 8, 0, 8, 2, 5.2031, 0, 0, 0), "
      "(1, 7, 904, 1, 2, 'AMX250', 0, 20240304, 0, 1, 1, 3, 0, 3, 1, 2.5, 0, 0, 0)",
      // Till return 905: 3 at 5.2031 (15.6093), refund 15.61.
      "INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Rej_Trans_id, Items_cost, "
      "Disc_a, Disc_b, Extra_cost, Net_cost, Amount_Cash, Amount_Credit, AmountRejected, TaxAmount, User_id, Deleted, "
      "Posted) VALUES (1, 1, 8, 905, 20240305, 904, 15.61, 0, 0, 0, 15.61, 0, 0, 0, 0, 3, 0, 0)",
      "INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, Trans_date, "
      "Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Cost, Price, Disc_a, Disc_b, Profit) VALUES "
      "(1, 8, 905, 1, 1, 'P500', 0, 20240305, 0, 1, 1, 3, 3, 0, 2, 5.2031, 0, 0, 0)",
      // Offer 906: 7 at 3.3333 less 0.3333 (21.00), 2 at 10.125 (20.25); 1.25 off, net 40.00.
      "INSERT INTO Offers_a (Store_id, Trans_id, Trans_date, Valid_end, Cust_id, Items_cost, Disc_a, Extra_cost, "
      "Net_cost, User_id, Deleted, Posted) VALUES (1, 906, 20240306, 20240406, 1, 41.25, 1.25, 0, 40, 2, 0, 0)",
      "INSERT INTO Offers_b (Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, Price, Disc_a) VALUES "
      "(1, 906, 1, 'P500', 7, 1, 1, 3.3333, 0.3333), (1, 906, 2, 'AMX250', 2, 1, 1, 10.125, 0)",
      // Purchase return 908 of invoice 903: 4 strips at 2.4875 (9.95) and 3 boxes at 8.00
      // (24.00); its stored credit: goods 33.95, discount share 1.00, VAT 2.10, the invoice's
      // extra cost 6.00 and a rounding of -0.50: 40.55.
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Purch_Rej_InvID, "
      "Items_cost, Disc_a, TaxAmount, Extra_cost, Own_Extra_cost, Net_cost, Amount, Deleted, Postponed) VALUES "
      "(1, 6, 908, 20240308, 1, 2, 903, 33.95, 1, 2.1, 6, 0, 40.55, 0, 0, 0)",
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, "
      "Unit_qty, Qty, Bonus_Qty, Qty_out, Cost, Return_id, Deleted) VALUES "
      "(1, 6, 908, 1, 'P500', 0, 20240308, 0, 2, 1, 4, 0, 4, 2.4875, 1, 0), "
      "(1, 6, 908, 2, 'AMX250', 0, 20240308, 0, 1, 1, 3, 1, 4, 8, 2, 0)",
      // Vendor offer 907: 6 costing 4.1667 (25.0002), extra cost 2.
      "INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Valid_end, Vendor_ID, Items_cost, Disc_a, Extra_cost, "
      "Net_cost, User_id, Deleted, Posted) VALUES (907, 20240307, 20240407, 2, 25, 0, 2, 27, 2, 0, 0)",
      "INSERT INTO Purchase_Offers_b (Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, Bonus_Qty, Cost, "
      "Price, Disc_a) VALUES (907, 1, 'AMX250', 20240307, 1, 1, 6, 0, 4.1667, 6, 0)",
  };
  for (const char* sql : rows) {
    const auto r = fixture->conn().exec(sql);
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  }
  ASSERT_TRUE(fixture->conn().commit());
}

// The PDF text with its line breaks kept and runs of blanks as one.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!(c == ' ' && !out.empty() && (out.back() == ' ' || out.back() == '\n'))) out += c;
  return out;
}

struct Case {
  const char* what;
  const char* templ;  // the template pair the print fills
  std::function<void()> print;
  // Each printed line: the item's name, then the figures it holds in that order.
  std::vector<std::pair<std::string, std::vector<std::string>>> lines;
  // The totals under the lines, each caption with its figure.
  std::vector<std::pair<std::string, std::string>> totals;
  std::vector<std::string> leavesOut;  // the rounded prices and totals of before
};

std::vector<Case> cases() {
  auto doc = [](const char* name, db::Params keys) { return [name, keys] { CallPrint(name, keys); }; };
  return {
      // 3 x 1.005 = 3.015: items total 3.02, shared out 1.01 + 1.01 + 1.00; less 0.02 is 3.00.
      {"sales invoice", "422", doc("PrintRep422", {1, 901}),
       {{"Panadol 500", {"1.005", "0.00", "1.005", "1.01"}},
        {"Amoxil 250", {"1.005", "0.00", "1.005", "1.01"}},
        {"Vitamin C", {"1.005", "0.00", "1.005", "1.00"}}},
       {{"Items total", "3.02"}, {"Discount", "0.02"}, {"VAT", "0.00"}, {"Rounding", "0.00"}, {"Net", "3.00"},
        {"Paid", "1.00"}, {"Due", "2.00"}},
       {"3.03", "1.01 1.01"}},
      // 4 x 34.6875 = 138.75 exactly.
      {"sales return", "450", doc("PrintRep450", {1, 902}),
       {{"Panadol 500", {"4", "34.6875", "0.00", "34.6875", "138.75"}}},
       {{"Items total", "138.75"}, {"Discount", "0.00"}, {"Tax", "0.00"}, {"Extra cost", "0.00"}, {"Net", "138.75"}},
       {"34.69"}},
      // The list price, both discounts of one unit, the net cost and quantity x net cost:
      // 1,000 x 2.4875 = 2,487.50; 20 x (12.50 - 3.00 - 1.50) = 20 x 8.00 = 160.00.
      {"purchase invoice", "437", doc("PrintRep437", {1, 903, 5}),
       {{"Panadol 500", {"2.4875", "0.00", "2.4875", "2,487.50"}},
        {"Amoxil 250", {"20", "12.50", "4.50", "8.00", "160.00"}}},
       {{"Items total", "2,647.50"}, {"Net", "2,647.50"}},
       {"2.49 "}},
      // 4 x 2.4875 = 9.95 and 3 x 8.00 = 24.00 (one box free): 33.95; less 1.00, plus 2.10,
      // 6.00 and -0.50 is 40.55.
      {"purchase return", "437_1", doc("PrintRep437_1", {1, 908}),
       {{"Panadol 500", {"4", "0", "2.4875", "9.95"}}, {"Amoxil 250", {"3", "1", "8.00", "24.00"}}},
       {{"Items total", "33.95"}, {"Discount", "1.00"}, {"Tax", "2.10"}, {"Extra cost", "6.00"},
        {"Rounding", "-0.50"}, {"Net", "40.55"}},
       {"2.49 "}},
      // 8 x 5.2031 = 41.6248 and 3 x 2.50 = 7.50: 49.1248, total 49.12, shared 41.62 + 7.50.
      {"till receipt", "443", [] { PrintRep443({1, 904, 1, std::string("50.00"), std::string("0.88")}); },
       {{"Panadol 500", {"5.2031", "8", "41.62"}}, {"Amoxil 250", {"2.50", "3", "7.50"}}},
       {{"Total", "49.12"}, {"Discount", "0.00"}, {"Rounding", "0.00"}, {"Net", "49.12"}},
       {"5.20 "}},
      // 3 x 5.2031 = 15.6093, the stored 15.61.
      {"till return", "451", [] { PrintRep451({1, 905}); },
       {{"Panadol 500", {"3", "5.2031", "15.61"}}},
       {{"Total", "15.61"}, {"VAT", "0.00"}, {"Extra cost", "0.00"}, {"Net refund", "15.61"}},
       {"5.20 "}},
      // 7 x (3.3333 - 0.3333) = 21.00 and 2 x 10.125 = 20.25: 41.25, less 1.25 is 40.00.
      {"sales offer", "441", doc("PrintRep441", {1, 906}),
       {{"Panadol 500", {"7", "3.3333", "0.3333", "3.00", "21.00"}},
        {"Amoxil 250", {"2", "10.125", "0.00", "10.125", "20.25"}}},
       {{"Items total", "41.25"}, {"Discount", "1.25"}, {"Extra cost", "0.00"}, {"Net", "40.00"}},
       {"3.33 ", "10.13"}},
      // 6 x 4.1667 = 25.0002: 25.00, plus 2.00 extra cost is 27.00.
      {"vendor offer", "463", doc("PrintRep463", {907}),
       {{"Amoxil 250", {"6", "4.1667", "0.00", "4.1667", "25.00"}}},
       {{"Items total", "25.00"}, {"Extra cost", "2.00"}, {"Net", "27.00"}},
       {"4.17"}},
  };
}

class PrintedMoney : public ::testing::TestWithParam<Engine> {};

// The line holding the first `caption` found from `from` on, and where it ends.
std::pair<std::string, std::size_t> lineWith(const std::string& text, const std::string& caption, std::size_t from) {
  const std::size_t at = text.find(caption, from);
  if (at == std::string::npos) return {{}, from};
  const std::size_t begin = text.rfind('\n', at), end = text.find('\n', at);
  const std::size_t b = begin == std::string::npos ? 0 : begin + 1, e = end == std::string::npos ? text.size() : end;
  return {text.substr(b, e - b), e};
}

TEST_P(PrintedMoney, LinesMultiplyOutAndAddUpToTheTotals) {
  addDocuments(GetParam());
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    ReportSession s({.engine = GetParam()});
    if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    RegisterDocumentPrints();
    const ReportRun run = reportkit::RunPrint(s, c.print);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    const std::string text = squeezed(run.text);
    std::size_t after = 0;  // the end of the last line read
    for (const auto& [item, figures] : c.lines) {
      // The figures stand in the item's line, in their order.
      const auto [line, end] = lineWith(text, item, 0);
      after = std::max(after, end);
      std::size_t at = line.find(item);
      ASSERT_NE(at, std::string::npos) << item << "\n" << text;
      for (const std::string& f : figures) {
        const std::size_t found = line.find(" " + f, at);
        EXPECT_NE(found, std::string::npos) << item << ": " << f << "\n" << line;
        if (found != std::string::npos) at = found + 1;
      }
    }
    // Each total under the lines, after its caption on its line.
    for (const auto& [caption, figure] : c.totals) {
      const std::string line = lineWith(text, caption, after).first;
      const std::size_t at = line.find(caption);
      EXPECT_TRUE(at != std::string::npos && line.find(" " + figure, at) != std::string::npos)
          << caption << " " << figure << "\n" << text;
    }
    for (const std::string& t : c.leavesOut) EXPECT_EQ(text.find(t), std::string::npos) << t << "\n" << text;
    // The columns keep their headings whole in both languages (the till's forms, whose
    // columns did not change, have no shaded headings to read).
    if (std::string(c.templ) == "443" || std::string(c.templ) == "451") continue;
    EXPECT_TRUE(reportkit::HeadingsWhole(s.files() + "Reports/" + c.templ + "e.fr3", run.pdf));
    ReportSession arabic({.engine = GetParam(), .arabic = true});
    const ReportRun inArabic = reportkit::RunPrint(arabic, c.print);
    ASSERT_TRUE(inArabic.shown()) << (inArabic.messages.empty() ? "" : inArabic.messages[0]);
    EXPECT_TRUE(reportkit::HeadingsWhole(arabic.files() + "Reports/" + c.templ + ".fr3", inArabic.pdf));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintedMoney, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return std::string(settingstest::EngineName(info.param)); });

}  // namespace
