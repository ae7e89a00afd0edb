// The purchase price request screen: declaration, messages, lines, the vendors to ask,
// delete, print and the removal of an empty request.
#include "purchasing/PriceRequest.h"

#include <string>
#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/dialogs/UnsavedTyping.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetObserver.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/DataSetRef.h"
#include "platform/ui/controls/Panel.h"

namespace {

// Permission checks and the screen registration share this key, so changing it detaches the screen
// from rights granted under the old one.
const char* const kKey = "Purchase_Order_Price_Request";

TDocumentDecl PriceRequestDecl() {
  TDocumentDecl s;
  s.FormName = "PurchaseOrderPriceRequest";
  s.Caption = {"طلب عرض سعر مشتريات", "Purchase price offer request"};
  s.ScreenKey = kKey;
  s.Opener = TDocumentOpener::SingleWindow;
  s.HeaderTable = "Purchase_a_REQ";
  s.LineTable = "Purchase_b_REQ";
  s.TypeField.clear();  // request numbers run over all stores
  s.Locks.Posted = true;
  // These numbers pick texts from the list the constructor gives to Fx, so the two must change
  // together. ConfirmDelete 9, for instance, is the text whose @ becomes the request's number.
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 8;
  s.Messages.ConfirmDelete = 9;
  s.Messages.GotoPrompt = 12;
  s.Messages.BadDate = 20;
  s.LineItemField.clear();  // a request moves no stock
  s.ItemsCostField.clear();
  s.DiscAField.clear();
  s.DiscBField.clear();
  s.HeaderFollowsLines = false;
  s.PrintName = "PrintRep462";
  return s;
}


}  // namespace

// Keeps the vendors' buttons in step with their dataset.
class TPurchaseOrderPriceRequest::TVendorObserver : public db::DatasetObserver {
 public:
  explicit TVendorObserver(ui::Form& f) : f_(f) {}
  void dataEvent(db::Dataset&, db::DataEvent ev, const db::Field*) override {
    // Typing in a field raises FieldChanged, which is skipped, and on Destroyed there is no longer
    // a dataset to show buttons for.
    if (ev != db::DataEvent::Destroyed && ev != db::DataEvent::FieldChanged) SetDBButtons(f_);
  }

 private:
  ui::Form& f_;
};

