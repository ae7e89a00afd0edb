/*
 * Shows a modal list of received requests and passes the chosen row's two keys to a callback.
 * SelectReceivedLackingRequest takes the form, whose creation handler checks the user and opens
 * the list. The buttons end in btnSelectClick, which copies the current row into SelTrans_id and
 * SelStore_id before it closes the form, and the modal callback then reads those fields. The
 * dataset belongs to the form while the grid only points at it, so each place that drops the
 * dataset detaches the grid first.
 */
#include "mainlink/SelectPostpondVouchers.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/FailureText.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"

namespace {

// Every received request with its store's names; no filter and no order of its own.
constexpr const char* kListSql =
    "Select Rec_Lack_item_A.Store_id, Rec_Lack_item_A.Trans_id, Rec_Lack_item_A.Trans_Date, "
    "Rec_Lack_item_A.User_Id, Rec_Lack_item_A.Posted, Stores.Store_name, Stores.Store_nameE "
    "From Rec_Lack_item_A Inner Join Stores On (Rec_Lack_item_A.Store_id = Stores.Store_id)";

}  // namespace

TSelectPostpondVouchers::TSelectPostpondVouchers() {
  setName("SelectPostpondVouchers");
  setCaption("اختيار طلب نواقص محول", "Select transfered item lacking request");
  Width = 364;
  Height = 219;
  Border = ui::BorderStyle::Dialog;
  KeyPreview = true;

  AddDialogButtons(*this,
                   {{.name = "btnSelect", .arabic = "اختيار", .english = "Select", .glyph = "select",
                     .hint = "اختيار", .onClick = [this] { btnSelectClick(true); }},
                    {.name = "btnClose", .arabic = "خروج", .english = "Close", .glyph = "exit", .isCancel = true,
                     .hint = "خروج [ESC]", .onClick = [this] { btnSelectClick(false); }}},
                   ui::Align::Top);

  auto& grid = add<ui::DBGrid>("G");
  grid.Alignment = ui::Align::Client;
  grid.ReadOnly = true;
  grid.RowSelect = true;
  G = &grid;

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    TUniMainModule* m = UniMainModule();
    // Closing during creation is what SelectReceivedLackingRequest later sees through closed(), so
    // the list is neither queried nor shown without a user.
    if (!m || !m->UserInfo || m->UserInfo->User_ID == 0) {
      Close();
      return;
    }
    OpenList();
  };
}

TSelectPostpondVouchers::~TSelectPostpondVouchers() {
  // Members are destroyed before the base form, so the grid must let go of the dataset before db_
  // is freed.
  if (G) G->setDataSource(nullptr);
}

void TSelectPostpondVouchers::OpenList() {
  // The grid is detached before the reset, or it would keep a pointer to a freed dataset when the
  // list is opened again.
  G->setDataSource(nullptr);
  db_.reset();
  TUniMainModule* m = UniMainModule();
  // Without a connection the dataset is still made with null; the test inside the try block then
  // reports it the same way as a failed query.
  auto ds = std::make_unique<db::Dataset>(m && m->Conn ? m->Conn->Db() : nullptr);
  ds->Name = "db_";
  ds->ReadOnly = true;
  ds->setCommandText(kListSql);
  ds->AddCalcField("TransDate", db::FieldType::Text, 20);
  // Trans_Date holds the date as an integer, so the grid shows this calculated text instead. A
  // null date is passed to SessionDateText as 0.
  ds->OnCalcFields = [](db::Dataset& d) {
    const db::Field& f = d.FieldByName("Trans_Date");
    const int date = f.IsNull() ? 0 : static_cast<int>(f.AsInteger());
    d.FieldByName("TransDate").setAsString(SessionDateText(date));
  };
  try {
    if (!ds->connection())
      throw std::runtime_error(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
    ds->Open();
  } catch (const std::exception& e) {
    ShowFailure(this, e, kListSql);
    return;
  }
  // The dataset is kept only once it has opened. After a failure db_ stays null, which RowCount
  // reports as 0 and Select treats as an empty list.
  db_ = std::move(ds);
  // Clearing first keeps a second opening from adding the three columns again.
  G->Columns.clear();
  G->addColumn("Trans_id", ui::BiStr("رقم الطلب", "Req no."), 70);
  G->addColumn("TransDate", ui::BiStr("التاريخ", "Date"), 90);
  G->addColumn("Store_name", ui::BiStr("المستودع", "Store"), 180);
  G->setDataSource(db_.get());
}

int TSelectPostpondVouchers::RowCount() const { return db_ ? db_->RecordCount() : 0; }

void TSelectPostpondVouchers::btnSelectClick(bool select) {
  // Closing leaves both selection fields as they were, so the callback has to look at the modal
  // result before it uses them.
  if (!select) {
    ModalResult = ui::mrCancel;
    Close();
    return;
  }
  // An empty (or unopened) list hands back 0 and 0: the opener then imports nothing.
  SelTrans_id = 0;
  SelStore_id = 0;
  if (db_ && !db_->IsEmpty()) {
    SelTrans_id = static_cast<std::int32_t>(db_->FieldByName("Trans_id").AsInteger());
    SelStore_id = static_cast<std::int16_t>(db_->FieldByName("Store_id").AsInteger());
  }
  ModalResult = ui::mrOk;
  Close();
}

void SelectReceivedLackingRequest(
    std::function<void(int Result, std::int32_t SelTrans_id, std::int16_t SelStore_id)> Callback) {
  auto& picker = ui::FormInstance<TSelectPostpondVouchers>();
  if (picker.closed()) return;
  TSelectPostpondVouchers* p = &picker;
  // The keys are read through p when the dialog ends, not when it is shown, so they carry what
  // btnSelectClick has just stored.
  picker.ShowModal([p, cb = std::move(Callback)](int result) {
    if (cb) cb(result, p->SelTrans_id, p->SelStore_id);
  });
}
