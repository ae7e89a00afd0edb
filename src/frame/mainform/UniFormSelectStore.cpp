/*
 * Lets the user pick one row of Stores and hands it to a callback. ShowSelectStore passes the call
 * to the installed hook when there is one; otherwise it resets the picker, loads the rows and
 * shows the form modally. OK, Enter and a double click all run choose(), which copies the current
 * row into the Sel fields and closes with mrOk; the modal callback then reads those fields. The
 * form owns the dataset the grid observes, so the grid is detached before the dataset is replaced
 * or destroyed.
 */
#include "frame/mainform/UniFormSelectStore.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/FailureText.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"

TUniFormSelectStore::TUniFormSelectStore() {
  setName("UniFormSelectStore");
  setCaption("اختيار المستودع", "Select Store");
  Width = 420;
  Height = 360;
  Border = ui::BorderStyle::Dialog;
  KeyPreview = true;

  auto& bottom = add<ui::Panel>("pnlButtons");
  bottom.Alignment = ui::Align::Bottom;
  bottom.ChildLayout = ui::Layout::Row;
  bottom.Gap = 8;
  bottom.Padding = 6;
  AddDialogButtons(*this, bottom,
                   {{.name = "btnOk", .arabic = "موافق", .english = "Ok", .glyph = "ok", .isDefault = true,
                     .onClick = [this] { choose(); }},
                    {.name = "btnCancel", .arabic = "إلغاء", .english = "Cancel", .glyph = "cancel", .isCancel = true,
                     .modalResult = ui::mrCancel}});

  auto& grid = add<ui::DBGrid>("GridStores");
  grid.Alignment = ui::Align::Client;
  grid.ReadOnly = true;
  grid.RowSelect = true;
  grid.OnDblClick = [this] { choose(); };
  grid.OnKeyDown = [this](ui::KeyEvent& k) {
    if (k.key == "Enter") {
      k.handled = true;
      choose();
    }
  };
  grid_ = &grid;

  OnCreate = [this] { InitForm(*this, 2, 0, 4); };
}

TUniFormSelectStore::~TUniFormSelectStore() {
  // The grid observes the dataset: let it go before the dataset does.
  if (grid_) grid_->setDataSource(nullptr);
}

bool TUniFormSelectStore::LoadStores(const std::string& Where, const std::vector<db::Value>& Params) {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->Conn || !m->Conn->Connected()) return false;
  const bool arabic = m->RTL;
  // The assignment to stores_ below destroys the dataset of an earlier load, which the grid must
  // no longer observe by then.
  grid_->setDataSource(nullptr);
  stores_ = std::make_unique<db::Dataset>(m->Conn->Db());
  stores_->Name = "dsStores";
  stores_->ReadOnly = true;
  std::string sql = "Select * From Stores";
  // Where becomes part of the statement text, while its bound values travel in Params. "Store_id >
  // 5" gives "Select * From Stores Where Store_id > 5 Order By Store_id".
  if (!Where.empty()) sql += " Where " + Where;
  sql += " Order By Store_id";
  stores_->setCommandText(sql);
  stores_->setParams(Params);
  try {
    stores_->Open();
  } catch (const std::exception& e) {
    ShowFailure(this, e, sql);
    stores_.reset();
    return false;
  }
  grid_->Columns.clear();
  grid_->addColumn("Store_id", ui::BiStr("الرقم", "No."), 60);
  grid_->addColumn(arabic ? "Store_name" : "Store_nameE", ui::BiStr("المستودع", "Store"), 300);
  grid_->setDataSource(stores_.get());
  return true;
}

int TUniFormSelectStore::StoreCount() const { return stores_ ? stores_->RecordCount() : 0; }

void TUniFormSelectStore::choose() {
  // Without a current row nothing is chosen and the form stays open.
  if (!stores_ || stores_->IsEmpty()) return;
  SelStore_id = static_cast<int>(stores_->FieldByName("Store_id").AsInteger());
  SelStore_name = stores_->FieldByName("Store_name").AsString();
  SelStore_nameE = stores_->FieldByName("Store_nameE").AsString();
  ModalResult = ui::mrOk;
  Close();
}

namespace {
// The static inside the function is built on first use, so a hook can be installed even while
// other globals are still being initialised.
TSelectStoreHook& selectStoreHook() {
  static TSelectStoreHook hook;
  return hook;
}
}  // namespace

void SetSelectStoreHook(TSelectStoreHook hook) { selectStoreHook() = std::move(hook); }

void ShowSelectStore(std::function<void(int, const TSelectedStore&)> Callback, const std::string& Where,
                     const std::vector<db::Value>& Params) {
  if (const TSelectStoreHook& hook = selectStoreHook()) {
    hook(std::move(Callback), Where, Params);
    return;
  }
  auto& picker = ui::FormInstance<TUniFormSelectStore>();
  if (picker.closed()) return;
  picker.SelStore_id = 0;
  picker.SelStore_name.clear();
  picker.SelStore_nameE.clear();
  const bool loaded = picker.LoadStores(Where, Params);
  if (!loaded || picker.StoreCount() == 0) {
    // LoadStores has already shown a failed query, so only a successful but empty load gets this
    // message. Both cases answer the callback with mrCancel and an empty store.
    if (loaded) ui::ShowMessage(ui::MsgKind::Info, LangText("لاتوجد سجلات.", "No records."));
    picker.Close();
    if (Callback) Callback(ui::mrCancel, TSelectedStore{});
    return;
  }
  TUniFormSelectStore* p = &picker;
  // The lambda owns the callback but only points to the picker, so the picker must still exist
  // when the result arrives.
  picker.ShowModal([p, cb = std::move(Callback)](int result) {
    TSelectedStore sel;
    if (result == ui::mrOk) sel = TSelectedStore{p->SelStore_id, p->SelStore_name, p->SelStore_nameE};
    if (cb) cb(result, sel);
  });
}
