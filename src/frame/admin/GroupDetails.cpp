/*
 * Edits one group, a row of secUsers, in a modal form: its name and a Features number whose bits
 * are the administration rights. The name box is bound straight to the row in dbGr, while the
 * check boxes are bound to a one-row in-memory dataset, filled by decoding Features and encoded
 * back on saving. EditGroup sets GroupId, loads, then shows the form; Save posts the row before
 * copying its rights to the members.
 */
#include "frame/admin/GroupDetails.h"

#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "frame/admin/AdminServices.h"
#include "frame/data/DataSetOpeners.h"
#include "frame/data/Lookups.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/SecRecords.h"
#include "frame/security/UserSecurity.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

// Entry i is the caption of kAdminRightFields[i], so both arrays must keep the same order: entry
// 4, "Edit permissions", belongs to GEditPerm.
const ui::BiStr kRightCaptions[6] = {
    {"اضافة / تعديل مجموعة", "Add/edit group"}, {"حذف مجموعة", "Delete group"},
    {"اضافة / تعديل مستخدم", "Add/edit user"},  {"حذف مستخدم", "Delete user"},
    {"تعديل الصلاحيات", "Edit permissions"},    {"عرض سجل المستخدم", "View user log"}};

}  // namespace

void CreateRightsDataSet(db::Dataset& ds) {
  ds.Name = "dbPermisions";
  ds.AddField("User_id", db::FieldType::Integer);
  ds.AddField("Perm_group", db::FieldType::Integer);
  for (const char* f : kAdminRightFields) ds.AddField(f, db::FieldType::Boolean);
  ds.CreateDataSet();
}

// Decodes the number into separate flags and leaves one row, because the old one is removed before
// the new one is appended. The values follow the field order of CreateRightsDataSet, and
// Perm_group receives the undecoded number.
void FillRightsDataSet(db::Dataset& ds, int UserId, int Features) {
  TzSecUserInfo u;
  DecodePrivilegeFlags(Features, u);
  const TzSecUsersPreviliges& p = u.secUser;
  ds.EmptyDataSet();
  ds.AppendRecord({db::Value(UserId), db::Value(Features), db::Value(p.CanAddGroup), db::Value(p.CanDelGroup),
                   db::Value(p.CanAddUser), db::Value(p.CanDelUser), db::Value(p.CanEditPerm),
                   db::Value(p.CanViewUserLog)});
  ds.First();
}

int RightsDataSetFeatures(const db::Dataset& ds) {
  TzSecUserInfo u;
  // With no row each right reads as not granted, and FieldByName is not reached.
  auto flag = [&](const char* name) { return !ds.IsEmpty() && ds.FieldByName(name).AsBoolean(); };
  u.secUser.CanAddGroup = flag(kAdminRightFields[0]);
  u.secUser.CanDelGroup = flag(kAdminRightFields[1]);
  u.secUser.CanAddUser = flag(kAdminRightFields[2]);
  u.secUser.CanDelUser = flag(kAdminRightFields[3]);
  u.secUser.CanEditPerm = flag(kAdminRightFields[4]);
  u.secUser.CanViewUserLog = flag(kAdminRightFields[5]);
  return EncodePrivilegeFlags(u);
}

TGroupDetails::TGroupDetails() : Fx("Fx", "GroupDetails") {
  setName("GroupDetails");
  Caption = ui::BiStr("بيانات مجموعة", "Group  details");
  Width = 420;
  Height = 360;
  Border = ui::BorderStyle::Dialog;
  Fx.SetItems({{1, "اسم المجموعة موجود مسبقا", "Group name already Exist"},
               {2, "اسم المجموعة غير صحيح", "Invalid group name"}});

  const auto buttons = AddDialogButtons(*this, {{.name = "btnSave", .arabic = "حفظ", .english = "Save", .glyph = "save"},
                                                {.name = "btnCancel", .arabic = "اهمال", .english = "Cancel", .glyph = "cancel"}});
  btnSave = buttons[0];
  btnCancel = buttons[1];

  auto& body = add<ui::Panel>("pnlBody");
  body.Alignment = ui::Align::Client;
  body.ChildLayout = ui::Layout::Column;
  body.Gap = 6;
  body.Padding = 8;
  auto& lbl = add<ui::Label>("lblUser_name", &body);
  lbl.setCaption("اسم المجموعة :", "Group name:");
  xUser_name = &add<ui::DBEdit>("xUser_name", &body);
  xUser_name->MaxLength = 50;
  auto& box = add<ui::GroupBox>("grpPermissions", &body);
  box.setCaption("صلاحيات الادارة", "Administration Permissions");
  box.ChildLayout = ui::Layout::Column;
  for (int i = 0; i < 6; ++i) {
    Rights[i] = &add<ui::CheckBox>(kAdminRightFields[i], &box);
    Rights[i]->Caption = kRightCaptions[i];
  }

  btnSave->OnClick = [this] { Save(); };
  auto cancel = [this] {
    if (dbGr && dbGr->Active()) dbGr->Cancel();
    ModalResult = ui::mrCancel;
    Close();
  };
  btnCancel->OnClick = cancel;
  CloseOnEscape(*this, cancel);

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    // Without a logged-in user the form closes before its dataset exists; EditGroup tests closed()
    // and then does not call Load.
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    CreateRightsDataSet(dbPermisions);
    dbPermisions.BeforeEdit = [](db::Dataset&) {
      if (!AdminCanEditPerm()) RaiseNoPremission();
    };
    for (int i = 0; i < 6; ++i) Rights[i]->Link.bind(&dbPermisions, kAdminRightFields[i]);
  };
}

