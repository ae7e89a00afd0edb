#include "sales/SourcePost.h"

#include <exception>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"

namespace {

int asInt(const db::Field& f) { return f.IsNull() ? 0 : static_cast<int>(f.AsInteger()); }

}  // namespace

TSourcePost::TSourcePost(TSourcePostDecl decl) : Fx("Fx", decl.FormName), decl_(std::move(decl)) {
  setName(decl_.FormName);
  Caption = decl_.Caption;
  Width = 700;
  Height = 480;
  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Top;
  auto& post = add<ui::Button>("btnPost", &bar);
  post.setCaption("تحويل", "Convert");
  post.OnClick = [this] { ConvertCurrent(); };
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
  G_->addColumn("Trans_id", decl_.NumberCaption, 90);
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

TSourcePost::~TSourcePost() {
  if (G_) G_->setDataSource(nullptr);
  if (G2_) G2_->setDataSource(nullptr);
}

void TSourcePost::OpenLists() {
  G_->setDataSource(nullptr);
  G2_->setDataSource(nullptr);
  lines_.reset();
  docs_.reset();
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  const TUniMainModule* m = UniMainModule();
  auto ds = std::make_unique<db::Dataset>(conn->Db());
  ds->Name = "db1";
  ds->ReadOnly = true;
  ds->setCommandText(decl_.ListSql);
  ds->setParams({m ? m->CurStore_id : 0});
  try {
    ds->Open();
  } catch (const std::exception& e) {
    ShowErrorMsg(this, std::string("Error: ") + e.what());
    return;
  }
  docs_ = std::move(ds);
  docs_->AfterScroll = [this](db::Dataset&) { openLines(); };
  G_->setDataSource(docs_.get());
  openLines();
}

void TSourcePost::openLines() {
  G2_->setDataSource(nullptr);
  lines_.reset();
  if (!docs_ || docs_->IsEmpty()) return;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  auto ds = std::make_unique<db::Dataset>(conn->Db());
  ds->Name = "db2";
  ds->ReadOnly = true;
  ds->setCommandText(decl_.LinesSql);
  ds->setParams({asInt(docs_->FieldByName("Store_id")), asInt(docs_->FieldByName("Trans_id"))});
  try {
    ds->Open();
  } catch (const std::exception& e) {
    ShowErrorMsg(this, std::string("Error: ") + e.what());
    return;
  }
  lines_ = std::move(ds);
  G2_->setDataSource(lines_.get());
}

void TSourcePost::ConvertCurrent() {
  if (!docs_ || docs_->IsEmpty() || !lines_ || lines_->IsEmpty()) return;
  AskConvert(asInt(docs_->FieldByName("Store_id")), asInt(docs_->FieldByName("Trans_id")));
}

void TSourcePost::Convert(int Store_id, int Trans_id, const std::string& book) {
  const std::string done = ConvertDocument(Store_id, Trans_id, book);
  ui::ShowMessage(ui::MsgKind::Info, done);
  OpenLists();
}
