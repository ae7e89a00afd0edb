// The pickers of vendors, customers, banks, stores and terminals: active-only lists,
// every customer through GetSelectCustForm, a Find without a match, the vendor picker's
// place over the main form, empty lists, the store picker's condition and right, and the
// terminals without a serial.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "masters/BankEdit.h"
#include "masters/CustPicker.h"
#include "masters/POSEdit.h"
#include "masters/StoreEdit.h"
#include "masters/VendorEdit.h"

namespace masterstest {
namespace {

// Shows each picker as a caller would, with a callback, then looks the open form up by its type
// and reads its rows or sends it keys and clicks. SetUp replaces the vendors and customers with a
// few known rows, some inactive, so the expected ids can be written out. Where a test shows a
// second picker of the same type, it closes the first one before. The store picker has a test
// without the fixture, because it needs stores of its own and a second session with a right taken
// away.
class Pickers : public ::testing::Test {
 protected:
  void SetUp() override {
    s.exec("Delete From Vendors");
    s.exec("Delete From Customers");
    s.exec(
        "Insert Into Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) Values"
        " (0, '0', 'مورد عام', 'General Vendor', 1), (1, 'V1', 'النور', 'Nour', 1), (2, 'V2', 'الأمل', 'Amal', 0)");
    s.exec(
        "Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_active) Values"
        " (-1, 'CC', 'عميل آجل', 'Credit', 1), (0, '0', 'عميل نقدي', 'Cash', 1), (4, 'C4', 'سامي', 'Sami', 0),"
        " (5, 'C5', 'سمير', 'Samir', 1)");
  }
  // Reads one column of the open picker of type P. With no such picker the result is an empty
  // list, so a test that expects no rows must first check that the form is there.
  template <class P>
  std::vector<std::string> ids(const std::string& field) {
    P* p = s.form<P>();
    return p ? Column(*p->Rows(), field) : std::vector<std::string>{};
  }
  MasterSession s;
  std::vector<int> answers;
};

TEST_F(Pickers, ActiveOnlyNeverListsAnInactiveRowAndAllListsEvery) {
  s.t().run([&] { ShowSelectVendor([](TUniFormSelectVendor&, int) {}, true); });
  EXPECT_EQ(ids<TUniFormSelectVendor>("Vendor_id"), (std::vector<std::string>{"0", "1"}));
  s.t().click(*s.form<TUniFormSelectVendor>(), "btnCancel");
  s.t().run([&] { ShowSelectVendor([](TUniFormSelectVendor&, int) {}, false); });
  EXPECT_EQ(ids<TUniFormSelectVendor>("Vendor_id"), (std::vector<std::string>{"0", "1", "2"}));
  s.t().click(*s.form<TUniFormSelectVendor>(), "btnCancel");

  s.t().run([&] { SelectCust([](TUniFormSelectCust&, int) {}, true); });
  EXPECT_EQ(ids<TUniFormSelectCust>("Cust_id"), (std::vector<std::string>{"-1", "0", "5"}));
  s.t().click(*s.form<TUniFormSelectCust>(), "btnCancel");
  // The instance others show themselves lists every customer, after an active-only list.
  s.t().run([&] { GetSelectCustForm().ShowModal([](int) {}); });
  EXPECT_EQ(ids<TUniFormSelectCust>("Cust_id"), (std::vector<std::string>{"-1", "0", "4", "5"}));
}

TEST_F(Pickers, EnterConfirmsTheRowEscapeCancels) {
  std::vector<std::pair<int, int>> got;  // result, id
  // Opens a fresh picker for each round; its callback appends to got, so the list also shows how
  // often callbacks ran.
  auto show = [&] {
    s.t().run([&] {
      SelectCust([&got](TUniFormSelectCust& p, int r) { got.emplace_back(r, p.SelCust_id); }, false);
    });
    return s.form<TUniFormSelectCust>();
  };
  // Both numbers are real customers, cash (0) and credit (-1), so neither may be taken for
  // "nothing chosen"; the result code alone tells a choice from a cancel.
  for (const int id : {0, -1}) {
    TUniFormSelectCust* p = show();
    ASSERT_NE(p, nullptr);
    s.t().run([&] { p->Rows()->Locate("Cust_id", db::Value(id)); });
    s.t().key(*p, "G", "Enter");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), std::make_pair(1, id));
  }
  TUniFormSelectCust* p = show();
  s.t().key(*p, "G", "Escape");
  EXPECT_EQ(got.back().first, ui::mrCancel);
  // Two confirmations and one cancel, each calling back exactly once.
  EXPECT_EQ(got.size(), 3u);
}

