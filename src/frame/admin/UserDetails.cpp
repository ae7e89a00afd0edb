/*
 * Edits one user of a group: account data, administration rights and the rights on each listed
 * screen. The account boxes are bound to the secUsers row in dbUser, while both sets of rights are
 * worked on in memory datasets, dbPermisions filled from Features and dbScrPerm from the
 * ScreenRights list. Load has to follow OnCreate, which creates those datasets, and EditUser sets
 * the ids before it. Save posts the row first and then sends the rights as coded text to the
 * security service, raising an error if that fails.
 */
#include "frame/admin/UserDetails.h"

#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "frame/admin/AdminServices.h"
#include "frame/admin/GroupDetails.h"
#include "frame/data/DataSetOpeners.h"
#include "frame/data/Lookups.h"
#include "frame/dialogs/DateBox.h"
#include "frame/dialogs/DateText.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/login/PasswordRules.h"
#include "frame/security/PasswordHash.h"
#include "frame/security/Registries.h"
#include "frame/security/UserSecurity.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

const ui::BiStr kRightCaptions[6] = {
    {"اضافة / تعديل مجموعة", "Add/edit group"}, {"حذف مجموعة", "Delete group"},
    {"اضافة / تعديل مستخدم", "Add/edit user"},  {"حذف مستخدم", "Delete user"},
    {"تعديل الصلاحيات", "Edit permissions"},    {"عرض سجل المستخدم", "View user log"}};

// The registered titles of a screen key; the key itself when it is not registered.
void TitlesOf(const std::string& key, std::string& arabic, std::string& english) {
  for (const TScreen_List& s : ScreenList())
    if (s.Key == key) {
      arabic = s.ScreenNameA;
      english = s.ScreenNameE;
      return;
    }
  arabic = english = key;
}

// Decodes a user's two transport-coded texts; false when the user is not there.
bool ReadUser(int id, TzSecUserInfo& info, TzSecUsersFormPreviligesList& rights) {
  TUserSecurity* sec = AdminUserSecurity();
  if (!sec) return false;
  std::string user, perm;
  sec->GetUserInfo(id, user, perm);
  // An empty first text is taken to mean that no such user was found; info and rights then stay as
  // the caller left them.
  if (user.empty()) return false;
  return DecodeUserInfo(TransportDecode(user), TransportDecode(perm), info, rights);
}

}  // namespace

