// The lacking items list: declaration, messages, checks, the fill from reorder levels and
// the upload.
#include "purchasing/LackingItems.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/TaskMarks.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/db/LongTask.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"

namespace {

const char* const kKey = "TPurchaseItemsLacking";
// Lines of the fill saved in one unit of work.
constexpr int kSliceLines = 200;
const char* const kLockList = "UPDATE Purchase_a SET Posted = 1 WHERE Store_id = ? AND Trans_Type = 2 AND Trans_id = ?";
const char* const kExportDone[2] = {"تم التصدير  بنجاح الى الملف :", "Export completed successfully to file :"};
const char* const kExportFailed[2] = {"فشل فى عملية التصدير ", "Export Operation Failed"};
// A list sent over the link reaches the main stock, not a file.
const char* const kSentDone[2] = {"تم إرسال قائمة النواقص إلى المستودع الرئيسي.", "The lacking list was sent to the main stock."};

TDocumentDecl LackingDecl() {
  TDocumentDecl s = PurchaseListDeclBasics();
  s.FormName = "PurchaseItemsLacking";
  s.Caption = {"نواقص الأصناف", "Lacking Items"};
  s.ScreenKey = kKey;
  s.Type = 2;
  // Lists are shown beside the orders on the order screen: the two share one number range.
  s.Store = TDocumentStoreRule::DefaultStore;
  s.Party = {"Vendor_id", "Vendors", "Vendor_id", "Vendor_Code", "Vendor_name", "Vendor_nameE", -1,
             {"كود المورد", "Vendor Code"}, {"اسم المورد", "Vendor name"}};
  s.Messages.BadDate = 20;
  s.Messages.StoreFixed = 25;
  s.PrintName = "PrintRep467";
  return s;
}

}  // namespace

TLackingLinkHooks& LackingLinkHooks() {
  static TLackingLinkHooks hooks;
  return hooks;
}

