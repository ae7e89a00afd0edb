#pragma once
// The groups and users screen: every group with its users in one tree, and buttons to add
// a group, add a user to the selected group, edit, delete, and open a user's log. Which
// buttons work depends on the logged-in user's administration rights.
#include <memory>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace ui {
class Button;
class Tree;
}  // namespace ui

class TGroupsUsersSec : public ui::Form {
 public:
  TGroupsUsersSec();
  ~TGroupsUsersSec() override;

  std::unique_ptr<Tx60ADODataSet> dbGr;  // groups and users (User_ID > 0)
  ui::Tree* Tree = nullptr;
  ui::Button* btnAddGroup = nullptr;
  ui::Button* btnAddUser = nullptr;
  ui::Button* btnEdit = nullptr;
  ui::Button* btnDelete = nullptr;
  ui::Button* btnLog = nullptr;
  ui::Button* btnRefresh = nullptr;
  ui::Button* btnClose = nullptr;
  Tx60MsgHolder Fx;

  // Opens the list again, rebuilds the tree and selects its first node.
  void Load();
  // The selected row's User_id and Parent_id (0 without a row).
  int SelectedId() const;
  int SelectedParentId() const;

 private:
  void treeChange();
  void rowChanged();
  void addGroupClick();
  void addUserClick();
  void deleteClick();
  void editClick();
  void logClick();
};

// Shows the session's screen when the user may open "Group_Sec"; otherwise does nothing.
void ShowGroupsUsers();

// Refuses (bilingual message, event ended) deleting the session's own user or the
// installation's first administrator, Admin.
void RefuseDeletingKeptUser(int UserId, ui::Form* owner = nullptr);
// Deletes a user or group row with its screen rights and allowed stores, all in the
// current unit of work; false (with the database's text) when a statement fails.
bool DeleteUserRow(int UserId, std::string& error);
