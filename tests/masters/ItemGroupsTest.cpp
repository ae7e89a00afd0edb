// The item groups tree and the group picker: node texts, the guards of adding and
// deleting, Find in the session language, refused statements, and the picker's answers.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "frame/data/TreeFillers.h"
#include "masters/GroupPicker.h"
#include "masters/ItemGroups.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/Tree.h"

namespace masterstest {
namespace {

// Drives the item group tree and the group picker through clicks, typing and dialog answers sent
// by a session, then checks node texts, messages and stored rows. The Groups fixture stores a
// small tree and opens the screen on it, while GroupPick stores nothing, so its tests insert
// groups before showing the picker. Messages gather in the session until takeMessages empties
// them, which is why tests drain them before a step whose exact messages they compare. Texts lists
// a parent before its children, so one flat list shows both order and nesting.
std::vector<std::string> Texts(const ui::Tree& tree) {
  std::vector<std::string> out;
  std::function<void(const std::vector<std::unique_ptr<ui::TreeNode>>&)> walk = [&](const auto& nodes) {
    for (const auto& n : nodes) {
      out.push_back(n->Text);
      walk(n->Items);
    }
  };
  walk(tree.items());
  return out;
}

// Callers give a group id, but the select event is addressed by the tree node's own id, so the
// node is looked up first. A failed ASSERT returns from this helper only; the calling test goes
// on.
void Select(MasterSession& s, ui::Form& f, ui::Tree& tree, int id) {
  const ui::TreeNode* n = FindTreeNodeById(tree, id);
  ASSERT_NE(n, nullptr) << id;
  ASSERT_TRUE(s.t().event(f, "Tree", "select", "{\"node\":" + std::to_string(n->id) + "}").ok());
}

class Groups : public ::testing::Test {
 protected:
  explicit Groups(Options o = {}) : s(Engine::Sqlite, std::move(o)) {}
  // A fatal failure in SetUp keeps the test body from running, so the tests may use f without
  // checking it again.
  void SetUp() override {
    // Stored before the screen opens, so that its first load shows them. Each group has a part: 12
    // has a child (21) and no items, 13 has an item (A1) and no children, 20 and 21 have neither.
    // The highest id is 21, which the next-id check relies on.
    s.exec(
        "Insert Into IGroups (Group_id, Group_name, Group_name_e, Parent_id) Values (3, 'أدوية', 'Medicines', Null),"
        " (12, 'شراب', 'Syrups', 3), (13, 'أقراص', 'Tablets', 3), (20, 'تجميل', 'Cosmetics', Null),"
        " (21, 'شرابات أطفال', 'Syrups for kids', 12)");
    s.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, Group_id) Values ('A1', 'بنادول', 'Panadol', 1, 13)");
    f = s.open<TGroupTree>("GroupTree");
    ASSERT_NE(f, nullptr);
  }
  void select(int id) { Select(s, *f, *f->Tree, id); }
  // Works on the open edit panel, so btnRoot, btnAdd or btnEdit must be clicked first. The Arabic
  // name goes in xS1, the English one in xS2.
  void typeNames(const std::string& a, const std::string& e) {
    s.t().setText(*f, "xS1", a);
    s.t().setText(*f, "xS2", e);
    s.t().click(*f, "btnOk");
  }
  MasterSession s;
  TGroupTree* f = nullptr;
};

TEST_F(Groups, NodesReadIdParentAndNameAndAnOrphanIsReportedAndLeftOut) {
  // A node text is id, parent id and name, with 0 for a Null parent. Group 21 comes between 12 and
  // 13 because the walk goes down into a node before passing to its sibling.
  EXPECT_EQ(Texts(*f->Tree), (std::vector<std::string>{"3:0: Medicines", "12:3: Syrups", "21:12: Syrups for kids",
                                                       "13:3: Tablets", "20:0: Cosmetics"}));
  s.exec("Insert Into IGroups Values (30, 'يتيم', 'Orphan', 99)");
  s.takeMessages();
  s.t().run([&] { f->LoadTree(); });
  // The message names the missing parent, 99, and not the orphan, 30.
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"99: Not found"});
  EXPECT_EQ(FindTreeNodeById(*f->Tree, 30), nullptr);
}

