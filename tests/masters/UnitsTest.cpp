// Units of measure: the names and the next id of a new unit, a unit in use locked, Goto and
// Find; the item-unit picker and the units picker.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "masters/ListUnits.h"
#include "masters/UnitPickers.h"
#include "platform/ui/controls/PopupMenu.h"

namespace masterstest {
namespace {

// Drives the units list form and the two unit pickers through a scripted session, checking what
// lands in the tables, which row is current and which messages were queued. SetUp seeds the same
// small data for each test, and the expected ids and names below depend on it. Form and dataset
// work goes through the session's click, event, key or run calls, after which a test takes the
// queued messages. The pickers answer through a callback, so their tests collect the answers in a
// vector that the callback fills when the form closes.
class Units : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ids skip 3 on purpose: Goto 3 must find nothing, and a new unit must get 5, one past the
    // highest id, not the gap.
    s.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box'), (2, 'شريط', 'Strip'),"
           " (4, 'زجاجة', 'Bottle')");
    // The doubled quote stores the id as AB'1, so the pickers are tested with an item id that
    // would break a query pasting it in unescaped.
    s.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('AB''1', 'بنادول', 'Panadol', 1),"
           " ('B2', 'فيتامين', 'Vitamin', 1)");
    // These rows put units 1 and 4 in use and leave 2 free to delete. B2 gets none, so the pickers
    // have nothing to list for it although its Items row names unit 1.
    s.exec("Insert Into Items_units (Item_id, Unit_id, Qty) Values ('AB''1', 1, 1), ('AB''1', 4, 12)");
  }
  TListUnits* open() {
    TListUnits* f = s.open<TListUnits>("ListUnits");
    // A fatal ASSERT needs a function returning void, so this only records the failure and each
    // caller checks the pointer again.
    EXPECT_NE(f, nullptr);
    return f;
  }
  // The value goes into the JSON text as it is, so it must hold no quote or backslash.
  void edit(TListUnits& f, const std::string& field, const std::string& value) {
    ASSERT_TRUE(s.t().event(f, "G", "gridedit", "{\"field\":\"" + field + "\",\"value\":\"" + value + "\"}").ok());
  }
  MasterSession s;
};

TEST_F(Units, ANewUnitWithOneNameHasItInBothColumnsAndTheNextId) {
  TListUnits* f = open();
  ASSERT_NE(f, nullptr);
  // A new row left with nothing typed is dropped, not refused.
  s.t().click(*f, "btnAdd");
  s.t().event(*f, "G", "gridpost");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
  EXPECT_EQ(s.scalar("Select Count(*) From LUnit").AsInteger(), 3);
  s.t().click(*f, "btnAdd");
  // Setting a field, even to empty text, makes the row count as edited, so the post is refused
  // with a message instead of dropping the row. The row stays open for the next edit.
  edit(*f, "Name_e", "");
  s.t().event(*f, "G", "gridpost");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Please enter Arabic and English names."});
  edit(*f, "Name_e", "Tube");
  s.t().event(*f, "G", "gridpost");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(s.scalar("Select Name_a From LUnit Where Item_id = 5").AsString(), "Tube");
  EXPECT_EQ(s.scalar("Select Name_e From LUnit Where Item_id = 5").AsString(), "Tube");
  EXPECT_EQ(f->CurrentId(), 5) << "the saved unit is shown";
  EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
}

TEST_F(Units, AUnitInUseIsLockedAndCannotBeDeletedAnUnusedOneGoesAtOnce) {
  TListUnits* f = open();
  ASSERT_NE(f, nullptr);
  s.t().run([&] { f->Data().Locate("Item_id", db::Value(4)); });
  EXPECT_TRUE(f->F("Name_e").ReadOnly);
  EXPECT_TRUE(f->F("Item_id").ReadOnly);
  EXPECT_FALSE(s.t().event(*f, "G", "gridedit", "{\"field\":\"Name_e\",\"value\":\"Jar\"}").refused.empty());
  // Clears anything the refused edit queued, so the comparison below sees only the delete's
  // message.
  s.takeMessages();
  s.t().click(*f, "btnDel");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Can't delete this record because it is already deployed. "
                                                       "It is used by the item units."});
  EXPECT_EQ(s.count("Select Count(*) From LUnit Where Item_id = 4"), 1);
  s.t().run([&] { f->Data().Locate("Item_id", db::Value(2)); });
  EXPECT_FALSE(f->F("Name_e").ReadOnly);
  s.t().click(*f, "btnDel");
  // answer returns false when no dialog is waiting, which shows the delete ran without asking.
  EXPECT_FALSE(s.answer(ui::mrYes)) << "no question";
  EXPECT_EQ(s.count("Select Count(*) From LUnit Where Item_id = 2"), 0);
}

