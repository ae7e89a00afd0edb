#pragma once
// Small screens over test tables, built on the master frame the way the vendor, zone and
// picker screens are: a record editor with a code and a name pair, its picker, and a tree
// editor. They exercise the frame's rules where the four real screens do not reach.
#include <string>

#include "MasterSession.h"
#include "masters/frame/MasterPicker.h"
#include "masters/frame/RecordEditor.h"
#include "masters/frame/TreeEditor.h"

namespace masterstest {

// The test tables; with generalParty, party 0 "the general party" that may never change.
void CreateTestTables(MasterSession& s, bool generalParty = false);

class TTestPartyEdit : public masters::TRecordEditor {
 public:
  TTestPartyEdit();

 protected:
  void SaveRules() override;
  void EditRefusal() override;
  void DeleteRefusal() override;
};

// Opens the parties screen.
TTestPartyEdit* OpenParties(MasterSession& s);

// Picks a record editor's Goto menu entry of that caption and answers its prompt with the text.
void GotoBy(MasterSession& s, masters::TRecordEditor& f, const std::string& entry, const std::string& text);

class TTestPartyPicker : public masters::TMasterPicker {
 public:
  TTestPartyPicker();
  int SelParty_id = -1;
  std::string SelParty_name = "untouched";

 protected:
  void TakeResult() override;
};

class TTestNodeTree : public masters::TTreeEditor {
 public:
  TTestNodeTree();
  // A new node under the selected one (a top node when nothing is selected), or the
  // selected node renamed, through a prompt.
  void AskName(bool rename);
};

}  // namespace masterstest