TPurchaseItemsLacking::TPurchaseItemsLacking() : TPurchaseItemLines(LackingDecl()) {
  Fx.SetItems({
      {1, "السند المحدد غير موجود.", "Specified voucher not found."},
      {2, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {3, "التعامل مع هذا المورد غير متاح.", "The specified vendor is suspended."},
      {4, "لايمكن إضافة صنف مجمع.", "Can't add an assembled Item."},
      {5, "الكمية غير صحيحة.", "Invalid quantity value."},
      {8, "لايمكن إلغاء أو تعديل سند ملغي.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {9, "سيتم إلغاء طلب الشراء رقم (@).", "Attempt to delete purchase order no.(@)."},
      {10, "تم تحويل هذا الطلب لفاتورة ولا يمكن تعديلة او الغاءة",
       "This Order converted to an invoice and can't be edited or deleted"},
      {11, "تحديد", "Go to"},
      {12, "رقم الطلب", "Order no."},
      {13, "كود المورد", "Vendor Code"},
      {14, "اسم المورد", "Vendor name"},
      {19, "من فضلك أدخل رقم المستودع.", "Please, Enetr The Store No."},
      {20, "تاريخ الحركة غير صحيح.", "Invalid transaction date."},
      {21, "هذا الصنف موجود بالفعل فى الطلب", "This item already exist in order"},
      {24, kExportDone[0], kExportDone[1]},
      {25, "لا بمكن تغيير رقم المستودع لوجود اصناف.", "You can't change store as there are items."},
      {26, "تم التصدير لهذا السند فى نفس المسار مسبقا.\r\nاسم الملف :",
       "Export operation already done to this file at this path.\r\nFile name : "},
      {27, kExportFailed[0], kExportFailed[1]},
  });
  AddHeaderEdit("edtStore_id", "Store_id", {"رقم المستودع", "Store no."}, 60).Filter = ui::KeyFilter::Digits;
  AddVendorBox(false);
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 250);
  ui::Toolbar& bar = *dynamic_cast<ui::Toolbar*>(findComponent("ToolBar"));
  auto button = [this, &bar](const char* name, ui::BiStr caption, std::function<void()> fn) -> ui::Button& {
    auto& b = add<ui::Button>(name, &bar);
    b.Caption = std::move(caption);
    b.OnClick = std::move(fn);
    return b;
  };
  button("btnFill", {"تعبئة النواقص", "Fill"}, [this] { FillItemLacking(); });
  button("btnUpload", {"رفع", "Upload"}, [this] { UploadList(); }).Visible = false;
  button("btnExportFile", {"تصدير إلى ملف", "Export to File"}, [this] { ExportToFile(); }).Visible = false;

  AddOrderedItemsGrid({"الرصيد الحالي", "Current ledger"}, {"استهلاك آخر شهر", "Last month consumed"});
  if (auto* b = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) b->OnClick = [this] { AddDocument(); };
  LockDeliveredLines();
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

void TPurchaseItemsLacking::OpenLookups() {
  AddLineNames();
  const TUniMainModule* m = UniMainModule();
  const bool linked = m && m->SetupData && m->SetupData->LinktoMainStock;
  if (auto* b = findComponent("btnUpload")) b->Visible = linked && LackingLinkHooks().Upload != nullptr;
  if (auto* b = findComponent("btnExportFile")) b->Visible = LackingLinkHooks().Upload != nullptr;
}

void TPurchaseItemsLacking::ListStatement(std::string& sql, db::Params&) const {
  const TUniMainModule* m = UniMainModule();
  sql = m && m->SetupData && m->SetupData->Show_Del_Document
            ? "SELECT * FROM Purchase_a WHERE Trans_Type = 2 ORDER BY Trans_id"
            : "SELECT * FROM Purchase_a WHERE Trans_Type = 2 AND Deleted = 0 ORDER BY Trans_id";
}

void TPurchaseItemsLacking::HeaderDefaults(db::Dataset& h) { h.FieldByName("Vendor_id").setValue(db::Value()); }

void TPurchaseItemsLacking::LineDefaults(db::Dataset& l) {
  l.FieldByName("Qty").setAsInteger(1);
  l.FieldByName("Unit_id").setAsInteger(1);
  l.FieldByName("Delivered").setAsInteger(0);
  l.FieldByName("Posted").setAsInteger(0);
}

void TPurchaseItemsLacking::CheckHeader(db::Dataset& h) {
  const int store = FieldInt(h.FieldByName("Store_id"));
  if (BuyingQuery("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {store}).scalar().AsInteger() == 0)
    RaiseError(Fx.GetItem(19), this);
  db::Field& vendor = h.FieldByName("Vendor_id");
  // A vendor of 0 is no vendor.
  if (!vendor.IsNull() && vendor.AsInteger() == 0) vendor.setValue(db::Value());
  if (!vendor.IsNull() && vendor.AsInteger() > 0) {
    const auto v = BuyingQuery("SELECT Is_active FROM Vendors WHERE Vendor_id = ?", {vendor.AsValue()});
    if (v.empty()) RaiseError(Fx.GetItem(2), this);
    if (!v.rows[0][0].isNull() && v.rows[0][0].AsInteger() == 0) RaiseError(Fx.GetItem(3), this);
  }
}

void TPurchaseItemsLacking::CheckLine(db::Dataset& l) {
  CheckBuyableItem(l, 4, 5);
  if (l.FieldByName("Unit_qty").IsNull()) EnterUnit(l.FieldByName("Unit_id"));
  // One item stands once per list in each unit.
  const TDocumentKey k = CurrentKey();
  if (BuyingQuery("SELECT COUNT(*) FROM Purchase_b WHERE Store_id = ? AND Trans_Type = 2 AND Trans_id = ? AND "
                  "Item_id = ? AND Unit_id = ? AND Row_id <> ?",
                  {k.Store_id, k.Trans_id, l.FieldByName("Item_id").AsString(), FieldInt(l.FieldByName("Unit_id")),
                   FieldInt(l.FieldByName("Row_id"))})
          .scalar()
          .AsInteger() > 0)
    RaiseError(Fx.GetItem(21), this);
}

void TPurchaseItemsLacking::CancelDocument(const TDocumentKey& key) {
  // A list moves nothing: it is only marked cancelled.
  if (BuyingExec("UPDATE Purchase_a SET Deleted = 1 WHERE Store_id = ? AND Trans_Type = 2 AND Trans_id = ? AND "
                 "Deleted = 0",
                 {key.Store_id, key.Trans_id}) != 1)
    RaiseError(Fx.GetItem(8), this);
}

void TPurchaseItemsLacking::DocumentChanged() {
  ShowVendor();
  SetDBButtons(*this);
}

std::string TPurchaseItemsLacking::FillTaskName(const TDocumentKey& k) {
  return "LackingFill " + std::to_string(k.Store_id) + "/" + std::to_string(k.Trans_id);
}

void TPurchaseItemsLacking::FillItemLacking() {
  db::Dataset& h = Header();
  if (!h.Active() || IsDeleted() || IsPosted()) return;
  if (!IsNewDocument()) CheckEditPermission(Decl().ScreenKey);
  if (h.IsEditing()) h.Post();
  if (!HasDocument()) return;
  // A store's whole reorder list: each statement may take the long limit.
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  const TDocumentKey key = CurrentKey();
  // The header saved above is kept, as the slices below would keep it, before the store's
  // reorder list is read without the write lock: every till saves while it reads.
  db::LongRead read;
  if (!read.Begin(&BuyingConnection())) RaiseDbError(BuyingConnection().lastError(), this);
  // Items the list holds already (in any unit) are asked for: a fill that was cut short, or
  // a list begun by hand, goes on with the others.
  const auto items = BuyingQuery(
      "SELECT Items.Item_id, Items.Unit_id, Items.Qty_ask, Items.Qty_order FROM Items_stock INNER JOIN Items ON "
      "Items_stock.Item_id = Items.Item_id WHERE Items.Qty_ask > 0 AND Items_stock.Store_id = ? "
      "AND NOT EXISTS (SELECT 1 FROM Purchase_b l WHERE l.Store_id = ? AND l.Trans_Type = 2 AND l.Trans_id = ? "
      "AND l.Item_id = Items.Item_id) "
      "GROUP BY Items.Item_id, Items.Unit_id, Items.Qty_ask, Items.Qty_order "
      "HAVING SUM(Items_stock.Qty_in - Items_stock.Qty_out) <= Items.Qty_ask ORDER BY Items.Item_id",
      {key.Store_id, key.Store_id, key.Trans_id});
  if (!read.End()) RaiseDbError(BuyingConnection().lastError(), this);
  db::Connection& c = BuyingConnection();
  db::Dataset& l = Lines();
  TTaskRun run(c, FillTaskName(key));
  // The lines are saved through the screen's own checks, a slice of them to a unit of work
  // so that other users' saves go through between two slices. Each line is kept once saved:
  // a refusal undoes that line alone and keeps the lines before it.
  const std::size_t perSlice = static_cast<std::size_t>(db::SliceRows(kSliceLines));
  std::size_t next = 0;
  int added = 0;
  std::exception_ptr refused;
  std::string error;
  std::vector<std::string> noOrderQty;
  const db::SliceEnd end = db::RunSlices(
      c,
      [&] {
        for (std::size_t n = 0; n < perSlice && next < items.rows.size(); ++n, ++next) {
          const auto& row = items.rows[next];
          // An item with no order quantity cannot be asked for: it is named at the end, and
          // the others are filled (it would otherwise stop every fill at the same item).
          if (ValueMoney(row[3]) <= Currency{}) {
            noOrderQty.push_back(row[0].AsString());
            continue;
          }
          if (!c.BeginWholeTrans()) return db::SliceEnd::Failed;
          try {
            l.Append();
            l.FieldByName("Item_id").setAsString(row[0].AsString());
            l.FieldByName("Unit_id").setValue(row[1]);
            l.FieldByName("Qty").setAsCurrency(ValueMoney(row[3]));
            l.Post();
          } catch (...) {
            refused = std::current_exception();
            if (l.IsEditing()) l.Cancel();
            return c.RollbackTrans() ? db::SliceEnd::Done : db::SliceEnd::Failed;
          }
          if (!c.CommitTrans()) return db::SliceEnd::Failed;
          ++added;
        }
        return next < items.rows.size() ? db::SliceEnd::More : db::SliceEnd::Done;
      },
      error);
  // A refusal and a failure are said now: the list is left as it stands, not cut short.
  run.Ended();
  if (refused) std::rethrow_exception(refused);
  if (end == db::SliceEnd::Failed) RaiseDbError(error.empty() ? c.lastError() : error, this);
  // Every slice is committed: the box tells of a finished fill.
  std::string ar = "تمت تعبئة النواقص: أضيف " + std::to_string(added) + " سطر.";
  std::string en = "The lacking list is filled: " + std::to_string(added) + " lines added.";
  if (!noOrderQty.empty()) {
    const std::size_t named = std::min<std::size_t>(noOrderQty.size(), 10);
    std::string codes;
    for (std::size_t i = 0; i < named; ++i) codes += (i ? ", " : "") + noOrderQty[i];
    if (named < noOrderQty.size()) codes += ", …";
    const std::string count = std::to_string(noOrderQty.size());
    ar += " " + count + " صنف بلغ حد الطلب وليس له كمية طلب فلم يُضف: " + codes + ". حدد كمية الطلب في بطاقة الصنف.";
    en += " " + count + " items at or below their reorder level have no order quantity and were not added: " + codes +
          ". Set their order quantity on the item card.";
  }
  OperationDone(LangText(ar, en));
}

void TPurchaseItemsLacking::ShowCutFills() {
  const auto cut = CutTasks(BuyingConnection(), "LackingFill ");
  if (cut.empty()) return;
  // Lists deleted or uploaded since are past filling.
  std::string numbers;
  for (const auto& task : cut) {
    int store = 0, list = 0;
    if (std::sscanf(task.c_str(), "LackingFill %d/%d", &store, &list) != 2) continue;
    if (BuyingQuery("SELECT COUNT(*) FROM Purchase_a WHERE Store_id = ? AND Trans_Type = 2 AND Trans_id = ? AND "
                    "Deleted = 0 AND Posted = 0",
                    {store, list})
            .scalar()
            .AsInteger() == 0)
      continue;
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(list);
  }
  if (numbers.empty()) return;
  ui::ShowMessage(ui::MsgKind::Info,
                  LangText("توقفت تعبئة قائمة النواقص رقم " + numbers +
                               " قبل نهايتها: الأسطر التي أضيفت محفوظة. افتح القائمة واضغط «تعبئة النواقص» ثانية "
                               "لإضافة الباقي.",
                           "The fill of lacking list no. " + numbers +
                               " stopped before its end: the lines added so far are kept. Open the list and press Fill "
                               "again to add the rest."));
}

void TPurchaseItemsLacking::UploadList(bool ToFile) {
  db::Dataset& h = Header();
  if (!HasDocument() || IsDeleted() || !HasLines(CurrentKey())) return;
  if (IsPosted()) {
    ui::ShowMessage(ui::MsgKind::Info, Fx.GetItem(26));
    return;
  }
  const auto& upload = LackingLinkHooks().Upload;
  if (!upload) {
    ShowErrorMsg(this, Fx.GetItem(27));
    return;
  }
  const TDocumentKey k = CurrentKey();
  upload(k.Store_id, 2, SessionUserId(), FieldInt(h.FieldByName("Trans_date")), k.Trans_id, ToFile,
         [k, ToFile](bool Sent) {
           // The answer may come after the screen closed: the list is locked all the same.
           if (TPurchaseItemsLacking* f = OpenDocumentScreen<TPurchaseItemsLacking>()) return f->UploadEnded(k, ToFile, Sent);
           if (Sent) BuyingExec(kLockList, {k.Store_id, k.Trans_id});
           ui::ShowMessage(Sent ? ui::MsgKind::Info : ui::MsgKind::Error,
                           !Sent     ? LangText(kExportFailed[0], kExportFailed[1])
                           : ToFile ? LangText(kExportDone[0], kExportDone[1])
                                    : LangText(kSentDone[0], kSentDone[1]));
         });
}

void TPurchaseItemsLacking::UploadEnded(const TDocumentKey& k, bool ToFile, bool Sent) {
  const TUniMainModule* m = UniMainModule();
  if (!Sent) {
    const std::string why = m ? m->LastLinkError : std::string();
    ShowErrorMsg(this, Fx.GetItem(27) + (why.empty() ? "" : "\r\n" + why));
    return;
  }
  if (BuyingExec(kLockList, {k.Store_id, k.Trans_id}) != 1) RaiseError(Fx.GetItem(27), this);
  if (!ToFile) {
    OperationDone(LangText(kSentDone[0], kSentDone[1]));
    return;
  }
  // The name of the file the browser received.
  OperationDone(Fx.GetItem(24) + (m ? " " + m->LastLinkFile : std::string()));
}

void RegisterLackingItems() {
  RegisterProc("ItemsLacking", [] {
    const bool wasOpen = OpenDocumentScreen<TPurchaseItemsLacking>() != nullptr;
    TPurchaseItemsLacking* f = ShowDocumentScreen<TPurchaseItemsLacking>(true);
    if (f && !wasOpen) f->ShowCutFills();
  });
  RegisterScreen(kKey, "Lacking items", "نواقص الأصناف");
}
