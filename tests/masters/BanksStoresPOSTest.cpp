// Banks (typed code kept, code "0" or blank given the id, the id-code clash refused, a bank
// on a voucher kept), stores (both flags refused, the flag boxes, numbers, in use) and
// terminals (number and name checks, Delete after its question).
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "masters/BankEdit.h"
#include "masters/POSEdit.h"
#include "masters/StoreEdit.h"
#include "platform/ui/controls/CheckBox.h"

namespace masterstest {
namespace {

// The cases run in order against one table, and each successful save takes the next id after banks
// 1 and 2: "B-01" becomes id 3, then "0" and blank become ids 4 and 5 and store those as their
// codes. A saving case added in between would shift the codes expected after it.
TEST(Banks, CodesTypedOrGivenFromTheId) {
  MasterSession s;
  s.exec("Delete From Banks");
  s.exec(
      "Insert Into Banks (Bank_id, Bank_Code, Bank_name, Bank_nameE) Values (1, 'B1', 'مصر', 'Misr'),"
      " (2, '6', 'الأهلي', 'Ahli')");
  auto* f = s.open<TBankEdit>("BankEdit");
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* code;
    const char* name;
    const char* refusal;
    const char* stored;  // the code stored
  } cases[] = {{"B-01", "القاهرة", "", "B-01"},                     // id 3
               {"0", "الإسكندرية", "", "4"},                        // left at "0": the id
               {"", "الرياض", "", "5"},                             // blank: the id
               {"6", "جدة", "Duplicated bank code.", ""},           // id 6 is bank 2's code
               {"B1", "دبي", "Duplicated bank code.", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Add is pressed just when no row is open for editing, so the loop works both on a row the
    // screen has already opened and after a save or a Cancel has closed the last one.
    if (!f->Data().IsEditing()) s.t().click(*f, "btnAdd");
    s.t().setText(*f, "xBank_Code", c.code);
    s.t().setText(*f, "xBank_name", c.name);
    s.t().click(*f, "btnSave");
    const auto shown = s.takeMessages();
    // An empty refusal marks a case that must save; its first character is then the terminator,
    // which tests false.
    if (*c.refusal) {
      EXPECT_EQ(shown, std::vector<std::string>{c.refusal});
      // Cancel drops the refused row, so the next case starts with a fresh Add instead of typing
      // over this one.
      s.t().click(*f, "btnCancel");
      EXPECT_EQ(s.count("Select Count(*) From Banks Where Bank_name = ?", {c.name}), 0);
    } else {
      // The streamed shown[0] is evaluated just when the expectation fails, that is when shown has
      // an element, so an empty vector is not indexed here.
      EXPECT_TRUE(shown.empty()) << shown[0];
      EXPECT_EQ(s.scalar("Select Bank_Code From Banks Where Bank_name = ?", {c.name}).AsString(), c.stored);
    }
  }
}

TEST(Banks, OneNamedOnAVoucherIsKept) {
  MasterSession s;
  s.exec("Insert Into Banks (Bank_id, Bank_Code, Bank_name, Bank_nameE) Values (1, 'B1', 'مصر', 'Misr')");
  s.exec("Insert Into Vouchers (Trans_type, Trans_id, Trans_date, Bank_id) Values (1, 1, 20240105, 1)");
  auto* f = s.open<TBankEdit>("BankEdit");
  ASSERT_NE(f, nullptr);
  // Cancel leaves the row the screen opened with and lands on the stored bank; the assertion below
  // makes sure Delete is then aimed at bank 1.
  s.t().click(*f, "btnCancel");
  ASSERT_EQ(f->CurrentId(), 1);
  s.t().click(*f, "btnDel");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Can't delete this record because it is already deployed. It is used by the vouchers."});
  EXPECT_EQ(s.count("Select Count(*) From Banks"), 1);
}

// Three stores cover the flag combinations that may be stored: 1 holds main, 2 holds neither, 3
// holds expiry. Tests rely on these numbers, and on 4 being the next free one.
class Stores : public ::testing::Test {
 protected:
  // The rows go in before the screen opens, so it loads them. Messages from opening are dropped
  // because the tests compare later ones exactly. A fatal failure here keeps the test body from
  // running, so tests may use f unchecked.
  void SetUp() override {
    s.exec("Delete From Stores");
    s.exec(
        "Insert Into Stores (Store_id, Store_name, Store_nameE, Is_Main_store, Is_Expiry_store) Values"
        " (1, 'الرئيسي', 'Main', 1, 0), (2, 'الفرع', 'Branch', 0, 0), (3, 'التالف', 'Expired', 0, 1)");
    f = s.open<TStoreEdit>("StoreEdit");
    ASSERT_NE(f, nullptr);
    s.takeMessages();
  }
  bool enabled(const char* box) { return s.t().comp<ui::CheckBox>(*f, box).Enabled; }
  // Moves the screen's own dataset, so whatever the form does on a change of record runs too. The
  // ASSERT inside the lambda returns from the lambda alone: a store not found is recorded as a
  // failure, but the calling test goes on.
  void go(int id) {
    s.t().run([&] { ASSERT_TRUE(f->Data().Locate("Store_id", db::Value(id))); });
  }
  MasterSession s;
  TStoreEdit* f = nullptr;
};

// A flag's box is enabled on the store that holds the flag, or on another store while none holds
// it. With 1 and 3 holding the flags, a new store gets neither box and store 2 gets neither.
TEST_F(Stores, TheFlagBoxesFollowWhoHoldsTheFlags) {
  EXPECT_FALSE(enabled("xIs_Main_store")) << "a new store";
  EXPECT_FALSE(enabled("xIs_Expiry_store"));
  s.t().click(*f, "btnCancel");
  struct Case {
    int store;
    bool main, expiry;
  } cases[] = {{1, true, false}, {2, false, false}, {3, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    go(c.store);
    EXPECT_EQ(enabled("xIs_Main_store"), c.main);
    EXPECT_EQ(enabled("xIs_Expiry_store"), c.expiry);
  }
  // The table is changed behind the screen's back. The loop ended on store 3, so going to 2 is a
  // real move and makes the form look again at who holds the flag.
  s.exec("Update Stores Set Is_Main_store = 0");
  go(2);
  EXPECT_TRUE(enabled("xIs_Main_store")) << "while no store holds it";
}

TEST_F(Stores, SavesOfNumbersNamesAndFlags) {
  struct Case {
    const char* number;
    const char* name;
    bool main, expiry;
    const char* refusal;
    // The number the saved store must get; refused cases leave it 0 and it is not read for them.
    int storedAs;
  } cases[] = {{"0", "جديد", false, false, "", 4},
               {"3", "مكرر", false, false, "Duplicated store number.", 0},
               {"", "Branch", false, false, "", 5},  // the Arabic name is the English one
               {"9", "الفرع", false, false, "Store name already exists in another record.", 0},
               {"10", "كلاهما", true, true, "Store should be main store or expiry store.", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!f->Data().IsEditing()) s.t().click(*f, "btnAdd");
    s.t().setText(*f, "xStore_id", c.number);
    s.t().setText(*f, "xStore_name", c.name);
    // The flags are set on the fields, not through the boxes, which are disabled on a new store
    // while stores 1 and 3 hold them. This lets the last case reach the save check with both flags
    // set.
    s.t().run([&] {
      f->F("Is_Main_store").setAsInteger(c.main);
      f->F("Is_Expiry_store").setAsInteger(c.expiry);
    });
    s.t().click(*f, "btnSave");
    const auto shown = s.takeMessages();
    if (*c.refusal) {
      EXPECT_EQ(shown, std::vector<std::string>{c.refusal});
      s.t().click(*f, "btnCancel");
    } else {
      EXPECT_TRUE(shown.empty()) << shown[0];
      EXPECT_EQ(s.scalar("Select Store_id From Stores Where Store_name = ?", {c.name}).AsInteger(), c.storedAs);
    }
  }
  // The three stores of the fixture plus the two accepted cases, numbered 4 and 5; the typed
  // numbers 9 and 10 left nothing behind.
  EXPECT_EQ(s.count("Select Count(*) From Stores"), 5);
}

// Each use puts store 2 into one table, checks that its number is locked and its deletion refused
// by the words for that table, then empties the table so that the next refusal can come from the
// next use alone.
TEST_F(Stores, AStoreNamedAnywhereKeepsItsNumberAndStays) {
  struct Use {
    const char* insert;
    const char* usedBy;
  };
  const Use uses[] = {
      {"Insert Into Items_stock (Store_id, Item_id) Values (2, 'I1')", "stock"},
      {"Insert Into Stores_user (Store_id, User_id) Values (2, 2)", "stores allowed to users"},
      {"Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) Values (2, 7, 1, 20240105)",
       "documents (invoices, returns, transfers, bookings)"},
      {"Insert Into Offers_a (Store_id, Trans_id, User_id) Values (2, 1, 2)", "sales offers"},
      {"Insert Into Purchase_a (Store_id, Trans_Type, Trans_id) Values (2, 5, 1)", "purchase orders and lacking lists"},
      {"Insert Into Purchase_a_REQ (Store_id, Trans_id, Trans_date) Values (2, 1, 20240105)",
       "purchase offer requests"},
      {"Insert Into Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id) Values (1, 2, 7, 1)", "till invoices"},
      {"Insert Into POS_Vouchers (POS_id, Store_id, Trans_type, Trans_id) Values (1, 2, 1, 1)", "terminal vouchers"},
      // An unposted stocktaking sheet and its counted lines.
      {"Insert Into Stock_a (Store_id, Trans_id, Trans_date) Values (2, 1, 20240105)", "stocktaking sheets"},
      {"Insert Into Stock_b (Store_id, Trans_id, Item_id, Unit_id, Qty) Values (2, 1, 'I1', 1, 4)",
       "stocktaking sheet lines"}};
  for (const Use& use : uses) {
    SCOPED_TRACE(use.insert);
    s.exec(use.insert);
    // The insert bypasses the form, so it has to leave store 2 and come back before the number's
    // lock reflects the new use.
    go(1);
    go(2);
    EXPECT_TRUE(f->F("Store_id").ReadOnly);
    s.t().click(*f, "btnDel");
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Can't delete this record because it is already deployed. "
                                                         "It is used by the " +
                                                         std::string(use.usedBy) + "."});
    // The refusal comes in place of the delete question, so no dialog is left waiting for an
    // answer.
    EXPECT_TRUE(s.t().openDialogs().empty());
    const std::string u(use.insert);
    // Cuts the table name out of the insert: "Insert Into " is 12 characters, and the name runs to
    // the next space. For "Insert Into Items_stock (" that space is at 23, giving 11 characters,
    // "Items_stock". Each insert in the list must keep this exact opening and a space after the
    // name.
    s.exec("Delete From " + u.substr(12, u.find(' ', 12) - 12));
  }
  // With the last use gone, the same move away and back unlocks the number, and Delete now gets as
  // far as its question.
  go(1);
  go(2);
  EXPECT_FALSE(f->F("Store_id").ReadOnly);
  s.t().click(*f, "btnDel");
  ASSERT_TRUE(s.answer(ui::mrYes));
  EXPECT_EQ(s.count("Select Count(*) From Stores Where Store_id = 2"), 0);
}

TEST_F(Stores, RefreshShowsTheSameStoreAgain) {
  s.t().click(*f, "btnCancel");
  // Store 2 is not the first row, so a refresh that fell back to the start of the list would be
  // noticed.
  go(2);
  s.t().click(*f, "btnRefresh");
  EXPECT_EQ(f->CurrentId(), 2);
  EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
}

// A number of "0" passes the number check and asks for the next free one, so the cases with "0"
// fail on the name alone; a single space counts as no name.
TEST(Terminals, NumbersAndNames) {
  MasterSession s;
  s.exec("Delete From POS");
  s.exec("Insert Into POS (POS_id, POS_name) Values (1, 'Till one'), (2, 'Till two')");
  auto* f = s.open<TPOSEdit>("POSEdit");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->F("Is_active").AsInteger(), 0);
  struct Case {
    const char* number;
    const char* name;
    const char* refusal;
  } cases[] = {{"-1", "Minus", "Incorrect P.O.S number."},
               {"0", " ", "Incorrect name."},
               {"2", "Two again", "Duplicate P.O.S number."},
               {"0", "Till one", "Duplicated name."},
               {"0", "Till three", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!f->Data().IsEditing()) s.t().click(*f, "btnAdd");
    s.t().run([&] { f->F("POS_id").setAsString(c.number); });
    s.t().setText(*f, "xPOS_name", c.name);
    s.t().click(*f, "btnSave");
    const std::string kind = s.t().lastDialog().kind;
    const auto shown = s.takeMessages();
    if (*c.refusal) {
      EXPECT_EQ(shown, std::vector<std::string>{c.refusal});
      // A taken name is shown as information, the other three refusals as errors. The kind is
      // compared just for refusals, where the click has produced a dialog.
      EXPECT_EQ(kind, std::string(c.refusal) == "Duplicated name." ? "info" : "error");
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
  // Next after terminals 1 and 2: the four refused attempts used up no number.
  EXPECT_EQ(s.scalar("Select POS_id From POS Where POS_name = 'Till three'").AsInteger(), 3);
}

// Delete asks with the terminal's number and name and deletes an unused one; a press that
// cannot act (a new row not saved, an edit not saved) says why, in the session's language.
// Terminals that something names are refused by the walk over every naming column.
TEST(Terminals, DeleteAsksThenDeletesAndAPressThatCannotActSaysWhy) {
  struct Case {
    bool arabic;
    const char* question;
    const char* newRow;
    const char* editing;
  } cases[] = {{false, "Attempt to delete point of sale number (2): Till two",
                "This record is new and not saved yet: press Cancel to drop it.",
                "Save or cancel the changes first, then delete the record."},
               {true, "سيتم حذف نقطة البيع رقم (2): Till two", "هذا سجل جديد لم يحفظ بعد: اضغط تراجع لإلغائه.",
                "احفظ التعديل أو تراجع عنه أولا، ثم احذف السجل."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arabic ? "Arabic" : "English");
    Options o;
    o.arabic = c.arabic;
    // The language belongs to the session's options, so each language gets its own session and its
    // own rows.
    MasterSession s(Engine::Sqlite, o);
    s.exec("Delete From POS");
    s.exec("Insert Into POS (POS_id, POS_name) Values (1, 'Till one'), (2, 'Till two')");
    auto* f = s.open<TPOSEdit>("POSEdit");
    ASSERT_NE(f, nullptr);
    s.takeMessages();
    // The screen opens on a new row.
    ASSERT_EQ(f->Data().State(), db::DatasetState::Insert);
    // The handler is called directly, so the explanation is tested whatever state the button is
    // in.
    s.t().run([&] { f->DeleteClick(); });
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{c.newRow});
    s.t().click(*f, "btnCancel");
    s.t().run([&] { ASSERT_TRUE(f->Data().Locate("POS_id", db::Value(2))); });
    // Typing into the box puts the located record into editing, which is what the second message
    // is about.
    s.t().setText(*f, "xPOS_name", "Till two B");
    s.t().run([&] { f->DeleteClick(); });
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{c.editing});
    // Cancel also drops the typed "Till two B", so the question further down must show the stored
    // name, "Till two".
    s.t().click(*f, "btnCancel");
    s.t().run([&] { ASSERT_TRUE(f->Data().Locate("POS_id", db::Value(2))); });
    s.t().click(*f, "btnDel");
    EXPECT_EQ(s.t().lastDialog().text, c.question);
    EXPECT_EQ(s.count("Select Count(*) From POS Where POS_id = 2"), 1) << "nothing before the answer";
    ASSERT_TRUE(s.answer(ui::mrYes));
    EXPECT_TRUE(s.takeMessages().empty());
    EXPECT_EQ(s.count("Select Count(*) From POS Where POS_id = 2"), 0);
    EXPECT_EQ(s.count("Select Count(*) From POS Where POS_id = 1"), 1);
  }
}

}  // namespace
}  // namespace masterstest
namespace masterstest {
namespace {

// The list is read again after a save: First and Next follow the numbers.
TEST(StoresOrder, ASavedStoreTakesItsPlaceInNumberOrder) {
  MasterSession s;
  s.exec("Delete From Stores");
  s.exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (1, 'a', 'A')");
  auto* f = s.open<TStoreEdit>("StoreEdit");
  ASSERT_NE(f, nullptr);
  // No number is typed on the new row, so the store gets 2, the next after store 1.
  s.t().setText(*f, "xStore_nameE", "North");
  s.t().click(*f, "btnSave");
  EXPECT_TRUE(s.takeMessages().empty());
  // The screen must still stand on the saved store after its list has been read again; First and
  // Next then show that it sits after store 1.
  EXPECT_EQ(f->CurrentId(), 2);
  s.t().click(*f, "btnFirst");
  EXPECT_EQ(f->CurrentId(), 1);
  s.t().click(*f, "btnNext");
  EXPECT_EQ(f->CurrentId(), 2);
}

}  // namespace
}  // namespace masterstest
