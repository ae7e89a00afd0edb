#include "purchasing/PurchasePost.h"

#include <exception>
#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Registries.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"
#include "purchasing/OrderToInvoice.h"

namespace {

// Open orders (and lacking-item lists with a vendor) of the store.
const char* const kOrdersSql =
    "SELECT Purchase_a.*, Vendors.Vendor_name FROM Purchase_a INNER JOIN Vendors ON Purchase_a.Vendor_id = "
    "Vendors.Vendor_id WHERE Purchase_a.Deleted = 0 AND Purchase_a.Posted = 0 AND Purchase_a.Store_id = ? "
    "ORDER BY Purchase_a.Trans_id";

int asInt(const db::Field& f) { return f.IsNull() ? 0 : static_cast<int>(f.AsInteger()); }

TPurchasePost* openScreen() {
  ui::Session* s = ui::Session::current();
  if (!s) return nullptr;
  for (ui::Form* f : s->forms())
    if (auto* x = dynamic_cast<TPurchasePost*>(f); x && !x->closed()) return x;
  return nullptr;
}

}  // namespace

TPurchasePost::TPurchasePost() : Fx("Fx", "PurchasePost") {
  setName("PurchasePost");
  Caption = ui::BiStr("تحويل طلبات الشراء لفواتير", "Convert purchase orders to Invoices");
  Width = 700;
  Height = 480;
  Fx.SetItems({
      {1, "تم تحويل طلب الشراء إلى الفاتورة رقم (@)", "Purchase order posted to invoice no. (@)"},
      {2, "سيتم تحويل الطلب رقم (@) إلى فاتورة", "Will post Order no. (@) to invoice"},
      {3, "أدخل الرقم الدفتري", "Enter book id"},
      {4, "الرقم الدفتري", "Book id"},
      {5, "الرقم الدفتري مكرر", "Repeated book id"},
      {10, "تم تحويل هذا الطلب إلى فاتورة ولا يمكن تعديله أو إلغاؤه",
       "This Order converted to an invoice and can't be edited or deleted"},
  });
  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Top;
  auto& post = add<ui::Button>("btnPost", &bar);
  post.setCaption("تحويل", "Post");
  post.OnClick = [this] { PostOrder(); };
  auto& close = add<ui::Button>("btnClose", &bar);
  close.setCaption("خروج", "Close");
  close.Glyph = "exit";
  close.Cancel = true;
  close.OnClick = [this] { Close(); };

  G_ = &add<ui::DBGrid>("G");
  G_->Alignment = ui::Align::Top;
  G_->Height = 220;
  G_->ReadOnly = true;
  G_->RowSelect = true;
  G_->addColumn("Trans_id", ui::BiStr("رقم الطلب", "Order no."), 90);
  G_->addColumn("Trans_date", ui::BiStr("التاريخ", "Date"), 100);
  G_->addColumn("Vendor_name", ui::BiStr("المورد", "Vendor"), 250);
  G2_ = &add<ui::DBGrid>("G2");
  G2_->Alignment = ui::Align::Client;
  G2_->ReadOnly = true;
  G2_->addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 90);
  G2_->addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  G2_->addColumn("Unit_id", ui::BiStr("الوحدة", "Unit"), 60);
  G2_->addColumn("Qty_in", ui::BiStr("الكمية بالوحدة الصغرى", "Base qty"), 80);
  G2_->addColumn("Cost", ui::BiStr("التكلفة", "Cost"), 70);
  G2_->addColumn("Gross", ui::BiStr("الإجمالي", "Gross"), 80);

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    if (!DialogUserLoggedIn()) Close();
  };
  OnActivate = [this] { OpenLists(); };
}

TPurchasePost::~TPurchasePost() {
  if (G_) G_->setDataSource(nullptr);
  if (G2_) G2_->setDataSource(nullptr);
}

