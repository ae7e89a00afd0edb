// The document and list prints: what each shows of the fixture's documents (and nothing
// of a document with the same number elsewhere), on both engines and in both languages,
// the receipt's template by pay mode with its amount in words, and the right checks.
#include "reports/prints/DocumentPrints.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/settings/AppSetupData.h"
#include "frame/documents/DocumentMoney.h"
#include "frame/routines/AmountInWords.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "platform/report/ReportTestSupport.h"
#include "reports/frame/ReportOpeners.h"
#include "reports/kit/ReportKit.h"
#include "StockDocumentRows.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;
using settingstest::Engine;

// The static is initialised on the first call alone, so RegisterDocumentPrints runs once per
// process however many prints the tests make. Both print helpers call this first, because
// CallPrint and OpenReport look the prints up by name and a test may be run on its own through a
// filter.
void registerOnce() {
  static const bool done = [] {
    RegisterDocumentPrints();
    return true;
  }();
  (void)done;
}

// The PDF text with its line breaks as blanks (a long text may wrap).
std::string flat(std::string text) {
  // Line breaks turn into blanks before the second loop runs, so that a break next to a blank is
  // merged with it. The other order would leave double blanks behind.
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::string out;
  // A blank is dropped when the text built so far already ends in one, so "Net \n 1,500.50" reads
  // "Net 1,500.50" and an expected text with single blanks finds it however the page spaced it. A
  // blank at the very start is kept, as there is nothing before it to compare with.
  for (char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

// pdftotext splits some Arabic ligatures of a word's end (the currency's name).
std::string withoutLastWord(const std::string& words) { return words.substr(0, words.rfind(' ')); }

// Runs a print by its registered name. The keys are positional and their order belongs to each
// print: PrintRep422 takes store and number, PrintRep437 store, number and type,
// PrintTransferVoucher the two stores, the number and whether purchase prices show. A swapped pair
// still compiles and asks for another document.
ReportRun printDoc(ReportSession& s, const std::string& name, db::Params keys) {
  registerOnce();
  return reportkit::RunPrint(s, [&] { CallPrint(name, keys); });
}

// The list prints name no document, so they are opened by their key through OpenReport and take no
// parameters.
ReportRun printList(ReportSession& s, const std::string& key) {
  registerOnce();
  return reportkit::RunPrint(s, [&] { OpenReport(key); });
}

// One print with what its page must and must not hold. The print is a function of the session, not
// just a name and keys, so that a case can change the setup before it prints, as the POS cash
// deposit does.
struct Case {
  const char* what;
  bool arabic;
  std::function<ReportRun(ReportSession&)> print;
  std::vector<std::string> shows;       // in this order
  // Texts of neighbouring documents in the fixture. Finding one means that the print picked up
  // rows by number alone, or by the wrong store, type or party.
  std::vector<std::string> leavesOut;
};

// The cases come in pairs that share a number where they can: sales invoice 21 is in stores 1 and
// 4, and each case leaves out the items of the other (Vitamin C in the first, Panadol and Amoxil
// in the second). When adding a document to the fixture, keep such texts distinct, or leavesOut
// stops proving anything.
std::vector<Case> cases() {
  // The returned function is called long after doc has returned, so it captures name and keys by
  // value. Capturing them by reference would leave it with dangling references.
  auto doc = [](const char* name, db::Params keys) {
    return [name, keys](ReportSession& s) { return printDoc(s, name, keys); };
  };
  auto list = [](const char* key) { return [key](ReportSession& s) { return printList(s, key); }; };
  return {
      {"sales invoice 21 of store 1", false, doc("PrintRep422", {1, 21}),
       {"Al Noor's Pharmacy", "Sales invoice", "21", "201 Al Amal Pharmacy", "Main branch", "Maadi", "Panadol 500",
        "300.00", "Amoxil 250", "56.00", "Net", "CR footer one"},
       {"Vitamin C", "D'Souza", "Deleted", "North branch"}},
      {"sales invoice 21 of store 4", false, doc("PrintRep422", {4, 21}),
       {"Sales invoice", "202 D'Souza Clinic", "North branch", "Hassan Ali", "Omar Saeed", "Vitamin C", "77.00",
        "Salma"},
       {"Panadol", "Amoxil", "Deleted"}},
      {"deleted sales invoice", false, doc("PrintRep422", {1, 24}), {"Deleted", "Panadol 500", "45.00"}, {"Amoxil"}},
      {"sales invoice in Arabic", true, doc("PrintRep422", {1, 21}),
       {"فاتورة مبيعات", "201", "الفرع الرئيسي", "بنادول ٥٠٠", "أموكسيل ٢٥٠", "56.00"},
       {"فيتامين سي", "ملغي"}},
      {"sales return", false, doc("PrintRep450", {1, 23}), {"Sales return", "23", "Al Amal Pharmacy", "Panadol 500", "30.00", "DEB footer one"},
       {"Amoxil", "Deleted"}},
      {"vendor adjustment sharing its number", false, doc("PrintRep421", {8, 7}),
       {"Adjustment voucher", "O'Neil Pharma", "60.00", "Vendor settlement"},
       {"Al Amal", "Customer settlement"}},
      {"customer adjustment", false, doc("PrintRep421", {8, 2}), {"Al Amal Pharmacy", "40.00", "Customer settlement"},
       {"O'Neil", "Vendor settlement"}},
      {"sales offer", false, doc("PrintRep441", {1, 41}),
       {"Sales offer", "41", "D'Souza Clinic", "Mona Fathy", "Amoxil 250", "270.00", "260.00"}, {"Panadol"}},
      {"purchase order 31 of store 1", false, doc("PrintRep420", {1, 31}),
       {"Purchase order", "31", "101 United Medicine Co.", "Main branch", "Panadol 500", "60"}, {"Vitamin C", "O'Neil"}},
      {"purchase order 31 of store 4", false, doc("PrintRep420", {4, 31}),
       {"Purchase order", "102 O'Neil Pharma", "North branch", "Vitamin C", "9"}, {"Panadol"}},
      {"lacking items", false, doc("PrintRep467", {1, 32}), {"Lacking items", "O'Neil Pharma", "Amoxil 250", "25"},
       {"Panadol"}},
      // The lines print their own amounts (100 x 10.00) and the totals the stored header's
      // net (the fixture's header holds 1,500.50 whatever its lines make).
      {"purchase invoice", false, doc("PrintRep437", {1, 5, 5}),
       {"Purchase invoice", "101 United Medicine Co.", "9001", "Panadol 500", "1,000.00", "Net 1,500.50"}, {"Amoxil"}},
      {"purchase return", false, doc("PrintRep437", {1, 7, 6}), {"United Medicine Co.", "Panadol 500", "120.00"},
       {"9001", "Amoxil"}},
      {"price request 51 of store 1 with the vendors asked", false, doc("PrintRep462", {1, 51}),
       {"Purchase price request", "51", "Main branch", "Amoxil 250", "15", "101 United Medicine Co.", "102 O'Neil Pharma"},
       {"Vitamin C", "Shifa Depot"}},
      {"vendor's purchase offer", false, doc("PrintRep463", {61}),
       {"Purchase offer", "61", "102 O'Neil Pharma", "Amoxil 250", "21.00", "420.00", "400.00"}, {"Panadol"}},
      {"collection of offer lines", false, doc("PrintRep464", {71}),
       {"Purchase offers collection", "71", "Best prices", "102 O'Neil Pharma", "Amoxil 250", "21.00", "420.00"},
       {"United Medicine"}},
      {"collection of lacking items", false, doc("PrintRep465", {81}),
       {"Lacking items collection", "81", "102 O'Neil Pharma", "Amoxil 250", "35", "36", "14", "North branch"},
       {"Vitamin C", "Shifa Depot"}},
      {"cash deposit on the receipt printer", false, doc("PrintVoucherDeposit", {9}),
       {"Cash deposit", "9", "700.00", "Morning cash", "Admin"}, {"Deleted", "Change fund"}},
      {"deleted cash draw voucher", false, doc("PrintRep440", {9}), {"Cash draw voucher", "Deleted", "250.00", "Salma"},
       {"Morning cash"}},
      // The day's vouchers, the deleted draw listed but out of the totals.
      {"day journal", false, doc("PrintDailyVouchers", {20240216}),
       {"Daily transactions", "16/02/2024", "Deposit", "700.00", "Draw", "Deleted", "250.00", "Total", "0.00", "700.00",
        "Record count = 2"},
       {"Customer Collecting", "Vendor"}},
      {"day journal in Arabic", true, doc("PrintDailyVouchers", {20240216}),
       {"الحركات المالية ليوم", "إيداع", "700.00", "سحب", "ملغي", "عدد الحركات = 2"}, {"Deposit"}},
      {"cash deposit of this point of sale", false,
       [](ReportSession& s) {
         // The deposit's key is its number alone; the terminal comes from the setup, so it has to
         // be set before the print runs. The texts left out, "Till one float" and 330.00, belong
         // to a different deposit.
         s.setup().POSNo = 2;
         return printDoc(s, "PrintRep468", {3});
       },
       {"POS cash deposit", "440.00", "Till two float", "Salma"}, {"Till one float", "330.00"}},
      {"bank details", true, doc("PrintRep458", {1}), {"بيانات بنك", "301", "بنك مصر", "Mr. Adel", "0225550101"}, {}},
      {"zones ordered by parent, then area", false, list("PrintRep400"), {"Zones & Cities", "Cairo", "Giza", "Maadi"}, {}},
      {"commissaries", false, list("PrintRep405"), {"Commissary list", "Hassan Ali", "Revenue", "Mona Fathy", "Profit"}, {}},
      {"drivers", true, list("PrintRep427"), {"قوائم السائقين", "Omar Saeed", "Night shift", "Karim Adel"}, {}},
      // Stock vouchers.
      {"receiving voucher 12 of store 1", false, doc("PrintReceivingVoucher", {1, 12}),
       {"Receiving voucher", "12", "01/03/2024", "Main branch", "Opening stock", "Panadol 500", "Box", "7.25", "9.50",
        "29.00", "38.00", "Amoxil 250", "Strip", "59.00", "78.00"},
       {"Vitamin C", "cancelled", "North branch"}},
      {"cancelled receiving voucher", false, doc("PrintReceivingVoucher", {1, 13}),
       {"Salma", "This voucher is cancelled", "Vitamin C"}, {"Panadol"}},
      {"receiving voucher in Arabic", true, doc("PrintReceivingVoucher", {1, 12}),
       {"سند إدخال", "الفرع الرئيسي", "بنادول ٥٠٠", "أموكسيل ٢٥٠", "78.00"}, {"فيتامين"}},
      {"cancelled outlay voucher", false, doc("PrintOutlayVoucher", {1, 12}),
       {"Outlay voucher", "Damaged", "This voucher is cancelled", "Panadol 500", "30/11/2026", "2 Box", "19.00"},
       {"Vitamin C"}},
      {"outlay voucher 14 of store 4", true, doc("PrintOutlayVoucher", {4, 14}),
       {"سند إخراج", "فرع الشمال", "فيتامين سي", "10.00"}, {"بنادول", "ملغ"}},
      {"adjustment made by a stocktaking", false, doc("PrintStockAdjustVoucher", {25}),
       {"Stock-adjust voucher", "25", "05/03/2024", "March count", "Stocktaking no. :", "7", "Panadol 500", "2.00",
        "14.50", "19.00", "Amoxil 250", "61.50", "90.00", "Total sales price out", "90.00", "Total sales price in", "19.00",
        "Total purch. price in", "14.50", "Total purch. price out", "61.50"},
       {"cancelled", "Vitamin C"}},
      {"cancelled adjustment typed by hand", false, doc("PrintStockAdjustVoucher", {26}),
       {"Stock-adjust voucher", "Broken box", "Stocktaking no. : 0", "This voucher is cancelled", "Vitamin C"},
       {"Panadol"}},
      {"adjustment in Arabic", true, doc("PrintStockAdjustVoucher", {25}),
       {"سند تسوية", "رقم سند الجرد", "بنادول ٥٠٠", "أموكسيل ٢٥٠"}, {"ملغ"}},
      {"transfer with purchase prices", false, doc("PrintTransferVoucher", {1, 4, 28, 1}),
       {"Transfer voucher", "From store :", "1 Main branch", "To store :", "4 North branch", "28", "To the north",
        "Salma", "Panadol 500", "Strip", "2.00", "7.25", "9.50", "14.50", "19.00", "Total price", "Total cost"},
       // The totals are those of the lines printed: the line that moved nothing is in neither.
       {"Amoxil", "cancelled", "219.00", "114.50"}},
      {"transfer without purchase prices", false, doc("PrintTransferVoucher", {1, 4, 28, 0}),
       {"Transfer voucher", "Panadol 500", "9.50", "19.00", "Total price"},
       {"Total cost", "114.50", "7.25", "219.00"}},
      {"transfer in Arabic", true, doc("PrintTransferVoucher", {1, 4, 28, 1}),
       {"سند تحويل أصناف", "فرع الشمال", "بنادول ٥٠٠", "19.00", "14.50"}, {"Amoxil", "219.00"}},
  };
}

class Prints : public ::testing::TestWithParam<Engine> {};

// Prints every case on the engine given and compares the page's text with the two lists of the
// case. The language is fixed when a session is built, so each case opens its own.
TEST_P(Prints, ShowTheirDocumentOnly) {
  // The receiving, outlay, adjustment and transfer cases need these rows. Prints.OfNothingSaySo
  // asks for them again on Sqlite, so the call has to stand being repeated within one process.
  stockprints::AddStockDocuments(GetParam());
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    ReportSession s({.engine = GetParam(), .arabic = c.arabic});
    // GTEST_SKIP returns from the whole test, not just from this turn of the loop, so an engine
    // without its database is reported as skipped at the first case.
    if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    // The two footers differ so that the page shows which one it took: sales invoice 21 expects
    // the CR text and sales return 23 the DEB text.
    s.setup().FirmInfo.CRFooter.Footer1 = "CR footer one";
    s.setup().FirmInfo.DebFoorer.Footer1 = "DEB footer one";
    const ReportRun run = c.print(s);
    // Stops here when nothing was shown, since the comparisons below would only repeat that
    // failure for each text. The first message, if there is one, gives the reason; the test for
    // empty keeps the index valid.
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    const std::string text = flat(run.text);
    // English pages read in the order laid out; pdftotext reads right-to-left rows mirrored.
    std::size_t at = 0;
    // Each search starts where the previous text was found, not after its end. Texts may therefore
    // overlap, but the same text listed twice in a row would match a single place; put another
    // text between them, as the stock adjustment does with its two 90.00.
    for (const std::string& t : c.shows) {
      const std::size_t found = text.find(t, at);
      EXPECT_NE(found, std::string::npos) << t << "\n" << text;
      // A missing text leaves the position where it was, so one absence does not make the texts
      // after it fail as well. Arabic cases keep searching from the start, which checks presence
      // but not order.
      if (found != std::string::npos && !c.arabic) at = found;
    }
    // This search covers the whole page in both languages, so an unwanted text fails the case
    // wherever it stands.
    for (const std::string& t : c.leavesOut) EXPECT_EQ(text.find(t), std::string::npos) << t << "\n" << text;
  }
}

// The generator ends each test's name with its engine, so a failure or a filter tells the engines
// apart by name and not by index.
INSTANTIATE_TEST_SUITE_P(Engines, Prints, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return std::string(settingstest::EngineName(info.param)); });

