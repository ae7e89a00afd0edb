// The item-code screen: its refusals in their order, a change carried into every table
// that holds the item's code in one unit of work, and a failure that changes nothing.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "frame/security/Registries.h"
#include "masters/ItemCodeChange.h"
#include "platform/ui/controls/Edit.h"

namespace masterstest {
namespace {

// Changes an item's code through the screen and then looks for the old and the new code in the
// tables that held it, on both engines. SetUp spreads item A1 over units, barcodes, the parts of a
// pack, alternatives, stock, ledger and a document line, so a table the change passes over would
// keep a row under A1. Tests call change(), which types both codes, clicks OK and returns the
// messages, and compare balances() from before and after. The session is held by pointer because
// it can only be built in SetUp, once the engine is known to be wanted.
class CodeChange : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    // A skip inside the base SetUp returns only from that function, so it has to be asked for here
    // before a session is made.
    if (IsSkipped()) return;
    s = std::make_unique<MasterSession>(GetParam());
    if (!s->available()) GTEST_SKIP();
    s->exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box'), (2, 'شريط', 'Strip')");
    s->exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) Values ('A1', 'بنادول', 'Panadol', 1, 0),"
            " ('C3', 'كريم', 'Cream', 1, 0), ('K9', 'عرض', 'Pack', 1, 1)");
    s->exec("Insert Into Items_units (Item_id, Unit_id, Qty) Values ('A1', 1, 1), ('A1', 2, 10), ('C3', 1, 1)");
    // A1 has its own code as a barcode and 622 besides. The first must change with the item, the
    // second must not.
    s->exec("Insert Into Items_Barcode (Item_ID, BarCode) Values ('A1', 'A1'), ('A1', '622'), ('C3', '777')");
    s->exec("Insert Into Items_asm (Item_id, Asm_id, Qty) Values ('K9', 'A1', 2)");
    s->exec("Insert Into Items_alter (Item_id, Alter_id) Values ('C3', 'A1')");
    // Two batches of A1: 50 - 8 = 42 and 10 - 0 = 10, together 52, which is also the ledger's end
    // quantity for the second month.
    s->exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values"
            " (1, 'A1', 0, 0, 50, 8), (1, 'A1', 7, 20270101, 10, 0)");
    s->exec("Insert Into Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_in, Qty_out, Qty_end) Values"
            " (1, 'A1', 2024, 1, 60, 0, 60), (1, 'A1', 2024, 2, 0, 8, 52)");
    s->exec("Insert Into Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty_out)"
            " Values (1, 7, 1, 1, 'A1', 20240205, 1, 1, 8)");
    s->t().run([] { CallProc("ChangeItemID"); });
    f = s->form<TsecItemID>();
    ASSERT_NE(f, nullptr);
  }
  std::vector<std::string> change(const std::string& from, const std::string& to) {
    // The texts go in exactly as given, blanks included, so any trimming is the screen's work.
    s->t().setText(*f, "CurItemID", from);
    s->t().setText(*f, "NewItemID", to);
    s->t().click(*f, "btnOk");
    return s->takeMessages();
  }
  // What the stock and ledger say of an item.
  std::string balances(const std::string& code) {
    // Stock first, then the sum of the ledger's month ends: 52 and 60 + 52 = 112 for the seeded
    // A1. The text serves only to compare an item with itself before and after.
    return s->scalar("Select Sum(Qty_in - Qty_out) From Items_stock Where Item_id = ?", {code}).AsString() + "/" +
           s->scalar("Select Sum(Qty_end) From Items_ledger Where Item_id = ?", {code}).AsString();
  }
  std::unique_ptr<MasterSession> s;
  TsecItemID* f = nullptr;
};

TEST_P(CodeChange, RefusalsInTheirOrder) {
  // " A1 " equals "A1" only once it is trimmed. 777 is a barcode of another item, while 622
  // belongs to A1 itself and is refused all the same.
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {{"ZZ", "", "Incorrect Item Code."},
               {" A1 ", "A1", "New Item code equals Old Item Code."},
               {"A1", "  ", "Incorrect Item Code."},
               {"A1", "C3", "New Item code Belong to another item."},
               {"A1", "777", "New item code belong to another item barcode list."},
               {"A1", "622", "New item code belong to another item barcode list."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + "->" + c.to);
    EXPECT_EQ(change(c.from, c.to), std::vector<std::string>{c.message});
    // A refusal leaves the item under its old code, which the next case needs as well.
    EXPECT_EQ(s->count("Select Count(*) From Items Where Item_id = 'A1'"), 1);
  }
  EXPECT_EQ(f->CurItemID->Text, "A1") << "the boxes keep the trimmed texts";
}