TEST_F(Pickers, AFindWithoutAMatchLeavesTheGridWhereItIs) {
  s.t().run([&] { SelectCust([](TUniFormSelectCust&, int) {}, false); });
  TUniFormSelectCust* p = s.form<TUniFormSelectCust>();
  ASSERT_NE(p, nullptr);
  // Starts away from the first row, so a Find that jumped to the top would be noticed.
  s.t().run([&] { p->Rows()->Locate("Cust_id", db::Value(5)); });
  s.t().click(*p, "btnFind");
  ASSERT_TRUE(s.answer(ui::mrOk, "nothing like this"));
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(p->Rows()->FieldByName("Cust_id").AsInteger(), 5);
  s.t().click(*p, "btnFind");
  // The typed letters begin the Arabic name of customer 4 but do not occur in that of customer 5,
  // so the grid has to move.
  ASSERT_TRUE(s.answer(ui::mrOk, "سام"));
  EXPECT_EQ(p->Rows()->FieldByName("Cust_id").AsInteger(), 4) << "Find searches the Arabic name";
}

// The name box narrows the list by the names' beginnings; digits typed on an Arabic
// keyboard (Arabic-Indic or Eastern Arabic-Indic) find a name written with 0-9, and 0-9
// finds a name written with Arabic digits.
TEST_F(Pickers, TheNameBoxReadsArabicDigitsAsTheirWesternTwins) {
  // Vendor 3 has Arabic digits in its Arabic name and 0-9 in its English one, while vendor 4 has
  // 0-9 in both. Typed digits can thus be tried against either way of writing them.
  s.exec("Insert Into Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) Values"
         " (3, 'V3', 'صيدلية ١٢٣', '123 Pharma', 1), (4, 'V4', 'صيدلية 45', '45 Drugs', 1)");
  struct Case {
    bool arabic;
    const char* typed;
    std::vector<std::string> rows;
  };
  // With arabic off the English names are matched: the digits for 45 followed by " d" read as "45
  // d" and find "45 Drugs" whatever the case. The digits for 14 begin neither "123 Pharma" nor "45
  // Drugs", so no row is left. With arabic on, "12" after the Arabic word finds the name that ends
  // in Arabic digits.
  const std::vector<Case> cases = {
      {false, "123", {"3"}},
      {false, "\u0661\u0662\u0663", {"3"}},
      {false, "\u06F1\u06F2", {"3"}},
      {false, "\u0664\u0665 d", {"4"}},
      {false, "\u0661\u0664", {}},
      {true, "صيدلية 12", {"3"}},
      {true, "صيدلية \u0661\u0662\u0663", {"3"}},
      {true, "صيدلية \u06F4", {"4"}},
      {true, "صيدلية", {"3", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    s.t().session().setRtl(c.arabic);
    s.t().run([&] { ShowSelectVendor([](TUniFormSelectVendor&, int) {}, true); });
    TUniFormSelectVendor* p = s.form<TUniFormSelectVendor>();
    // Needed for the case that expects no rows, which a missing picker would also satisfy.
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(s.t().setText(*p, "xvendorName", c.typed).ok());
    EXPECT_EQ(ids<TUniFormSelectVendor>("Vendor_id"), c.rows);
    s.t().click(*p, "btnCancel");
  }
}

// A main form of fixed size, so that the picker's expected place can be worked out from known
// numbers.
class TWideMainForm : public ui::Form {
 public:
  TWideMainForm() {
    setName("MainForm");
    Width = 1300;
    Height = 700;
  }
};

TEST_F(Pickers, TheVendorPickerPlacesItselfOverTheMainForm) {
  s.t().run([&] {
    // The main form is shown first, so it is already there when the picker places itself.
    ui::FormInstance<TWideMainForm>().Show();
    ShowSelectVendor([](TUniFormSelectVendor&, int) {}, false);
  });
  TUniFormSelectVendor* p = s.form<TUniFormSelectVendor>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Left, (1300 - p->Width) / 2);
  // A third of the spare height, but never less than 92: a picker 400 high gets (700 - 400) / 3 =
  // 100, one 490 high would get 70 and is put at 92.
  EXPECT_EQ(p->Top, std::max(92, (700 - p->Height) / 3));
}

TEST_F(Pickers, AnEmptyListSaysNoRecordsAndCallsBackNothing) {
  s.exec("Delete From Banks");
  s.exec("Delete From POS");
  int calls = 0;
  s.t().run([&] { ShowSelectBank([&calls](TUniFormSelectBank&, int) { ++calls; }, false); });
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"No records."});
  EXPECT_EQ(s.form<TUniFormSelectBank>(), nullptr);
  // The table is not empty here, but its only terminal has a serial, so the list of terminals
  // without one still is.
  s.exec("Insert Into POS (POS_id, POS_name, POS_Serial) Values (1, 'Till one', 'SER-1')");
  s.t().run([&] { ShowSelectPOS([&calls](TUniFormSelectPOS&, int) { ++calls; }); });
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"No POS records."});
  EXPECT_EQ(s.form<TUniFormSelectPOS>(), nullptr);
  // Both pickers share the counter, so neither may have called back.
  EXPECT_EQ(calls, 0);
}

