// Trees and combo boxes filled from tables, on both engines.
#include <gtest/gtest.h>

#include "DataSession.h"
#include "frame/data/ComboFillers.h"
#include "frame/data/TreeFillers.h"
#include "platform/ui/Form.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Tree.h"

namespace {

using namespace datatest;

// These tests fill trees and combo boxes from tables and check the resulting nodes, items and
// hints on SQLite and PostgreSQL. The form only carries the three controls that the fillers write
// to. SetUp opens a session on a fresh database and creates the form inside a session event. Each
// test then commits its rows with exec, calls a filler through run, and reads the controls
// afterwards; Outline turns a tree into indented lines for comparison.
class TFillTestForm : public ui::Form {
 public:
  TFillTestForm() {
    tree = &add<ui::Tree>("tvTree");
    combo = &add<ui::ComboBox>("cbList");
    lookup = &add<ui::LookupCombo>("lcList");
  }
  ui::Tree* tree;
  ui::ComboBox* combo;
  ui::LookupCombo* lookup;
};

// Node texts in display order, children indented by two blanks per level.
void Outline(const std::vector<std::unique_ptr<ui::TreeNode>>& nodes, int depth, std::vector<std::string>& out) {
  // A parent is written before its children, so the position in the result equals the display
  // position of the node.
  for (const auto& n : nodes) {
    out.push_back(std::string(depth * 2, ' ') + n->Text);
    Outline(n->Items, depth + 1, out);
  }
}
std::vector<std::string> Outline(const ui::Tree& t) {
  std::vector<std::string> out;
  Outline(t.items(), 0, out);
  return out;
}

class Fillers : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    s = std::make_unique<DataSession>(GetParam());
    // The skip returns from SetUp at once. That matters because an unavailable engine has no
    // session to run the next line on, and GoogleTest then leaves out the test body too.
    if (!s->available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    s->run([this] { form = &ui::FormInstance<TFillTestForm>(); });
  }
  std::unique_ptr<DataSession> s;
  TFillTestForm* form = nullptr;
};

TEST_P(Fillers, AChildBeforeItsParentIsPlacedAndAnOrphanIsReported) {
  // Ordered by Parent_id, area 5 (parent 6) comes before area 6 (parent 7).
  s->exec("Insert Into Areas (Area_id, Area_name, Parent_id) Values (7, 'Region', 0), (5, ' Town ', 6), "
          "(6, 'City', 7), (8, 'Lost', 99), (9, 'Other region', 0), (10, 'Village', 5)");
  // In parent order the rows arrive as 10, 5, 6 below area 7, each child ahead of its parent, so
  // one pass that needs the parent present would lose them. The label is id, parent and trimmed
  // name, as in "5:6: Town".
  s->run([this] { LoadAreasTree(form, *form->tree); });
  EXPECT_EQ(Outline(*form->tree), (std::vector<std::string>{"7:0: Region", "  6:7: City", "    5:6: Town",
                                                             "      10:5: Village", "9:0: Other region"}));
  // The message names the missing parent 99, not the orphan 8, which stays out of the tree.
  EXPECT_EQ(s->t->messages(), std::vector<std::string>{"99: Not found"});
  // The result is a zero-based display position: 7, 6, 5, 10, 9 stand at 0 to 4, and an absent id
  // gives -1.
  EXPECT_EQ(FindNodeById(*form->tree, 5), 2);
  EXPECT_EQ(FindNodeById(*form->tree, 9), 4);
  EXPECT_EQ(FindNodeById(*form->tree, 8), -1);
  ASSERT_NE(FindTreeNodeById(*form->tree, 10), nullptr);
  EXPECT_EQ(FindTreeNodeById(*form->tree, 10)->Parent->Text, "5:6: Town");

  // A query that cannot be opened leaves the tree as it was.
  s->exec("Drop Table Areas");
  s->run([this] { LoadAreasTree(form, *form->tree); });
  EXPECT_EQ(Outline(*form->tree).size(), 5u);
}

TEST_P(Fillers, UsersTreeKeepsEachUsersKeys) {
  s->exec("Insert Into secUsers (User_id, Parent_id, User_name) Values (7, 1, 'Salma')");
  s->run([this] { LoadUsersTree(form, *form->tree); });
  const ui::TreeNode* node = FindTreeNodeById(*form->tree, 7);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Text, "7:Salma");
  EXPECT_EQ(node->Parent->Text, "1:Admins");
  // The keys are read from the node itself, not parsed from its label, which here shows no parent
  // id. Both names are equal because the row has a single User_name.
  const TUserTreeNode u = UserTreeNodeOf(*node);
  EXPECT_EQ(u.mUser_ID, Currency::fromInt(7));
  EXPECT_EQ(u.mParent_ID, Currency::fromInt(1));
  EXPECT_EQ(u.ArabicName, "Salma");
  EXPECT_EQ(u.EnglishName, "Salma");
}