TUserDetails::TUserDetails() : Fx("Fx", "UserDetails") {
  setName("UserDetails");
  Caption = ui::BiStr("بيانات مستخدم", "User  details");
  Width = 720;
  Height = 600;
  Fx.SetItems({{1, "يوجد اختلاف فى كلمة السر", "Password not the same"},
               {2, "لا يوجد كلمة سر", "Password is empty"},
               {3, "اسم المستخدم غير صحيح", "Invalid user name"},
               {4, "اسم المستخدم موجود مسبقا", "User name already exist"}});

  const auto buttons = AddDialogButtons(*this, {{.name = "btnSave", .arabic = "حفظ", .english = "Save", .glyph = "save"},
                                                {.name = "btnCancel", .arabic = "اهمال", .english = "Cancel", .glyph = "cancel"}});
  btnSave = buttons[0];
  btnCancel = buttons[1];

  auto& top = add<ui::Panel>("pnlUser");
  top.Alignment = ui::Align::Top;
  top.ChildLayout = ui::Layout::Grid;
  top.Columns = 4;
  top.Gap = 6;
  top.Padding = 8;
  auto label = [&](const char* name, const char* ar, const char* en) {
    auto& l = add<ui::Label>(name, &top);
    l.setCaption(ar, en);
    return &l;
  };
  label("lblGroupCap", "المجموعة :", "Group :");
  lblGroup = &add<ui::Label>("lblGroup", &top);
  label("lblUser_name", "اسم المستخدم :", "User name :");
  xUser_name = &add<ui::DBEdit>("xUser_name", &top);
  xUser_name->MaxLength = 50;
  label("lblUser_pass", "كلمة السر :", "Password :");
  // Both password boxes are plain edits, not bound to the row: the typed text stays in the form,
  // and Save puts only its hash into the row.
  xUser_pass = &add<ui::Edit>("xUser_pass", &top);
  xUser_pass->PasswordChar = "*";
  label("lblpass", "تأكيد :", "Confirm :");
  xpass = &add<ui::Edit>("xpass", &top);
  xpass->PasswordChar = "*";
  label("lblPhone", "الهاتف :", "Phone :");
  xPhone = &add<ui::DBEdit>("xPhone", &top);
  xPhone->MaxLength = 15;
  label("lblEmail", "البريد الالكترونى :", "E-mail :");
  xEmail = &add<ui::DBEdit>("xEmail", &top);
  xEmail->MaxLength = 128;
  chkExpires = &add<ui::CheckBox>("chkExpires", &top);
  chkExpires->setCaption("انتهاء الحساب :", "Account Expire :");
  xExpire_date = &add<ui::Edit>("xExpire_date", &top);

  auto& perm = add<ui::GroupBox>("grpPermissions");
  perm.Alignment = ui::Align::Top;
  perm.setCaption("صلاحيات الادارة", "Administration Permissions");
  perm.ChildLayout = ui::Layout::Grid;
  perm.Columns = 3;
  for (int i = 0; i < 6; ++i) {
    Rights[i] = &add<ui::CheckBox>(kAdminRightFields[i], &perm);
    Rights[i]->Caption = kRightCaptions[i];
  }

  auto& screens = add<ui::GroupBox>("grpScreens");
  screens.Alignment = ui::Align::Client;
  screens.setCaption("صلاحيات الشاشات", "Screens Permissions");
  auto& all = add<ui::Panel>("pnlAll", &screens);
  all.Alignment = ui::Align::Top;
  all.ChildLayout = ui::Layout::Row;
  all.Gap = 12;
  auto allBox = [&](const char* name, const char* ar, const char* en, const char* field) {
    auto& c = add<ui::CheckBox>(name, &all);
    c.setCaption(ar, en);
    // The handler outlives this call: field is copied, and c refers to the control itself, which
    // was added to the form.
    c.OnChange = [this, &c, field] {
      if (!AdminCanEditPerm()) {
        // The box has already changed when this runs, so a refused click is turned back; otherwise
        // it would show a state the grid does not have.
        c.Checked = !c.Checked;
        RaiseNoPremission();
      }
      setColumn(field, c.Checked);
    };
    return &c;
  };
  chkOperateAll = allBox("chkOperateAll", "تشغيل الكل", "Operate All", "CanOperate");
  chkAddAll = allBox("chkAddAll", "اضافة الكل", "Add All", "CanAdd");
  chkEditAll = allBox("chkEditAll", "تعديل الكل", "Edit All", "CanEdit");
  chkDeleteAll = allBox("chkDeleteAll", "حذف الكل", "Delete All", "CanDelete");
  grdScreens = &add<ui::DBGrid>("grdScreens", &screens);
  grdScreens->Alignment = ui::Align::Client;
  grdScreens->OnDblClick = [this] { toggleCurrent(); };

  btnSave->OnClick = [this] { Save(); };
  auto cancel = [this] {
    if (dbUser && dbUser->Active()) dbUser->Cancel();
    ModalResult = ui::mrCancel;
    Close();
  };
  btnCancel->OnClick = cancel;
  CloseOnEscape(*this, cancel);
  chkExpires->OnChange = [this] { showExpireDate(); };
  // Writing the date needs an open edit, so one is started if the row is only being viewed. A date
  // of 0 or less clears the field instead of storing a number.
  BindDateBox(*xExpire_date, [this](int date) {
    if (!dbUser || !dbUser->Active()) return;
    if (!dbUser->IsEditing()) dbUser->Edit();
    db::Field& expiry = dbUser->FieldByName("Expire_date");
    if (date > 0) expiry.setAsInteger(date);
    else expiry.Clear();
    showExpireDate();
  });

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    CreateRightsDataSet(dbPermisions);
    // Holds one row per screen. Sec_name is the key that is saved; the two FormName fields only
    // supply the grid's title column. fillScreens appends by position, so its value list must
    // follow this field order, in which CanDelete comes before CanEdit.
    dbScrPerm.Name = "dbScrPerm";
    dbScrPerm.AddField("User_id", db::FieldType::Integer);
    dbScrPerm.AddField("Perm_group", db::FieldType::Integer);
    dbScrPerm.AddField("Sec_name", db::FieldType::Text, 50);
    dbScrPerm.AddField("Features", db::FieldType::Integer);
    dbScrPerm.AddField("CanAdd", db::FieldType::Boolean);
    dbScrPerm.AddField("CanDelete", db::FieldType::Boolean);
    dbScrPerm.AddField("CanEdit", db::FieldType::Boolean);
    dbScrPerm.AddField("CanOperate", db::FieldType::Boolean);
    dbScrPerm.AddField("FormNameA", db::FieldType::Text, 100);
    dbScrPerm.AddField("FormNameE", db::FieldType::Text, 100);
    dbScrPerm.CreateDataSet();
    // Both in-memory datasets share this check, so it covers the bound boxes as well as the Edit
    // calls in setColumn and toggleCurrent, which test nothing themselves.
    auto guard = [](db::Dataset&) {
      if (!AdminCanEditPerm()) RaiseNoPremission();
    };
    dbPermisions.BeforeEdit = guard;
    dbScrPerm.BeforeEdit = guard;
    for (int i = 0; i < 6; ++i) Rights[i]->Link.bind(&dbPermisions, kAdminRightFields[i]);
    grdScreens->setDataSource(&dbScrPerm);
    grdScreens->addColumn(rtl() ? "FormNameA" : "FormNameE", ui::BiStr("اسم الشاشة", "Screen Name"), 260).ReadOnly =
        true;
    grdScreens->addColumn("CanOperate", ui::BiStr("تشغيل", "Operate"), 70).Kind = ui::ColumnKind::Check;
    grdScreens->addColumn("CanAdd", ui::BiStr("اضافة", "Add"), 70).Kind = ui::ColumnKind::Check;
    grdScreens->addColumn("CanEdit", ui::BiStr("تعديل", "Edit"), 70).Kind = ui::ColumnKind::Check;
    grdScreens->addColumn("CanDelete", ui::BiStr("حذف", "Delete"), 70).Kind = ui::ColumnKind::Check;
  };
}

