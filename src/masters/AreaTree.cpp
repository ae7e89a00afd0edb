/*
 * Edits the tree of zones and cities, and offers the same tree in a modal dialog for choosing one
 * zone. Both views fill their tree through LoadAreasTree and rely on node texts of the form
 * "id:parent: name", from which nameOfNode takes the name back. In the editor, the toolbar
 * handlers check a right, work out a parent and zone id, and pass them to EditArea, which writes
 * after the prompt is answered. In the dialog, SelectArea loads the tree before showing it, and
 * readSelection keeps the public ids in step with the selected node.
 */
#include "masters/AreaTree.h"

#include <cstdlib>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SearchPattern.h"
#include "frame/data/SessionConn.h"
#include "frame/data/TreeFillers.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/Registries.h"
#include "masters/frame/AskerGuard.h"
#include "masters/frame/MasterOpener.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/Tree.h"
#include "frame/routines/FindText.h"

namespace {

// One key serves the form, its opening and its registration, so the three can't drift apart.
constexpr const char* kScreenKey = "Area_Tree";

// The zone's name in a node text "id:parent: name".
std::string nameOfNode(const std::string& text) {
  // Only the first two colons separate parts, so a name may hold colons itself: "12:3: A:B" gives
  // "A:B". Text with fewer than two colons gives an empty name.
  const auto first = text.find(':');
  const auto second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) return {};
  std::string name = text.substr(second + 1);
  if (!name.empty() && name[0] == ' ') name.erase(0, 1);
  return name;
}

// The id of the first zone whose name is LIKE the typed pattern ("*" its wildcard,
// nothing appended), or 0.
int findZone(const std::string& text, ui::Form* form) {
  Tx11AdoConnection* c = SessionConn();
  // The lines below use c and its database, so they rely on RaiseError not returning.
  if (!c || !c->Db()) RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."), form);
  const db::Dialect& d = c->Db()->dialect();
  const std::string sql =
      "Select Area_id From Areas Where " + LikeCriterion(d, "Area_name") + " Order By Area_id" + d.limitClause(1);
  db::QueryResult r = c->Db()->query(sql, {UserLikePattern(text, false)});
  if (!r.ok) RaiseFindFailure(r.error, sql, form);
  return r.rows.empty() ? 0 : static_cast<int>(r.rows[0][0].AsInteger());
}

}  // namespace

TAreaTree::TAreaTree() : TTreeEditor("AreaTree", ui::BiStr("المدن والمناطق", "Zones & Cities")) {
  Table = {"Areas", "Area_id", "", "Area_name", "", ""};
  ScreenKey = kScreenKey;
  UsedBy = {{"Customers", "Area_id"}};
  // These numbers pick texts from the Fx list below, so renumber both together. Text 4 is used by
  // EditArea.
  InUseMsg = 2;
  ChildrenMsg = 1;
  DeleteQuestionMsg = 3;
  FindMsg = 5;
  NotFoundMsg = 6;
  Fx.SetItems({{1, "لا يمكن حذف هذا الفرع لأن له فروع. يرجى حذف الفروع أولاً.",
                "Can't delete this node because it has children. Please delete children first."},
               {2, "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed."},
               {3, "سيتم حذف الفرع التالي:", "Attempt to delete the following branch:"},
               {4, "اسم المدينة أو المنطقة", "Name"},
               {5, "الاسم", "Name"},
               {6, "لا يوجد اسم مطابق.", "Not matched name found."}});
  Loader = [this](ui::Tree& tree) { LoadAreasTree(this, tree); };
  using S = masters::TButtonState;
  // Wraps a handler so that a click on an empty tree does nothing, not even the check of rights.
  auto whenNodes = [this](void (TAreaTree::*act)()) {
    return [this, act] {
      if (!Tree->items().empty()) (this->*act)();
    };
  };
  AddToolbar({{"btnRoot", {"إضافة أصل جديد [Shift+F4]", "New root [Shift+F4]"}, S::Always, [this] { RootClick(); }},
              {"btnAdd", {"إضافة [F4]", "Add [F4]"}, S::Always, [this] { AddClick(); }},
              {"btnEdit", {"تعديل [Ctrl+E]", "Edit [Ctrl+E]"}, S::Always, whenNodes(&TAreaTree::EditClick)},
              {"btnDel", {"إلغاء [Ctrl+Del]", "Delete [Ctrl+Del]"}, S::Always,
               [this] {
                 if (!Tree->items().empty()) DeleteClick();
               }},
              {"btnFind", {"بحث [F3]", "Find [F3]"}, S::Always,
               [this] {
                 if (!Tree->items().empty()) FindClick();
               }},
              {"btnClose", {"خروج [ESC]", "Close [ESC]"}, S::Always, [this] { Close(); }}});
}

// The ids are captured by value because the answer comes in a later callback, which reaches the
// form through self instead of a captured pointer.
void TAreaTree::EditArea(int parentId, int zoneId, const std::string& current) {
  PromptFor(
      4,
      [parentId, zoneId](TMasterForm& self, const std::string& text) {
        if (IsEmptyStr(text)) return;
        static_cast<TAreaTree&>(self).WriteNode(zoneId, parentId, {{"Area_name", db::Value(text)}});
      },
      current, NameLimit("Area_name"));
}

void TAreaTree::RootClick() {
  if (!HasRight("Add")) return;
  EditArea(0, 0);
}