// Purchase invoice `number` of store 1 (its header as given) with two lines: 20 at 12.50 less
// 4.50 with 15 % VAT, and 3 at 12 less 1 and 1; added once per engine.
void addPurchaseInvoice(settingstest::EngineDb& fixture, Engine e, int number, const std::string& header) {
  // Keyed by engine and number, because the parameterised tests run once per engine in the same
  // process and a second insert would double the invoice's rows.
  static std::set<std::pair<Engine, int>> added;
  if (!added.insert({e, number}).second) return;
  const std::string n = std::to_string(number);
  // The header goes in first, then both lines. Cost holds the net price of one unit: 12.50 - 4.50
  // = 8 and 12 - 1 - 1 = 10, so the lines come to 20 x 8 + 3 x 10 = 190, which a header passed in
  // must carry as Items_cost. The VAT of a unit in the first line is 15 % of 8 = 1.20.
  for (const std::string& sql :
       {header, "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
                "Unit_id, Unit_qty, Qty, Qty_in, Price, Disc_a, Disc_a_2, Cost, TaxPercent, TaxAmount, Deleted) VALUES "
                "(1, 5, " + n + ", 1, 'P500', 0, 20240110, 0, 1, 1, 20, 20, 12.5, 4.5, 0, 8, 15, 1.2, 0), "
                "(1, 5, " + n + ", 2, 'AMX250', 0, 20240110, 0, 1, 1, 3, 3, 12, 1, 1, 10, 0, 0, 0)"}) {
    const auto r = fixture.conn().exec(sql);
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  }
  // Without the commit the rows would stay in this connection's transaction, unseen by a report
  // that reads through another one.
  ASSERT_TRUE(fixture.conn().commit());
}

