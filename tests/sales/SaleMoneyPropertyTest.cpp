// Random sales invoices typed through the screen as a user types them (items with and
// without VAT, units with factors, line discounts as amount and percent, bonus, the
// header discount, extra cost, partial payments, line edits and deletes), then returned in
// parts. After every step the screen's totals, the stored header, the customer's and the
// cash box's ledgers and the printed invoice agree to the cent, the printed figures add up
// as printed, the VAT is what the discounted goods carry, and the full return brings the
// customer back to where the invoice found him. The books of the whole database balance.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <regex>

#include "DocumentSession.h"
#include "PrintedText.h"
#include "PropertySeed.h"
#include "foundation/session/UniMainModule.h"
#include "frame/dialogs/InvoicePickers.h"
#include "frame/reports/FormUrlView.h"
#include "frame/security/PrintRegistry.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Media.h"
#include "reports/prints/DocumentPrints.h"
#include "sales/SalesInvoice.h"
#include "sales/SalesReject.h"
#include "support/ExpectBooksBalance.h"

namespace docstest {
namespace {

namespace fs = std::filesystem;

class SaleMoneyProperty : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Max_credits) VALUES "
               "(0, '0', 'عميل نقدي', 'Sales Cash Customer', 0), (1, 'C100', 'عميل أول', 'First customer', 0)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'شريط', 'Strip'), (2, 'علبة', 'Box')");
    seed->item("A", "Amoxil");   // carries VAT
    seed->item("B", "Bandage");  // does not
    seed->unit("A", 1, "1", "2", "3");
    seed->unit("A", 2, "10", "20", "29.95");
    seed->unit("B", 1, "1", "8", "12.35");
    seed->unit("B", 2, "5", "40", "59.9");
    seed->exec("UPDATE Items SET Has_VAT = CASE WHEN Item_id = 'A' THEN 1 ELSE 0 END");
    seed->stockRow(1, "A", 0, 0, "5000", "0");
    seed->stockRow(1, "B", 0, 0, "5000", "0");
    baseline = books::TakeBaseline(seed->conn());
    one = std::make_unique<DocSession>(*database);
    one->settings->SalesTax = Currency::fromInt(15);
    // The shipped print templates, for the invoice's print.
    files = fs::temp_directory_path() / ("kestrum-salemoney-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(GetParam() == db::Kind::Sqlite ? 0 : 1));
    fs::remove_all(files);
    fs::create_directories(files);
    fs::copy(std::string(std::getenv("KESTRUM_SOURCE_DIR") ? std::getenv("KESTRUM_SOURCE_DIR") : ".") + "/files/Reports",
             files / "Reports", fs::copy_options::recursive);
    one->t->run([&] { one->module->AppPath = files.string() + "/"; });
    RegisterDocumentPrints();
  }
  void TearDown() override {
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
  Currency owed() {
    return money("SELECT COALESCE(SUM(Trans_debits), 0) - COALESCE(SUM(Trans_credits), 0) FROM Cust_ledger WHERE Cust_id = 1");
  }
  Currency cash() { return money("SELECT COALESCE(SUM(Trans_debits), 0) - COALESCE(SUM(Trans_credits), 0) FROM Cash_ledger"); }

  bool gridEdit(ui::Form& f, int row, const std::string& field, const std::string& value) {
    return one->t->event(f, "G", "gridedit",
                         "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}")
        .ok();
  }

  // The printed invoice's text.
  std::string printed(int id) { return PrintedText(*one, "PrintRep422", {1, id}); }
  // The figure printed beside a caption of the totals ("Net  38.30").
  static std::optional<Currency> figure(const std::string& text, const std::string& caption) {
    const std::regex line("(^|\\s)" + caption + "\\s+(-?[0-9,]+\\.[0-9]{2})[ \\t]*(\\n|$)");
    std::smatch m;
    if (!std::regex_search(text, m, line)) return std::nullopt;
    std::string digits = m[2];
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    return Currency::parse(digits);
  }

  // Everything that must agree after a step of invoice `id`.
  void agree(TSalesInvoice& f, int id, Currency owedBefore, Currency cashBefore, const std::string& step) {
    SCOPED_TRACE(step);
    auto stored = [&](const char* c) {
      return money(std::string("SELECT ") + c + " FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {id});
    };
    const Currency items = stored("Items_cost"), disc = stored("Disc_a"), tax = stored("TaxAmount"),
                   extra = stored("Extra_cost"), net = stored("Net_cost"), paid = stored("Amount");
    // Every stored figure is at the shown decimals, and they add up.
    for (Currency v : {items, disc, tax, extra, net, paid}) EXPECT_EQ(v, v.rounded(2)) << v.toString();
    EXPECT_EQ(items - disc + tax + extra, net);
    // The VAT is what the goods carry once the discount's share is off them.
    const auto r = one->s.conn().query(
        "SELECT Qty, Price, Disc_a, Disc_a_2, TaxPercent FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ?", {id});
    double goods = 0, vat = 0;
    for (const auto& row : r.rows) {
      const double g = row[0].AsFloat() * (row[1].AsFloat() - row[2].AsFloat() - row[3].AsFloat());
      goods += g;
      vat += g * row[4].AsFloat() / 100;
    }
    if (goods > 0) vat *= (goods - disc.toDouble()) / goods;
    // Each line's VAT is rounded to the cent once (half a cent at most), on its goods less
    // its share of the discount, itself to the cent (15 % of a cent at most).
    EXPECT_NEAR(tax.toDouble(), vat, (0.005 + 0.0015) * static_cast<double>(r.rows.size()) + 0.0001);
    EXPECT_NEAR(items.toDouble(), goods, 0.0051);
    // The screen shows what is stored.
    const db::Dataset& h = f.Header();
    EXPECT_EQ(h.FieldByName("Net_cost").DisplayText(), net.toFixed(2));
    EXPECT_EQ(h.FieldByName("TaxAmount").DisplayText(), tax.toFixed(2));
    EXPECT_EQ(h.FieldByName("Disc_a").DisplayText(), disc.toFixed(2));
    EXPECT_EQ(h.FieldByName("Items_cost").DisplayText(), items.toFixed(2));
    if (auto* rest = dynamic_cast<ui::Label*>(f.findComponent("lblRemainder"))) {
      EXPECT_EQ(rest->Caption.en, (net - paid).toFixed(2));
    }
    // The customer owes the net less what was paid; the box holds what was paid.
    EXPECT_EQ(owed() - owedBefore, net - paid);
    EXPECT_EQ(cash() - cashBefore, paid);
    // The print reads as a sum of the same figures.
    const std::string text = printed(id);
    ASSERT_FALSE(text.empty());
    const auto pItems = figure(text, "Items total"), pDisc = figure(text, "Discount"), pVat = figure(text, "VAT"),
               pExtra = figure(text, "Extra cost"), pRound = figure(text, "Rounding"), pNet = figure(text, "Net"),
               pPaid = figure(text, "Paid"), pDue = figure(text, "Due");
    ASSERT_TRUE(pItems && pDisc && pVat && pExtra && pRound && pNet && pPaid && pDue) << text;
    EXPECT_EQ(*pItems - *pDisc + *pVat + *pExtra + *pRound, *pNet) << text;
    EXPECT_EQ(*pItems, items);
    EXPECT_EQ(*pDisc, disc);
    EXPECT_EQ(*pNet - *pPaid, *pDue) << text;
    EXPECT_EQ(*pNet, net);
    EXPECT_EQ(*pVat, tax);
    EXPECT_EQ(*pPaid, paid);
    EXPECT_EQ(*pRound, Currency{});
  }

  // A return of qty of invoice line `row`, through the return screen and its picker.
  bool returnLine(int invoice, int row, const std::string& qty) {
    TSalesReject* f = one->open<TSalesReject>(true);
    if (!f) return false;
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      f->CheckTypedInvoice(invoice);
      f->Header().Post();
    });
    if (!one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok()) return false;
    TSalesSelectItem* p = nullptr;
    for (ui::Form* x : one->t->session().forms())
      if (auto* i = dynamic_cast<TSalesSelectItem*>(x); i && !i->closed()) p = i;
    if (!p || !p->Rows()) return false;
    int at = 0;
    for (p->Rows()->First(); !p->Rows()->Eof(); p->Rows()->Next(), ++at)
      if (p->Rows()->FieldByName("Row_id").AsInteger() == row) break;
    one->t->event(*p, "G", "gridrow", "{\"row\":" + std::to_string(at) + "}");
    if (!one->t->click(*p, "btnOk").ok()) return false;
    const int r = f->Lines().RecNo() - 1;
    gridEdit(*f, r, "Qty", qty);
    gridEdit(*f, r, "Bonus_Qty", "0");
    one->t->event(*f, "G", "gridpost");
    const bool ok = one->t->messages().size() == shown && !f->Lines().IsEditing();
    one->event([&] { f->Close(); });
    return ok;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  books::Baseline baseline;
  fs::path files;
};

