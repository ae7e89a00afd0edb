// Zones and cities: top and child zones, the rename prompt offering the current name (an
// empty answer writes nothing), a name another zone holds, the delete guards, Find
// exact and with "*", and the zone picker with and without choosing allowed.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "frame/data/TreeFillers.h"
#include "masters/AreaTree.h"
#include "platform/ui/controls/Tree.h"

namespace masterstest {
namespace {

class Zones : public ::testing::Test {
 protected:
  void SetUp() override {
    s.exec("Delete From Areas");
    s.exec("Insert Into Areas (Area_id, Area_name, Parent_id) Values (1, 'Cairo', 0), (2, 'Giza', 0), (3, 'Gizeh', 2)");
    f = s.open<TAreaTree>("AreaTree");
    ASSERT_NE(f, nullptr);
  }
  void select(int id) {
    s.t().run([&] { f->Tree->select(id ? FindTreeNodeById(*f->Tree, id) : nullptr); });
  }
  std::string nameOf(int id) { return s.scalar("Select Area_name From Areas Where Area_id = ?", {id}).AsString(); }
  MasterSession s;
  TAreaTree* f = nullptr;
};

TEST_F(Zones, AddTopAndChildAndRename) {
  s.t().click(*f, "btnRoot");
  ASSERT_TRUE(s.answer(ui::mrOk, "Alex"));
  EXPECT_EQ(s.count("Select Count(*) From Areas Where Area_id = 4 And Parent_id Is Null And Area_name = 'Alex'"), 1);
  select(2);
  s.t().click(*f, "btnAdd");
  ASSERT_TRUE(s.answer(ui::mrOk, "Dokki"));
  EXPECT_EQ(s.count("Select Count(*) From Areas Where Area_id = 5 And Parent_id = 2"), 1);
  const ui::TreeNode* giza = FindTreeNodeById(*f->Tree, 2);
  ASSERT_NE(giza, nullptr);
  EXPECT_EQ(giza->Items.back()->Text, "5:2: Dokki") << "the last child of its parent";
  // Rename: the current name is offered; an empty answer keeps it.
  select(3);
  s.t().click(*f, "btnEdit");
  ASSERT_FALSE(s.t().sent().empty());
  EXPECT_NE(s.t().sent().back().find(R"("value":"Gizeh")"), std::string::npos) << "the prompt offers the name";
  ASSERT_TRUE(s.answer(ui::mrOk, ""));
  EXPECT_EQ(nameOf(3), "Gizeh");
  select(3);
  s.t().click(*f, "btnEdit");
  ASSERT_TRUE(s.answer(ui::mrOk, "6th of October"));
  EXPECT_EQ(nameOf(3), "6th of October");
  // A name another zone holds: the screen says so and nothing changes.
  select(3);
  s.t().click(*f, "btnEdit");
  ASSERT_TRUE(s.answer(ui::mrOk, "Cairo"));
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"The name \"Cairo\" already exists."});
  EXPECT_EQ(nameOf(3), "6th of October");
  // Nothing selected: Edit adds a top zone.
  select(0);
  s.t().click(*f, "btnEdit");
  ASSERT_TRUE(s.answer(ui::mrOk, "Aswan"));
  EXPECT_EQ(s.count("Select Count(*) From Areas Where Area_name = 'Aswan' And Parent_id Is Null"), 1);
}

TEST_F(Zones, WithoutTheAddRightRootSaysNothingAndAddRefuses) {
  MasterSession limited(Engine::Sqlite, {.rights = {Right("Area_Tree", true, false, true, true)}});
  auto* t = limited.open<TAreaTree>("AreaTree");
  ASSERT_NE(t, nullptr);
  limited.t().click(*t, "btnRoot");
  EXPECT_TRUE(limited.t().openDialogs().empty());
  EXPECT_TRUE(limited.takeMessages().empty());
  limited.t().click(*t, "btnAdd");
  EXPECT_EQ(limited.takeMessages(), std::vector<std::string>{"You do not have permission to do this task"});
}