// The purchase invoice's print computes its lines through the document arithmetic: a line's
// gross is its goods after its discounts (20 x (12.50 - 4.50) = 160.00, each discount taken
// once), the lines add up to the items total, and the header prints the money stored: the
// goods after the header discount plus the VAT on what that discount leaves of them.
TEST_P(Prints, PurchaseInvoiceLinesAddUpToItsTotals) {
  settingstest::EngineDb* fixture = reportkit::FixtureDb(GetParam());
  if (!fixture) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  // The number is given twice, here for the lines and inside the header's SQL as Trans_ID. The two
  // must agree, or the lines belong to no header.
  addPurchaseInvoice(*fixture, GetParam(), 95,
                     "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, "
                     "Disc_a, TaxAmount, Net_cost, Deleted, Postponed) VALUES "
                     "(1, 5, 95, 20240110, 1, 2, 190, 10, 22.74, 202.74, 0, 0)");
  ReportSession s({.engine = GetParam()});
  const ReportRun run = printDoc(s, "PrintRep437", {1, 95, 5});  // store, number, type
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  const std::string text = flat(run.text);
  // Unit price 12.50 less 4.50; 12.00 less 2.00 for the second line; items 190.00, header
  // discount 10.00, VAT 24 x 180 / 190 = 22.74, net 202.74.
  for (const char* t : {"12.50", "4.50", "160.00", "12.00", "2.00", "30.00", "190.00", "10.00", "22.74", "202.74"})
    EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
  // 70.00 is what the first line would come to with its discount taken twice: 20 x (12.50 - 4.50 -
  // 4.50) = 20 x 3.50. The search is for part of a text, so a figure such as 270.00 would fail it
  // too.
  for (const char* t : {"70.00", "825.00"}) EXPECT_EQ(text.find(t), std::string::npos) << t << "\n" << text;
}

