#include "purchasing/PurchaseOfferPost.h"

#include <exception>
#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"
#include "purchasing/OfferToOrder.h"

namespace {

const char* const kOffersSql =
    "SELECT Purchase_Offers_a.*, Vendors.Vendor_name, Vendors.Vendor_nameE FROM Purchase_Offers_a INNER JOIN Vendors "
    "ON Purchase_Offers_a.Vendor_ID = Vendors.Vendor_id WHERE Purchase_Offers_a.Deleted = 0 AND "
    "Purchase_Offers_a.Posted = 0 ORDER BY Purchase_Offers_a.Trans_id";

TPurchaseOfferPosttoOrder* openScreen() {
  ui::Session* s = ui::Session::current();
  if (!s) return nullptr;
  for (ui::Form* f : s->forms())
    if (auto* x = dynamic_cast<TPurchaseOfferPosttoOrder*>(f); x && !x->closed()) return x;
  return nullptr;
}

const char* const kKey = "Purchase_Offer_Post";

}  // namespace

TPurchaseOfferPosttoOrder::TPurchaseOfferPosttoOrder() : FX("FX", "PurchaseOfferPosttoOrder") {
  setName("PurchaseOfferPosttoOrder");
  Caption = ui::BiStr("تحويل عرض سعر مشتريات الى طلب شراء", "Convert purchase offer to purchase order");
  Width = 600;
  Height = 420;
  FX.SetItems({
      {1, "تم تحويل عرض السعر إلى طلب الشراء رقم (@)", "Purchase offer posted to purchase order no. (@)"},
      {3, "سيتم تحويل عرض السعر رقم (@) إلى طلب شراء", "Will post offer no. (@) to a purchase order"},
      {16, "تم تحويل عرض السعر هذا من قبل", "This offer is already converted."},
  });
  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Top;
  auto& post = add<ui::Button>("btnPost", &bar);
  post.setCaption("تحويل إلى طلب شراء", "Convert To Purchase order");
  post.OnClick = [this] { PostOffer(); };
  auto& close = add<ui::Button>("btnClose", &bar);
  close.setCaption("خروج", "Close");
  close.Glyph = "exit";
  close.Cancel = true;
  close.OnClick = [this] { Close(); };
  G_ = &add<ui::DBGrid>("G");
  G_->Alignment = ui::Align::Client;
  G_->ReadOnly = true;
  G_->RowSelect = true;
  G_->addColumn("Trans_id", ui::BiStr("رقم العرض", "Offer no."), 90);
  G_->addColumn("TransDate", ui::BiStr("التاريخ", "Date"), 100);
  G_->addColumn("Vendor_name", ui::BiStr("المورد", "Vendor"), 250);
  G_->OnDblClick = [this] { PostOffer(); };
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&FX});
    if (!DialogUserLoggedIn()) Close();
  };
  OnActivate = [this] { OpenLists(); };
}

TPurchaseOfferPosttoOrder::~TPurchaseOfferPosttoOrder() {
  if (G_) G_->setDataSource(nullptr);
}

void TPurchaseOfferPosttoOrder::OpenLists() {
  G_->setDataSource(nullptr);
  offers_.reset();
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  auto ds = std::make_unique<db::Dataset>(conn->Db());
  ds->Name = "db1";
  ds->ReadOnly = true;
  ds->setCommandText(kOffersSql);
  ds->AddCalcField("TransDate", db::FieldType::Text, 20);
  ds->OnCalcFields = [](db::Dataset& d) {
    const int date = d.FieldByName("Trans_date").IsNull() ? 0 : static_cast<int>(d.FieldByName("Trans_date").AsInteger());
    d.FieldByName("TransDate").setAsString(date ? IntDateToStr(date) : std::string());
  };
  try {
    ds->Open();
  } catch (const std::exception&) {
    return;
  }
  offers_ = std::move(ds);
  G_->setDataSource(offers_.get());
}

void TPurchaseOfferPosttoOrder::PostOffer() {
  if (!CheckAddPermission(kKey) || !CheckEditPermission(kKey)) return;
  if (!offers_ || offers_->IsEmpty()) return;
  const int offer = static_cast<int>(offers_->FieldByName("Trans_id").AsInteger());
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  const auto lines = conn->Db()->query("SELECT COUNT(*) FROM Purchase_Offers_b WHERE Trans_id = ?", {offer});
  if (!lines || lines.scalar().AsInteger() == 0) return;
  const TAskedBy asker;
  ui::Confirm(ReplaceStr(FX.GetItem(3), "@", std::to_string(offer), rfReplaceAll), [=](int answer) {
    if (answer != ui::mrYes || !asker.StillAsked()) return;
    ShowSelectStore(
        [=](int result, const TSelectedStore& store) {
          if (result != ui::mrOk || store.SelStore_id == 0 || !asker.StillAsked()) return;
          if (TPurchaseOfferPosttoOrder* f = openScreen()) f->Convert(offer, store.SelStore_id);
        },
        "");
  });
}

void TPurchaseOfferPosttoOrder::Convert(int Offer_id, int Store_id) {
  const int order = ConvertOfferToOrder(Offer_id, Store_id, FX.GetItem(16));
  ui::ShowMessage(ui::MsgKind::Info, ReplaceStr(FX.GetItem(1), "@", std::to_string(order), rfReplaceAll));
  OpenLists();
}

void RegisterPurchaseOfferPost() {
  RegisterProc("PurchOfferPosttoOrder", [] {
    if (!CheckOpenPermission(kKey)) return;
    auto& f = ui::FormInstance<TPurchaseOfferPosttoOrder>();
    if (f.closed()) return;
    f.OpenLists();
    f.Show();
  });
  RegisterScreen(kKey, "Purchase offer Post to order", "تحويل عرض سعر مشتريات الى طلب شراء");
}
