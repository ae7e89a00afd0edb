// A booking's money, typed on its screen, is what its invoice charges: VAT items beside an
// item without VAT, with a header discount, at 15 %. The booking's screen, stored header and
// print, then the invoice each way of converting it makes (the bookings' list with a typed
// book id; the booking screen's own Convert while a sale already carries the booking's number
// as its book id), the invoice's screen, stored lines and header and print, the customer's
// ledger and statement, all against figures worked out by hand. A discount typed as a
// percent on the booking takes its amount off the net as on the sales invoice.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>

#include "DocumentSession.h"
#include "PrintedText.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "frame/reports/FormUrlView.h"
#include "frame/security/PrintRegistry.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Media.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/sales/Rep430.h"
#include "sales/BookingPost.h"
#include "sales/ItemBooking.h"
#include "sales/SalesInvoice.h"
#include "support/ExpectBooksBalance.h"

namespace docstest {
namespace {

namespace fs = std::filesystem;

// The booking typed in every case, worked out by hand:
//   AMX (VAT)  2 x 47.20 = 94.40
//   GLV (VAT) 12 x  3.15 = 37.80
//   VTC (none) 3 x 20.00 = 60.00      goods 192.20
// A header discount of 7.99 spread over the goods: 7.99 x 94.40 / 192.20 = 3.924..,
// 7.99 x 37.80 / 192.20 = 1.571.., 7.99 x 60.00 / 192.20 = 2.494..; the cents floored
// (3.92, 1.57, 2.49) leave one, which goes to the largest remainder (AMX's .433 against
// VTC's .427): shares 3.93, 1.57, 2.49.
// VAT at 15 % of what each VAT line charges after its share:
//   AMX (94.40 - 3.93) x 15 % = 13.5705 -> 13.57 (6.785 a box)
//   GLV (37.80 - 1.57) x 15 % =  5.4345 ->  5.43 (0.4525 a piece)
// VAT 19.00; net 192.20 - 7.99 + 19.00 = 203.21. The same lines without the discount's
// shares would carry 19.83 of VAT; without VAT at all the net would be 184.21.
struct TFigures {
  const char *goods, *discount, *vat, *net;
};
constexpr TFigures kBooked{"192.20", "7.99", "19.00", "203.21"};

class BookingInvoiceMoney : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES "
               "(0, '0', 'نقدي', 'Cash', 1), (602, '602', 'صيدلية الشفاء', 'Shifa pharmacy', 1)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')");
    seed->item("AMX", "Amoxil");
    seed->item("GLV", "Gloves");
    seed->item("VTC", "Vitamin C");
    seed->unit("AMX", 1, "1", "30", "47.2");
    seed->unit("GLV", 1, "1", "2", "3.15");
    seed->unit("VTC", 1, "1", "12", "20");
    seed->exec("UPDATE Items SET Has_VAT = CASE WHEN Item_id = 'VTC' THEN 0 ELSE 1 END");
    for (const char* item : {"AMX", "GLV", "VTC"}) seed->stockRow(1, item, 0, 0, "100", "0");
    one = std::make_unique<DocSession>(*database);
    one->settings->SalesTax = C("15");
    files = fs::temp_directory_path() / ("kestrum-bookingmoney-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(GetParam() == db::Kind::Sqlite ? 0 : 1));
    fs::remove_all(files);
    fs::create_directories(files);
    fs::copy(std::string(std::getenv("KESTRUM_SOURCE_DIR") ? std::getenv("KESTRUM_SOURCE_DIR") : ".") + "/files/Reports",
             files / "Reports", fs::copy_options::recursive);
    one->t->run([&] { one->module->AppPath = files.string() + "/"; });
    RegisterDocumentPrints();
    today = TodayIntDate();
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
    std::error_code ec;
    if (!files.empty()) fs::remove_all(files, ec);
  }

  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  Currency floating(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : Currency::fromDouble(v.AsFloat()).rounded(4);
  }

