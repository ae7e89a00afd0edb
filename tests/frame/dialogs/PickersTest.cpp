/*
 * Opens the invoice and invoice line pickers over a small seeded database and checks which rows
 * they list, what they calculate and what they hand back. Each test opens a picker inside the
 * session, finds the open form, reads its rows and then ends it by a button, a key or a double
 * click where an answer matters. The answer arrives through the callback as a result number, 1 for
 * a choice and 2 for giving up, with the chosen number read from the form.
 */
#include <gtest/gtest.h>

#include <set>

#include "DialogsSession.h"
#include "frame/dialogs/InvoicePickers.h"
#include "platform/db/Dataset.h"

namespace {

using dialogstest::DialogsSession;
using dialogstest::OpenForm;

// Collects one integer column as a set, so neither row order nor duplicates matter to the
// comparison, and a null dataset gives an empty set. The cursor ends on the first row again; tests
// that read fields right after this call depend on that.
std::set<int> column(db::Dataset* ds, const char* field) {
  std::set<int> out;
  if (!ds) return out;
  for (ds->First(); !ds->Eof(); ds->Next()) out.insert(static_cast<int>(ds->FieldByName(field).AsInteger()));
  ds->First();
  return out;
}

class Pickers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The separator takes the place of the slashes in the format, so 20240105 is shown as
    // 2024.01.05.
    s.module->SetupData->DateFormat = "yyyy/mm/dd";
    s.module->SetupData->DateSeparator = ".";
    // Sales invoices (type 7) of customers 5 and 6, one postponed, one purchase (type 1).
    s.exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Net_cost, Amount, Postponed)"
           " VALUES (1, 7, 10, 20240105, 5, 100, 40, 0), (1, 7, 11, 20240106, 5, 50, 0, 1),"
           " (1, 7, 12, 20240107, 6, 70, 70, 0), (1, 1, 13, 20240108, 5, 10, 0, 0)");
    s.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('A', 'صنف أ', 'Item A', 1),"
           " ('B', 'صنف ب', 'Item B', 1)");
    // The unit's own number is in Item_id here: 1 matches the Unit_id of the seeded lines and
    // gives them the name that the line picker shows.
    s.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')");
    // Lines of invoice 10: row 1 partly returned, row 2 wholly returned, row 3 in store 2,
    // row 4 deleted.
    s.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Exp_date, Unit_id,"
           " Unit_qty, Qty_out, Qty_in, Price, Disc_a, Deleted) VALUES"
           " (1, 7, 10, 1, 'A', 20240105, 20261231, 1, 1, 5, 2, 10, 1, 0),"
           " (1, 7, 10, 2, 'B', 20240105, 0, 1, 1, 3, 3, 10, 0, 0),"
           " (2, 7, 10, 3, 'A', 20240105, 0, 1, 1, 4, 0, 10, 0, 0),"
           " (1, 7, 10, 4, 'B', 20240105, 0, 1, 1, 4, 0, 10, 0, 1)");
    // Both lines belong to transaction 20 and differ in their cashier, 3 for row 1 and 4 for row
    // 2.
    s.exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Trans_date,"
           " Unit_id, Qty_out, Qty_in, Price) VALUES"
           " (1, 7, 20, 3, 1, 'A', 20240105, 1, 2, 0, 5), (1, 7, 20, 4, 2, 'B', 20240105, 1, 2, 0, 5)");
  }
  DialogsSession s{{.database = true}};
};

TEST_F(Pickers, CustomerFilterListsPostponedInvoicesToo) {
  std::vector<std::pair<int, int>> answers;
  s.t->run([&] {
    SelectCustInvoice([&](TUniFormCustInvoice& f, int r) { answers.push_back({r, f.SelTrans_id}); }, "Cust_id=5");
  });
  TUniFormCustInvoice* f = OpenForm<TUniFormCustInvoice>(*s.t);
  ASSERT_NE(f, nullptr);
  // Invoice 12 is left out because it belongs to customer 6, and 13 because it is a purchase.
  EXPECT_EQ(column(f->Rows(), "Trans_id"), (std::set<int>{10, 11}));
  std::string date;
  s.t->run([&] {
    // A failed ASSERT leaves only this lambda, not the test; date would then stay empty and fail
    // its own check below.
    ASSERT_TRUE(f->Rows()->Locate("Trans_id", db::Value(10)));
    date = f->Rows()->FieldByName("Trans_datestr").AsString();
  });
  // The cursor still stands on invoice 10: a net cost of 100 less the 40 paid leaves 60.
  EXPECT_EQ(f->Rows()->FieldByName("Due").AsCurrency(), Currency::fromInt(60));
  EXPECT_EQ(date, "2024.01.05");  // as the options write dates
  s.t->dblclick(*f, "G");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (std::pair<int, int>{1, 10}));
}

