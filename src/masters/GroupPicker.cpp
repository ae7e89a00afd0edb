/*
 * Shows the item groups as a tree and turns the selected node into a group number, a parent number
 * and a name. The tree is loaded when the form is created, and the form closes itself if there is
 * nobody to serve or nothing to show. The results are parsed from the node's text in
 * readSelection, which runs on each change of selection, after a find and again on Ok.
 * ShowSelectGroup wraps this for callers.
 */
#include "masters/GroupPicker.h"

#include <cstdlib>

#include "frame/data/TreeFillers.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "foundation/routines/Messages.h"
#include "masters/ItemGroups.h"
#include "masters/frame/AskerGuard.h"
#include "masters/frame/TreeEditor.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/Tree.h"

namespace {
// The two blanks stand where other master tables name a code column and an active column.
const masters::TMasterTable kGroups{"IGroups", "Group_id", "", "Group_name", "Group_name_e", ""};
}

TUniFormSelectGroup::TUniFormSelectGroup() : Fx("Fx", "FormSelectGroup") {
  setName("FormSelectGroup");
  Caption = ui::BiStr("اختيار المجموعة", "Select group");
  Border = ui::BorderStyle::Dialog;
  Width = 420;
  Height = 480;
  Fx.SetItems({{1, "لا توجد سجلات.", "No records."}, {3, "الاسم", "Name"}, {4, "لا يوجد اسم مطابق.", "Not matched name found."}});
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
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    // Tested before the tree is loaded, so no groups are read without a logged-in user.
    if (!DialogUserLoggedIn()) {
      Close();
      return;
    }
    LoadGroupsTree(this, *Tree);
    if (Tree->items().empty()) {
      ShowErrorMsg(this, Fx.GetItem(1));
      Close();
    }
  };
}

// Splits a node text of the form group:parent:name. "12:3: Paints" has its colons at 2 and 4,
// giving group 12, parent 3 and the text ": Paints". The results are cleared first, so no
// selection leaves zeros and an empty text.
void TUniFormSelectGroup::readSelection() {
  SelGroup_id = SelParent_id = 0;
  SelGroupText.clear();
  const ui::TreeNode* n = Tree->selected();
  if (!n) return;
  const std::string& t = n->Text;
  const auto first = t.find(':');
  const auto second = first == std::string::npos ? std::string::npos : t.find(':', first + 1);
  SelGroup_id = std::atoi(t.substr(0, first).c_str());
  if (first != std::string::npos) SelParent_id = std::atoi(t.substr(first + 1, second - first - 1).c_str());
  if (second != std::string::npos) SelGroupText = t.substr(second);
}

void TUniFormSelectGroup::OkClick() {
  readSelection();
  // Both numbers are 0 when no node is selected or its text starts with no numbers.
  if (SelGroup_id == 0 && SelParent_id == 0) ShowTranslatedError(SelectNodeFirstText(), this);
  ModalResult = ui::mrOk;
  Close();
}

void TUniFormSelectGroup::FindClick() {
  if (Tree->items().empty()) return;
  // The prompt answers later, when this form may be gone. The callback therefore keeps the session
  // and the form's id and looks the form up again.
  ui::Session* session = &owner();
  const std::string formId = id();
  const std::string title = Fx.GetItem(3);
  ui::PromptText(title, title, "",
                 masters::ForAsker(std::function<void(int, const std::string&)>(
                     [session, formId](int result, const std::string& text) {
                       if (result != ui::mrOk) return;
                       auto* f = dynamic_cast<TUniFormSelectGroup*>(session->formById(formId));
                       if (f && !f->closed()) f->FindFor(text);
                     })));
}

void TUniFormSelectGroup::FindFor(const std::string& text) {
  // The name is sought in the column of the session's reading direction, the one the user sees.
  ui::TreeNode* node = masters::FindTreeNodeByName(this, *Tree, kGroups, kGroups.nameColumn(rtl()), text, true);
  if (!node) RaiseError(Fx.GetItem(4), this);
  Tree->select(node);
  // Read here as well, so the results are right even if a selection made by code does not fire
  // OnChange.
  readSelection();
}

void ShowSelectGroup(std::function<void(TUniFormSelectGroup& picker, int modalResult)> onResult) {
  TUniFormSelectGroup& p = ui::FormInstance<TUniFormSelectGroup>();
  if (p.closed()) return;
  TUniFormSelectGroup* picker = &p;
  p.ShowModal(masters::ForAsker(std::function<void(int)>([picker, onResult](int result) {
    if (onResult) onResult(*picker, result);
  })));
}