  // The booking above typed on its screen for customer 602: the lines through the grid, then
  // the discount typed into its box (`box`: the amount or the percent). Left open.
  TBookEdit* typedBooking(const char* box, const char* typed) {
    TBookEdit* f = one->open<TBookEdit>(true);
    if (!f) return nullptr;
    EXPECT_TRUE(one->event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      f->Header().FieldByName("Cust_id").setAsInteger(602);
      f->Header().Post();
    })) << one->lastMessage();
    EXPECT_TRUE(one->addLine(*f, "AMX", "2", "47.20")) << one->lastMessage();
    EXPECT_TRUE(one->addLine(*f, "GLV", "12", "3.15")) << one->lastMessage();
    EXPECT_TRUE(one->addLine(*f, "VTC", "3", "20")) << one->lastMessage();
    EXPECT_TRUE(one->t->setText(*f, box, typed).ok()) << one->lastMessage();
    EXPECT_TRUE(one->event([&] { f->Header().Post(); })) << one->lastMessage();
    return f;
  }

  // A header's money on its screen, stored, and in its lines' VAT columns (Row_id order).
  void expectHeader(const db::Dataset& h, int type, int id, const TFigures& want, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(h.FieldByName("Items_cost").DisplayText(), want.goods);
    EXPECT_EQ(h.FieldByName("Disc_a").DisplayText(), want.discount);
    EXPECT_EQ(h.FieldByName("TaxAmount").DisplayText(), want.vat);
    EXPECT_EQ(h.FieldByName("Net_cost").DisplayText(), want.net);
    const db::Params key{type, id};
    EXPECT_EQ(money("SELECT Items_cost FROM Trans_a WHERE Trans_type = ? AND Trans_ID = ?", key), C(want.goods));
    EXPECT_EQ(money("SELECT Disc_a FROM Trans_a WHERE Trans_type = ? AND Trans_ID = ?", key), C(want.discount));
    EXPECT_EQ(floating("SELECT TaxAmount FROM Trans_a WHERE Trans_type = ? AND Trans_ID = ?", key), C(want.vat));
    EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = ? AND Trans_ID = ?", key), C(want.net));
  }
  // Each line's rate and the VAT of one unit it was charged (after its share of the discount).
  std::string lineVat(int type, int id) {
    const auto r = one->s.conn().query(
        "SELECT Item_id, TaxPercent, TaxAmount FROM Trans_b WHERE Trans_type = ? AND Trans_id = ? ORDER BY Row_id",
        {type, id});
    EXPECT_TRUE(r.ok) << r.error;
    std::string out;
    for (const auto& row : r.rows)
      out += row[0].AsString() + " " + Currency::fromDouble(row[1].AsFloat()).toString() + "% " +
             Currency::fromDouble(row[2].AsFloat()).rounded(4).toString() + "; ";
    return out;
  }

  // The text of a print routine's PDF for the keys.
  std::string printed(const char* routine, const db::Params& keys) { return PrintedText(*one, routine, keys); }
  // The figure printed right of a caption ("Net   203.21"), as text.
  static std::string figure(const std::string& text, const std::string& caption) {
    const std::regex line("(^|\\s)" + caption + "\\s+(-?[0-9,]+\\.[0-9]{2})[ \\t]*(\\n|$)");
    std::smatch m;
    return std::regex_search(text, m, line) ? std::string(m[2]) : std::string("(no " + caption + ")");
  }

  // The customer's statement of today: each line's number, net and balance after it.
  std::string statement() {
    TRep430& rep = one->t->open<TRep430>();
    std::string day;
    one->t->run([&] { day = SessionDateText(today); });
    EXPECT_TRUE(one->t->setText(rep, "CustCode", "602").ok());
    EXPECT_TRUE(one->t->setText(rep, "DateRange_a", day).ok());
    EXPECT_TRUE(one->t->setText(rep, "DateRange_b", day).ok());
    const std::size_t shown = one->t->messages().size();
    EXPECT_TRUE(one->t->click(rep, "btnOk").ok()) << one->lastMessage();
    EXPECT_EQ(one->t->messages().size(), shown) << one->lastMessage();
    std::string out;
    for (const TStatementLine& l : rep.Lines())
      out += std::to_string(l.Trans_id) + ": " + l.Net_cost.toFixed(2) + " -> " + (l.ED - l.EC).toFixed(2) + "; ";
    for (ui::Form* x : one->t->session().forms())
      if (auto* v = dynamic_cast<TFormUrlView*>(x); v && !v->closed()) one->event([&] { v->Close(); });
    one->event([&] { rep.Close(); });
    return out;
  }

  // The invoice `id` made of the booking, held to the booking's figures everywhere.
  void expectInvoice(int id, const std::string& way) {
    SCOPED_TRACE(way);
    EXPECT_EQ(lineVat(7, id), "AMX 15% 6.785; GLV 15% 0.4525; VTC 0% 0; ");
    TSalesInvoice* inv = one->open<TSalesInvoice>(true);
    ASSERT_NE(inv, nullptr);
    ASSERT_TRUE(one->event([&] { inv->GotoKey({1, 7, id}); })) << one->lastMessage();
    ASSERT_EQ(inv->CurrentKey().Trans_id, id);
    expectHeader(inv->Header(), 7, id, kBooked, "the invoice");
    one->event([&] { inv->Close(); });
    const std::string text = printed("PrintRep422", {1, id});
    EXPECT_EQ(figure(text, "Items total"), "192.20") << text;
    EXPECT_EQ(figure(text, "Discount"), "7.99") << text;
    EXPECT_EQ(figure(text, "VAT"), "19.00") << text;
    EXPECT_EQ(figure(text, "Net"), "203.21") << text;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  fs::path files;
  int today = 0;
};

