/*
 * A form that shows the users on the left and, for the selected one, the stores still open to
 * choice and those already allowed. db1 holds the users, db2 the stores not allowed and db3 the
 * allowed ones. Scrolling db1 runs ReloadStores, which reopens the other two and refreshes the
 * buttons. The buttons check a right, change the table through the AllowedStores functions and
 * then reload, so the lists show what the database holds.
 */
#include "frame/security/StoresAllowed.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "frame/data/DataSetOpeners.h"
#include "frame/data/SessionConn.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/AllowedStores.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {
constexpr const char* kFormName = "StoresAllowed";
// The key the rights are checked under, which must equal the one RegisterStoresAllowed registers.
constexpr const char* kScreenKey = "Stores_Allowed";
constexpr const char* kDataSetName = "Stores_Allowed";

int IntField(db::Dataset* ds, const char* field) {
  // 0 stands for no selection: a missing, closed or empty dataset and an unknown field all give
  // it, and the click handlers test for it.
  if (!ds || !ds->Active() || ds->IsEmpty()) return 0;
  const db::Field* f = ds->FindField(field);
  return f ? static_cast<int>(f->AsInteger()) : 0;
}
}  // namespace

TStoresAllowed::TStoresAllowed() {
  setName(kFormName);
  Caption = ui::BiStr("المخازن المتاحية للمستخدمين", "Stores Allowed for users");
  Width = 760;
  Height = 480;

  auto& bottom = add<ui::Panel>("pnlBottom");
  bottom.Alignment = ui::Align::Bottom;
  bottom.ChildLayout = ui::Layout::Row;
  bottom.Gap = 8;
  btnAdd = &add<ui::Button>("btnAdd", &bottom);
  btnAdd->setCaption("إضافة", "Add");
  btnAdd->Glyph = "add";
  btnDel = &add<ui::Button>("btnDel", &bottom);
  btnDel->setCaption("إلغاء", "Del");
  btnDel->Glyph = "delete";
  btnClear = &add<ui::Button>("btnClear", &bottom);
  btnClear->setCaption("إلغاءالكل", "Clear");
  btnClear->Glyph = "clear";
  btnClose = &add<ui::Button>("btnClose", &bottom);
  btnClose->setCaption("خروج", "Close");
  btnClose->Glyph = "exit";
  btnClose->Cancel = true;

  grdUsers = &add<ui::DBGrid>("grdUsers");
  grdUsers->Alignment = ui::Align::Left;
  grdUsers->Width = 240;
  // The three grids serve for selecting only; changes go through the buttons.
  grdUsers->ReadOnly = true;
  grdUsers->RowSelect = true;
  grdUsers->addColumn("User_Name", ui::BiStr("اسم المستخدم", "User name"), 160);
  grdUsers->addColumn("Kind", ui::BiStr("النوع", "Kind"), 70);

  auto& right = add<ui::Panel>("pnlStores");
  right.Alignment = ui::Align::Client;
  lblUser = &add<ui::Label>("lblUser", &right);
  lblUser->Alignment = ui::Align::Top;
  auto& lists = add<ui::Panel>("pnlLists", &right);
  lists.Alignment = ui::Align::Client;
  lists.ChildLayout = ui::Layout::Row;
  lists.Gap = 8;
  grdStores = &add<ui::DBGrid>("grdStores", &lists);
  // Both store grids have Flex 1, so they share the row equally.
  grdStores->Flex = 1;
  grdStores->ReadOnly = true;
  grdStores->RowSelect = true;
  // FieldNameE names the column holding the English store name, beside the Arabic one in
  // Store_name.
  grdStores->addColumn("Store_name", ui::BiStr("المخازن", "Stores"), 220).FieldNameE = "Store_nameE";
  grdAllowed = &add<ui::DBGrid>("grdAllowed", &lists);
  grdAllowed->Flex = 1;
  grdAllowed->ReadOnly = true;
  grdAllowed->RowSelect = true;
  grdAllowed->addColumn("Store_name", ui::BiStr("المخازن المتاحة", "Allowed Stores"), 220).FieldNameE = "Store_nameE";

  btnAdd->OnClick = [this] { btnAddClick(); };
  btnDel->OnClick = [this] { btnDelClick(); };
  btnClear->OnClick = [this] { btnClearClick(); };
  btnClose->OnClick = [this] { Close(); };

  // Set here but run when the form is created, after the constructor has made the controls that
  // openUsers fills.
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    // Without a logged-in user there is no row to open on, so the form closes before any dataset
    // is opened.
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    openUsers();
  };
}

TStoresAllowed::~TStoresAllowed() {
  // The grids observe the datasets: let go of them before the datasets go.
  for (ui::DBGrid* g : {grdUsers, grdStores, grdAllowed})
    if (g) g->setDataSource(nullptr);
}

int TStoresAllowed::SelectedUserId() const { return IntField(db1.get(), "User_id"); }

