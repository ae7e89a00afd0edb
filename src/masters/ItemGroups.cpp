/*
 * Lets the user build, rename and delete the groups stored in IGroups, on top of a general tree
 * editor that is given its table, messages and toolbar here. Root, Add and Edit write nothing
 * themselves: they hand openPanel the target group and its parent, and OkClick later passes that
 * pair with the typed names to WriteNode. editedId_ and newParent_ carry the state between the two
 * steps, so openPanel has to run before OkClick. Deleting checks the selection and then goes to
 * the base class.
 */
#include "masters/ItemGroups.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "frame/data/TreeFillers.h"
#include "frame/security/Registries.h"
#include "masters/frame/MasterOpener.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/Tree.h"
#include "foundation/routines/DatabaseReadError.h"

namespace {
constexpr const char* kScreenKey = "Group_Tree";
}

std::string SelectNodeFirstText() { return LangText("من فضلك اختر المجموعة اولا", "Please select node first"); }

// The message numbers set here are keys into the Fx items below, so both must change together:
// InUseMsg 5 is the "already deployed" text and ChildrenMsg 4 the one about children. Text 3 has
// no such setting; AddUnderClick asks for it directly.
TGroupTree::TGroupTree() : TTreeEditor("GroupTree", ui::BiStr("فئات الأصناف", "Items groups")) {
  Table = {"IGroups", "Group_id", "", "Group_name", "Group_name_e", ""};
  ScreenKey = kScreenKey;
  UsedBy = {{"Items", "Group_id"}};
  InUseMsg = 5;
  ChildrenMsg = 4;
  DeleteQuestionMsg = 6;
  FindMsg = 7;
  NotFoundMsg = 9;
  FindAppendsStar = true;
  Fx.SetItems({{3, "توجد أصناف تابعة للمجموعة الحالية، لا يمكن تحويلها إلى مجموعة رئيسية.",
                "There are items belongs to current group. Can't convert current group to main-group."},
               {4, "لا يمكن حذف هذه المجموعة لأن لها فروعاً، من فضلك احذف الفروع أولاً.",
                "Can't delete this node because it has children. Please delete children first."},
               {5, "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed."},
               {6, "محاولة حذف الفرع التالي:", "Attempt to delete the following branch:"},
               {7, "بحث", "Find"},
               {9, "لا يوجد اسم مطابق.", "Not matched name found."}});
  Loader = [this](ui::Tree& tree) { LoadGroupsTree(this, tree); };
  using S = masters::TButtonState;
  AddToolbar({{"btnRoot", {"مجموعة رئيسية", "Main group"}, S::Always, [this] { RootClick(); }},
              {"btnAdd", {"إضافة", "Add"}, S::Always, [this] { AddUnderClick(); }},
              {"btnEdit", {"تعديل", "Edit"}, S::Always, [this] { EditClick(); }},
              {"btnDel", {"حذف", "Delete"}, S::Always, [this] { DeleteClick(); }},
              {"btnFind", {"بحث", "Find"}, S::Always, [this] { FindClick(); }},
              {"btnPrint", {"طباعة", "Print"}, S::Always, [] {}},
              {"btnClose", {"خروج", "Close"}, S::Always, [this] { Close(); }}});
  ToolButton("btnPrint")->Visible = false;

  pnlGroupEdit = &add<ui::Panel>("pnlGroupEdit");
  pnlGroupEdit->Alignment = ui::Align::Bottom;
  pnlGroupEdit->ChildLayout = ui::Layout::Grid;
  pnlGroupEdit->Columns = 2;
  pnlGroupEdit->Gap = 6;
  pnlGroupEdit->Padding = 8;
  pnlGroupEdit->Visible = false;
  add<ui::Label>("lblS1", pnlGroupEdit).Caption = ui::BiStr("اسم المجموعة", "Group name");
  xS1 = &add<ui::Edit>("xS1", pnlGroupEdit);
  xS1->MaxLength = 100;
  add<ui::Label>("lblS2", pnlGroupEdit).Caption = ui::BiStr("اسم المجموعة بالإنجليزية", "English Group name");
  xS2 = &add<ui::Edit>("xS2", pnlGroupEdit);
  xS2->MaxLength = 100;
  auto& ok = add<ui::Button>("btnOk", pnlGroupEdit);
  ok.setCaption("موافق", "Ok");
  ok.OnClick = [this] { OkClick(); };
  auto& cancel = add<ui::Button>("btnCancel", pnlGroupEdit);
  cancel.setCaption("إلغاء", "Cancel");
  cancel.OnClick = [this] { CancelClick(); };
  cancel.GivesUp = true;
}

