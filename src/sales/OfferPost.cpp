#include "sales/OfferPost.h"

#include <exception>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/dialogs/SharedHelpers.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Registries.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"
#include "sales/OfferToInvoice.h"
#include "sales/SaleFromSource.h"

namespace {

int asInt(const db::Field& f) { return f.IsNull() ? 0 : static_cast<int>(f.AsInteger()); }

TSalesPost* openScreen() {
  ui::Session* s = ui::Session::current();
  if (!s) return nullptr;
  for (ui::Form* f : s->forms())
    if (auto* x = dynamic_cast<TSalesPost*>(f); x && !x->closed()) return x;
  return nullptr;
}

}  // namespace

TSalesPost::TSalesPost() : Fx("Fx", "SalesPost") {
  setName("SalesPost");
  Caption = ui::BiStr("تحويل عروض الأسعار لفواتير", "Convert Sales offers to Invoices");
  Width = 700;
  Height = 480;
  Fx.SetItems({
      {1, "تم تحويل العرض إلى الفاتورة رقم (@)", "Sales order posted to invoice no. (@)"},
      {2, "الرصيد الحالي غير كاف لبعض الأصناف", "Current stock is not enough for some items"},
      {3, "سيتم تحويل العرض رقم (@) إلى فاتورة مبيعات", "Will post offer no. (@) to a sales invoice"},
      {4, "الرقم الدفتري", "Book ID"},
      {6, "الرقم الدفتري مكرر", "Repeated Book ID"},
      {7, "تم تحويل هذا العرض أو إلغاؤه من قبل", "This offer was converted or deleted meanwhile."},
  });
  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Top;
  auto& post = add<ui::Button>("btnPost", &bar);
  post.setCaption("تحويل", "Convert");
  post.OnClick = [this] { ConvertOffer(); };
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
  G_->addColumn("Trans_id", ui::BiStr("رقم العرض", "Order  no."), 90);
  G_->addColumn("Trans_date", ui::BiStr("التاريخ", "Date"), 100);
  G_->addColumn("Cust_name", ui::BiStr("العميل", "Customer"), 250);
  G2_ = &add<ui::DBGrid>("G2");
  G2_->Alignment = ui::Align::Client;
  G2_->ReadOnly = true;
  G2_->addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 90);
  G2_->addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  G2_->addColumn("Unit_id", ui::BiStr("الوحدة", "Unit"), 60);
  G2_->addColumn("Qty_out", ui::BiStr("الكمية بالوحدة الصغرى", "Base qty"), 80);
  G2_->addColumn("Price", ui::BiStr("السعر", "Price"), 70);

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    if (!DialogUserLoggedIn()) Close();
  };
  OnActivate = [this] { OpenLists(); };
}

TSalesPost::~TSalesPost() {
  if (G_) G_->setDataSource(nullptr);
  if (G2_) G2_->setDataSource(nullptr);
}

void TSalesPost::OpenLists() {
  G_->setDataSource(nullptr);
  G2_->setDataSource(nullptr);
  lines_.reset();
  offers_.reset();
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  const TUniMainModule* m = UniMainModule();
  auto ds = std::make_unique<db::Dataset>(conn->Db());
  ds->Name = "db1";
  ds->ReadOnly = true;
  ds->setCommandText("SELECT Offers_a.*, Customers.Cust_name FROM Offers_a INNER JOIN Customers ON Offers_a.Cust_id = "
                     "Customers.Cust_id WHERE Offers_a.Deleted = 0 AND Offers_a.Posted = 0 AND Offers_a.Store_id = ? "
                     "ORDER BY Offers_a.Trans_id");
  ds->setParams({m ? m->CurStore_id : 0});
  try {
    ds->Open();
  } catch (const std::exception& e) {
    ShowErrorMsg(this, std::string("Error: ") + e.what());
    return;
  }
  offers_ = std::move(ds);
  offers_->AfterScroll = [this](db::Dataset&) { openLines(); };
  G_->setDataSource(offers_.get());
  openLines();
}

void TSalesPost::openLines() {
  G2_->setDataSource(nullptr);
  lines_.reset();
  if (!offers_ || offers_->IsEmpty()) return;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  auto ds = std::make_unique<db::Dataset>(conn->Db());
  ds->Name = "db2";
  ds->ReadOnly = true;
  ds->setCommandText("SELECT Offers_b.*, Qty * Unit_qty AS Qty_out FROM Offers_b WHERE Store_id = ? AND Trans_id = ? "
                     "ORDER BY Row_id");
  ds->setParams({asInt(offers_->FieldByName("Store_id")), asInt(offers_->FieldByName("Trans_id"))});
  try {
    ds->Open();
  } catch (const std::exception&) {
    return;
  }
  lines_ = std::move(ds);
  G2_->setDataSource(lines_.get());
}

void TSalesPost::ConvertOffer() {
  if (!offers_ || offers_->IsEmpty() || !lines_ || lines_->IsEmpty()) return;
  const int store = asInt(offers_->FieldByName("Store_id")), id = asInt(offers_->FieldByName("Trans_id"));
  const std::string caption = Fx.GetItem(4), notEnough = Fx.GetItem(2);
  const TAskedBy asker;
  ui::Confirm(ReplaceStr(Fx.GetItem(3), "@", std::to_string(id), rfReplaceAll), [=](int answer) {
    if (answer != ui::mrYes || !asker.StillAsked()) return;
    // Nothing is asked for an offer the store cannot serve.
    if (!OfferStockSuffices(store, id)) RaiseError(notEnough);
    ui::PromptText(caption, caption, "", [=](int result, const std::string& book) {
      if (result != ui::mrOk || !asker.StillAsked()) return;
      if (TSalesPost* f = openScreen()) f->Convert(store, id, book);
    });
  });
}

void TSalesPost::Convert(int Store_id, int Trans_id, const std::string& book) {
  const int invoice = ConvertOfferToInvoice(Store_id, Trans_id, sales::BookIdOf(book),
                                            {Fx.GetItem(2), Fx.GetItem(6), Fx.GetItem(7)});
  // Shown without ending the event, so the conversion commits.
  ui::ShowMessage(ui::MsgKind::Info, ReplaceStr(Fx.GetItem(1), "@", std::to_string(invoice), rfReplaceAll));
  OpenLists();
}

void RegisterSalesPost() {
  RegisterProc("SalesPost", [] {
    if (!CheckBranchSelected()) return;
    auto& f = ui::FormInstance<TSalesPost>();
    if (f.closed()) return;
    f.OpenLists();
    f.Show();
  });
  RegisterScreen("Sales_Post", "Sales Post(offers)", "تحويل عرض اسعار لفاتورة مبيعات");
}