void TStoresAllowed::openUsers() {
  // A store allowed to a group does not let its members choose it: each row says whether
  // it is a group or a user, and the list opens on the user who is logged in.
  const std::string kind = SessionIsRTL() ? "CASE WHEN Parent_id > 0 THEN 'مستخدم' ELSE 'مجموعة' END"
                                          : "CASE WHEN Parent_id > 0 THEN 'User' ELSE 'Group' END";
  // A row with Parent_id above 0 is a user and any other a group. The kind text is chosen from
  // constants, in the session's language at opening.
  OpenDataSet(this, db1, kDataSetName, true, "",
              "Select secUsers.*, " + kind + " As Kind From secUsers Where User_id > 0 Order By User_id");
  grdUsers->setDataSource(db1.get());
  // Moving to the logged-in user comes before AfterScroll is set, so this move does not load the
  // stores; the call at the end does it once.
  if (db1 && db1->Active()) db1->Locate("User_id", SessionUserId());
  if (db1) db1->AfterScroll = [this](db::Dataset&) { ReloadStores(); };
  ReloadStores();
}

void TStoresAllowed::ReloadStores() {
  const int id = SelectedUserId();
  // An empty users list clears the caption instead of reading a field from no row.
  lblUser->Caption = db1 && db1->Active() && !db1->IsEmpty() ? db1->FieldByName("User_Name").AsString() : "";
  // The id comes from the users list, never from typing.
  const std::string user = std::to_string(id);
  // The left join keeps an allowed row whose store is missing from Stores, so it can still be
  // selected and removed.
  OpenDataSet(this, db3, kDataSetName, true, "",
              "Select Stores_user.*, Stores.Store_name, Stores.Store_nameE From Stores_user Left Join Stores On "
              "Stores_user.Store_id = Stores.Store_id Where Stores_user.User_id = " +
                  user + " Order By Stores_user.Store_id");
  // The complement of the list above: a store appears here when Stores_user has no row pairing it
  // with this user. With id 0 the text stays valid SQL.
  OpenDataSet(this, db2, kDataSetName, true, "",
              "Select * From Stores Where Not Exists (Select * From Stores_user Where (Stores.Store_id = "
              "Stores_user.Store_id) And (User_id = " +
                  user + ")) Order By Store_id");
  // The grids are bound again after each opening, so they follow the datasets db3 and db2 hold
  // now.
  grdAllowed->setDataSource(db3.get());
  grdStores->setDataSource(db2.get());
  if (db3) db3->AfterScroll = [this](db::Dataset&) { updateButtons(); };
  // Called directly as well, so the buttons are right even when db3 is null and has no scroll
  // event.
  updateButtons();
}

void TStoresAllowed::updateButtons() {
  // Del and Clear both need at least one allowed store.
  const bool hasRow = db3 && db3->Active() && !db3->IsEmpty();
  btnDel->Enabled = hasRow;
  btnClear->Enabled = hasRow;
  // Add needs a store left to allow and a selected user, the same two ids btnAddClick tests again.
  btnAdd->Enabled = db2 && db2->Active() && !db2->IsEmpty() && SelectedUserId() != 0;
}

// Which stores a user may work in is itself a right: adding and removing follow the
// screen's Add and Delete rights as its Open right is followed by the opener.
void TStoresAllowed::btnAddClick() {
  // A refusal ends the event here, so nothing below runs without the Add right.
  CheckAddPermission(kScreenKey);
  // The user comes from the users list and the store from the list of stores not yet allowed.
  const int user = SelectedUserId(), store = IntField(db2.get(), "Store_id");
  if (Tx11AdoConnection* c = SessionConn(); c && user != 0 && store != 0) AllowStore(*c, user, store);
  // Reloads whatever AllowStore answered: if another session has allowed the store meanwhile, the
  // key refuses the second row and the store now shows as allowed.
  ReloadStores();
}

void TStoresAllowed::btnDelClick() {
  CheckDeletePermission(kScreenKey);
  // Both ids come from the same row of db3, so the pair removed is the one on display. An empty
  // list gives user 0 and nothing is removed.
  const int user = IntField(db3.get(), "User_id"), store = IntField(db3.get(), "Store_id");
  if (Tx11AdoConnection* c = SessionConn(); c && user != 0) RemoveAllowedStore(*c, user, store);
  ReloadStores();
}

void TStoresAllowed::btnClearClick() {
  CheckDeletePermission(kScreenKey);
  // The user is read from the allowed list, not from db1; with no allowed store it is 0 and the
  // statement is skipped.
  const int user = IntField(db3.get(), "User_id");
  if (Tx11AdoConnection* c = SessionConn(); c && user != 0) ClearAllowedStores(*c, user);
  ReloadStores();
}

void ShowStoresAllowed() {
  // The screen decides which stores a user may work in: its Open right is honoured.
  CheckOpenPermission(kScreenKey);
  // One open form per session is enough: an existing one is brought to the front. A form already
  // closed but still found does not count, and a new showing follows.
  if (ui::Session* s = ui::Session::current())
    if (ui::Form* f = s->findFormCI(kFormName); f && !f->closed()) {
      f->BringToFront();
      return;
    }
  ui::FormInstance<TStoresAllowed>().Show();
}

void RegisterStoresAllowed() {
  // RegisterProc, not RegisterCustomerProc, so CallProc does not open this screen for a web
  // customer.
  RegisterProc("StoresAllowed", ShowStoresAllowed);
  // The English title comes before the Arabic one here, the reverse of the BiStr caption in the
  // constructor.
  RegisterScreen(kScreenKey, "Stores Allowed for users", "المخازن المتاحية للمستخدمين");
}