// A parent of 0 stands for the top level. Both ids are kept until Ok, so moving the selection in
// the tree while the panel is open does not change which group is written.
void TGroupTree::openPanel(int editedId, int parent, const std::string& nameA, const std::string& nameE) {
  editedId_ = editedId;
  newParent_ = parent;
  xS1->Text = nameA;
  xS2->Text = nameE;
  pnlGroupEdit->Visible = true;
  xS1->SetFocus();
}

void TGroupTree::RootClick() {
  if (!HasRight("Add")) return;
  openPanel(0, 0, "", "");
}

// Without a selection the id is 0, so the new group lands at the top level, as with RootClick. If
// group 7 has one row in Items, the count is 1 and message 3 is raised before the panel opens.
void TGroupTree::AddUnderClick() {
  if (!HasRight("Add")) return;
  const TSelection sel = ReadSelected();
  if (sel.id != 0 && GuardCount("Items", "Group_id = ?", {sel.id}) > 0) RaiseError(Fx.GetItem(3), this);
  openPanel(0, sel.id, "", "");
}

// The names are read again from IGroups, so the panel starts from the stored text in both
// languages. A group deleted meanwhile gives no row and the panel stays closed, while a failed
// query raises an error.
void TGroupTree::EditClick() {
  if (Tree->items().empty() || !HasRight("Edit")) return;
  const TSelection sel = ReadSelected();
  if (sel.id == 0) ShowTranslatedError(SelectNodeFirstText(), this);
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) return;
  const db::QueryResult r = c->Db()->query("Select Group_name, Group_name_e From IGroups Where Group_id = ?", {sel.id});
  if (!r.ok) RaiseDatabaseReadError(r.error, {}, this);
  if (r.rows.empty()) return;
  openPanel(sel.id, sel.parent, r.rows[0][0].AsString(), r.rows[0][1].AsString());
}

// One name is enough to go on; the other is then written as empty text. With both empty the panel
// just closes, so an edited group keeps its old names.
void TGroupTree::OkClick() {
  if (!pnlGroupEdit->Visible) return;
  // Nothing typed: nothing written.
  if (IsEmptyStr(xS1->Text) && IsEmptyStr(xS2->Text)) {
    pnlGroupEdit->Visible = false;
    return;
  }
  const int id = editedId_, parent = newParent_;
  const std::string a = xS1->Text, e = xS2->Text;
  // A refused statement keeps the panel with what was typed; the tree shows the table.
  try {
    WriteNode(id, parent, {{"Group_name", db::Value(a)}, {"Group_name_e", db::Value(e)}});
  } catch (...) {
    LoadTree();
    // Rethrowing skips the line that hides the panel, which is what keeps the typed names there
    // for another try.
    throw;
  }
  pnlGroupEdit->Visible = false;
}

void TGroupTree::CancelClick() { pnlGroupEdit->Visible = false; }

void TGroupTree::DeleteClick() {
  if (Tree->items().empty() || !HasRight("Delete")) return;
  if (ReadSelected().id == 0) ShowTranslatedError(SelectNodeFirstText(), this);
  TTreeEditor::DeleteClick();
}

void RegisterGroupTree() {
  RegisterProc("GroupTree", [] { masters::OpenMasterScreen<TGroupTree>(kScreenKey, ""); });
  RegisterScreen(kScreenKey, "Items groups", "فئات الأصناف");
}
