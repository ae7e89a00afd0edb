#pragma once
// What the pharmacy-wide document tests on both engines start from: a database with store 1
// (and store 2, the branch, when asked), the cash customer 0 and customer C100 as 1, the
// general vendor 0 and vendor V100 as 1; a session of the documents once the test's own
// items are seeded; the books check at the end of every test; and the reads a test compares
// with figures worked by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DocumentSession.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "pos/PosInvoice.h"
#include "purchasing/PurchaseInvoice.h"
#include "sales/CashSale.h"
#include "sales/SalesInvoice.h"
#include "support/ExpectBooksBalance.h"

namespace docstest {

class PharmacyTest : public testing::TestWithParam<db::Kind> {
 protected:
  explicit PharmacyTest(bool withBranch = false) : withBranch_(withBranch) {}

  // The database and its parties; a derived SetUp seeds its items after it, unless it
  // skipped or failed, then calls startSession.
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec(std::string("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')") +
               (withBranch_ ? ", (2, 'الفرع', 'Branch')" : ""));
    seed->exec("INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2)");  // the prints' and reports' user
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES "
               "(0, '0', 'عميل نقدي', 'Cash customer'), (1, 'C100', 'عميل أول', 'First customer')");
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
               "(0, '0', 'مورد عام', 'General vendor', 1), (1, 'V100', 'مورد أول', 'First vendor', 1)");
  }
  bool ready() const { return !IsSkipped() && !HasFatalFailure(); }
  // The documents' session (cash customer 0, till 1) and the books as they stand now.
  void startSession() {
    one = std::make_unique<DocSession>(*database);
    one->settings->CashCustomer = 0;
    one->settings->POSNo = 1;
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    if (one) booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
  }

  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  int count(const std::string& sql) { return static_cast<int>(one->scalar(sql).AsInteger()); }
  // The rows a statement reads, each column as money, against the figures worked by hand.
  void expectMoneyRows(const std::string& sql, const db::Params& p, const std::vector<std::vector<const char*>>& rows) {
    const auto r = one->s.conn().query(sql, p);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), rows.size()) << sql;
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t c = 0; c < rows[i].size(); ++c)
        EXPECT_EQ(r.rows[i][c].AsCurrency(), C(rows[i][c])) << "row " << i << ", column " << c << "\n" << sql;
  }
  // The message boxes shown so far that are no question.
  std::size_t errors() {
    std::size_t n = 0;
    for (const auto& d : one->t->dialogs()) n += d.kind != "confirm";
    return n;
  }
  // The screen closed, whatever it asks answered No.
  void closeAndSayNo(ui::Form& f) {
    one->event([&] { f.Close(); });
    for (int i = 0; i < 5 && !one->t->openDialogs().empty(); ++i) one->t->answerLast(ui::mrNo);
  }

  // A purchase invoice of vendor V100 with one line typed into its grid as a person types it:
  // qty of the item's unit at the cost given, of the batch and expiry when given; the
  // questions it asks (the item's last cost) are answered with answer. Its number.
  int purchase(const std::string& item, int unit, const char* qty, const char* cost, int answer, int batch = 0,
               int exp = 0) {
    TPurchaseInvoice* f = one->open<TPurchaseInvoice>(false);
    EXPECT_NE(f, nullptr);
    if (!f) return 0;
    EXPECT_TRUE(one->event([&] { f->AddInvoice(); }));
    EXPECT_TRUE(one->event([&] {
      f->VendorCodeBox().Text = "V100";
      f->ResolveVendorCode();
    })) << one->lastMessage();
    const std::size_t shown = errors();
    EXPECT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
    const int row = f->Lines().RecNo() - 1;
    auto edit = [&](const std::string& field, const std::string& value) {
      one->t->event(*f, "G", "gridedit",
                    "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    };
    edit("Item_id", item);
    edit("Unit_id", std::to_string(unit));
    edit("Qty", qty);
    edit("Cost", cost);
    if (batch) edit("Batch_id", std::to_string(batch));
    if (exp) edit("Exp_date", std::to_string(exp));
    one->t->event(*f, "G", "gridpost");
    EXPECT_EQ(errors(), shown) << one->lastMessage();
    EXPECT_FALSE(f->Lines().IsEditing());
    for (int i = 0; i < 5 && !one->t->openDialogs().empty(); ++i) one->t->answerLast(answer);
    const int number = f->CurrentKey().Trans_id;
    one->event([&] { f->Close(); });
    return number;
  }
  // Lines typed into a document's grid as a person types them, each saved without a message.
  using TypedLine = std::vector<std::pair<const char*, const char*>>;
  void typeLines(TDocumentScreen& f, const std::vector<TypedLine>& lines) {
    for (const TypedLine& cells : lines) {
      const std::size_t shown = errors();
      ASSERT_TRUE(one->t->event(f, "G", "gridinsert", R"({"append":true})").ok());
      const int row = f.Lines().RecNo() - 1;
      for (const auto& [field, value] : cells)
        one->t->event(f, "G", "gridedit",
                      "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
      one->t->event(f, "G", "gridpost");
      ASSERT_EQ(errors(), shown) << one->lastMessage();
      ASSERT_FALSE(f.Lines().IsEditing());
    }
  }
  // A new sales invoice to customer 1.
  TSalesInvoice* salesInvoice() {
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    if (!f) return nullptr;
    EXPECT_TRUE(one->event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      f->Header().FieldByName("Cust_id").setAsInteger(1);
      f->Header().Post();
    })) << one->lastMessage();
    return f;
  }
  TSalesCashInvoice* cashInvoice() {
    TSalesCashInvoice* f = nullptr;
    one->t->run([&] { f = OpenSalesCashInvoice(); });
    return f;
  }
  TPosInvoice* till() {
    TPosInvoice* f = nullptr;
    one->t->run([&] {
      OpenPosInvoice();
      f = OpenDocumentScreen<TPosInvoice>();
    });
    return f;
  }

  BooksKept booksCheck;
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;

 private:
  bool withBranch_;
};

}  // namespace docstest
