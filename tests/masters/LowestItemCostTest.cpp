// The lowest-cost list: an item it names must exist, records are numbered on their first
// save, the screen opens with the Edit right, its two searches, and a cancel that shows
// the last record.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "masters/LowestItemCost.h"
#include "platform/ui/controls/PopupMenu.h"

namespace masterstest {
namespace {

// Drives the lowest-cost screen through simulated clicks and typed text, then checks both what the
// form shows and what the table holds. SetUp seeds three items, then the three cost rows that name
// them, and opens the form last, so a fixture test starts on record 1 with records 2 and 3 behind
// it. The rights test uses no fixture, because a session takes its rights when it is constructed.
class LowestCost : public ::testing::Test {
 protected:
  void SetUp() override {
    s.exec(
        "Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('PAN500', 'بانادول', 'Panadol', 1),"
        " ('AUG1', 'أوجمنتين', 'Augmentin', 1), ('BRU4', 'بروفين', 'Brufen', 1)");
    s.exec(
        "Insert Into LowestItemCost (Trans_ID, Item_id, Cost, Price) Values (1, 'PAN500', 2, 3), (2, 'AUG1', 40, 55),"
        " (3, 'BRU4', 9, 12)");
    f = s.open<TLowestItemCost>("LowItemCost");
    ASSERT_NE(f, nullptr);
  }
  // The entry is found by its English caption and clicked by its id, then the prompt it opens is
  // answered with the text. A failed ASSERT here leaves only this helper; the calling test goes
  // on.
  void search(const char* entry, const std::string& text) {
    for (const auto& m : f->Menu->items()) {
      if (m->Caption.en == entry) {
        ASSERT_TRUE(s.t().event(*f, "Menu", "click", "{\"item\":" + std::to_string(m->id) + "}").ok());
      }
    }
    ASSERT_TRUE(s.answer(ui::mrOk, text));
  }
  MasterSession s;
  TLowestItemCost* f = nullptr;
};

TEST_F(LowestCost, OpensOnTheFirstRecordWithTheItemsName) {
  EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
  EXPECT_EQ(f->CurrentId(), 1);
  EXPECT_EQ(f->F("ItemName").AsString(), "Panadol");
  EXPECT_NE(f->findComponent("btnAdd_db_"), nullptr);
  EXPECT_FALSE(f->findComponent("btnPrint")->Visible);
}

TEST_F(LowestCost, AnUnknownItemIsRefusedAndANewRecordTakesTheNextNumber) {
  s.t().click(*f, "btnAdd_db_");
  s.t().setText(*f, "xItem_id", "NOPE");
  s.t().setText(*f, "xCost", "1.5");
  s.t().click(*f, "btnSave_db_");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Invalid Item No."});
  EXPECT_EQ(f->Data().State(), db::DatasetState::Insert);
  EXPECT_EQ(f->F("ItemName").AsString(), "");
  // The refused record is still in Insert, so correcting the item alone is enough: the cost of 1.5
  // typed earlier is saved with it, under number 4, one past the seeded 3.
  s.t().setText(*f, "xItem_id", "AUG1");
  s.t().click(*f, "btnSave_db_");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(s.scalar("Select Cost From LowestItemCost Where Trans_ID = 4 And Item_id = 'AUG1'").AsCurrency(),
            db::Currency::fromDouble(1.5));
}

TEST_F(LowestCost, CancelShowsTheLastRecord) {
  s.t().click(*f, "btnFirst_db_");
  s.t().setText(*f, "xPrice", "4");
  s.t().click(*f, "btnCancel_db_");
  // The edit was on record 1, yet the screen lands on 3; the stored price stays 3, not the typed
  // 4.
  EXPECT_EQ(f->CurrentId(), 3);
  EXPECT_EQ(s.scalar("Select Price From LowestItemCost Where Trans_ID = 1").AsCurrency(), db::Currency::fromInt(3));
}

TEST_F(LowestCost, SearchesByNumberAndByTheItemsName) {
  struct Case {
    const char* entry;
    const char* text;
    int at;  // 0: not found
  } cases[] = {{"ID", "2", 2},     {"ID", "9", 0},      {"ID", "x", 0},
               {"Name", "bru", 3}, {"Name", "Au*n", 2}, {"Name", "Zyrtec", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + c.text);
    // Back to record 1 before each search, since a search that finds nothing must leave the screen
    // there. Old messages are dropped so that the last one belongs to this search.
    s.t().run([&] { f->Data().Locate("Trans_ID", db::Value(1)); });
    s.takeMessages();
    s.t().click(*f, "btnGoto");
    search(c.entry, c.text);
    const auto shown = s.takeMessages();
    EXPECT_EQ(f->CurrentId(), c.at ? c.at : 1);
    if (!c.at) {
      EXPECT_EQ(shown.back(), "The specified record number not found.");
    }
  }
}

TEST_F(LowestCost, DeleteAsksFirst) {
  s.t().click(*f, "btnDel_db_");
  ASSERT_EQ(s.t().lastDialog().text, "This record will be deleted ");
  s.answer(ui::mrNo);
  EXPECT_EQ(s.count("Select Count(*) From LowestItemCost"), 3);
  // After No the same record is still current, so the second click asks about record 1 again.
  s.t().click(*f, "btnDel_db_");
  s.answer(ui::mrYes);
  EXPECT_EQ(s.count("Select Count(*) From LowestItemCost Where Trans_ID = 1"), 0);
}

TEST(LowestCostOpener, TheEditRightOpensTheScreen) {
  // The two sessions mirror each other: with only the third flag off the screen is refused, with
  // only the third on it opens.
  MasterSession noEdit(Engine::Sqlite, {.rights = {Right("Lowest_Item_Cost", true, true, false, true)}});
  EXPECT_EQ(noEdit.open<TLowestItemCost>("LowItemCost"), nullptr);
  EXPECT_EQ(noEdit.takeMessages(), std::vector<std::string>{"You do not have permission to do this task"});
  MasterSession editOnly(Engine::Sqlite, {.rights = {Right("Lowest_Item_Cost", false, false, true, false)}});
  EXPECT_NE(editOnly.open<TLowestItemCost>("LowItemCost"), nullptr);
}

}  // namespace
}  // namespace masterstest
