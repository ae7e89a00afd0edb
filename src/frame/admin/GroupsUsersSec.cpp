/*
 * Shows the groups and users of secUsers as a tree and opens the editors, the log or a deletion
 * for the selected one. The tree only displays: selecting a node moves the cursor of dbGr to the
 * same User_ID, and the buttons and click handlers read the current row from there. A Parent_id of
 * 0 marks a group, anything else a user. Deleting checks the rules, asks, and checks again in the
 * callback, because the answer arrives later.
 */
#include "frame/admin/GroupsUsersSec.h"

#include <exception>
#include <optional>
#include <vector>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/MasterHolds.h"
#include "foundation/schema/MasterReferences.h"
#include "frame/admin/AdminServices.h"
#include "frame/admin/GroupDetails.h"
#include "frame/admin/UserDetails.h"
#include "frame/admin/UserLog.h"
#include "frame/data/DataSetOpeners.h"
#include "frame/data/FailureText.h"
#include "frame/data/Lookups.h"
#include "frame/data/SessionConn.h"
#include "frame/data/TreeFillers.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/SecRecords.h"
#include "frame/security/UnitExec.h"
#include "frame/security/UserSecurity.h"
#include "platform/db/AsciiCase.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/Tree.h"

namespace {

// Gives 0 for a closed or empty dataset and for a missing field, so callers can treat an id of 0
// as nothing selected.
int IntOf(const db::Dataset* ds, const char* field) {
  if (!ds || !ds->Active() || ds->IsEmpty()) return 0;
  const db::Field* f = ds->FindField(field);
  return f ? static_cast<int>(f->AsInteger()) : 0;
}

}  // namespace

TGroupsUsersSec::TGroupsUsersSec() : Fx("Fx", "GroupsUsersSec") {
  setName("GroupsUsersSec");
  Caption = ui::BiStr("المجموعات والمستخدمين", "Groups && Users");
  Width = 560;
  Height = 520;
  Fx.SetItems({{1, "هذه المجموعة تحتوي على مجموعات أو مستخدمين.", "This group contains groups or users."},
               {2, "هذا السجل سيتم حذفه ", "This record will be deleted : "},
               {3, "ليس لديك الصلاحيات لاداء هذه الوظيفة", "You don't have permission to do this task"},
               {4, "لا يمكن حذف هذا السجل لوجود بيانات مرتبطة به", "You can't delete this record it has related data"}});

  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Top;
  auto button = [&](const char* name, const char* ar, const char* en, const char* glyph) {
    auto& b = add<ui::Button>(name, &bar);
    b.setCaption(ar, en);
    b.Glyph = glyph;
    return &b;
  };
  btnAddGroup = button("btnAddGroup", "اضافة مجموعة", "Add group", "add");
  btnAddUser = button("btnAddUser", "اضافة مستخدم", "Add User", "add");
  btnEdit = button("btnEdit", "تعديل", "Edit", "edit");
  btnDelete = button("btnDelete", "حذف", "Delete", "delete");
  btnLog = button("btnLog", "سجل", "History", "search");
  btnRefresh = button("btnRefresh", "تحديث", "Refresh", "refresh");
  btnClose = button("btnClose", "إغلاق", "Close", "exit");

  Tree = &add<ui::Tree>("Tree");
  Tree->Alignment = ui::Align::Client;
  Tree->FullExpand = true;
  Tree->OnChange = [this] { treeChange(); };

  btnAddGroup->OnClick = [this] { addGroupClick(); };
  btnAddUser->OnClick = [this] { addUserClick(); };
  btnEdit->OnClick = [this] { editClick(); };
  btnDelete->OnClick = [this] { deleteClick(); };
  btnLog->OnClick = [this] { logClick(); };
  btnRefresh->OnClick = [this] { Load(); };
  btnClose->OnClick = [this] {
    if (dbGr) dbGr->Close();
    Close();
  };
  CloseOnEscape(*this, [this] {
    if (dbGr) dbGr->Close();
    Close();
  });

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    Load();
  };
}

TGroupsUsersSec::~TGroupsUsersSec() = default;

int TGroupsUsersSec::SelectedId() const { return IntOf(dbGr.get(), "User_id"); }
int TGroupsUsersSec::SelectedParentId() const { return IntOf(dbGr.get(), "Parent_id"); }