// Members are destroyed before the base form and its controls, so the boxes and the grid are
// detached while the datasets they point to still exist.
TUserDetails::~TUserDetails() {
  for (ui::CheckBox* c : Rights)
    if (c) c->Link.bind(nullptr, "");
  if (grdScreens) grdScreens->setDataSource(nullptr);
  for (ui::DBEdit* e : {xUser_name, xPhone, xEmail})
    if (e) e->bind(nullptr, "");
  if (chkExpires) chkExpires->Link.bind(nullptr, "");
}

// Reads the group first in either case, as its name goes into lblGroup. For a new user the group's
// screen rights stay as the starting values and NewFeatures gives the administration rights; for
// an existing one the user's own values replace them.
void TUserDetails::Load() {
  OpenDataSet(this, dbUser, "SecUser1", false, "", "select * from secUsers Where User_ID=" + std::to_string(UserId));
  if (!dbUser) return;
  xUser_name->bind(dbUser.get(), "User_name");
  xPhone->bind(dbUser.get(), "Phone");
  xEmail->bind(dbUser.get(), "Email");
  chkExpires->Link.bind(dbUser.get(), "Expires");
  dbUser->BeforePost = [this](db::Dataset&) { checkRow(); };
  xUser_pass->Text.clear();
  xpass->Text.clear();

  UserInfo.Clear();
  ScreenRights.clear();
  ReadUser(GroupId, UserInfo, ScreenRights);
  lblGroup->Caption = UserInfo.User_name;
  if (UserId != 0) {
    // The user's own values replace the group's.
    UserInfo.Clear();
    ScreenRights.clear();
    ReadUser(UserId, UserInfo, ScreenRights);
  } else {
    dbUser->Append();
    dbUser->FieldByName("Parent_id").setAsInteger(GroupId);
    dbUser->FieldByName("Features").setAsInteger(NewFeatures);
    xUser_name->SetFocus();
  }
  rowChanged();
}

// Needs dbUser open and on its row; Load calls it last, once ScreenRights and the values of an
// appended row are set.
void TUserDetails::rowChanged() {
  showExpireDate();
  const int id = static_cast<int>(dbUser->FieldByName("User_id").AsInteger());
  FillRightsDataSet(dbPermisions, id, static_cast<int>(dbUser->FieldByName("Features").AsInteger()));
  fillScreens();
}

void TUserDetails::showExpireDate() {
  if (!dbUser || !dbUser->Active()) return;
  // Turning expiry off only disables the box: the date stays in the row and is still shown.
  const bool expires = dbUser->FieldByName("Expires").AsInteger() != 0;
  xExpire_date->Enabled = expires;
  xExpire_date->Text = SessionDateText(static_cast<int>(dbUser->FieldByName("Expire_date").AsInteger()));
}

