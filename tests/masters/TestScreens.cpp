/*
 * Sets up the tables and the three small screens that the master tests drive: a party editor, a
 * party picker and a node tree. The constructors mostly describe each screen to its base class
 * through table names, numbered messages, queries and callbacks, and the base class runs the flow
 * and calls back for the save, refusal and result rules. The message numbers tie the parts
 * together, since a rule passes only a number that must exist in Fx of the same screen. The tables
 * must be created before a screen is opened, because the screens query them. The helpers at the
 * top and the end open the party screen and work its Goto menu as a user would.
 */
#include "TestScreens.h"

#include <gtest/gtest.h>

#include "foundation/library/FieldIsEmpty.h"
#include "foundation/library/StringRoutines.h"
#include "frame/data/TreeFillers.h"
#include "foundation/routines/Messages.h"
#include "masters/frame/MasterOpener.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/PopupMenu.h"
#include "platform/ui/controls/Tree.h"

namespace masterstest {

// Call it once per session, since a second Create Table for the same name fails. No foreign keys
// link the tables, so a test may add notes or uses for any id.
void CreateTestTables(MasterSession& s, bool generalParty) {
  s.exec(
      "Create Table Test_Parties (Party_id INTEGER NOT NULL PRIMARY KEY, Party_Code VARCHAR(100),"
      " Party_name VARCHAR(100), Party_nameE VARCHAR(100), Is_active INTEGER NOT NULL DEFAULT 1)");
  s.exec("Create Table Test_Party_Notes (Party_id INTEGER NOT NULL, Note VARCHAR(50))");
  s.exec("Create Table Test_Party_Uses (Party_id INTEGER NOT NULL)");
  s.exec("Create Table Test_Nodes (Node_id INTEGER NOT NULL PRIMARY KEY, Node_name VARCHAR(50), Parent_id INTEGER)");
  s.exec("Create Table Test_Node_Uses (Node_id INTEGER NOT NULL)");
  if (generalParty) s.exec("Insert Into Test_Parties Values (0, '0', 'طرف عام', 'General party', 1)");
}

// Gives back a null pointer when the screen did not open, so callers check the result before using
// it.
TTestPartyEdit* OpenParties(MasterSession& s) {
  s.t().run([] { masters::OpenMasterScreen<TTestPartyEdit>("Test_Party_Edit", "open"); });
  return s.form<TTestPartyEdit>();
}

TTestPartyEdit::TTestPartyEdit() : TRecordEditor("TestPartyEdit", ui::BiStr("الأطراف", "Parties")) {
  // The order is table, id, code, Arabic name, English name and active flag.
  Table = {"Test_Parties", "Party_id", "Party_Code", "Party_name", "Party_nameE", "Is_active"};
  ScreenKey = "Test_Party_Edit";
  UsedBy = {{"Test_Party_Uses", "Party_id"}};
  InUseMsg = 6;
  PrintName = "PrintTestParty";
  // Both languages use the same query. Its order by id decides which row is first, and the Goto
  // and Refresh tests rely on that.
  Msg1.SetItems({{1, "Select * From Test_Parties Order By Party_id", "Select * From Test_Parties Order By Party_id"}});
  Fx.SetItems(
      {{1, "رقم السجل المحدد غير موجود.", "The specified record number not found."},
       {2, "اسم غير صحيح.", "Incorrect party name."},
       {4, "رقم مكرر.", "Duplicated record."},
       {5, "الاسم موجود في سجل آخر.", "Party name already exists in another record."},
       {6, "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed."},
       {7, "محاولة حذف الطرف رقم (@).", "Attempt to delete party code (@)."},
       {9, "كود الطرف", "Party Code"},
       {10, "اسم الطرف", "Party name"},
       {11, "كود مكرر.", "Duplicated party code."},
       {12, "لا يوجد كود", "There Is No Party Code"},
       {14, "لا يمكن تعديل أو حذف الطرف العام.", "You can't edit or delete the general party."}});
  // Name has a column for each language, and the session's language picks one. Code has a single
  // column that serves both.
  Searches = {{.caption = {"الكود", "Code"}, .promptMsg = 9, .columnA = "Party_Code"},
              {.caption = {"الاسم", "Name"}, .promptMsg = 10, .columnA = "Party_name", .columnE = "Party_nameE"}};
  // For party 3 with code P3 this gives \"Attempt to delete party code (P3).: \" followed by its
  // Arabic name.
  DeleteQuestion = [this] {
    return ReplaceStr(Fx.GetItem(7), "@", F("Party_Code").AsString(), 0) + ": " + F("Party_name").AsString();
  };
  // The statement is returned, not run here, so that the frame can run it in the same unit of work
  // as the deletion. The id is bound as a parameter.
  DeleteCleanup = [](const db::Value& id) {
    return std::vector<db::Statement>{{"Delete From Test_Party_Notes Where Party_id = ?", {id}}};
  };
  AddEdit("xParty_Code", "Party_Code", ui::BiStr("الكود", "Code"), 100, ui::KeyFilter::Code);
  AddEdit("xParty_name", "Party_name", ui::BiStr("الاسم العربي", "Arabic name"), 100);
  AddEdit("xParty_nameE", "Party_nameE", ui::BiStr("الاسم الانجليزي", "English name"), 100);
  AddCheck("xIs_active", "Is_active", ui::BiStr("نشط", "Enabled"));
  FinishLayout();
}

// The order counts. A new row first gets its id and then its code from that id, so the checks that
// follow see the final values. FillNamePair runs before the duplicate check on the name.
void TTestPartyEdit::SaveRules() {
  RequireName(2);
  if (Data().State() == db::DatasetState::Insert) {
    TakeNextId();
    // This overwrites whatever code was typed. With 56 as the highest id, a new row gets id 57 and
    // code \"57\".
    F("Party_Code").setAsString(F("Party_id").AsString());
  }
  RequireCodeOnEdit(12);
  RefuseDuplicate("Party_Code", 11);
  FillNamePair();
  RefuseDuplicate("Party_id", 4);
  RefuseDuplicate("Party_name", 5, true);
}

// The stored id is read, not the current field value, so a change to the id field that is not yet
// saved cannot lift the rule.
void TTestPartyEdit::EditRefusal() {
  if (F("Party_id").OldValue().AsInteger() == 0) RaiseError(Fx.GetItem(14), this);
}

void TTestPartyEdit::DeleteRefusal() { EditRefusal(); }

TTestPartyPicker::TTestPartyPicker() : TMasterPicker("TestPartyPicker", ui::BiStr("الأطراف", "Parties"), "xName") {
  Table = {"Test_Parties", "Party_id", "Party_Code", "Party_name", "Party_nameE", "Is_active"};
  // The query has no Where and no Order By of its own. The active-only criterion, the typing
  // filter and the sort are applied on top of it.
  Msg1.SetItems({{1, "Select * From Test_Parties", "Select * From Test_Parties"}});
  Fx.SetItems({{6, "بحث", "Find"}, {85, "لا توجد سجلات.", "No records."}});
  NoRecordsMsg = 85;
  FindMsg = 6;
  HasSort = true;
  HasRefresh = true;
  UsesKeys = true;
  OnAdd = [] { ui::FormInstance<TTestPartyEdit>().Show(); };
  AddColumn("Party_Code", ui::BiStr("الكود", "Code"), 80);
  AddNameColumn(ui::BiStr("الاسم", "Name"), 200);
  FinishLayout();
}

// Runs when a row is accepted, while the dataset still stands on it. After Cancel the fields keep
// their initial values.
void TTestPartyPicker::TakeResult() {
  SelParty_id = static_cast<int>(db_->FieldByName("Party_id").AsInteger());
  SelParty_name = db_->FieldByName("Party_name").AsString();
}

TTestNodeTree::TTestNodeTree() : TTreeEditor("TestNodeTree", ui::BiStr("العقد", "Nodes")) {
  // The empty entries say that nodes have no code, no English name and no active flag.
  Table = {"Test_Nodes", "Node_id", "", "Node_name", "", ""};
  ScreenKey = "Test_Node_Tree";
  UsedBy = {{"Test_Node_Uses", "Node_id"}};
  InUseMsg = 2;
  ChildrenMsg = 1;
  DeleteQuestionMsg = 3;
  FindMsg = 5;
  NotFoundMsg = 6;
  Fx.SetItems(
      {{1, "لا يمكن حذف عقدة لها فروع.",
        "Can't delete this node because it has children. Please delete children first."},
       {2, "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed."},
       {3, "محاولة حذف الفرع:", "Attempt to delete the following branch:"},
       {4, "الاسم", "Name"},
       {5, "الاسم", "Name"},
       {6, "لا يوجد اسم مطابق.", "Not matched name found."}});
  Loader = [](ui::Tree& tree) {
    LoadKeyParentTree(tree, "Select Node_id, Parent_id, Node_name From Test_Nodes Order By Parent_id, Node_id");
  };
  using S = masters::TButtonState;
  // The buttons stay enabled whatever the user's rights are, so the rights have to be checked when
  // one is clicked.
  AddToolbar({{"btnAdd", {"إضافة", "Add"}, S::Always, [this] { AskName(false); }},
              {"btnEdit", {"تعديل", "Edit"}, S::Always, [this] { AskName(true); }},
              {"btnDel", {"حذف", "Delete"}, S::Always, [this] { DeleteClick(); }},
              {"btnFind", {"بحث", "Find"}, S::Always, [this] { FindClick(); }},
              {"btnClose", {"خروج", "Close"}, S::Always, [this] { Close(); }}});
}

// With node 2 selected, Add gives id 0 and parent 2, and Edit gives id 2 and its present parent.
// An id of 0 asks WriteNode for a new node. With nothing selected the parent is 0 too, and the
// node is stored with a null parent.
void TTestNodeTree::AskName(bool rename) {
  CheckRight(rename ? "Edit" : "Add");
  const TSelection sel = ReadSelected();
  const int id = rename ? sel.id : 0;
  const int parent = rename ? sel.parent : sel.id;
  // The id and parent are captured by value before the prompt opens, so the answer applies to the
  // node that was selected at the click.
  PromptFor(4, [id, parent](TMasterForm& self, const std::string& text) {
    static_cast<TTestNodeTree&>(self).WriteNode(id, parent, {{"Node_name", db::Value(text)}});
  });
}

// A failed ASSERT leaves only this helper, so the calling test carries on with its own checks.
void GotoBy(MasterSession& s, masters::TRecordEditor& f, const std::string& entry, const std::string& text) {
  s.t().click(f, "btnGoto");
  const ui::MenuItem* item = nullptr;
  // Entries are matched by their English caption, which also works in an Arabic session because a
  // caption holds both languages.
  for (const auto& m : f.Menu->items())
    if (m->Caption.en == entry) item = m.get();
  ASSERT_NE(item, nullptr) << entry;
  ASSERT_TRUE(s.t().event(f, "Menu", "click", "{\"item\":" + std::to_string(item->id) + "}").ok());
  ASSERT_EQ(s.t().lastDialog().kind, "prompt");
  ASSERT_TRUE(s.answer(ui::mrOk, text));
}

}  // namespace masterstest