// The amount printed after a caption of the totals (below the lines), without its
// thousands separators; "" when the caption is not there.
std::string totalAfter(const std::string& text, const std::string& caption) {
  // The search begins at "Items total", the first caption below the lines, so that a column
  // heading with the same word as a caption is passed over.
  const size_t from = text.find("Items total");
  if (from == std::string::npos) return {};
  const size_t at = text.find(caption, from);
  if (at == std::string::npos) return {};
  // Skips whatever stands between the caption and its figure. When no digit or minus follows, b is
  // npos, the loop does not start and the result is "".
  size_t b = text.find_first_of("-0123456789", at + caption.size());
  std::string out;
  // Reads on while the characters belong to a number: a minus counts only as the first one, and
  // commas are passed over, so "2,647.50" gives "2647.50". The cast to unsigned char is needed
  // because isdigit is undefined for negative values, which the bytes of non-English text can be.
  for (; b < text.size() && (std::isdigit(static_cast<unsigned char>(text[b])) || text[b] == '.' || text[b] == ',' ||
                             (out.empty() && text[b] == '-'));
       ++b)
    if (text[b] != ',') out += text[b];
  return out;
}

// The totals below the lines read as a sum, each figure once: items total less the discount,
// plus VAT, extra cost and the totals rounding is the net; the net less what was paid is due.
// A cancelled invoice prints with its "Deleted" band.
TEST_P(Prints, PurchaseInvoiceTotalsReadAsASum) {
  settingstest::EngineDb* fixture = reportkit::FixtureDb(GetParam());
  if (!fixture) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  // One statement adds two headers, but the helper adds lines for number 96 alone. Invoice 97 is a
  // deleted header with no lines and zero amounts, used for the band at the end.
  addPurchaseInvoice(*fixture, GetParam(), 96,
                     "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, "
                     "Disc_a, TaxAmount, Extra_cost, Net_cost, Amount, Deleted, Postponed) VALUES "
                     "(1, 5, 96, 20240110, 1, 2, 190, 10, 22.74, 5, 208, 100, 0, 0), "
                     "(1, 5, 97, 20240110, 1, 2, 0, 0, 0, 0, 0, 0, 1, 0)");
  ReportSession s({.engine = GetParam()});
  // Saved rounded to the whole: 190.00 - 10.00 + 22.74 + 5.00 = 207.74, stored as 208.00;
  // 100.00 paid. It prints so under the rounding it was saved with, and still so once the
  // settings round no more or round up to the half (208.00 again, not 207.74 or 208.50).
  const documents::TTotalsRounding options[] = {{true, false}, {false, false}, {false, true}};
  for (const documents::TTotalsRounding& o : options) {
    SCOPED_TRACE(std::string("rounding to the whole ") + (o.NearestInt ? "on" : "off") + ", to the half " +
                 (o.UpToHalf ? "on" : "off"));
    // The settings change on the open session between prints, so every round prints the same
    // stored invoice and only the settings differ.
    s.setup().UseTotalsAproxNearstInt = o.NearestInt;
    s.setup().UseTotalsAproxHieghtHalf = o.UpToHalf;
    const ReportRun run = printDoc(s, "PrintRep437", {1, 96, 5});
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    // Rounding is the stored net less the sum of the other figures, 208.00 - 207.74 = 0.26, and
    // due is 208.00 - 100.00 = 108.00. The amounts are compared as text, so they must be written
    // as totalAfter returns them, without thousands separators.
    const std::pair<const char*, const char*> rows[] = {
        {"Items total", "190.00"}, {"Discount", "10.00"}, {"Tax", "22.74"}, {"Extra cost", "5.00"},
        {"Rounding", "0.26"},      {"Net", "208.00"},     {"Paid", "100.00"}, {"Due", "108.00"}};
    // totalAfter looks only below the lines, while the count takes in the whole page, so a caption
    // repeated anywhere, even inside a column heading, fails here.
    for (const auto& [caption, amount] : rows) {
      EXPECT_EQ(totalAfter(run.text, caption), amount) << caption << "\n" << run.text;
      EXPECT_EQ(report_test::Count(run.text, caption), 1) << caption;
    }
    // Turns a printed figure back into Currency, so the sums below compare money and not floating
    // point. A missing caption gives a default Currency, because std::stod throws on an empty
    // string.
    const auto at = [&](const char* c) {
      const std::string v = totalAfter(run.text, c);
      return v.empty() ? Currency{} : Currency::fromDouble(std::stod(v));
    };
    // Checks the printed figures against one another: 190.00 - 10.00 + 22.74 + 5.00 + 0.26 =
    // 208.00.
    EXPECT_EQ(at("Items total") - at("Discount") + at("Tax") + at("Extra cost") + at("Rounding"), at("Net"));
    EXPECT_EQ(at("Net") - at("Paid"), at("Due"));
  }
  const ReportRun run = printDoc(s, "PrintRep437", {1, 96, 5});
  // Only a cancelled invoice carries the band.
  EXPECT_EQ(run.text.find("Deleted"), std::string::npos);
  // This invoice has no lines, yet it must still be shown, with its band.
  const ReportRun cancelled = printDoc(s, "PrintRep437", {1, 97, 5});
  ASSERT_TRUE(cancelled.shown());
  EXPECT_NE(cancelled.text.find("Deleted"), std::string::npos) << cancelled.text;
}

