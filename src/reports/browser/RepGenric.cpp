/*
 * Builds the report tree from a shared table and turns the node a user picks into a call that
 * opens its report. Build stores each entry's key in its node, and OpenCurrent moves that key from
 * the node to CurrentNodeKey, then in upper case to CurrentKey, and looks it up in the table again
 * before calling OpenReport. ShowRepGenric is the way in: it checks the right, then fills and
 * shows the session's form.
 */
#include "reports/browser/RepGenric.h"

#include <algorithm>

#include "frame/forms/FormSetup.h"
#include "foundation/routines/Messages.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/Tree.h"
#include "reports/browser/RepGenricEntries.h"
#include "reports/frame/ReportOpeners.h"

namespace {

// Changes only the ASCII letters, so "PrintRep403" becomes "PRINTREP403" and bytes outside a to z
// stay as they are, whatever the locale.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

TRepGenric::TRepGenric() {
  setName("RepGenric");
  Caption = ui::BiStr("تقرير عام ", "Generic Report");
  MinWidth = 415;
  MinHeight = 500;
  KeyPreview = true;

  FormCap = &add<ui::Panel>("FormCap");
  FormCap->Alignment = ui::Align::Top;
  FormCap->CaptionPanel = true;
  FormCap->Height = 34;
  FormCap->Padding = 4;
  FormCap->Caption = ui::BiStr("تقرير عام ", "Generic Report");
  FormCap->setHint("تقرير عام ", "Generic Report");
  btnClose = &add<ui::Button>("btnClose", FormCap);
  btnClose->Alignment = ui::Align::Right;
  btnClose->Glyph = "exit";
  btnClose->setHint("خروج", "Close");
  btnClose->OnClick = [this] { Close(); };

  x60GroupBox2 = &add<ui::GroupBox>("x60GroupBox2");
  x60GroupBox2->Alignment = ui::Align::Client;
  tv1 = &add<ui::Tree>("tv1", x60GroupBox2);
  tv1->Alignment = ui::Align::Client;
  tv1->FullExpand = true;
  tv1->OnChange = [this] {
    const ui::TreeNode* n = tv1->selected();
    CurrentNodeKey = n ? n->DataText : std::string();
  };
  tv1->OnClick = [this] { OpenCurrent(); };
  tv1->OnDblClick = [this] { OpenCurrent(); };
  tv1->OnEnterKey = [this] { OpenCurrent(); };

  OnKeyDown = [this](ui::KeyEvent& key) {
    if (key.code != ui::VK_ESCAPE || key.shift || key.ctrl || key.alt) return;
    key.handled = true;
    Close();
  };
  // Without a logged-in user the form closes before the tree is filled; ShowRepGenric then finds
  // it closed and leaves it.
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    Build();
  };
}

void TRepGenric::Build() {
  x60GroupBox2->Caption = ui::BiStr("Dravik System");
  // The minimum sizes win here: 356 against 415 gives 415, and 147 against 500 gives 500.
  Width = std::max(356, MinWidth);
  Height = std::max(147, MinHeight);
  const bool arabic = rtl();
  tv1->BeginUpdate();
  // Build can run more than once on the same form, so the old nodes go first; otherwise each
  // category would be listed again.
  tv1->clear();
  for (const TRepGenricCategory& category : RepGenricCategories()) {
    ui::TreeNode& top = tv1->addTop(arabic ? category.CaptionA : category.CaptionE);
    for (const TRepGenricEntry& entry : category.Entries) {
      ui::TreeNode& node = tv1->addChild(top, arabic ? entry.CaptionA : entry.CaptionE);
      node.DataText = entry.Key;
    }
  }
  tv1->EndUpdate();
  CurrentNodeKey.clear();
}

void TRepGenric::OpenCurrent() {
  // A double click names its node even when no selection came before it.
  if (const ui::TreeNode* n = tv1->selected()) CurrentNodeKey = n->DataText;
  if (!CurrentNodeKey.empty()) CurrentKey = upper(CurrentNodeKey);
  FormCap->Caption = ui::BiStr("");
  // The first row of the table with the key decides; a key no row has does nothing.
  for (const TRepGenricCategory& category : RepGenricCategories())
    for (const TRepGenricEntry& entry : category.Entries) {
      if (upper(entry.Key) != CurrentKey || CurrentKey.empty()) continue;
      // The key is copied because CurrentKey is emptied before the report opens; passing
      // CurrentKey itself would hand over an empty string.
      const std::string key = CurrentKey;
      CurrentKey.clear();
      OpenReport(key);
      return;
    }
}

void ShowRepGenric(const std::string& Key) {
  if (!HasPermission("Rep_Generic", "Open"))
    RaiseError(LangText("ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"));
  TRepGenric& f = ui::FormInstance<TRepGenric>();
  if (f.closed()) return;
  f.CurrentKey = Key;
  f.Build();
  f.Show();
}
