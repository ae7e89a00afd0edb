#pragma once
// The group editor: the group's name and its six administration rights, which saving
// copies to every member of the group.
#include <memory>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "foundation/library/MsgHolder.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Form.h"

namespace ui {
class Button;
class CheckBox;
class DBEdit;
}  // namespace ui

// The six administration rights as check boxes, in the order of their bits.
inline constexpr const char* kAdminRightFields[6] = {"GGAdd", "GGDelete", "GAddUser",
                                                     "GDeleteUser", "GEditPerm", "GViewUserLog"};

// The one-row dataset behind the six check boxes: User_id, Perm_group and the six rights.
void CreateRightsDataSet(db::Dataset& ds);
// Refills it from a row's id and Features.
void FillRightsDataSet(db::Dataset& ds, int UserId, int Features);
// The bit sum of its six check boxes.
int RightsDataSetFeatures(const db::Dataset& ds);

class TGroupDetails : public ui::Form {
 public:
  TGroupDetails();
  ~TGroupDetails() override;

  int GroupId = 0;  // 0 for a new group
  std::unique_ptr<Tx60ADODataSet> dbGr;
  db::Dataset dbPermisions;
  ui::DBEdit* xUser_name = nullptr;
  ui::CheckBox* Rights[6] = {};
  ui::Button* btnSave = nullptr;
  ui::Button* btnCancel = nullptr;
  Tx60MsgHolder Fx;

  // Opens the group (a new row when GroupId is 0).
  void Load();
  void Save();

 private:
  void checkRow();
};

// Opens the group editor when the user may open "Group_Details". Returns at once: the
// caller's list is not reloaded, so the answer is always false.
bool EditGroup(int GroupId);