TEST_P(Fillers, GroupsTreeNamesFollowTheFormsDirection) {
  s->exec("Insert Into IGroups (Group_id, Group_name, Group_name_e, Parent_id) Values (1, 'أدوية', 'Medicines', 0), "
          "(2, 'مسكنات', 'Painkillers', 1)");
  s->run([this] { LoadGroupsTree(form, *form->tree); });
  EXPECT_EQ(Outline(*form->tree), (std::vector<std::string>{"1:0: Medicines", "  2:1: Painkillers"}));
  // The direction is read when the tree is loaded, so it must be filled again to change language.
  // The second load replaces the nodes, leaving two lines and not four.
  form->RightToLeft = true;
  s->run([this] { LoadGroupsTree(form, *form->tree); });
  EXPECT_EQ(Outline(*form->tree), (std::vector<std::string>{"1:0: أدوية", "  2:1: مسكنات"}));
}

TEST_P(Fillers, ComboKeysRoundTripThroughTheHint) {
  s->exec("Insert Into Areas (Area_id, Area_name, Parent_id) Values (5, 'North', 0), (9, 'South', 0)");
  // The name is selected twice under different aliases because the filler expects one column for
  // each language.
  const std::string sql = "Select Area_id, Area_name, Area_name As Name_a From Areas Order By Area_id";
  ui::ComboBox& combo = *form->combo;
  s->run([&] { FillComboFromSQL(false, combo, sql, "Area_name", "Name_a", "Area_id"); });
  // After the bar come -1 and then the keys in item order. There are three keys for two items, so
  // the key of item 1 is the third entry, 9.
  EXPECT_EQ(combo.Hint.en, "|-1,5,9");
  EXPECT_EQ(combo.Hint.ar, "|-1,5,9");
  ASSERT_EQ(combo.Items.size(), 2u);
  EXPECT_EQ(combo.Items[1].text, "South");
  // Choosing by key and reading the key back, through the items and through the hint.
  ASSERT_TRUE(combo.selectKey("9"));
  EXPECT_EQ(combo.ItemIndex, 1);
  EXPECT_EQ(combo.selectedKey(), "9");
  EXPECT_EQ(ComboHintKeys(combo.Hint.en), "-1,5,9");
  // A second fill replaces the key list and keeps the hint's own text.
  combo.Hint = ui::BiStr("اختر", "Pick") ;
  s->run([&] { FillComboFromSQL(false, combo, sql, "Area_name", "Name_a", "Area_id"); });
  s->exec("Delete From Areas Where Area_id = 5");
  s->run([&] { FillComboFromSQL(false, combo, sql, "Area_name", "Name_a", "Area_id"); });
  EXPECT_EQ(combo.Hint.en, "Pick|-1,9");
  EXPECT_EQ(combo.Hint.ar, "اختر|-1,9");
  // The refill also drops the earlier choice, even though key 9 is still in the list.
  EXPECT_EQ(combo.ItemIndex, -1);

  // This variant puts the key into the item text but writes the same key list to the hint.
  s->run([&] { FillComboFromSQL2(false, combo, sql, "Area_name", "Name_a", "Area_id"); });
  ASSERT_EQ(combo.Items.size(), 1u);
  EXPECT_EQ(combo.Items[0].text, "9: South");
  EXPECT_EQ(combo.Hint.en, "Pick|-1,9");
}

TEST_P(Fillers, LookupComboListsTheFieldOfTheFormsLanguage) {
  s->exec("Insert Into Areas (Area_id, Area_name, Parent_id) Values (5, 'North', 0)");
  std::unique_ptr<db::Dataset> list;
  form->RightToLeft = true;
  s->run([&] {
    // The filler creates the dataset in list, which the caller owns. The combo only points to it,
    // so list must stay alive while texts are looked up.
    SetupLookupCombo(form, *form->lookup, list, "NameE", "NameA", "Area_id", "Area_id",
                     "Select Area_id, Area_name As NameA, Area_name As NameE From Areas");
  });
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(form->lookup->ListSource, list.get());
  // The Arabic column is chosen because the form was set right to left before the call.
  EXPECT_EQ(form->lookup->listField(), "NameA");
  EXPECT_EQ(form->lookup->KeyField, "Area_id");
  EXPECT_EQ(form->lookup->Link.fieldName(), "Area_id");
  EXPECT_EQ(form->lookup->textOf("5"), "North");
}

// Every test above runs once per engine, with the engine's name as its suffix so that a failure
// shows which database it concerns.
INSTANTIATE_TEST_SUITE_P(Engines, Fillers, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& i) { return settingstest::EngineName(i.param); });

}  // namespace