TEST(Receipt, TemplateByPayModeAndAmountInWords) {
  struct Mode {
    int number;
    bool arabic;
    std::vector<std::string> shows;
    std::vector<std::string> leavesOut;
  };
  // Receipt 2 is printed in both languages. Its Arabic words are computed with AmountToArabicWords
  // and not typed out, so that row checks that the print uses the function's wording for 150, not
  // that the wording is right; the English rows spell theirs out.
  const Mode modes[] = {
      {2, false, {"Receipt voucher", "Al Amal Pharmacy", "150.00", "Cash", "ONLY One Hundred And Fifty Riyals",
        "Cashier", "Manager"},
       {"Cheque", "Card"}},
      {4, false, {"D'Souza Clinic", "1,250.75", "One Thousand Two Hundred And Fifty Riyals and 75/100", "Cheque", "CH-778", "Misr Bank"}, {"Card No."}},
      {5, false, {"80.00", "Card", "VISA", "4111-22"}, {"Cheque"}},
      {6, false, {"12.00", "Cash"}, {"Cheque", "Card"}},  // an unknown pay mode prints as cash
      {2, true, {"سند قبض", "201", "150.00", "فقط " + withoutLastWord(AmountToArabicWords(Currency::fromInt(150)))}, {"ONLY"}},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(std::to_string(m.number) + (m.arabic ? " Arabic" : " English"));
    ReportSession s({.arabic = m.arabic});
    // The captions come from the setup, so they must be set before the print; receipt 2 in English
    // expects both on its page.
    s.setup().Audit_1[1] = "Cashier";
    s.setup().Audit_1[5] = "Manager";
    const ReportRun run = printDoc(s, "PrintRep413", {m.number, 0});
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    // The amount in words is long enough to wrap, so the text is flattened before it is searched.
    // The order of the texts is not checked here.
    const std::string text = flat(run.text);
    for (const std::string& t : m.shows) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
    for (const std::string& t : m.leavesOut) EXPECT_EQ(text.find(t), std::string::npos) << t << "\n" << text;
  }
}

