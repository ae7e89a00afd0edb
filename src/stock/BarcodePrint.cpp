// The label printing screen.
#include "stock/BarcodePrint.h"

#include <utility>

#include "engines/stock/ItemChecks.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "stock/BarcodeLabel.h"
#include "stock/BarcodeOptions.h"

namespace {

// One picker serves the whole process, not one session. As a static inside the function it is
// built on first use, so installing it does not depend on the order in which files initialise
// their globals. The reference returned lets the setter assign to it.
TPurchaseInvoicePicker& invoicePicker() {
  static TPurchaseInvoicePicker picker;
  return picker;
}

const char* kFx5A = "يجب حفظ التغيرات قبل الطباعة";
const char* kFx5E = "must save changes before print";

}  // namespace

void SetLabelInvoicePicker(TPurchaseInvoicePicker picker) { invoicePicker() = std::move(picker); }

TBarCodePrint::TBarCodePrint() {
  setName("BarCodePrint");
  Caption = ui::BiStr("طباعة البار كود", "BarCodePrint");
  Width = 640;
  Height = 460;
  AddDialogButtons(*this,
                   {{.name = "btnDelete", .arabic = "حذف", .english = "Delete",
                     .onClick = [this] {
                       if (db2_->Active() && !db2_->IsEmpty()) db2_->Delete();
                     }},
                    {.name = "btnAdd", .arabic = "إضافة", .english = "Add", .onClick = [this] { db2_->Append(); }},
                    {.name = "btnSave", .arabic = "حفظ", .english = "Save",
                     .onClick = [this] {
                       if (db2_->IsEditing()) db2_->Post();
                     }},
                    {.name = "btnPrint", .arabic = "طباعة", .english = "Print", .onClick = [this] { PrintLabels(); }},
                    {.name = "btnOptions", .arabic = "خيارات", .english = "options",
                     .onClick = [] { ShowBarcodeSetupOptions(); }},
                    {.name = "btnAddInv", .arabic = "إضافة فاتورة", .english = "Add inv.", .onClick = [this] { ChooseInv(); }},
                    {.name = "btnClear", .arabic = "مسح", .english = "Clear", .onClick = [this] { Clear(); }},
                    {.name = "btnClose", .arabic = "خروج", .english = "Close", .onClick = [this] { Close(); }}},
                   ui::Align::Top);
  // The dataset is given no connection: the list is held in memory. Its fields and the calculation
  // are declared before CreateDataSet builds it.
  db2_ = std::make_unique<db::Dataset>();
  db2_->AddField("Item_id", db::FieldType::Text, 35);
  db2_->AddField("Qty", db::FieldType::Currency);
  db2_->AddField("Price", db::FieldType::Currency);
  db2_->AddCalcField("ItemName", db::FieldType::Text, 100);
  // Looks the name up in the session's language. Without a connection or an item number, or when
  // the query fails or finds nothing, the name is left empty. The column name is one of two
  // constants; the item number is bound as a parameter.
  db2_->OnCalcFields = [](db::Dataset& ds) {
    const std::string item = ds.FieldByName("Item_id").AsString();
    Tx11AdoConnection* conn = SessionConn();
    std::string name;
    if (conn && conn->Db() && !item.empty()) {
      const auto r = conn->Db()->query(std::string("SELECT ") + (SessionIsRTL() ? "Name_a" : "Name_e") +
                                           " FROM Items WHERE Item_id = ?",
                                       {item});
      if (r && !r.empty()) name = r.scalar().AsString();
    }
    ds.FieldByName("ItemName").setAsString(name);
  };
  db2_->CreateDataSet();
  G_ = &add<ui::DBGrid>("G");
  G_->Alignment = ui::Align::Client;
  G_->setDataSource(db2_.get());
  G_->addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 110);
  G_->addColumn("ItemName", ui::BiStr("اسم الصنف", "Item name"), 220).ReadOnly = true;
  G_->addColumn("Qty", ui::BiStr("عدد النسخ", "Copy No"), 70);
  G_->addColumn("Price", ui::BiStr("السعر", "Price"), 80);
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    if (SessionUserId() == 0) Close();
  };
}

// Defined here because the header only declares db::Dataset, and destroying the unique_ptr members
// needs the complete type.
TBarCodePrint::~TBarCodePrint() = default;