// Opens the list before building the tree, since selecting a node makes treeChange search dbGr.
// treeChange is also called directly, so the buttons are set even when the tree is empty and
// nothing gets selected.
void TGroupsUsersSec::Load() {
  try {
    OpenDataSet(this, dbGr, "SecUser_1", false, "", "Select * from secUsers where User_ID>0");
    if (dbGr) dbGr->AfterScroll = [this](db::Dataset&) { rowChanged(); };
    Tree->clear();
    LoadUsersTree(this, *Tree);
    if (!Tree->items().empty()) Tree->select(Tree->items().front().get());
    treeChange();
  } catch (const ui::Abort&) {
    // Abort ends an event rather than reporting a failure, so it is caught first and passed on
    // instead of being shown.
    throw;
  } catch (const std::exception& e) {
    ShowFailure(this, e);
  }
}

void TGroupsUsersSec::treeChange() {
  const ui::TreeNode* node = Tree->selected();
  if (node && dbGr && dbGr->Active()) {
    try {
      dbGr->Locate("User_ID", db::Value(node->Data));
    } catch (const std::exception&) {
      // a node the list no longer holds: the selection stays where it was
    }
  }
  // Called directly as well as through AfterScroll, so the buttons are also right when there is no
  // node or the cursor did not move.
  rowChanged();
}

void TGroupsUsersSec::rowChanged() {
  // Hiding the add buttons on a user keeps new rows from being placed under one. With no row
  // isUser is false and both stay visible, so addUserClick has to reject id 0 itself.
  const bool hasRow = dbGr && dbGr->Active() && !dbGr->IsEmpty();
  const bool isUser = hasRow && SelectedParentId() != 0;
  btnAddGroup->Visible = !isUser;
  btnAddUser->Visible = !isUser;
  btnDelete->Visible = true;
  btnEdit->Visible = true;
  btnLog->Visible = isUser && AdminCanViewUserLog();
}

void TGroupsUsersSec::addGroupClick() {
  if (!AdminCanAddGroup()) RaiseError(Fx.GetItem(3), this);
  EditGroup(0);
}

void TGroupsUsersSec::addUserClick() {
  if (!AdminCanAddUser()) RaiseError(Fx.GetItem(3), this);
  if (SelectedId() == 0) return;
  // The button is hidden on users, so the selected row is a group: its id becomes the new user's
  // group and its Features the starting rights.
  EditUser(0, SelectedId(), IntOf(dbGr.get(), "Features"));
}

// Raises at the first rule that applies and returns only if none does. deleteClick calls it before
// asking, with the form as owner, and again after the answer without one.
void RefuseDeletingKeptUser(int UserId, ui::Form* owner) {
  // The session would go on with the rights of a user that no longer exists.
  if (UserId == SessionUserId())
    RaiseError(LangText("لا يمكن حذف المستخدم الذي دخلت به.", "You cannot delete the user you are logged in as."),
               owner);
  // The installation's first administrator, the one its first login and its README name.
  const std::string name = DLookup("secUsers", "User_name", "User_id = " + std::to_string(UserId)).AsString();
  if (db::SameName(name, schema::kDefaultAdminUser))
    RaiseError(LangText("لا يمكن حذف المستخدم Admin: هو مدير النظام الأول.",
                        "The user Admin cannot be deleted: it is the installation's first administrator."),
               owner);
  // A user whom a document, a list or the log still names stays: a later user drawing the
  // same number would take over what this one did.
  std::vector<schema::TableColumn> usages;
  for (const schema::ColumnReference& r : schema::ReferencesNaming("secUsers"))
    usages.push_back({r.table, r.column, r.setting});
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."), owner);
  std::string error;
  const std::optional<int> first = schema::FirstUsage(*c->Db(), usages, UserId, error);
  // FirstUsage has three outcomes: no value when the lookup failed, a negative number when nothing
  // names the user, otherwise an index into usages. With 2, usages[2].table supplies the sentence
  // in the message. A failed lookup refuses the deletion instead of counting as unused.
  if (!first) RaiseDatabaseError(error, "the tables that name users", owner);
  if (*first >= 0) {
    const schema::TableTitle by = schema::UsedBySentence(usages[*first].table);
    RaiseError(LangText("لا يمكن حذف هذا المستخدم لأنه مستخدم بالفعل. " + by.arabic +
                            " يمكن إيقاف حسابه بتاريخ انتهاء بدلا من حذفه.",
                        "This user cannot be deleted because it is already deployed. " + by.english +
                            " Its account can be given an expiry date instead."),
               owner);
  }
}