TEST_P(SaleMoneyProperty, ScreenStoredLedgersAndPrintAgreeToTheCent) {
  std::mt19937 rng(proptest::Seed(GetParam() == db::Kind::Sqlite ? 62 : 162));
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto cents = [&](int lo, int hi) { return Currency::fromRaw(pick(lo, hi) * 100).toFixed(2); };
  for (int doc = 0; doc < 4; ++doc) {
    SCOPED_TRACE("document " + std::to_string(doc));
    const Currency owedBefore = owed(), cashBefore = cash();
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      f->Header().FieldByName("Cust_id").setAsInteger(1);
      f->Header().Post();
    })) << one->lastMessage();
    const int id = static_cast<int>(f->Header().FieldByName("Trans_ID").AsInteger());
    // Lines: an item, a unit, a quantity, sometimes a typed price, a discount as amount or
    // percent, a bonus.
    const int lines = pick(2, 5);
    for (int i = 0; i < lines; ++i) {
      ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
      const int row = f->Lines().RecNo() - 1;
      gridEdit(*f, row, "Item_id", pick(0, 1) ? "A" : "B");
      gridEdit(*f, row, "Unit_id", std::to_string(pick(1, 2)));
      gridEdit(*f, row, "Qty", std::to_string(pick(1, 6)));
      if (pick(0, 2) == 0) gridEdit(*f, row, "Price", cents(50, 9000));
      switch (pick(0, 3)) {
        case 0: gridEdit(*f, row, "Disc_b", std::to_string(pick(1, 25)) + ".5"); break;
        case 1: gridEdit(*f, row, "Disc_a", cents(1, 99)); break;
        default: break;
      }
      if (pick(0, 3) == 0) gridEdit(*f, row, "Bonus_Qty", "1");
      one->t->event(*f, "G", "gridpost");
      ASSERT_FALSE(f->Lines().IsEditing()) << one->lastMessage();
      agree(*f, id, owedBefore, cashBefore, "line " + std::to_string(i));
    }
    // The header: a discount as percent or amount, an extra cost, a partial payment.
    const Currency items = money("SELECT Items_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {id});
    const std::string discount = pick(0, 1) ? std::to_string(pick(1, 20)) + ".5" : std::string();
    const std::string box = discount.empty() ? "edtDisc_a" : "edtDisc_b";
    const std::string typed = discount.empty() ? Currency::fromRaw(items.raw() / pick(5, 30)).toFixed(2) : discount;
    ASSERT_TRUE(one->t->setText(*f, box, typed).ok());
    const std::string extra = pick(0, 1) ? cents(1, 500) : std::string("0");
    ASSERT_TRUE(one->t->setText(*f, "edtExtra_cost", extra).ok());
    ASSERT_TRUE(one->event([&] { f->Header().Post(); })) << one->lastMessage();
    agree(*f, id, owedBefore, cashBefore, "header discount");
    // A line's quantity changed, another line deleted.
    ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
    ASSERT_TRUE(gridEdit(*f, 0, "Qty", std::to_string(pick(1, 6))));
    one->t->event(*f, "G", "gridpost");
    ASSERT_FALSE(f->Lines().IsEditing()) << one->lastMessage();
    agree(*f, id, owedBefore, cashBefore, "line edit");
    ASSERT_TRUE(one->event([&] {
      f->Lines().Last();
      f->Lines().Delete();
    })) << one->lastMessage();
    agree(*f, id, owedBefore, cashBefore, "line delete");
    const Currency net = money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {id});
    ASSERT_TRUE(one->t->setText(*f, "edtAmount", Currency::fromRaw(net.raw() / 3).toFixed(2)).ok());
    ASSERT_TRUE(one->event([&] { f->Header().Post(); })) << one->lastMessage();
    agree(*f, id, owedBefore, cashBefore, "partial payment");
    // Unpaid again, then everything returned in parts: the customer is back where he was.
    ASSERT_TRUE(one->t->setText(*f, "edtAmount", "0").ok());
    ASSERT_TRUE(one->event([&] { f->Header().Post(); })) << one->lastMessage();
    agree(*f, id, owedBefore, cashBefore, "unpaid");
    ASSERT_TRUE(one->event([&] { f->Close(); }));
    const auto sold = one->s.conn().query("SELECT Row_id, Qty FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ? ORDER BY Row_id", {id});
    for (const auto& line : sold.rows) {
      const int row = static_cast<int>(line[0].AsInteger());
      const int qty = static_cast<int>(line[1].AsInteger());
      const int part = pick(0, qty - 1);
      if (part > 0) {
        ASSERT_TRUE(returnLine(id, row, std::to_string(part))) << one->lastMessage();
      }
      ASSERT_TRUE(returnLine(id, row, std::to_string(qty - part))) << one->lastMessage();
    }
    EXPECT_EQ(owed(), owedBefore) << "a full return credits the whole net";
    EXPECT_EQ(cash(), cashBefore);
  }
  ExpectBooksBalance(one->s.conn(), &baseline);
}

DOCUMENT_ENGINES(SaleMoneyProperty);

}  // namespace
}  // namespace docstest