void TBarCodePrint::FillFromDocument(int id, int type) {
  // Other types leave the list unchanged, including the 0 that stands for an absent key.
  if (type != 1 && type != 5) return;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  // Type 1 takes the price of the line's item and unit from Items_units; the LEFT JOIN keeps a
  // line that has no such unit row, with a null price. Type 5 uses the price on the line itself.
  // Both statements return item, quantity and price in that order, which the loop below reads by
  // position.
  const auto r = conn->Db()->query(
      type == 1 ? "SELECT b.Item_id, b.Qty, u.Price FROM Trans_b b LEFT JOIN Items_units u ON b.Item_id = u.Item_id "
                  "AND b.Unit_id = u.Unit_id WHERE b.Trans_type = 1 AND b.Trans_id = ? ORDER BY b.Row_id"
                : "SELECT b.Item_id, b.Qty, b.Price FROM Trans_b b WHERE b.Trans_type = 5 AND b.Trans_id = ? "
                  "ORDER BY b.Row_id",
      {id});
  if (!r) RaiseDbError(r.error, this);
  // A line still being typed is posted first, so it is kept. The document's lines are then added
  // to those already listed; nothing is merged, so filling from the same document twice lists its
  // lines twice.
  if (db2_->IsEditing()) db2_->Post();
  for (const auto& row : r.rows) {
    db2_->Append();
    db2_->FieldByName("Item_id").setAsString(row[0].AsString());
    db2_->FieldByName("Qty").setAsCurrency(ValueMoney(row[1]));
    db2_->FieldByName("Price").setAsCurrency(ValueMoney(row[2]));
    db2_->Post();
  }
}

void TBarCodePrint::ChooseInv() {
  if (!invoicePicker()) return;
  // The answer may come later, so the session and user are remembered now and compared when it
  // arrives.
  ui::Session* s = ui::Session::current();
  const std::string user = std::to_string(SessionUserId());
  invoicePicker()([s, user](int id) {
    if (id <= 0 || ui::Session::current() != s || std::to_string(SessionUserId()) != user) return;
    // The screen is looked up again instead of capturing this, since it may have been closed while
    // the picker was open.
    if (TBarCodePrint* f = OpenDocumentScreen<TBarCodePrint>()) f->FillFromDocument(id, 5);
  });
}

int TBarCodePrint::PrintLabels() {
  // Refused before the loop, because First and Next move the cursor away from the line being
  // edited.
  if (db2_->IsEditing()) RaiseError(LangText(kFx5A, kFx5E), this);
  const std::string path = LabelTemplatePath();
  int shown = 0;
  for (db2_->First(); !db2_->Eof(); db2_->Next()) {
    const std::string item = db2_->FieldByName("Item_id").AsString();
    const Currency price = FieldMoney(db2_->FieldByName("Price"));
    // The price test uses whole numbers, with halves going to the even one: 0.50 rounds to 0 and
    // the line is skipped, while 0.75 rounds to 1 and the line is printed.
    if (item.empty() || !CheckItemId(item, false) || price.rounded(0, db::Rounding::HalfEven) <= Currency{}) continue;
    const Currency qty = FieldMoney(db2_->FieldByName("Qty"));
    // Halves go to the even number here too: a quantity of 2.5 gives 2 copies and 3.5 gives 4.
    const long long copies = qty.rounded(0, db::Rounding::HalfEven).truncated();
    // The label carries the price as entered, to two decimals, not the rounded one tested above:
    // 0.75 prints as 0.75.
    ShowLabelPdf(path, item, db2_->FieldByName("ItemName").AsString(), copies, price.toFixed(2));
    ++shown;
  }
  return shown;
}

void TBarCodePrint::Clear() {
  // Dropping the pending edit first keeps a half-typed line from being posted or blocking the
  // deletes. The loop then removes the first row until none is left.
  if (db2_->IsEditing()) db2_->Cancel();
  while (!db2_->IsEmpty()) {
    db2_->First();
    db2_->Delete();
  }
}

namespace {

// Answers null when the form closed itself during creation, so that the caller does not fill a
// closed screen.
TBarCodePrint* showLabels() {
  TBarCodePrint& f = ui::FormInstance<TBarCodePrint>();
  if (f.closed()) return nullptr;
  f.Show();
  return &f;
}

}  // namespace

void RegisterBarcodeScreens() {
  RegisterProc("PrintBarCode", [] {
    if (TBarCodePrint* open = OpenDocumentScreen<TBarCodePrint>()) {
      open->BringToFront();
      return;
    }
    showLabels();
  });
  RegisterScreen("Bar_Code_Print", "Print Bar code", "طباعة البار كود");
  RegisterProc("BarcodeSetupOptions", [] { ShowBarcodeSetupOptions(); });
  RegisterScreen("Bar_code_options", "Barcode Options", "خيارات الباركود");
  RegisterPrint("PrintVoucherBarcodes", [](const db::Params& keys) {
    if (TBarCodePrint* open = OpenDocumentScreen<TBarCodePrint>()) {
      open->BringToFront();
      return;
    }
    // An absent or null key reads as 0. With the single key 15 the call becomes
    // FillFromDocument(15, 0), which adds nothing.
    auto key = [&keys](std::size_t i) { return i < keys.size() && !keys[i].isNull() ? static_cast<int>(keys[i].AsInteger()) : 0; };
    if (TBarCodePrint* f = showLabels()) f->FillFromDocument(key(0), key(1));
  });
}