TEST_P(CodeChange, EveryTableFollowsTheNewCode) {
  const std::string before = balances("A1");
  // The apostrophe would break a statement that joined the code into its text. The queries below
  // write it doubled, as 'a''2'.
  EXPECT_EQ(change("A1", "a'2"), std::vector<std::string>{"Item Code is Changed Successfully."});
  EXPECT_EQ(s->form<TsecItemID>(), f) << "the screen stays open";
  // Rows still under the old code are counted, so each count must be 0. The counts after the loop
  // show that the rows moved and were not deleted.
  for (const char* sql :
       {"Select Count(*) From Items Where Item_id = 'A1'", "Select Count(*) From Items_units Where Item_id = 'A1'",
        "Select Count(*) From Items_Barcode Where Item_ID = 'A1' Or BarCode = 'A1'",
        "Select Count(*) From Items_asm Where Asm_id = 'A1'", "Select Count(*) From Items_alter Where Alter_id = 'A1'",
        "Select Count(*) From Items_stock Where Item_id = 'A1'", "Select Count(*) From Items_ledger Where Item_id = 'A1'",
        "Select Count(*) From Trans_b Where Item_id = 'A1'"})
    EXPECT_EQ(s->count(sql), 0) << sql;
  EXPECT_EQ(s->count("Select Count(*) From Items_units Where Item_id = 'a''2'"), 2);
  // Two rows: the barcode that was the old code now reads a'2, and 622 keeps its number under the
  // new item.
  EXPECT_EQ(s->count("Select Count(*) From Items_Barcode Where Item_ID = 'a''2' And BarCode In ('a''2', '622')"), 2);
  EXPECT_EQ(s->count("Select Count(*) From Items_asm Where Item_id = 'K9' And Asm_id = 'a''2'"), 1);
  EXPECT_EQ(s->count("Select Count(*) From Trans_b Where Item_id = 'a''2'"), 1);
  EXPECT_EQ(balances("a'2"), before);
}

TEST_P(CodeChange, AFailureChangesNothingAndSays4) {
  // Makes any update of Trans_b fail. SQLite takes the failing statement inside the trigger, while
  // PostgreSQL needs a function for the trigger to call.
  if (GetParam() == Engine::Sqlite) {
    s->exec("Create Trigger no_update Before Update On Trans_b Begin Select Raise(Abort, 'injected failure'); End");
  } else {
    s->exec("Create Function no_update() Returns Trigger As $$ Begin Raise Exception 'injected failure'; End $$ "
            "Language plpgsql");
    s->exec("Create Trigger no_update Before Update On Trans_b For Each Row Execute Function no_update()");
  }
  const std::string before = balances("A1");
  const auto shown = change("A1", "A2");
  ASSERT_EQ(shown.size(), 1u);
  // Only the beginning is compared; what follows may differ between the engines.
  EXPECT_EQ(shown[0].rfind("Change of item code failed.", 0), 0u) << shown[0];
  // Items, units, barcodes and balances must all read as before although only Trans_b was blocked,
  // which holds only if the whole change is rolled back together.
  EXPECT_EQ(s->count("Select Count(*) From Items Where Item_id = 'A1'"), 1);
  EXPECT_EQ(s->count("Select Count(*) From Items_units Where Item_id = 'A1'"), 2);
  EXPECT_EQ(s->count("Select Count(*) From Items_Barcode Where BarCode = 'A1'"), 1);
  EXPECT_EQ(balances("A1"), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, CodeChange, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

TEST(CodeChangeRight, WithoutTheOpenRightNothingOpensAndNothingIsSaid) {
  // Only the first flag, the open right, is withheld, so the other rights must not be enough to
  // open the screen.
  MasterSession s(Engine::Sqlite, {.rights = {Right("sec_Item_ID", false, true, true, true)}});
  s.t().run([] { CallProc("ChangeItemID"); });
  EXPECT_EQ(s.form<TsecItemID>(), nullptr);
  EXPECT_TRUE(s.takeMessages().empty());
}

}  // namespace
}  // namespace masterstest