TEST_F(Pickers, TerminalsWithoutASerialOnly) {
  // An empty serial and a Null one both count as missing; a comparison with '' alone would pass
  // over the Null of terminal 3.
  s.exec(
      "Insert Into POS (POS_id, POS_name, POS_Serial) Values (1, 'One', 'SER-1'), (2, 'Two', ''), (3, 'Three', Null)");
  s.t().run([&] { ShowSelectPOS([](TUniFormSelectPOS&, int) {}); });
  EXPECT_EQ(ids<TUniFormSelectPOS>("POS_id"), (std::vector<std::string>{"2", "3"}));
}

TEST_F(Pickers, BanksActiveOnlyAndSorted) {
  s.exec(
      "Insert Into Banks (Bank_id, Bank_Code, Bank_name, Bank_nameE, Is_active) Values (1, 'B1', 'مصر', 'Misr', 1),"
      " (2, 'B2', 'الأهلي', 'Ahli', 1), (3, 'B3', 'القاهرة', 'Cairo', 0)");
  s.t().run([&] { ShowSelectBank([](TUniFormSelectBank&, int) {}, true); });
  EXPECT_EQ(ids<TUniFormSelectBank>("Bank_id"), (std::vector<std::string>{"1", "2"}));
  // Sorting must keep the active-only filter. By English name the order is Ahli (2), Misr (1); a
  // lost filter would put the inactive Cairo (3) between them.
  s.t().run([&] { s.form<TUniFormSelectBank>()->SortBy("Bank_nameE"); });
  EXPECT_EQ(ids<TUniFormSelectBank>("Bank_id"), (std::vector<std::string>{"2", "1"})) << "still active only";
}

TEST(StorePicker, KeepsTheCallersConditionAlsoAfterSortingAndAsksItsRight) {
  MasterSession s;
  s.exec("Delete From Stores");
  s.exec(
      "Insert Into Stores (Store_id, Store_name, Store_nameE) Values (1, 'أ', 'Zeta'), (2, 'ب', 'Alpha'),"
      " (3, 'ج', 'Beta')");
  // User 2 may use stores 2 and 3, user 3 only store 1, and user 7 none.
  s.exec("Insert Into Stores_user (Store_id, User_id) Values (2, 2), (3, 2), (1, 3)");
  const std::string allowed = "Store_id In (Select Store_id From Stores_user Where User_id = ?)";
  // The condition carries a placeholder and its value travels beside it, so both have to be kept
  // for any later query, such as the one after a sort.
  s.t().run([&] { ShowStorePicker([](TStorePicker&, int) {}, allowed, {db::Value(2)}); });
  TStorePicker* p = s.form<TStorePicker>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Column(*p->Rows(), "Store_id"), (std::vector<std::string>{"2", "3"}));
  // By English name the order is Alpha (2), Beta (3), Zeta (1). The expected list is the same as
  // before, and store 1 at its end would mean the condition was dropped.
  s.t().run([&] { p->SortBy("Store_nameE"); });
  EXPECT_EQ(Column(*p->Rows(), "Store_id"), (std::vector<std::string>{"2", "3"}));
  // Closed here so that the check for no picker below speaks of the next call, not of this form.
  s.t().click(*p, "btnCancel");
  // A user with no allowed store: "No records." and no picker.
  s.t().run([&] { ShowStorePicker([](TStorePicker&, int) {}, allowed, {db::Value(7)}); });
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"No records."});
  EXPECT_EQ(s.form<TStorePicker>(), nullptr);

  // Only the first flag is off, so the other three rights do not open the picker.
  MasterSession refused(Engine::Sqlite, {.rights = {Right("Select_Store", false, true, true, true)}});
  refused.t().run([&] { ShowStorePicker([](TStorePicker&, int) {}, ""); });
  EXPECT_EQ(refused.form<TStorePicker>(), nullptr);
}

}  // namespace
}  // namespace masterstest