TEST_P(BookingInvoiceMoney, ABookingChargesItsVatAndDiscountThroughEitherConversion) {
  // Sales 1 and 2 of the cash customer took their own numbers as book numbers, as invoices
  // typed without one do: the numbers of the first two bookings are taken.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, book_id, Items_cost, Net_cost, "
             "Amount, Deleted, Posted, Postponed) VALUES (1, 7, 1, ?, 0, 1, 0, 0, 0, 0, 0, 0), "
             "(1, 7, 2, ?, 0, 2, 0, 0, 0, 0, 0, 0)",
             {today, today});
  int bookings[2] = {0, 0};
  for (int& id : bookings) {
    TBookEdit* f = typedBooking("edtDisc_a", "7.99");
    ASSERT_NE(f, nullptr);
    id = f->CurrentKey().Trans_id;
    expectHeader(f->Header(), 9, id, kBooked, "the booking " + std::to_string(id));
    EXPECT_EQ(lineVat(9, id), "AMX 15% 6.785; GLV 15% 0.4525; VTC 0% 0; ");
    const std::string text = printed("PrintWebBooking", {1, id});
    EXPECT_EQ(figure(text, "Items total"), "192.20") << text;
    EXPECT_EQ(figure(text, "Discount"), "7.99") << text;
    EXPECT_EQ(figure(text, "Tax :"), "19.00") << text;
    EXPECT_EQ(figure(text, "Total"), "203.21") << text;
    one->event([&] { f->Close(); });
  }
  ASSERT_EQ(bookings[0], 1);
  ASSERT_EQ(bookings[1], 2);
  EXPECT_EQ(money("SELECT COUNT(*) FROM Cust_ledger WHERE Cust_id = 602"), Currency{}) << "a booking moves no money";

  // Sales > Booking to invoice, book id 500: invoice 3.
  ASSERT_TRUE(one->event([&] {
    auto& list = ui::FormInstance<TSalesPost2>();
    list.OpenLists();
    list.Convert(1, 1, "500");
  })) << one->lastMessage();
  EXPECT_EQ(one->lastMessage(), "Items booking record posted to invoice no. (3)");
  expectInvoice(3, "from the bookings' list");

  // The booking screen's Convert to Inv on booking 2: its own number is sale 2's book number.
  TBookEdit* f = one->open<TBookEdit>(true);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] { f->GotoKey({1, 9, 2}); }));
  ASSERT_EQ(f->CurrentKey().Trans_id, 2);
  auto convert = [&](const char* book) {
    ASSERT_TRUE(one->event([&] { f->ConvertToInvoice(); })) << one->lastMessage();
    EXPECT_EQ(one->lastMessage(), "Will post Items booking record (2) to a sales invoice");
    one->t->answerLast(ui::mrYes);
    EXPECT_EQ(one->lastMessage(), "Enter Book ID");
    one->t->answerLast(ui::mrOk, book);
  };
  const std::string before = seed->everything();
  convert("2");
  EXPECT_EQ(one->lastMessage(), "Repeated book id");
  EXPECT_EQ(seed->everything(), before);
  convert("501");
  EXPECT_EQ(one->lastMessage(), "Items booking record posted to invoice no. (4)");
  one->event([&] { f->Close(); });
  expectInvoice(4, "from the booking screen");
  EXPECT_EQ(money("SELECT book_id FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 4"), C("501"));

  // The customer owes both nets, 2 x 203.21, and his statement lists them.
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 602"), C("406.42"));
  EXPECT_EQ(statement(), "3: 203.21 -> 203.21; 4: 203.21 -> 406.42; ");
}

TEST_P(BookingInvoiceMoney, ADiscountTypedAsAPercentTakesItsAmountOffTheNet) {
  // 4 % of 192.20 = 7.688 -> 7.69, spread 3.78, 1.51, 2.40 (769 cents: 377.69.., 151.23..,
  // 240.06.. floored leave one cent, to AMX); VAT (94.40 - 3.78) x 15 % = 13.593 -> 13.59
  // and (37.80 - 1.51) x 15 % = 5.4435 -> 5.44, 19.03; net 192.20 - 7.69 + 19.03 = 203.54.
  TBookEdit* f = typedBooking("edtDisc_b", "4");
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  expectHeader(f->Header(), 9, id, {"192.20", "7.69", "19.03", "203.54"}, "the percent typed");
  EXPECT_EQ(money("SELECT Disc_b FROM Trans_a WHERE Trans_type = 9"), C("4"));
  EXPECT_EQ(lineVat(9, id), "AMX 15% 6.795; GLV 15% 0.4533; VTC 0% 0; ");
  // A fourth VTC moves the goods to 212.20, the discount follows its percent: 8.488 -> 8.49,
  // spread 849 cents: 377.66.., 151.22.., 320.10.. -> 377, 151, 320 and one cent to AMX:
  // 3.78, 1.51, 3.20; VAT 13.59 + 5.44 = 19.03; net 212.20 - 8.49 + 19.03 = 222.74.
  ASSERT_TRUE(one->event([&] {
    f->Lines().Last();
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsCurrency(C("4"));
    f->Lines().Post();
  })) << one->lastMessage();
  expectHeader(f->Header(), 9, id, {"212.20", "8.49", "19.03", "222.74"}, "a line more");
}

DOCUMENT_ENGINES(BookingInvoiceMoney);

}  // namespace
}  // namespace docstest
