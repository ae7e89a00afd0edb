#pragma once
// The user editor: name, password with confirmation, phone, e-mail, an optional account
// expiry date, the six administration rights and the user's rights on every screen.
//
// The stored password is never shown: both password edits start blank, and blank means
// "unchanged" for an existing user. A new password is stored as a slow hash.
#include <memory>
#include <string>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "foundation/library/MsgHolder.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Form.h"

namespace ui {
class Button;
class CheckBox;
class DBEdit;
class DBGrid;
class Edit;
class Label;
}  // namespace ui

class TUserDetails : public ui::Form {
 public:
  TUserDetails();
  ~TUserDetails() override;

  int UserId = 0;       // 0 for a new user
  int GroupId = 0;      // the group the user belongs to
  int NewFeatures = 0;  // administration rights of a new user (the group's)
  TzSecUserInfo UserInfo;
  TzSecUsersFormPreviligesList ScreenRights;

  std::unique_ptr<Tx60ADODataSet> dbUser;
  db::Dataset dbPermisions;  // the six administration rights
  db::Dataset dbScrPerm;     // one row per screen

  ui::DBEdit* xUser_name = nullptr;
  ui::Edit* xUser_pass = nullptr;
  ui::Edit* xpass = nullptr;
  ui::DBEdit* xPhone = nullptr;
  ui::DBEdit* xEmail = nullptr;
  ui::CheckBox* chkExpires = nullptr;
  ui::Edit* xExpire_date = nullptr;
  ui::Label* lblGroup = nullptr;
  ui::CheckBox* Rights[6] = {};
  ui::DBGrid* grdScreens = nullptr;
  ui::CheckBox* chkOperateAll = nullptr;
  ui::CheckBox* chkAddAll = nullptr;
  ui::CheckBox* chkEditAll = nullptr;
  ui::CheckBox* chkDeleteAll = nullptr;
  ui::Button* btnSave = nullptr;
  ui::Button* btnCancel = nullptr;
  Tx60MsgHolder Fx;

  void Load();
  void Save();

 private:
  void rowChanged();
  void fillScreens();
  void setColumn(const char* field, bool value);
  void toggleCurrent();
  void checkRow();
  void showExpireDate();
};

// Opens the user editor when the user may open "User_Details". Returns at once and
// always false.
bool EditUser(int UserId, int GroupId, int Features);