// Deletes the dependent rows first and the user or group row last. It stops at the first failing
// statement and does not undo the earlier ones itself, so the caller has to end the unit of work
// with an error on false, as deleteClick does by raising.
bool DeleteUserRow(int UserId, std::string& error) {
  Tx11AdoConnection* c = SessionConn();
  if (!c) {
    error = "The database is not connected.";
    return false;
  }
  // The rows that belong to the user (rights, stores, own settings) go with it: a later
  // user drawing the same id starts clean.
  for (const schema::ColumnReference& r : schema::ColumnReferences())
    if (r.kind == schema::ReferenceKind::BelongsTo && db::SameName(r.master, "secUsers") &&
        !ExecInUnit(*c, "Delete From " + r.table + " Where " + r.column + " = ?", {UserId}, error))
      return false;
  return ExecInUnit(*c, "Delete From secUsers Where User_id = ?", {UserId}, error);
}

void TGroupsUsersSec::deleteClick() {
  if (SelectedId() == 0) return;
  const int id = SelectedId();
  const bool isRoot = SelectedParentId() == 0;
  if (isRoot ? !AdminCanDelGroup() : !AdminCanDelUser()) RaiseError(Fx.GetItem(3), this);
  // A group has to be empty first: this counts the rows whose parent is id, and one is enough to
  // refuse.
  if (DCount("secUsers", "Parent_id=" + std::to_string(id)) > 0) RaiseError(Fx.GetItem(1), this);
  TUserSecurity* sec = AdminUserSecurity();
  if (!sec || !sec->CanDeleteUser(id, isRoot)) {
    ui::ShowMessage(ui::MsgKind::Error, Fx.GetItem(4));
    return;
  }
  if (!isRoot) RefuseDeletingKeptUser(id, this);
  if (!isRoot && IsPermissionKeeper(id) && PermissionKeepersBesides(id) == 0) RaiseLastPermissionKeeper(this);
  const std::string name = dbGr->FieldByName("User_name").AsString();
  const int asker = SessionUserId();
  // The callback captures values only, not the form, which may be closed before the answer comes.
  // The cursor of dbGr may also have moved by then, so id and isRoot are those of the row the
  // question named.
  ui::Confirm(Fx.GetItem(2) + "\r\n" + name + "\r\n", [id, isRoot, asker](int result) {
    if (result != ui::mrYes) return;
    // The question outlives a change of user: only the user who asked, still holding the
    // right, deletes.
    if (asker == 0 || SessionUserId() != asker || (isRoot ? !AdminCanDelGroup() : !AdminCanDelUser())) return;
    // The user's row is locked before what names it is looked at, in the unit that deletes it.
    if (Tx11AdoConnection* c = SessionConn(); c && c->Db()) {
      std::string error;
      if (!schema::LockForDeletion(*c->Db(), "secUsers", "User_id", id, error)) RaiseDbError(error);
    }
    // Repeats the checks made before the question: while it was open, other sessions may have
    // named this user somewhere or removed the other permission keepers.
    if (!isRoot) RefuseDeletingKeptUser(id);
    if (!isRoot && IsPermissionKeeper(id) && PermissionKeepersBesides(id) == 0) RaiseLastPermissionKeeper();
    std::string error;
    if (!DeleteUserRow(id, error)) RaiseError(error);
    // The screen is looked up again because it may have been closed while the question was open;
    // without one there is nothing to reload.
    if (ui::Session* s = ui::Session::current())
      if (ui::Form* f = s->formOfType(typeid(TGroupsUsersSec)); f && !f->closed())
        static_cast<TGroupsUsersSec*>(f)->Load();
  });
}

void TGroupsUsersSec::editClick() {
  if (!AdminCanEditPerm()) RaiseNoPremission();
  if (SelectedId() == 0) return;
  // A parent above 0 means a user. The third argument is the starting rights of a new user, which
  // an existing one does not use.
  if (SelectedParentId() > 0)
    EditUser(SelectedId(), SelectedParentId(), 0);
  else
    EditGroup(SelectedId());
}

void TGroupsUsersSec::logClick() {
  if (SelectedId() != 0) ShowUserLog(SelectedId());
}

void ShowGroupsUsers() {
  if (!HasPermission("Group_Sec", "Open")) return;
  ui::FormInstance<TGroupsUsersSec>().Show();
}