// Print on a document not saved yet (number 0) or not there: the print says there is
// nothing to print, in the session's language, and shows no blank page.
TEST(Prints, OfNothingSaySo) {
  // The last two prints below ask for vouchers that exist under other stores. Without these rows
  // they would find nothing in any case, and the test would no longer show that the store is part
  // of the key.
  stockprints::AddStockDocuments(Engine::Sqlite);
  const std::pair<const char*, db::Params> prints[] = {
      {"PrintRep422", {1, 0}},          {"PrintRep420", {1, 0}},           {"PrintRep450", {1, 999}},
      {"PrintStockAdjustVoucher", {0}}, {"PrintTransferVoucher", {1, 4, 0, 1}}, {"PrintOutlayVoucher", {1, 0}},
      {"PrintReceivingVoucher", {1, 0}}, {"PrintRep463", {0}},
      {"PrintOutlayVoucher", {1, 14}},  // outlay voucher 14 is one of store 4
      {"PrintTransferVoucher", {1, 1, 28, 1}},  // transfer 28 went to store 4
  };
  for (bool arabic : {false, true}) {
    for (const auto& [name, keys] : prints) {
      SCOPED_TRACE(std::string(name) + (arabic ? " Arabic" : " English"));
      ReportSession s({.arabic = arabic});
      const ReportRun run = printDoc(s, name, keys);
      EXPECT_FALSE(run.shown());
      // Comparing the whole vector demands exactly one message, so a second one, or the same one
      // given twice, fails as well.
      EXPECT_EQ(run.messages, std::vector<std::string>{arabic ? "لا يوجد ما يطبع: المستند فارغ أو لم يحفظ بعد."
                                                              : "There is nothing to print: the document is empty or "
                                                                "not saved yet."});
    }
  }
}