TEST_F(Groups, AddingTopAndSubGroupsAndTheGuardOfAGroupWithItems) {
  s.t().click(*f, "btnRoot");
  EXPECT_TRUE(f->pnlGroupEdit->Visible);
  typeNames("مستلزمات", "Supplies");
  EXPECT_FALSE(f->pnlGroupEdit->Visible);
  // The highest stored id was 21, so the new group is 22. Its parent is stored as Null, although
  // the node text below shows 0.
  EXPECT_TRUE(s.scalar("Select Parent_id From IGroups Where Group_id = 22").isNull()) << "next id, no parent";
  EXPECT_NE(FindTreeNodeById(*f->Tree, 22), nullptr);
  EXPECT_EQ(FindTreeNodeById(*f->Tree, 22)->Text, "22:0: Supplies");

  // Group 20 holds no items, so it may become a parent; group 13 further down is the refused
  // counterpart.
  select(20);
  s.t().click(*f, "btnAdd");
  typeNames("كريمات", "Creams");
  EXPECT_EQ(s.scalar("Select Parent_id From IGroups Where Group_name_e = 'Creams'").AsInteger(), 20);

  // Both names blank: nothing written.
  s.t().click(*f, "btnRoot");
  typeNames("  ", "");
  // Five groups from SetUp plus Supplies and Creams make 7. A name of spaces alone counts as
  // blank.
  EXPECT_EQ(s.count("Select Count(*) From IGroups"), 7);

  select(13);
  // Drops whatever the earlier steps said, so that only the refusal from btnAdd is compared.
  s.takeMessages();
  s.t().click(*f, "btnAdd");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{
                                  "There are items belongs to current group. Can't convert current group to main-group."});
  EXPECT_FALSE(f->pnlGroupEdit->Visible);
}

TEST_F(Groups, RenameAndATakenNameRefusedWithTheTreeAsStored) {
  select(13);
  s.t().click(*f, "btnEdit");
  EXPECT_EQ(f->xS2->Text, "Tablets");
  // The Arabic name is left as it was: a group does not clash with its own name. The quote marks
  // in the English name must reach the table unchanged.
  typeNames("أقراص", "Tablets 'n' pills");
  EXPECT_EQ(s.scalar("Select Group_name_e From IGroups Where Group_id = 13").AsString(), "Tablets 'n' pills");
  // The Arabic name is unique: a second group of the same name is refused by the screen.
  s.takeMessages();
  s.t().click(*f, "btnRoot");
  // Only the Arabic name is taken; the English name is new, so the refusal can come from the first
  // alone.
  typeNames("أقراص", "Other");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"The name \"أقراص\" already exists."});
  EXPECT_EQ(s.count("Select Count(*) From IGroups"), 5);
  // The tree must show no node for the refused group either, so its size is compared as well as
  // the table's.
  EXPECT_EQ(Texts(*f->Tree).size(), 5u);
}

TEST_F(Groups, DeleteRefusesChildrenAndItemsAndAsksForAnEmptyLeaf) {
  s.takeMessages();
  // No node is selected after opening, so the button has nothing to act on and says so.
  s.t().click(*f, "btnDel");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Please select node first"});
  // Each case trips one guard only: 12 has the child 21 but no items, 13 has the item A1 but no
  // children.
  struct Case {
    int id;
    const char* refusal;
  } cases[] = {{12, "Can't delete this node because it has children. Please delete children first."},
               {13, "Can't delete this record because it is already deployed. It is used by the items."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    select(c.id);
    s.t().click(*f, "btnDel");
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{c.refusal});
    // answer gives false when no question is waiting, so this shows the refusal came instead of
    // the confirmation and not before it.
    EXPECT_FALSE(s.answer(ui::mrYes)) << "no question";
  }
  // Group 21 has neither children nor items, so both guards let it through to the question.
  select(21);
  s.t().click(*f, "btnDel");
  EXPECT_EQ(s.count("Select Count(*) From IGroups Where Group_id = 21"), 1) << "nothing before the answer";
  ASSERT_TRUE(s.answer(ui::mrYes));
  EXPECT_EQ(s.count("Select Count(*) From IGroups Where Group_id = 21"), 0);
  EXPECT_EQ(FindTreeNodeById(*f->Tree, 21), nullptr);
}

TEST_F(Groups, FindSelectsTheFirstNameBeginningWithTheTextAndAMissSays9) {
  s.t().click(*f, "btnFind");
  ASSERT_TRUE(s.answer(ui::mrOk, "syr"));
  // Both Syrups (12) and Syrups for kids (21) begin with the text, and case is ignored; the first
  // of them is selected.
  EXPECT_EQ(f->ReadSelected().id, 12);
  s.t().click(*f, "btnFind");
  // Read as a pattern, this would match Syrups again. Taken literally, no name begins with it.
  ASSERT_TRUE(s.answer(ui::mrOk, "Syr%"));
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Not matched name found."}) << "% matches itself";
}