TEST_F(Zones, DeleteGuards) {
  s.exec("Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Area_id) Values (7, 'C7', 'c', 'c', 1)");
  select(0);
  s.t().click(*f, "btnDel");
  EXPECT_TRUE(s.t().openDialogs().empty());
  select(2);
  s.t().click(*f, "btnDel");
  EXPECT_EQ(s.takeMessages(),
            std::vector<std::string>{"Can't delete this node because it has children. Please delete children first."});
  select(1);
  s.t().click(*f, "btnDel");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Can't delete this record because it is already deployed. "
                                                       "It is used by the customers."});
  select(3);
  s.t().click(*f, "btnDel");
  EXPECT_EQ(s.t().lastDialog().text, "Attempt to delete the following branch: Gizeh");
  ASSERT_TRUE(s.answer(ui::mrYes));
  EXPECT_EQ(s.count("Select Count(*) From Areas"), 2);
}

TEST_F(Zones, FindExactOrWithAStar) {
  struct Case {
    const char* text;
    int selected;  // 0: "Not matched name found."
  } cases[] = {{"Giza", 2}, {"Gi*", 2}, {"Gize*", 3}, {"Gi", 0}, {"%", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    select(1);
    s.t().click(*f, "btnFind");
    ASSERT_TRUE(s.answer(ui::mrOk, c.text));
    const auto shown = s.takeMessages();
    if (c.selected) {
      EXPECT_EQ(f->ReadSelected().id, c.selected);
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{"Not matched name found."});
      EXPECT_EQ(f->ReadSelected().id, 1);
    }
  }
}

TEST_F(Zones, ThePickerClosesWithAZoneOnlyWhenChoosingIsAllowed) {
  for (const int flags : {0, 1}) {
    SCOPED_TRACE(flags);
    std::vector<std::pair<int, int>> got;
    s.t().run([&] {
      SelectArea([&got](TUniFormSelectArea& p, int r) { got.emplace_back(r, p.SelArea_id); }, flags);
    });
    auto* p = s.form<TUniFormSelectArea>();
    ASSERT_NE(p, nullptr);
    s.t().click(*p, "btnFind");
    ASSERT_TRUE(s.answer(ui::mrOk, "Gizeh"));
    EXPECT_EQ(p->SelArea_id, 3);
    EXPECT_EQ(p->SelParent_id, 2);
    s.t().click(*p, "btnOk");
    if (flags == 0) {
      EXPECT_TRUE(got.empty());
      EXPECT_NE(s.form<TUniFormSelectArea>(), nullptr) << "OK does not close it";
      s.t().click(*p, "btnCancel");
      ASSERT_EQ(got.size(), 1u);
      EXPECT_NE(got[0].first, ui::mrOk);
    } else {
      EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{ui::mrOk, 3}}));
    }
  }
}

// The question of a zone's name takes what a name box takes: a line break, a noncharacter, a
// control character, a NUL or more than the column holds is refused in words, naming the
// question, and the question comes again with the typing, to be mended; nothing is stored
// until it is.
TEST_F(Zones, TheNameQuestionRefusesWhatANameBoxRefusesAndAsksAgain) {
  const std::string fifty(50, 'x');
  struct Case {
    const char* rule;
    std::string typed, refusal;
  } cases[] = {
      {"a line break", "Alex\r\nX", "Name: takes one line, without a line break or a tab (U+000D). ('Alex X')"},
      {"a noncharacter", "Zq\xEF\xBF\xBE",
       "Name: takes no control characters or noncharacters (U+FFFE). ('Zq\xEF\xBF\xBD')"},
      {"a control character", "A\x01", "Name: takes no control characters or noncharacters (U+0001). ('A\xEF\xBF\xBD')"},
      {"a NUL", std::string("A\0B", 3),
       "Name: takes no control characters or noncharacters (U+0000). ('A\xEF\xBF\xBD" "B')"},
      {"too long", fifty + "y", "Name: takes at most 50 characters. ('" + fifty + "y')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    s.t().click(*f, "btnRoot");
    ASSERT_TRUE(s.answer(ui::mrOk, c.typed));
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{c.refusal});
    EXPECT_EQ(s.count("Select Count(*) From Areas"), 3);
    // Asked again, the typing offered to be mended; given up, nothing is stored.
    const auto open = s.t().openDialogs();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.back().kind, "prompt");
    ASSERT_TRUE(s.answer(ui::mrCancel));
    EXPECT_EQ(s.count("Select Count(*) From Areas"), 3);
  }
  // Renamed through the same question, mended on the second asking.
  select(3);
  s.t().click(*f, "btnEdit");
  ASSERT_TRUE(s.answer(ui::mrOk, "Dokki\nWest"));
  s.takeMessages();
  ASSERT_TRUE(s.answer(ui::mrOk, fifty));
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(nameOf(3), fifty);
}

}  // namespace
}  // namespace masterstest