void TUserDetails::fillScreens() {
  // With no screen rights at all, the list is built from the registered screens with all four
  // rights on. This changes only the form until Save sends it.
  if (ScreenRights.empty())
    for (const TScreen_List& s : ScreenList())
      ScreenRights.push_back({s.Key, s.ScreenNameA, s.ScreenNameE, true, true, true, true});
  const int id = static_cast<int>(dbUser->FieldByName("User_id").AsInteger());
  const int features = static_cast<int>(dbUser->FieldByName("Features").AsInteger());
  // Keeps the grid from following each append while the rows are replaced; the cursor is put back
  // on the first row before the controls are enabled again.
  dbScrPerm.DisableControls();
  dbScrPerm.EmptyDataSet();
  for (const TzSecUsersFormPreviliges& r : ScreenRights) {
    std::string arabic, english;
    TitlesOf(r.ScreenKey, arabic, english);
    dbScrPerm.AppendRecord({db::Value(id), db::Value(features), db::Value(r.ScreenKey),
                            db::Value(EncodeScreenFlags(r)), db::Value(r.CanAdd), db::Value(r.CanDel),
                            db::Value(r.CanEdit), db::Value(r.CanOperate), db::Value(arabic), db::Value(english)});
  }
  dbScrPerm.First();
  dbScrPerm.EnableControls();
}

// Sets one right on each row through Edit and Post, so the guard applies. The loop leaves after
// posting the last row, by number: with 3 rows it stops at RecNo 3 without calling Next. The
// cursor ends on the first row.
void TUserDetails::setColumn(const char* field, bool value) {
  if (!dbScrPerm.Active()) return;
  for (dbScrPerm.First(); !dbScrPerm.Eof(); dbScrPerm.Next()) {
    dbScrPerm.Edit();
    dbScrPerm.FieldByName(field).setAsBoolean(value);
    dbScrPerm.Post();
    if (dbScrPerm.RecNo() == dbScrPerm.RecordCount()) break;
  }
  dbScrPerm.First();
}

// Only the four right columns can be switched, so a double click on the screen name does nothing.
// The old value is read before Edit and its opposite is posted at once.
void TUserDetails::toggleCurrent() {
  const std::string field = grdScreens->SelectedField;
  if (field != "CanOperate" && field != "CanAdd" && field != "CanEdit" && field != "CanDelete") return;
  if (dbScrPerm.IsEmpty()) return;
  db::Field& f = dbScrPerm.FieldByName(field);
  const bool was = f.AsBoolean();
  dbScrPerm.Edit();
  f.setAsBoolean(!was);
  dbScrPerm.Post();
}

// Runs from Save before anything is hashed or numbered, and again from BeforePost. The password is
// read from the boxes, not the row, so both runs judge the same text.
void TUserDetails::checkRow() {
  const std::string name = dbUser->FieldByName("User_name").AsString();
  if (IsEmptyStr(name)) RaiseError(Fx.GetItem(3), this);
  const bool isNew = dbUser->State() == db::DatasetState::Insert;
  const std::string& pass = xUser_pass->Text;
  const std::string& confirm = xpass->Text;
  // For an existing user, blank in both boxes passes, while blank with anything in the
  // confirmation is reported as a mismatch.
  if (IsEmptyStr(pass)) {
    // A blank password keeps the stored one; a new user must be given one.
    if (isNew) RaiseError(Fx.GetItem(2), this, xUser_pass);
    if (!confirm.empty()) RaiseError(Fx.GetItem(1), this, xpass);
  } else {
    // A password typed here is a new one: it meets today's rule, whatever the stored one.
    if (!PasswordLongEnough(pass)) RaiseError(ShortPasswordText(), this, xUser_pass);
    if (pass != confirm) RaiseError(Fx.GetItem(1), this, xpass);
  }
  TUserSecurity* sec = AdminUserSecurity();
  const int id = static_cast<int>(dbUser->FieldByName("User_id").AsInteger());
  // A missing security service ends in the same message as a taken name, so nothing is posted
  // unchecked.
  if (!sec || !sec->IsUserNameValid(id, name)) RaiseError(Fx.GetItem(4), this);
}