TEST_F(Pickers, WithoutFilterEveryCustomersOpenInvoices) {
  s.t->run([&] { SelectCustInvoice({}, ""); });
  TUniFormCustInvoice* f = OpenForm<TUniFormCustInvoice>(*s.t);
  ASSERT_NE(f, nullptr);
  // Without a filter the postponed invoice 11 drops out, unlike in the customer's own list, and
  // invoice 12 of customer 6 comes in.
  EXPECT_EQ(column(f->Rows(), "Trans_id"), (std::set<int>{10, 12}));
}

TEST_F(Pickers, SalesLinesWithQuantityLeftInTheStore) {
  std::vector<std::pair<int, int>> answers;
  s.t->run([&] {
    SalesSelectItem([&](TSalesSelectItem& f, int r) { answers.push_back({r, f.SelRow_id}); }, 1, 10, false);
  });
  TSalesSelectItem* f = OpenForm<TSalesSelectItem>(*s.t);
  ASSERT_NE(f, nullptr);
  // Row 2 has 3 out and 3 returned, so nothing is left of it; row 3 is in store 2 and row 4 is
  // deleted.
  EXPECT_EQ(column(f->Rows(), "Row_id"), std::set<int>{1});
  EXPECT_EQ(f->Rows()->FieldByName("Q").AsCurrency(), Currency::fromInt(3));
  // The quantity left is 5 - 2 = 3, and each unit costs 10 less a discount of 1, so 3 times 9
  // gives 27.
  EXPECT_EQ(f->Rows()->FieldByName("ItemCost").AsCurrency(), Currency::fromInt(27));
  EXPECT_EQ(f->Rows()->FieldByName("UnitNameA").AsString(), "علبة");
  std::string expiry;
  s.t->run([&] {
    f->Rows()->First();
    expiry = f->Rows()->FieldByName("Exp_datestr").AsString();
  });
  EXPECT_EQ(expiry, "2026.12.31");
  EXPECT_FALSE(f->findComponent("xQty")->Visible);
  // Enter in the grid chooses the row just as a double click does in the invoice picker.
  s.t->key(*f, "G", "Enter", false, false, false, "{\"row\":0,\"field\":\"Item_id\"}");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (std::pair<int, int>{1, 1}));
}

TEST_F(Pickers, PosLinesNeedTheCashier) {
  // The numbers are store 1, cashier 4 and transaction 20; with cashier 3 the list would hold row
  // 1 instead.
  s.t->run([&] { SalesSelectPOSItem({}, 1, 4, 20, true); });
  TSalesSelectPOSItem* f = OpenForm<TSalesSelectPOSItem>(*s.t);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(column(f->Rows(), "Row_id"), std::set<int>{2});
  EXPECT_TRUE(f->findComponent("xUnitPrice")->Visible);
}

TEST_F(Pickers, EmptyListSaysSoAndOkGivesZero) {
  std::vector<std::pair<int, int>> answers;
  s.t->run([&] {
    // Store 3 has no lines at all, which makes the list empty.
    SalesSelectItem([&](TSalesSelectItem& f, int r) { answers.push_back({r, f.SelRow_id}); }, 3, 10, false);
  });
  EXPECT_EQ(s.t->lastDialog().text, "No records.");
  TSalesSelectItem* f = OpenForm<TSalesSelectItem>(*s.t);
  ASSERT_NE(f, nullptr);
  s.t->click(*f, "btnOk");
  ASSERT_EQ(answers.size(), 1u);
  // OK on an empty list still reports result 1, so a caller has to look at the row number too: 0
  // means that no line was chosen.
  EXPECT_EQ(answers[0], (std::pair<int, int>{1, 0}));
}

TEST_F(Pickers, ABadFilterIsShownAndThePickerStillOpens) {
  s.t->run([&] { SelectCustInvoice({}, "No_such_column = 1"); });
  ASSERT_FALSE(s.t->messages().empty());
  // Said in the user's language; the database's text and the statement only in the log.
  const std::string shown = s.t->messages().back();
  EXPECT_EQ(shown.find("No_such_column"), std::string::npos) << shown;
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message.
  EXPECT_EQ(shown.rfind("The data could not be opened", 0), 0u) << shown;
  TUniFormCustInvoice* f = OpenForm<TUniFormCustInvoice>(*s.t);
  ASSERT_NE(f, nullptr);
  s.t->click(*f, "btnOk");
  EXPECT_EQ(f->SelTrans_id, 0);
}

TEST_F(Pickers, CancelAndEscapeGiveResultTwo) {
  std::vector<int> results;
  auto cb = [&](TUniFormCustInvoice&, int r) { results.push_back(r); };
  s.t->run([&] { SelectCustInvoice(cb, ""); });
  s.t->click(*OpenForm<TUniFormCustInvoice>(*s.t), "btnCancel");
  s.t->run([&] { SelectCustInvoice(cb, ""); });
  // The first picker was cancelled before this one opened, so the form found here is the second.
  s.t->key(*OpenForm<TUniFormCustInvoice>(*s.t), "G", "Escape", false, false, false, "{\"row\":0,\"field\":\"Trans_id\"}");
  EXPECT_EQ(results, (std::vector<int>{2, 2}));
}

}  // namespace