void TPurchasePost::OpenLists() {
  G_->setDataSource(nullptr);
  G2_->setDataSource(nullptr);
  lines_.reset();
  orders_.reset();
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  const TUniMainModule* m = UniMainModule();
  auto ds = std::make_unique<db::Dataset>(conn->Db());
  ds->Name = "db1";
  ds->ReadOnly = true;
  ds->setCommandText(kOrdersSql);
  ds->setParams({m ? m->CurStore_id : 0});
  try {
    ds->Open();
  } catch (const std::exception&) {
    return;  // an empty list
  }
  orders_ = std::move(ds);
  orders_->AfterScroll = [this](db::Dataset&) { openLines(); };
  G_->setDataSource(orders_.get());
  openLines();
}

void TPurchasePost::openLines() {
  G2_->setDataSource(nullptr);
  lines_.reset();
  if (!orders_ || orders_->IsEmpty()) return;
  Tx11AdoConnection* conn = SessionConn();
  auto ds = std::make_unique<db::Dataset>(conn ? conn->Db() : nullptr);
  ds->Name = "db2";
  ds->ReadOnly = true;
  // The order's own lines by the whole key, priced as the conversion prices them.
  ds->setCommandText(
      "SELECT Purchase_b.Row_id, Purchase_b.Item_id, Purchase_b.Qty, Purchase_b.Unit_id, Purchase_b.Unit_qty, "
      "Purchase_b.Qty * COALESCE(Purchase_b.Unit_qty, 1) AS Qty_in, COALESCE(Items_units.Cost, 0) AS Cost, "
      "Purchase_b.Qty * COALESCE(Items_units.Cost, 0) AS Gross FROM Purchase_b LEFT JOIN Items_units ON "
      "Items_units.Item_id = Purchase_b.Item_id AND Items_units.Unit_id = Purchase_b.Unit_id WHERE "
      "Purchase_b.Store_id = ? AND Purchase_b.Trans_Type = ? AND Purchase_b.Trans_id = ? ORDER BY Purchase_b.Row_id");
  ds->setParams({asInt(orders_->FieldByName("Store_id")), asInt(orders_->FieldByName("Trans_Type")),
                 asInt(orders_->FieldByName("Trans_id"))});
  if (!ds->connection()) return;
  try {
    ds->Open();
  } catch (const std::exception&) {
    return;
  }
  lines_ = std::move(ds);
  G2_->setDataSource(lines_.get());
}

void TPurchasePost::PostOrder() {
  if (!orders_ || orders_->IsEmpty() || !lines_ || lines_->IsEmpty()) return;
  const int store = asInt(orders_->FieldByName("Store_id")), type = asInt(orders_->FieldByName("Trans_Type")),
            id = asInt(orders_->FieldByName("Trans_id"));
  const std::string caption = Fx.GetItem(4);
  const TAskedBy asker;
  ui::Confirm(ReplaceStr(Fx.GetItem(2), "@", std::to_string(id), rfReplaceAll), [=](int answer) {
    if (answer != ui::mrYes || !asker.StillAsked()) return;
    ui::PromptText(caption, caption, "", [=](int result, const std::string& book) {
      if (result != ui::mrOk || !asker.StillAsked()) return;
      if (TPurchasePost* f = openScreen()) f->Convert(store, type, id, book);
    });
  });
}

void TPurchasePost::Convert(int Store_id, int Trans_Type, int Trans_id, const std::string& book) {
  const int invoice =
      ConvertOrderToInvoice(Store_id, Trans_Type, Trans_id, book, {Fx.GetItem(5), Fx.GetItem(10)});
  ui::ShowMessage(ui::MsgKind::Info, ReplaceStr(Fx.GetItem(1), "@", std::to_string(invoice), rfReplaceAll));
  OpenLists();
}

void RegisterPurchasePost() {
  RegisterProc("PurchasePost", [] {
    auto& f = ui::FormInstance<TPurchasePost>();
    if (f.closed()) return;
    f.OpenLists();
    f.Show();
  });
  RegisterScreen("Purchase_Post", "Purchase Post", "تحويل طلبات الشراء لفواتير");
}