void TAreaTree::AddClick() {
  CheckRight("Add");
  // The selected zone becomes the parent. A selected id of 0 leads to the same call as RootClick,
  // a new top zone.
  EditArea(ReadSelected().id, 0);
}

void TAreaTree::EditClick() {
  CheckRight("Edit");
  const TSelection sel = ReadSelected();
  if (sel.id == 0) {
    EditArea(0, 0);
    return;
  }
  // The current parent is passed along because WriteNode is given the parent too, so a rename
  // leaves the zone in its place. For "7:2: North" the call is EditArea(2, 7, "North").
  EditArea(sel.parent, sel.id, nameOfNode(sel.text));
}

TUniFormSelectArea::TUniFormSelectArea() : Fx("Fx", "UniFormSelectArea") {
  setName("UniFormSelectArea");
  Caption = ui::BiStr("اختيار منطقة", "Select Area");
  Border = ui::BorderStyle::Dialog;
  Width = 420;
  Height = 480;
  Fx.SetItems({{3, "الاسم", "Name"}, {4, "لا يوجد اسم مطابق.", "Not matched name found."}});
  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  auto button = [&](const char* name, const char* ar, const char* en, std::function<void()> onClick) {
    auto& b = add<ui::Button>(name, &bar);
    b.setCaption(ar, en);
    b.OnClick = std::move(onClick);
  };
  button("btnOk", "موافق", "Ok", [this] { OkClick(); });
  button("btnCancel", "إهمال", "Cancel", [this] {
    ModalResult = ui::mrCancel;
    Close();
  });
  button("btnFind", "بحث", "Find", [this] { FindClick(); });
  Tree = &add<ui::Tree>("Tree");
  Tree->Alignment = ui::Align::Client;
  Tree->FullExpand = true;
  Tree->OnChange = [this] { readSelection(); };
  Tree->OnEnterKey = [this] { OkClick(); };
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) {
    // Only a plain Escape cancels; with Shift, Ctrl or Alt the key is left alone.
    if (k.shift || k.ctrl || k.alt) return;
    if (k.key == "Escape") {
      k.handled = true;
      ModalResult = ui::mrCancel;
      Close();
    }
  };
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    if (!DialogUserLoggedIn()) Close();
  };
  OnClose = [](ui::CloseAction& a) { a = ui::CloseAction::Free; };
}

// Both ids are cleared first, so losing the selection can't leave an earlier zone behind. The
// parent id is kept as text in the node, and atoi turns text that isn't a number into 0.
void TUniFormSelectArea::readSelection() {
  SelArea_id = SelParent_id = 0;
  if (const ui::TreeNode* n = Tree->selected()) {
    SelArea_id = static_cast<int>(n->Data);
    SelParent_id = std::atoi(n->DataText.c_str());
  }
}

void TUniFormSelectArea::LoadTree() {
  // The selection is dropped before loading and read again afterwards, so a zone from an earlier
  // load doesn't linger in the ids.
  Tree->select(nullptr);
  LoadAreasTree(this, *Tree);
  readSelection();
}

std::string TUniFormSelectArea::SelectedName() const {
  const ui::TreeNode* n = Tree->selected();
  return n ? nameOfNode(n->Text) : std::string();
}

void TUniFormSelectArea::OkClick() {
  // Without AllowSelect the tree is for browsing: the Ok button and the Enter key both end here
  // with no effect.
  if (!AllowSelect) return;
  // With no node selected both ids are 0 and the result is still mrOk, so callers should test
  // SelArea_id.
  readSelection();
  ModalResult = ui::mrOk;
  Close();
}

void TUniFormSelectArea::FindClick() {
  ui::Session* session = &owner();
  // The dialog may be gone by the time the prompt is answered. The callback therefore keeps the
  // form's id, looks the form up again, and drops the answer if it is missing, of another type or
  // closed.
  const std::string formId = id();
  const std::string title = Fx.GetItem(3);
  ui::PromptText(title, title, "",
                 masters::ForAsker(std::function<void(int, const std::string&)>(
                     [session, formId](int result, const std::string& text) {
                       if (result != ui::mrOk) return;
                       auto* f = dynamic_cast<TUniFormSelectArea*>(session->formById(formId));
                       if (f && !f->closed()) f->FindFor(text);
                     })));
}

void TUniFormSelectArea::FindFor(const std::string& text) {
  const int id = findZone(text, this);
  // A zone found in the table may still have no node in the loaded tree; that case gets the same
  // message as no match.
  ui::TreeNode* node = id == 0 ? nullptr : FindTreeNodeById(*Tree, id);
  if (!node) RaiseError(Fx.GetItem(4), this);
  Tree->select(node);
  readSelection();
}

void SelectArea(std::function<void(TUniFormSelectArea&, int)> onResult, int flags) {
  TUniFormSelectArea& p = ui::FormInstance<TUniFormSelectArea>();
  if (p.closed()) return;
  // Flags 1 and 3 allow choosing, 0 and 2 don't. This is set on each call, so a reused form
  // doesn't keep the previous caller's setting.
  p.AllowSelect = (flags & 1) != 0;
  p.LoadTree();
  TUniFormSelectArea* picker = &p;
  p.ShowModal(masters::ForAsker(std::function<void(int)>([picker, onResult](int result) {
    if (onResult) onResult(*picker, result);
  })));
}

void RegisterAreaTree() {
  RegisterProc("AreaTree", [] { masters::OpenMasterScreen<TAreaTree>(kScreenKey, "open"); });
  RegisterScreen(kScreenKey, "Zones & Cities", "المدن والمناطق");
}