TEST_F(Units, GotoByNumberAndFindByTheNameOfTheTypedScript) {
  TListUnits* f = open();
  ASSERT_NE(f, nullptr);
  s.takeMessages();
  struct Case {
    const char* button;
    // "bot" finds Bottle whatever the case, and "B_x" must not find Box, as it would if the
    // underscore acted as a LIKE wildcard.
    const char* text;
    int id;  // 0: not found
  } cases[] = {{"btnGoto", "4", 4},  {"btnGoto", "3", 0},   {"btnGoto", "x", 0},    {"btnFind", "شر", 2},
               {"btnFind", "bot", 4}, {"btnFind", "Str", 2}, {"btnFind", "علب", 1}, {"btnFind", "B_x", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.text);
    // Starting from unit 1 gives "stays" a known row. For the search that expects unit 1, only the
    // empty message list tells a hit from a miss.
    s.t().run([&] { f->Data().First(); });
    s.t().click(*f, c.button);
    ASSERT_TRUE(s.answer(ui::mrOk, c.text));
    if (c.id) {
      EXPECT_EQ(f->CurrentId(), c.id);
      EXPECT_TRUE(s.takeMessages().empty());
    } else {
      EXPECT_EQ(f->CurrentId(), 1) << "stays";
      EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"The specified record number not found."});
    }
  }
}

struct UnitAnswer {
  int result = 0;
  int unit = 0;
  std::string name;
};

TEST_F(Units, TheItemUnitPickerListsOneItemsUnitsAndAnItemWithoutUnitsShows85) {
  std::vector<UnitAnswer> answers;
  auto show = [&](const std::string& item) {
    s.t().run([&] {
      ShowSelectItemUnit(item, [&answers](TUniFormSelectItemUnit& p, int r) {
        answers.push_back({r, p.SelUnit_id, p.SelName_e});
      });
    });
    return s.form<TUniFormSelectItemUnit>();
  };
  TUniFormSelectItemUnit* p = show("AB'1");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Column(*p->Rows(), "Unit_id"), (std::vector<std::string>{"1", "4"}));
  // Moves off the first row, so the answer proves that the current row is returned.
  s.t().run([&] { p->Rows()->Locate("Unit_id", db::Value(4)); });
  s.t().key(*p, "x60DBGrid1", "Enter");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].result, ui::mrOk);
  EXPECT_EQ(answers[0].unit, 4);
  EXPECT_EQ(answers[0].name, "Bottle");
  s.takeMessages();
  EXPECT_EQ(show("B2"), nullptr);
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"No records."});
  // Still one answer: the callback is not run when the picker has nothing to show.
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(Units, TheUnitsPickerKeepsTheItemsRestrictionAfterSortingByName) {
  std::vector<UnitAnswer> answers;
  auto show = [&](const std::string& item) {
    s.t().run([&] {
      ShowSelectUnits([&answers](TUniFormSelectUnits& p, int r) { answers.push_back({r, p.SelUnit_id, p.SelName_e}); },
                      item);
    });
    return s.form<TUniFormSelectUnits>();
  };
  TUniFormSelectUnits* p = show("AB'1");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Column(*p->Rows(), "Item_id"), (std::vector<std::string>{"1", "4"}));
  // Sorting by name turns the order 1, 4 into Bottle, Box. Strip would appear here if the sort had
  // dropped the item's restriction.
  s.t().run([&] { p->Menu->items()[1]->OnClick(); });
  EXPECT_EQ(Column(*p->Rows(), "Name_e"), (std::vector<std::string>{"Bottle", "Box"}));
  s.t().key(*p, "G", "Escape");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].result, ui::mrCancel);
  // An empty item id means no restriction, so all three units are listed.
  p = show("");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Column(*p->Rows(), "Item_id").size(), 3u);
  s.t().click(*p, "btnCancel");
  EXPECT_EQ(show("B2"), nullptr);
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"No records."});
}

}  // namespace
}  // namespace masterstest
