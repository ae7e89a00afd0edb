// The postponed transfer voucher screen: its declaration, the list of every store, the
// cancel that only marks, the unit's price and the package import.
#include "stock/StockTransferPostponed.h"

#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Registries.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/PopupMenu.h"

namespace {

// Builds the screen for transfers that are recorded without touching stock, by handing a filled-in
// declaration to the shared transfer screen and replacing the steps that differ: which stores and
// vouchers are listed, how a picked unit is priced, and how a cancel is written. The cancel goes
// straight to the two voucher tables and leaves the stock engine out. The package importer sits in
// one function-local static shared by the screens; SetTransferPackageImport fills it, and it is
// looked up when the menu entry is used, not when a screen is built.
TTransferPackageImport& packageImport() {
  static TTransferPackageImport import;
  return import;
}

TDocumentDecl PostponedTransferDecl() {
  TDocumentDecl s;
  s.FormName = "StockTransferPostponed";
  s.Caption = {"سند تحويل معلق", "Postponeded transfer voucher "};
  s.ScreenKey = "TStockTransferPostponed";
  s.Opener = TDocumentOpener::SingleWindow;
  s.HeaderFollowsLines = false;
  s.Type = 12;
  s.Store = TDocumentStoreRule::DefaultStore;
  s.OpenWhenEmpty = true;
  s.Locks.Posted = true;
  s.Locks.StoreFixedOnceLines = false;  // the header's own check refuses with its messages
  s.LineItemField.clear();              // the lines move no stock
  s.Messages.NotFound = 5;
  s.Messages.AlreadyDeleted = 1;
  s.Messages.Posted = 120;
  s.Messages.ConfirmDelete = 2;
  s.Messages.GotoPrompt = 112;
  s.Messages.GotoDatePrompt = 115;
  s.Messages.BadDate = 11;
  s.LineBatchFromStock = true;  // a typed batch is one of the source store's: its expiry follows
  return s;
}

}  // namespace

void SetTransferPackageImport(TTransferPackageImport import) { packageImport() = std::move(import); }

TStockTransferPostponed::TStockTransferPostponed()
    : TTransferScreen(PostponedTransferDecl(), StockVoucherKind::PostponedTransfer) {
  auto& menu = add<ui::PopupMenu>("ActionsMenu");
  menu.add({"استيراد من ملف", "Import from file"}, [this] { ImportFromFile(); });
  auto& actions = add<ui::SpeedButton>("btnActions", findComponent("ToolBar"));
  actions.Caption = ui::BiStr("إجراءات", "Actions");
  // The click handler holds references to the menu and the button, so neither may be removed while
  // the screen is open.
  actions.OnClick = [&menu, &actions] { menu.Popup(actions); };
  if (auto* print = dynamic_cast<ui::Button*>(findComponent("btnPrint"))) print->Visible = false;
}

TStockTransferPostponed::~TStockTransferPostponed() = default;

std::string TStockTransferPostponed::SourceStoresStatement() const {
  return "SELECT Store_id, Store_Name AS NameA, Store_NameE AS NameE FROM Stores ORDER BY Store_id";
}

void TStockTransferPostponed::ListStatement(std::string& sql, db::Params&) const {
  const TUniMainModule* m = UniMainModule();
  // With no store condition the statement has no placeholder, so the parameter list stays empty.
  // Without a session or its settings the cancelled vouchers are left out.
  sql = "SELECT * FROM Trans_a WHERE (Trans_type = 12)";
  if (!(m && m->SetupData && m->SetupData->Show_Del_Document)) sql += " AND (Deleted = 0)";
  sql += " ORDER BY Trans_date, Store_id, Trans_id";
}

void TStockTransferPostponed::CancelDocument(const TDocumentKey& key) {
  // Nothing was posted: the voucher and its lines are only marked cancelled.
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  db::Connection& c = *conn->Db();
  // Both updates bind these three values, so their placeholders must keep this order. The lines
  // are marked first, and a failed statement raises before the next one runs.
  const db::Params k{key.Store_id, key.Trans_type, key.Trans_id};
  for (const char* sql : {"UPDATE Trans_b SET Deleted = 1 WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?",
                          "UPDATE Trans_a SET Deleted = 1 WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?"})
    if (const auto r = c.exec(sql, k); !r) RaiseDbError(r.error, this);
}

void TStockTransferPostponed::UnitPicked(int unit) {
  // The base call comes first because writing the unit can run rules that set prices; the price
  // found below has to be written last to stay.
  TTransferScreen::UnitPicked(unit);
  db::Dataset& l = Lines();
  if (unit <= 0 || !l.IsEditing()) return;
  const std::string item = l.FieldByName("Item_id").AsString();
  db::Value price = Lookup("SELECT MAX(Price) FROM Trans_b WHERE Trans_type = 7 AND Item_id = ? AND Unit_id = ?", {item, unit});
  // MAX over no rows gives null, so a unit never sold falls back to its own price, as does one
  // sold only at zero. Sold at 12 and at 15, it is proposed at 15.
  if (price.isNull() || price.AsCurrency().isZero())
    price = Lookup("SELECT Price FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {item, unit});
  l.FieldByName("Price").setAsCurrency(ValueMoney(price));
}

void TStockTransferPostponed::ImportFromFile() {
  if (!packageImport()) return;
  auto later = Later(*this);
  // The import finishes after this method has returned, so the reload goes through Later. The
  // voucher to return to is read then, not when the import began.
  packageImport()([later] { later([](TDocumentScreen& s) { s.ReopenList(s.CurrentKey()); }); });
}

void RegisterStockTransferPostponed() {
  RegisterProc("PostpondStockTransfer", [] { ShowDocumentScreen<TStockTransferPostponed>(false); });
  // This key must equal ScreenKey in the declaration, which the permission checks use; the action
  // name above is separate.
  RegisterScreen("TStockTransferPostponed", "Postponded  Transfer voucher", "سند تحويل معلق");
}