// Builds the controls and hooks the events, but the vendors' dataset gets its connection,
// statement and master only in OpenLookups. The hooks are therefore in place before the first
// vendor row is read.
TPurchaseOrderPriceRequest::TPurchaseOrderPriceRequest() : TPurchaseItemLines(PriceRequestDecl()) {
  // The numbers are keys and not positions, so gaps are allowed. The checks below raise these
  // texts by number.
  Fx.SetItems({
      {1, "السند المحدد غير موجود.", "Specified voucher not found."},
      {2, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {4, "لايمكن إضافة صنف مجمع.", "Can't add an assembled Item."},
      {5, "الكمية غير صحيحة.", "Invalid quantity value."},
      {8, "لايمكن إلغاء أو تعديل سند ملغي.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {9, "سيتم إلغاء طلب عرض السعر رقم (@).", "Attempt to delete purchase price offer order no.(@)."},
      {12, "رقم الطلب", "Order no."},
      {19, "من فضلك أدخل رقم المستودع.", "Please, Enetr The Store No."},
      {20, "تاريخ الحركة غير صحيح.", "Invalid transaction date."},
      {21, "هذا الصنف موجود بالطلب", "This item already exist in order"},
      {24, "رقم المورد مكرر.", "Repeated vendor code."},
      {25, "لا يمكن حذف هذا السجل لوجود بيانات مرتبطة به.", "You can't delete this record as it has related data."},
  });
  AddHeaderEdit("edtStore_id", "Store_id", {"رقم المستودع", "Store no."}, 60).ReadOnly = true;
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 300);

  AddOrderedItemsGrid({"الرصيد الحالي", "Current ledger"}, {"استهلاك آخر شهر", "Last month consumed"});
  // If the form has no such button, or it is of another class, the cast gives null and no handler
  // is set.
  if (auto* b = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) b->OnClick = [this] { AddDocument(); };
  if (auto* b = dynamic_cast<ui::Button*>(findComponent("btnDel_db1"))) b->OnClick = [this] { DeleteRequest(); };
  if (auto* b = dynamic_cast<ui::Button*>(findComponent("btnPrint"))) b->OnClick = [this] { PrintRequest(); };

  // The vendors to ask: their own bar and grid under the lines.
  db3_ = std::make_unique<Tx60ADODataSet>();
  db3_->Name = "db3";
  add<ui::DataSetRef>("db3").DataSet = db3_.get();
  auto& panel = add<ui::Panel>("pnlVendors");
  panel.Alignment = ui::Align::Bottom;
  panel.Height = 170;
  auto& bar = add<ui::Toolbar>("Toolbar3", &panel);
  bar.Alignment = ui::Align::Top;
  auto button = [this, &bar](const char* name, ui::BiStr caption) -> ui::SpeedButton& {
    auto& b = add<ui::SpeedButton>(name, &bar);
    // The hint is copied first because the caption line moves the text out of the parameter.
    b.Hint = caption;
    b.Caption = std::move(caption);
    b.OnClick = [this, &b] { Button_BDClick_(*this, b); };
    return b;
  };
  button("btnAdd_db3", {"مورد جديد", "New vendor"});
  button("btnSave_db3", {"حفظ", "Save"});
  button("btnCancel_db3", {"تراجع", "Cancel"});
  // Replaces the common click handler. A stored row is deleted and passes through BeforeDelete,
  // while a row still being inserted is only cancelled, as the table does not hold it yet.
  button("btnDel_db3", {"حذف", "Delete"}).OnClick = [this] {
    if (db3_->Active() && !db3_->IsEmpty() && db3_->State() != db::DatasetState::Insert) db3_->Delete();
    else if (db3_->IsEditing()) db3_->Cancel();
  };
  G3_ = &add<ui::DBGrid>("G3", &panel);
  G3_->Alignment = ui::Align::Client;
  G3_->setDataSource(db3_.get());
  G3_->addColumn("Vendor_id", ui::BiStr("رقم المورد", "Vendor no."), 70);
  G3_->addColumn("VendorCode", ui::BiStr("كود المورد", "Vendor Code"), 90).ReadOnly = true;
  G3_->addColumn("VendorName", ui::BiStr("اسم المورد", "Vendor Name"), 250).ReadOnly = true;
  G3_->Keys = {" "};
  G3_->OnKeyDown = [this](ui::KeyEvent& k) {
    // Only a plain space opens the picker; with Shift, Ctrl or Alt the key is left unhandled.
    if (!k.shift && !k.ctrl && !k.alt && k.key == " ") {
      k.handled = true;
      PickVendor();
    }
  };
  observer3_ = std::make_unique<TVendorObserver>(*this);
  db3_->addObserver(observer3_.get());
  // Both ways into a vendor row share one check, so the button, the grid and the picker obey the
  // same rules. An insert asks for the add right as well.
  db3_->BeforeInsert = [this](db::Dataset&) { vendorBeforeChange(true); };
  db3_->BeforeEdit = [this](db::Dataset&) { vendorBeforeChange(false); };
  // The key is copied from the header, which vendorBeforeChange has already saved, so the number
  // is there to copy.
  db3_->OnNewRecord = [this](db::Dataset& ds) {
    ds.FieldByName("Store_id").setValue(Header().FieldByName("Store_id").AsValue());
    ds.FieldByName("Trans_id").setValue(Header().FieldByName("Trans_id").AsValue());
  };
  db3_->BeforePost = [this](db::Dataset&) { vendorBeforePost(); };
  // Removing a vendor also changes the request, so it needs the edit right besides the delete
  // right.
  db3_->BeforeDelete = [this](db::Dataset&) {
    CheckDeletePermission(kKey);
    CheckEditPermission(kKey);
    if (IsDeleted()) RaiseError(Fx.GetItem(8), this);
    if (IsPosted()) RaiseError(Text(0, "لا يمكن تعديل طلب مرحل.", "A posted request can't be changed."), this);
  };

  // A request left with vendors but no lines is kept when the screen closes.
  auto frameClose = OnClose;
  // Wraps the close handler the frame had set. The order is: ask about typing, stop if the form
  // stays open, drop an unsaved vendor row, and then either keep a request that has vendors or
  // hand over to the frame's handler.
  OnClose = [this, frameClose](ui::CloseAction& action) {
    // Typing not saved, in the request, its lines or its vendors, is asked about first.
    bool typed = false;
    // Modified is needed too, so a row merely opened for editing and left untouched raises no
    // question.
    for (const db::Dataset* ds : {static_cast<const db::Dataset*>(&Header()), static_cast<const db::Dataset*>(&Lines()),
                                  static_cast<const db::Dataset*>(db3_.get())})
      typed = typed || (ds->Active() && ds->IsEditing() && ds->Modified());
    AskBeforeClosingWithTyping(*this, action, typed, [](ui::Form& f) {
      auto& r = static_cast<TPurchaseOrderPriceRequest&>(f);
      // The vendors and lines are cancelled before the header they belong to.
      for (db::Dataset* ds : {static_cast<db::Dataset*>(r.db3_.get()), static_cast<db::Dataset*>(&r.Lines()),
                              static_cast<db::Dataset*>(&r.Header())})
        if (ds->IsEditing()) ds->Cancel();
    });
    if (action == ui::CloseAction::None) return;
    if (db3_->IsEditing()) db3_->Cancel();
    // Returning here skips the frame's handler, so an open header edit has to be cancelled on this
    // path.
    if (HasDocument() && hasVendors()) {
      if (Header().IsEditing()) Header().Cancel();
      return;
    }
    if (frameClose) frameClose(action);
  };
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

// The members are destroyed before the base class, which still holds the grid and the header. The
// grid must let go of the dataset first, and the dataset must drop its observer and its master, or
// pointers to destroyed objects would remain.
TPurchaseOrderPriceRequest::~TPurchaseOrderPriceRequest() {
  if (G3_) G3_->setDataSource(nullptr);
  if (db3_) {
    db3_->removeObserver(observer3_.get());
    db3_->setMaster(nullptr, {});
  }
}

void TPurchaseOrderPriceRequest::OpenLookups() {
  AddLineNames();
  // A master already set means the setup was done, so the calculated fields are not added twice.
  // Without a connection the master stays unset and a later call tries again.
  if (db3_->Master() != nullptr) return;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  db3_->setConnection(conn->Db());
  db3_->setCommandText("SELECT * FROM Purchase_Offers_Vend_Req WHERE Trans_id = ? ORDER BY Vendor_id");
  db3_->AddCalcField("VendorCode", db::FieldType::Text, 35);
  db3_->AddCalcField("VendorName", db::FieldType::Text, 100);
  // Runs one query for each row calculated. A row with no vendor yet, or with a number not in
  // Vendors, shows blanks; otherwise LangText chooses between the two names.
  db3_->OnCalcFields = [](db::Dataset& ds) {
    const auto r = SessionConn()->Db()->query("SELECT Vendor_Code, Vendor_name, Vendor_nameE FROM Vendors WHERE Vendor_id = ?",
                                              {ds.FieldByName("Vendor_id").AsValue()});
    const bool found = r && !r.empty() && !ds.FieldByName("Vendor_id").IsNull();
    ds.FieldByName("VendorCode").setAsString(found ? r.rows[0][0].AsString() : std::string());
    ds.FieldByName("VendorName").setAsString(found ? LangText(r.rows[0][1].AsString(), r.rows[0][2].AsString()) : "");
  };
  // Set last, since it also marks the setup as done. From here the vendor rows follow the header's
  // Trans_id.
  db3_->setMaster(&Header(), "Trans_id", "Trans_id");
}

void TPurchaseOrderPriceRequest::ListStatement(std::string& sql, db::Params& params) const {
  const TUniMainModule* m = UniMainModule();
  if (m && m->SetupData && m->SetupData->Show_Del_Document) {
    sql = "SELECT * FROM Purchase_a_REQ WHERE Store_id = ? ORDER BY Trans_id";
    params.emplace_back(m->CurStore_id);
  } else {
    sql = "SELECT * FROM Purchase_a_REQ WHERE Deleted = 0 ORDER BY Trans_id";
  }
}

// A new line starts as one of unit 1, not posted, so these fields hold values even if the user
// only enters an item.
void TPurchaseOrderPriceRequest::LineDefaults(db::Dataset& l) {
  l.FieldByName("Qty").setAsInteger(1);
  l.FieldByName("Unit_id").setAsInteger(1);
  l.FieldByName("Posted").setAsInteger(0);
}

void TPurchaseOrderPriceRequest::CheckHeader(db::Dataset& h) {
  const int store = FieldInt(h.FieldByName("Store_id"));
  // A number below 1 is refused without a query; any other must be found in Stores.
  if (store < 1 || BuyingQuery("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {store}).scalar().AsInteger() == 0)
    RaiseError(Fx.GetItem(19), this);
}

void TPurchaseOrderPriceRequest::CheckLine(db::Dataset& l) {
  // 4 and 5 are the message numbers for an assembled item and for a wrong quantity.
  CheckBuyableItem(l, 4, 5);
  // An item stands once per request, whatever its unit.
  const TDocumentKey k = CurrentKey();
  // The line's own row is left out of the count. Saving row 12 again with its item unchanged finds
  // 0 others and passes, while a second row with that item finds 1 and is refused.
  if (BuyingQuery("SELECT COUNT(*) FROM Purchase_b_REQ WHERE Item_id = ? AND Trans_id = ? AND Store_id = ? AND "
                  "Row_id <> ?",
                  {l.FieldByName("Item_id").AsString(), k.Trans_id, k.Store_id, FieldInt(l.FieldByName("Row_id"))})
          .scalar()
          .AsInteger() > 0)
    RaiseError(Fx.GetItem(21), this);
}

// ---------------------------------------------------------------------------------------
// Vendors

bool TPurchaseOrderPriceRequest::hasVendors() const {
  // The table is asked, not the grid, so a vendor row still being typed does not count.
  const TDocumentKey k = CurrentKey();
  return k.Trans_id > 0 &&
         BuyingQuery("SELECT COUNT(*) FROM Purchase_Offers_Vend_Req WHERE Trans_id = ?", {k.Trans_id}).scalar().AsInteger() > 0;
}

void TPurchaseOrderPriceRequest::vendorBeforeChange(bool inserting) {
  db::Dataset& h = Header();
  // With neither a current request nor one being inserted there is nothing to attach a vendor to,
  // and the change is aborted without a message text.
  if (!h.Active() || (!HasDocument() && h.State() != db::DatasetState::Insert)) throw ui::Abort{};
  // A request still being entered does not need the edit right, since its vendors are part of
  // creating it.
  if (!IsNewDocument()) CheckEditPermission(kKey);
  if (inserting) CheckAddPermission(kKey);
  if (IsDeleted()) RaiseError(Fx.GetItem(8), this);
  if (IsPosted()) RaiseError(Text(0, "لا يمكن تعديل طلب مرحل.", "A posted request can't be changed."), this);
  // The rows carry the request's number: a new or edited header is saved first.
  if (h.IsEditing()) h.Post();
}

// Checks run from cheap to costly: an empty or negative number, then a repeat within the request,
// then whether the vendor exists. A number of 0 gets past the first test and is left to the last
// one.
void TPurchaseOrderPriceRequest::vendorBeforePost() {
  db::Dataset& v = *db3_;
  const TDocumentKey k = CurrentKey();
  const db::Field& vendor = v.FieldByName("Vendor_id");
  if (vendor.IsNull() || vendor.AsInteger() < 0) RaiseError(Fx.GetItem(2), this);
  // Another row of this request naming the vendor; the row itself does not count.
  std::string sql = "SELECT COUNT(*) FROM Purchase_Offers_Vend_Req WHERE Vendor_id = ? AND Trans_id = ? AND Store_id = ?";
  db::Params p{vendor.AsValue(), k.Trans_id, k.Store_id};
  // The row being edited is recognised by its stored vendor. Changing 7 to 9 counts rows with 9
  // and is refused if one exists; keeping 7 asks for rows that are 7 and not 7, which gives 0.
  if (v.State() == db::DatasetState::Edit) {
    sql += " AND Vendor_id <> ?";
    p.push_back(vendor.OldValue());
  }
  if (BuyingQuery(sql, p).scalar().AsInteger() > 0) RaiseError(Fx.GetItem(24), this);
  if (FieldInt(v.FieldByName("Store_id")) == 0) v.FieldByName("Store_id").setAsInteger(k.Store_id);
  if (BuyingQuery("SELECT COUNT(*) FROM Vendors WHERE Vendor_id = ?", {vendor.AsValue()}).scalar().AsInteger() == 0)
    RaiseError(Fx.GetItem(2), this);
}

// The choice arrives in a callback, so this method returns before a vendor is known. The chosen
// number is only put into the row; the checks of vendorBeforePost wait until the row is saved.
void TPurchaseOrderPriceRequest::PickVendor() {
  const auto& picker = ActiveVendorPicker();
  if (!picker || !HasDocument() || IsDeleted() || IsPosted()) return;
  if (!IsNewDocument()) CheckEditPermission(kKey);
  auto later = Later(*this);
  picker([later](int vendor) {
    if (vendor == -1) return;
    later([vendor](TDocumentScreen& s) {
      db::Dataset& v = static_cast<TPurchaseOrderPriceRequest&>(s).Vendors();
      // A row already being edited takes the vendor as it is. Otherwise the current row is
      // changed, and a row is appended only when the list is empty, so asking one more vendor
      // starts with the new vendor button.
      if (!v.IsEditing()) {
        if (v.IsEmpty()) v.Append();
        else v.Edit();
      }
      v.FieldByName("Vendor_id").setAsInteger(vendor);
    });
  });
}

// ---------------------------------------------------------------------------------------
// Delete, print, removal

void TPurchaseOrderPriceRequest::CheckDelete(db::Dataset& h) {
  // Any offer that answers it, cancelled ones included.
  if (BuyingQuery("SELECT COUNT(*) FROM Purchase_Offers_a WHERE P_Offer_Req_ID = ?", {FieldInt(h.FieldByName("Trans_id"))})
          .scalar()
          .AsInteger() > 0)
    RaiseError(Fx.GetItem(25), this);
}

// Chooses between the frame's delete and its own. Only a request with vendors and no lines takes
// the path below, which repeats the right and state checks before asking the user.
void TPurchaseOrderPriceRequest::DeleteRequest() {
  // The frame removes a request without lines; one that still names vendors is marked
  // deleted like one with lines, so its vendors are kept with it.
  if (!HasDocument() || HasLines(CurrentKey()) || !hasVendors()) {
    DeleteDocument();
    return;
  }
  db::Dataset& h = Header();
  CheckDeletePermission(kKey);
  CheckEditPermission(kKey);
  // Typing not yet saved in the header is dropped, so the checks see the stored values.
  if (h.IsEditing()) h.Cancel();
  if (IsDeleted()) RaiseError(Fx.GetItem(8), this);
  if (IsPosted()) RaiseError(Text(0, "لا يمكن تعديل طلب مرحل.", "A posted request can't be changed."), this);
  CheckDelete(h);
  const TDocumentKey key = CurrentKey();
  auto later = Later(*this);
  // For request 15 the question reads "Attempt to delete purchase price offer order no.(15)." Any
  // answer but yes changes nothing.
  ui::Confirm(ReplaceStr(Fx.GetItem(9), "@", std::to_string(key.Trans_id), rfReplaceAll), [later, key](int answer) {
    if (answer != ui::mrYes) return;
    later([key](TDocumentScreen& s) {
      auto& f = static_cast<TPurchaseOrderPriceRequest&>(s);
      // The request may have changed while the question was open. It is found again by its key and
      // its deleted mark and offers are checked once more before the update.
      if (!f.GotoKey(key) || f.IsDeleted()) return;
      f.CheckDelete(f.Header());
      f.CancelDocument(key);
      f.ReopenList(key);
    });
  });
}

void TPurchaseOrderPriceRequest::CancelDocument(const TDocumentKey& key) {
  // The condition Deleted = 0 makes the update itself the test. If another user deleted the
  // request first, no row changes, message 8 is raised and the collection below is not touched.
  if (BuyingExec("UPDATE Purchase_a_REQ SET Deleted = 1, User_id = ? WHERE Store_id = ? AND Trans_id = ? AND Deleted = 0",
                 {SessionUserId(), key.Store_id, key.Trans_id}) != 1)
    RaiseError(Fx.GetItem(8), this);
  // Matching no row is normal for a request not made from a collection, so the count is not
  // checked.
  BuyingExec("UPDATE Imported_Data_a SET Invoice_id = 0, Posted = 0 WHERE Invoice_id = ?", {key.Trans_id});
}

// Uses the number in the header row, so it must run while that row can still be read.
void TPurchaseOrderPriceRequest::ReleaseLinks(db::Dataset& h) {
  BuyingExec("UPDATE Imported_Data_a SET Invoice_id = NULL, Posted = 0 WHERE Invoice_id = ?",
             {FieldInt(h.FieldByName("Trans_id"))});
}

void TPurchaseOrderPriceRequest::PrintRequest() {
  // Without a saved vendor nothing prints and no message is shown.
  if (hasVendors()) PrintDocument();
}

// The observer hears only the vendors' dataset, so a change of the document itself refreshes the
// buttons here.
void TPurchaseOrderPriceRequest::DocumentChanged() { SetDBButtons(*this); }


void RegisterPriceRequest() {
  RegisterProc("PurchaseOrderRequest", [] { ShowDocumentScreen<TPurchaseOrderPriceRequest>(true); });
  RegisterScreen(kKey, "Purchase price offer order", "طلب عرض سعر مشتريات");
}