// The datasets are members of this class and are destroyed before the base form that the controls
// were added to, so the bindings are cut first; otherwise the controls would point at datasets
// already gone.
TGroupDetails::~TGroupDetails() {
  for (ui::CheckBox* c : Rights)
    if (c) c->Link.bind(nullptr, "");
  if (xUser_name) xUser_name->bind(nullptr, "");
}

void TGroupDetails::Load() {
  OpenDataSet(this, dbGr, "SecUser1", false, "", "select * from secUsers Where User_ID=" + std::to_string(GroupId));
  if (!dbGr) return;
  xUser_name->bind(dbGr.get(), "User_name");
  dbGr->BeforeEdit = [](db::Dataset&) {
    if (!HasPermission("Group_Details", "Edit")) RaiseNoPermission();
  };
  dbGr->BeforePost = [this](db::Dataset&) { checkRow(); };
  // The hook is set after the open, so the first row has not passed through it; the branches below
  // fill the check boxes themselves.
  dbGr->AfterScroll = [this](db::Dataset& ds) {
    FillRightsDataSet(dbPermisions, static_cast<int>(ds.FieldByName("User_id").AsInteger()),
                      static_cast<int>(ds.FieldByName("Features").AsInteger()));
  };
  if (GroupId == 0) {
    dbGr->Append();
    // 4095 has the twelve lowest bits set, so a new group starts with all six boxes ticked. Save
    // replaces it with the sum of the six boxes alone, 63 if none is cleared.
    dbGr->FieldByName("Features").setAsInteger(4095);
    FillRightsDataSet(dbPermisions, 0, 4095);
    xUser_name->SetFocus();
  } else {
    FillRightsDataSet(dbPermisions, static_cast<int>(dbGr->FieldByName("User_id").AsInteger()),
                      static_cast<int>(dbGr->FieldByName("Features").AsInteger()));
  }
}

// Runs twice for a new group: from Save before a number is drawn, and again as BeforePost. A
// missing security service is reported as a taken name, so the row is refused rather than posted
// unchecked.
void TGroupDetails::checkRow() {
  const std::string name = dbGr->FieldByName("User_name").AsString();
  if (IsEmptyStr(name)) RaiseError(Fx.GetItem(2), this);
  TUserSecurity* sec = AdminUserSecurity();
  const int id = static_cast<int>(dbGr->FieldByName("User_id").AsInteger());
  if (!sec || !sec->IsUserNameValid(id, name)) RaiseError(Fx.GetItem(1), this);
}

void TGroupDetails::Save() {
  if (!AdminCanEditPerm()) RaiseNoPremission();
  if (!dbGr || !dbGr->Active()) return;
  const int features = RightsDataSetFeatures(dbPermisions);
  // The boxes live in another dataset, so ticking one does not put dbGr into editing; comparing
  // the numbers finds that change.
  if (dbGr->FieldByName("Features").AsInteger() != features || dbGr->IsEditing()) {
    if (!dbGr->IsEditing()) dbGr->Edit();
    dbGr->FieldByName("Features").setAsInteger(features);
  }
  if (dbGr->State() == db::DatasetState::Insert) {
    // The new number is drawn in the unit of work that inserts the row.
    checkRow();
    dbGr->FieldByName("User_id").setAsInteger(GetNextID("secUsers", "User_ID", "").AsInteger());
  }
  // The group's rights are copied to its members: they must not take the right to edit
  // permissions from the last users who hold it.
  if (dbGr->State() != db::DatasetState::Insert && dbGr->FieldByName("Parent_id").AsInteger() == 0 &&
      (features & 16) == 0) {
    // Bit 16 is the fifth right, GEditPerm. Features 47 (63 - 16) lacks it and is refused when the
    // group holds keepers and none exists outside it; 63 skips the test.
    const int group = static_cast<int>(dbGr->FieldByName("User_id").AsInteger());
    if (PermissionKeepersInGroup(group) > 0 && PermissionKeepersOutsideGroup(group) == 0)
      RaiseLastPermissionKeeper(this);
  }
  dbGr->Post();
  const int id = static_cast<int>(dbGr->FieldByName("User_id").AsInteger());
  if (dbGr->FieldByName("Parent_id").AsInteger() == 0) {
    TUserSecurity* sec = AdminUserSecurity();
    // The copy comes after Post, when the group row carries the new rights. If it fails, the error
    // is raised before ModalResult is set or the form is closed.
    if (!sec || !sec->OverrideChildrenPremissions(id, 0)) RaiseError(sec ? sec->ErrorMsg : std::string());
  }
  GroupId = id;
  ModalResult = ui::mrOk;
  Close();
}

bool EditGroup(int GroupId) {
  if (!HasPermission("Group_Details", "Open")) return false;
  TGroupDetails& f = ui::FormInstance<TGroupDetails>();
  if (f.closed()) return false;
  f.GroupId = GroupId;
  f.Load();
  f.ShowModal([](int) {});
  return false;
}