TEST(GroupsRights, ButtonsDoNothingWithoutTheirRight) {
  // Only the first of the four flags is set. That is enough for the screen to open, while the four
  // buttons must stay without effect.
  MasterSession s(Engine::Sqlite, {.rights = {Right("Group_Tree", true, false, false, false)}});
  s.exec("Insert Into IGroups Values (1, 'أ', 'A', Null)");
  TGroupTree* f = s.open<TGroupTree>("GroupTree");
  ASSERT_NE(f, nullptr);
  // A node is selected first, so that a button doing nothing is due to the missing right and not
  // to an empty selection.
  Select(s, *f, *f->Tree, 1);
  for (const char* b : {"btnRoot", "btnAdd", "btnEdit", "btnDel"}) {
    SCOPED_TRACE(b);
    s.t().click(*f, b);
    EXPECT_FALSE(f->pnlGroupEdit->Visible);
    EXPECT_FALSE(s.answer(ui::mrYes));
  }
  // The clicks are ignored silently: no refusal is shown.
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(s.count("Select Count(*) From IGroups"), 1);
}

TEST(GroupsArabic, FindSearchesTheArabicNames) {
  MasterSession s(Engine::Sqlite, {.arabic = true});
  s.exec("Insert Into IGroups Values (1, 'أدوية', 'Medicines', Null), (2, 'شراب', 'Syrups', 1)");
  TGroupTree* f = s.open<TGroupTree>("GroupTree");
  ASSERT_NE(f, nullptr);
  // In an Arabic session the node shows Group_name in place of Group_name_e; the id and parent
  // part keeps its form.
  EXPECT_EQ(FindTreeNodeById(*f->Tree, 2)->Text, "2:1: شراب");
  s.t().click(*f, "btnFind");
  ASSERT_TRUE(s.answer(ui::mrOk, "شر"));
  EXPECT_EQ(f->ReadSelected().id, 2);
}

// ---- the group picker ----

struct PickerAnswer {
  int result = 0;
  int id = -1;
  std::string text;
};

// Stores no groups itself, because one test needs the table empty at first.
class GroupPick : public ::testing::Test {
 protected:
  // Opens the picker and returns its form, or null when the picker has closed itself. The callback
  // copies the selection while the picker is at hand and runs at a later click, so it needs this
  // fixture alive until then.
  TUniFormSelectGroup* show() {
    s.t().run([&] {
      ShowSelectGroup([this](TUniFormSelectGroup& p, int r) { answers.push_back({r, p.SelGroup_id, p.SelGroupText}); });
    });
    return s.form<TUniFormSelectGroup>();
  }
  MasterSession s;
  // One entry for each time the picker calls back, so its size also tells whether an answer came
  // at all.
  std::vector<PickerAnswer> answers;
};

TEST_F(GroupPick, ATopGroupIsReturnedAsReadilyAsALeafAndOkNeedsASelection) {
  s.exec("Insert Into IGroups Values (1, 'أدوية', 'Medicines', Null), (2, 'شراب', 'Syrups', 1)");
  TUniFormSelectGroup* p = show();
  ASSERT_NE(p, nullptr);
  // With nothing selected OK only complains: the picker stays open, and the same pointer is used
  // for the next steps.
  s.t().click(*p, "btnOk");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Please select node first"});
  EXPECT_TRUE(answers.empty());
  Select(s, *p, *p->Tree, 1);
  s.t().click(*p, "btnOk");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].result, ui::mrOk);
  EXPECT_EQ(answers[0].id, 1);
  // The text handed over is the node text without its numbers: "1:0: Medicines" leaves ":
  // Medicines", colon included.
  EXPECT_EQ(answers[0].text, ": Medicines");
  p = show();
  ASSERT_NE(p, nullptr);
  s.t().click(*p, "btnFind");
  ASSERT_TRUE(s.answer(ui::mrOk, "Syr"));
  // Find has already moved the selection to group 2, so OK returns it without a node being
  // clicked.
  s.t().click(*p, "btnOk");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].id, 2);
  p = show();
  ASSERT_NE(p, nullptr);
  s.t().click(*p, "btnFind");
  ASSERT_TRUE(s.answer(ui::mrOk, "Zzz"));
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Not matched name found."});
  s.t().click(*p, "btnCancel");
  ASSERT_EQ(answers.size(), 3u);
  // Cancel calls back too, so a caller must look at the result before it uses the group.
  EXPECT_EQ(answers[2].result, ui::mrCancel);
}

