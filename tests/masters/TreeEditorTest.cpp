// The tree editor on a test table of nodes: adding under the selection, renaming, the
// delete flow (children, in use, question), Find, and the writes as one statement each.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "TestScreens.h"
#include "frame/data/TreeFillers.h"
#include "masters/frame/MasterOpener.h"
#include "platform/ui/controls/Tree.h"

namespace masterstest {
namespace {

// Each test starts with the tree open and nothing selected. A failed ASSERT in SetUp keeps the
// test body from running, so the tests use `f` without checking it.
class NodeTree : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateTestTables(s);
    // Cairo holds Giza, which holds Dokki. Alex is a top node as well, with parent 0 where Cairo
    // has Null, so both ways of storing a top node are covered.
    s.exec("Insert Into Test_Nodes Values (1, 'Cairo', Null), (2, 'Giza', 1), (3, 'Dokki', 2), (4, 'Alex', 0)");
    s.t().run([] { masters::OpenMasterScreen<TTestNodeTree>("Test_Node_Tree", "open"); });
    f = s.form<TTestNodeTree>();
    ASSERT_NE(f, nullptr);
  }
  void select(int id) {
    const ui::TreeNode* n = FindTreeNodeById(*f->Tree, id);
    ASSERT_NE(n, nullptr) << id;
    // The event wants the tree's own node id, which need not equal Node_id. The check after it
    // confirms that the intended row was selected.
    ASSERT_TRUE(s.t().event(*f, "Tree", "select", "{\"node\":" + std::to_string(n->id) + "}").ok());
    ASSERT_EQ(f->ReadSelected().id, id);
  }
  MasterSession s;
  TTestNodeTree* f = nullptr;
};

TEST_F(NodeTree, AddingPutsTheNewNodeUnderTheSelectionWithTheNextId) {
  select(2);
  s.t().click(*f, "btnAdd");
  ASSERT_TRUE(s.answer(ui::mrOk, "Haram's; 'Road'"));
  // The highest id was 4, so the new node is 5. Its name holds quotes and a semicolon, which must
  // be stored unchanged.
  EXPECT_EQ(s.scalar("Select Node_name From Test_Nodes Where Node_id = 5 And Parent_id = 2").AsString(),
            "Haram's; 'Road'");
  EXPECT_EQ(f->ReadSelected().id, 0) << "reloading clears the selection";
  const ui::TreeNode* giza = FindTreeNodeById(*f->Tree, 2);
  ASSERT_NE(giza, nullptr);
  // The loader shows a node as id, parent and name.
  EXPECT_EQ(giza->Items.back()->Text, "5:2: Haram's; 'Road'");
  // Nothing selected: a top node, stored with no parent.
  s.t().click(*f, "btnAdd");
  ASSERT_TRUE(s.answer(ui::mrOk, "Aswan"));
  EXPECT_TRUE(s.scalar("Select Parent_id From Test_Nodes Where Node_id = 6").isNull());
  // The reload after adding cleared the selection, so node 6 has to be selected before it can be
  // renamed.
  select(6);
  s.t().click(*f, "btnEdit");
  ASSERT_TRUE(s.answer(ui::mrOk, "Luxor"));
  EXPECT_EQ(s.scalar("Select Node_name From Test_Nodes Where Node_id = 6").AsString(), "Luxor");
}

TEST_F(NodeTree, DeleteRefusesAParentAndAUsedNodeAndAsksForALeaf) {
  s.exec("Insert Into Test_Node_Uses Values (4)");
  s.takeMessages();
  struct Case {
    int id;
    // Node 2 still has Dokki below it, node 4 is in Test_Node_Uses, and node 3 is a free leaf.
    const char* refusal;  // "" when the node goes after Yes
  } cases[] = {{2, "Can't delete this node because it has children. Please delete children first."},
               {4, "Can't delete this record because it is already deployed. It is used by the Test_Node_Uses."},
               {3, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    select(c.id);
    s.t().click(*f, "btnDel");
    if (*c.refusal) {
      EXPECT_EQ(s.takeMessages(), std::vector<std::string>{c.refusal});
      // A refused node must not get as far as the confirm question.
      EXPECT_TRUE(s.t().openDialogs().empty());
      continue;
    }
    EXPECT_EQ(s.t().lastDialog().text, "Attempt to delete the following branch: Dokki");
    ASSERT_TRUE(s.answer(ui::mrYes));
  }
  // Only Dokki went, which leaves three of the four nodes.
  EXPECT_EQ(s.count("Select Count(*) From Test_Nodes"), 3);
  EXPECT_EQ(s.count("Select Count(*) From Test_Nodes Where Node_id = 3"), 0);
  EXPECT_EQ(FindTreeNodeById(*f->Tree, 3), nullptr);
}

TEST_F(NodeTree, FindSelectsTheWholeNameOrAStarPatternAndAMissStops) {
  struct Case {
    const char* text;
    int selected;  // 0: "Not matched name found."
  } cases[] = {{"Giza", 2}, {"gi*", 2}, {"Gi", 0}, {"*o*", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // None of the texts matches Alex, so starting there shows whether a miss left the selection
    // alone.
    select(4);
    s.takeMessages();
    s.t().click(*f, "btnFind");
    ASSERT_TRUE(s.answer(ui::mrOk, c.text));
    if (c.selected) {
      EXPECT_EQ(f->ReadSelected().id, c.selected);
    } else {
      EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Not matched name found."});
      EXPECT_EQ(f->ReadSelected().id, 4);
    }
  }
}

TEST_F(NodeTree, WithoutTheRightsNothingIsWritten) {
  // This user may open the screen but has no right to add, edit or delete.
  MasterSession other(Engine::Sqlite, {.rights = {Right("Test_Node_Tree", true, false, false, false)}});
  CreateTestTables(other);
  other.exec("Insert Into Test_Nodes Values (1, 'Cairo', Null)");
  other.t().run([] { masters::OpenMasterScreen<TTestNodeTree>("Test_Node_Tree", "open"); });
  TTestNodeTree* t = other.form<TTestNodeTree>();
  ASSERT_NE(t, nullptr);
  // Nothing is selected here, yet Edit and Delete still answer with the missing right, so that
  // check comes before any look at the selection.
  for (const char* button : {"btnAdd", "btnEdit", "btnDel"}) {
    other.t().click(*t, button);
    EXPECT_EQ(other.takeMessages(), std::vector<std::string>{"You do not have permission to do this task"}) << button;
  }
  EXPECT_EQ(other.count("Select Count(*) From Test_Nodes"), 1);
}

}  // namespace
}  // namespace masterstest