// Takes the open right away from a user, print by print. Each call uses the same keys as a print
// shown by an earlier test, so an empty run here comes from the right and not from a missing
// document.
TEST(PrintRights, SilentOrWithTheMessage) {
  struct Right {
    const char* key;
    std::function<ReportRun(ReportSession&)> print;
    // True when the refusal must give the message, false when the print must do nothing without a
    // word. The two kinds are mixed among the prints, so a new print needs its own value here.
    bool message;
  };
  const Right rights[] = {
      {"Rep450_ReturnInvoice", [](ReportSession& s) { return printDoc(s, "PrintRep450", {1, 23}); }, false},
      {"Rep413_CollectingReceipt", [](ReportSession& s) { return printDoc(s, "PrintRep413", {2, 0}); }, false},
      {"Rep_404", [](ReportSession& s) { return printDoc(s, "PrintDailyVouchers", {20240216}); }, false},
      {"Rep400_AreaTree", [](ReportSession& s) { return printList(s, "PrintRep400"); }, false},
      {"Rep422_SalesInvoice", [](ReportSession& s) { return printDoc(s, "PrintRep422", {1, 21}); }, true},
      {"Rep420_PO", [](ReportSession& s) { return printDoc(s, "PrintRep420", {1, 31}); }, false},
      {"Rep405_CommList", [](ReportSession& s) { return printList(s, "PrintRep405"); }, true},
      {"Rep465_ItemLackingCollection", [](ReportSession& s) { return printDoc(s, "PrintRep465", {81}); }, true},
      {"Rep458_BankDetails", [](ReportSession& s) { return printDoc(s, "PrintRep458", {1}); }, true},
      {"Rep467_PurchaseLackingItems", [](ReportSession& s) { return printDoc(s, "PrintRep467", {1, 32}); }, true},
      // Stock vouchers.
      {"Rep409_ReceivingVoucher", [](ReportSession& s) { return printDoc(s, "PrintReceivingVoucher", {1, 12}); }, false},
      {"Rep410_OutlayVoucher", [](ReportSession& s) { return printDoc(s, "PrintOutlayVoucher", {4, 14}); }, true},
  };
  for (const Right& r : rights) {
    SCOPED_TRACE(r.key);
    // Only the right under test is passed, and as closed, so a print that checked some other key
    // would not be refused by this entry.
    ReportSession s({.user = 3, .rights = {reportkit::OpenRight(r.key, false)}});
    const ReportRun run = r.print(s);
    EXPECT_FALSE(run.shown());
    // In the silent branch messages[0] is read only when the expectation fails, which means the
    // vector has an element; googletest does not evaluate the streamed part on success.
    if (r.message)
      EXPECT_EQ(run.messages, std::vector<std::string>{"You do not have permission to do this task"});
    else
      EXPECT_TRUE(run.messages.empty()) << run.messages[0];
  }
}

}  // namespace