void TUserDetails::Save() {
  if (!AdminCanEditPerm()) RaiseNoPremission();
  if (!dbUser || !dbUser->Active()) return;
  const int features = RightsDataSetFeatures(dbPermisions);
  if (!dbUser->IsEditing()) dbUser->Edit();
  dbUser->FieldByName("Features").setAsInteger(features);
  checkRow();
  if (dbUser->State() != db::DatasetState::Insert) {
    const int id = static_cast<int>(dbUser->FieldByName("User_id").AsInteger());
    // keeps is worked out from the values about to be saved, as losing the edit right or an expiry
    // date can both end it. The save is refused only if the user counts as a keeper now and nobody
    // else does. A new user takes the right from no one, so inserts skip this.
    const bool keeps = KeepsPermissions(features, dbUser->FieldByName("Expires").AsInteger() != 0,
                                        static_cast<int>(dbUser->FieldByName("Expire_date").AsInteger()),
                                        TodayIntDate());
    if (!keeps && IsPermissionKeeper(id) && PermissionKeepersBesides(id) == 0) RaiseLastPermissionKeeper(this);
  }
  if (!IsEmptyStr(xUser_pass->Text)) {
    const std::string hash = HashPassword(xUser_pass->Text);
    // An empty result means hashing failed; raising here keeps an empty password out of the row.
    if (hash.empty())
      RaiseError(LangText("تعذر حفظ كلمة السر", "The password could not be stored."), this);
    dbUser->FieldByName("User_pass").setAsString(hash);
  }
  if (dbUser->State() == db::DatasetState::Insert) {
    // The new number is drawn in the unit of work that inserts the row.
    dbUser->FieldByName("User_id").setAsInteger(GetNextID("secUsers", "User_ID", "").AsInteger());
    dbUser->FieldByName("Parent_id").setAsInteger(GroupId);
  }
  dbUser->Post();

  ScreenRights.clear();
  dbScrPerm.DisableControls();
  // Rebuilds ScreenRights from the rows: the condition covers an empty dataset and the break
  // leaves on the last row. The row's own Features is not read, because ticks change only the four
  // Boolean fields and it still holds the bits from when the row was filled.
  for (dbScrPerm.First(); !dbScrPerm.IsEmpty();) {
    TzSecUsersFormPreviliges r;
    r.ScreenKey = dbScrPerm.FieldByName("Sec_name").AsString();
    r.ScreenNameA = r.ScreenNameE = GetScreenName(r.ScreenKey);
    r.CanOperate = dbScrPerm.FieldByName("CanOperate").AsBoolean();
    r.CanAdd = dbScrPerm.FieldByName("CanAdd").AsBoolean();
    r.CanEdit = dbScrPerm.FieldByName("CanEdit").AsBoolean();
    r.CanDel = dbScrPerm.FieldByName("CanDelete").AsBoolean();
    ScreenRights.push_back(std::move(r));
    if (dbScrPerm.RecNo() >= dbScrPerm.RecordCount()) break;
    dbScrPerm.Next();
  }
  dbScrPerm.First();
  dbScrPerm.EnableControls();

  const int id = static_cast<int>(dbUser->FieldByName("User_id").AsInteger());
  UserInfo.Clear();
  UserInfo.User_ID = id;
  UserInfo.Parent_ID = static_cast<int>(dbUser->FieldByName("Parent_id").AsInteger());
  UserInfo.User_name = dbUser->FieldByName("User_name").AsString();
  DecodePrivilegeFlags(features, UserInfo);
  std::string perm, user;
  // The third argument is the last index, not the count: 12 screens give 11 and none gives -1. The
  // texts come back rights first, user second, the reverse of the order in which UpdateAccountInfo
  // takes them.
  EncodeUserInfo(UserInfo, ScreenRights, static_cast<int>(ScreenRights.size()) - 1, perm, user);
  TUserSecurity* sec = AdminUserSecurity();
  // The rights are part of the save: a failure undoes the user row as well.
  if (!sec || !sec->UpdateAccountInfo(id, TransportEncode(user), TransportEncode(perm)))
    RaiseError(sec ? sec->ErrorMsg : std::string("The database is not connected."), this);
  dbUser->Close();
  ModalResult = ui::mrOk;
  Close();
}

// The ids and starting rights go in before Load, which uses UserId to choose between editing and a
// new row; Features matters only when UserId is 0. A form that closed itself for want of a
// logged-in user is not loaded. The answer is false even after showing the form, because ShowModal
// does not wait for the user.
bool EditUser(int UserId, int GroupId, int Features) {
  if (!HasPermission("User_Details", "Open")) return false;
  TUserDetails& f = ui::FormInstance<TUserDetails>();
  if (f.closed()) return false;
  f.UserId = UserId;
  f.GroupId = GroupId;
  f.NewFeatures = Features;
  f.Load();
  f.ShowModal([](int) {});
  return false;
}