TEST_F(GroupPick, AnEmptyTableSaysNoRecordsAndClosesAndALateAnswerDoesNothing) {
  // With no groups there is nothing to pick: the picker says so and no form is left to return.
  EXPECT_EQ(show(), nullptr);
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"No records."});
  s.exec("Insert Into IGroups Values (1, 'أدوية', 'Medicines', Null)");
  TUniFormSelectGroup* p = show();
  ASSERT_NE(p, nullptr);
  Select(s, *p, *p->Tree, 1);
  // The user changes between the selection and OK. The click would otherwise be a valid answer, so
  // the empty list shows that the change alone stops the callback.
  s.changeUser(9);
  s.t().click(*p, "btnOk");
  EXPECT_TRUE(answers.empty());
}

// A name the box refused stays in the box, and OK stores nothing while the box shows it:
// the refusal is said again, naming the box. Escape gives the typing up; Cancel closes the
// panel whatever it shows.
TEST_F(Groups, ANameTheBoxRefusedIsNeverStoredByOk) {
  const std::string groups = "Select Count(*) From IGroups";
  const int before = s.count(groups);
  // The cases cover a noncharacter, a line break and a control character. refusal is expected when
  // the text is typed, stillShows when OK is pressed; both name the box, so the wording differs
  // between xS1 and xS2.
  struct Case {
    const char* box;
    std::string typed, refusal, stillShows;
  } cases[] = {
      {"xS1", "Zq\xEF\xBF\xBE",
       "Group name: takes no control characters or noncharacters (U+FFFE). ('Zq\xEF\xBF\xBE')",
       "Group name still shows 'Zq\xEF\xBF\xBE', which was refused: type a value it takes, or press Escape to give "
       "up the change."},
      {"xS2", "Line\r\nbreak",
       "English Group name: takes one line, without a line break or a tab (U+000D). ('Line\r\nbreak')",
       "English Group name still shows 'Line\r\nbreak', which was refused: type a value it takes, or press Escape "
       "to give up the change."},
      {"xS1", "A\x01",
       "Group name: takes no control characters or noncharacters (U+0001). ('A\x01')",
       "Group name still shows 'A\x01', which was refused: type a value it takes, or press Escape to give up the "
       "change."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box + std::string(" ") + c.typed);
    s.t().click(*f, "btnRoot");
    // Both boxes first take good names. If OK fell back to the value held before the refused
    // typing, a group named Supplies would be stored, and the count further down would catch it.
    s.t().setText(*f, "xS1", "مستلزمات");
    s.t().setText(*f, "xS2", "Supplies");
    s.t().setText(*f, c.box, c.typed);
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{c.refusal});
    s.t().click(*f, "btnOk");
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{c.stillShows});
    EXPECT_TRUE(f->pnlGroupEdit->Visible);
    EXPECT_EQ(s.count(groups), before);
    EXPECT_EQ(s.count("Select Count(*) From IGroups Where Group_name_e = 'Supplies'"), 0);
    // Cancel gives the panel up, refused typing and all; the toolbar acts again.
    s.t().click(*f, "btnCancel");
    EXPECT_FALSE(f->pnlGroupEdit->Visible);
    EXPECT_TRUE(s.takeMessages().empty());
  }
  // Escape gives the refused typing up: the box shows what it held, and OK stores that.
  s.t().click(*f, "btnRoot");
  s.t().setText(*f, "xS1", "مستلزمات");
  s.t().setText(*f, "xS2", "Zq\xEF\xBF\xBE");
  s.takeMessages();
  // The revert event stands for Escape. The box held nothing before the refused text, so it goes
  // back to empty.
  ASSERT_TRUE(s.t().event(*f, "xS2", "revert").ok());
  EXPECT_EQ(f->xS2->Text, "");
  s.t().setText(*f, "xS2", "Supplies");
  s.t().click(*f, "btnOk");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(s.count("Select Count(*) From IGroups Where Group_name = 'مستلزمات' And Group_name_e = 'Supplies'"), 1);
}

}  // namespace
}  // namespace masterstest
