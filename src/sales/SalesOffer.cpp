// The sales offer screen: declaration, customer, rules, checks, totals and cancel.
#include "sales/SalesOffer.h"

#include <string>

#include "engines/stock/ItemChecks.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/ComboFillers.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Abort.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Panel.h"
#include "sales/OneDiscountLines.h"
#include "sales/SalesInvoice.h"

namespace {

TDocumentDecl OfferDecl() {
  TDocumentDecl s;
  s.FormName = "OfferEdit";
  s.Caption = {"عروض الأسعار", "  Sales offers"};
  s.ScreenKey = "Offer_Edit";
  s.HeaderTable = "Offers_a";
  s.LineTable = "Offers_b";
  s.TypeField.clear();
  s.Store = TDocumentStoreRule::Typed;
  s.Party = {"Cust_id", "Customers", "Cust_id", "Cust_Code", "Cust_name", "Cust_nameE", -1,
             {"رقم العميل", "Customer code"}, {"اسم العميل", "Customer name"}};
  s.Locks.Posted = true;
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 11;
  s.Messages.Posted = 16;
  s.Messages.ConfirmDelete = 12;
  s.Messages.GotoPrompt = 112;
  s.Messages.BadDate = 2;
  s.LineItemField.clear();  // an offer moves no stock
  s.PrintName = "PrintRep441";
  return s;
}

int asInt(const db::Field& f) { return f.IsNull() ? 0 : static_cast<int>(f.AsInteger()); }
Currency money(const db::Field& f) { return f.IsNull() ? Currency{} : f.AsCurrency(); }
Currency money(const db::Value& v) { return v.isNull() ? Currency{} : v.AsCurrency(); }

db::Connection& connection() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db())
    RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

db::QueryResult queryOrRaise(const std::string& sql, const db::Params& p) {
  auto r = connection().query(sql, p);
  if (!r) RaiseError(r.error + "\r\n" + sql);
  return r;
}

}  // namespace

TOfferEdit::TOfferEdit() : TDocumentScreen(OfferDecl()) {
  Fx.SetItems({
      {1, "السند المحدد غير موجود.", "Specified voucher not found."},
      {2, "تاريخ الحركة غير صحيح.", "Invalid transaction date."},
      {3, "رقم العميل غير صحيح.", "Invalid customer number."},
      {4, "العميل المحدد موقوف حالياً.", "The specified customer is currently suspended."},
      {5, "المندوب المحدد موقوف حالياً.", "The specified commissary is currently suspended."},
      {6, "نسبة أو قيمة الخصم غير صحيحة.", "Invalid discount percentage or amount."},
      {7, "قيمة المصاريف الإضافية غير صحيحة.", "Invalid extra Cost value."},
      {8, "وحدة القياس غير صحيحة.", "Invalid measurement unit."},
      {9, "الكمية غير صحيحة.", "Invalid quantity."},
      {10, "السعر غير صحيح.", "Invalid price."},
      {11, "لا يمكن تعديل أو إلغاء سجل ملغي.", "Can't edit or deleted a deleted record."},
      {12, "سيتم إلغاء الحركة رقم (@).", "Attempt to delete transaction number (@)."},
      {16, "تم تحويل هذا العرض إلى فاتورة ولا يمكن تعديله أو إلغاؤه",
       "This offer converted to an invoice and can't be edited or deleted"},
      {19, "من فضلك أدخل رقم المخزن.", "please, Enter The Store No."},
      {112, "رقم العرض", "Offer no."},
      {113, "رقم العميل", "Customer code"},
      {114, "اسم العميل", "Customer name"},
  });
  ui::Panel& p = HeaderPanel();
  AddHeaderEdit("xStore_id", "Store_id", {"رقم المخزن", "Store no."}, 60).Filter = ui::KeyFilter::Digits;
  add<ui::LookupCombo>("xStoreName_", &p);
  AddHeaderEdit("edtInvoice_id", "Invoice_id", {"رقم الفاتورة", "Invoice no."}, 80).ReadOnly = true;
  add<ui::Label>("lblCust_Code", &p).Caption = ui::BiStr("العميل", "Customer ");
  edtCust_Code_ = &add<ui::Edit>("xCust_Code", &p);
  edtCust_Code_->SideButton = true;
  edtCust_Code_->OnButtonClick = [this] { PickCustomer(); };
  edtCust_Code_->OnChange = [this] { CustomerCodeTyped(); };
  edtCust_Code_->OnKeyPress = [this](std::string& key) {
    if (key == " ") {
      key.clear();
      PickCustomer();
    }
  };
  lblCustName_ = &add<ui::Label>("lblCust_name", &p);
  add<ui::Label>("lblComm", &p).Caption = ui::BiStr("المندوب", "Commissary ");
  add<ui::LookupCombo>("xComm_id_", &p);
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks "}, 200);
  AddHeaderEdit("edtValid_end", "Valid_end", {"صالح حتى تاريخ", "Valid up to date "}, 90);
  AddHeaderEdit("edtItems_cost", "Items_cost", {"الإجمالي", "Gross "}, 90).ReadOnly = true;
  AddHeaderEdit("edtDisc_a", "Disc_a", {"قيمة الخصم", "Disc. amount "}, 80);
  AddHeaderEdit("edtDisc_b", "Disc_b", {"نسبة الخصم", "Disc. percent "}, 60);
  AddHeaderEdit("edtExtra_cost", "Extra_cost", {"مصاريف إضافية", "Extra cost "}, 80);
  AddHeaderEdit("edtNet_cost", "Net_cost", {"الصافي", "Net Cost "}, 90).ReadOnly = true;

  db::Dataset& l = Lines();
  for (const char* f : {"ItemName_a", "UnitName_a"}) l.AddCalcField(f, db::FieldType::Text, 100);
  l.AddCalcField("Gross", db::FieldType::Currency);
  l.OnCalcFields = [](db::Dataset& d) {
    auto& c = connection();
    const auto i = c.query("SELECT Name_a FROM Items WHERE Item_id = ?", {d.FieldByName("Item_id").AsString()});
    d.FieldByName("ItemName_a").setAsString(i && !i.empty() ? i.rows[0][0].AsString() : std::string());
    const auto u = c.query("SELECT Name_a FROM LUnit WHERE Item_id = ?", {asInt(d.FieldByName("Unit_id"))});
    d.FieldByName("UnitName_a").setAsString(u && !u.empty() ? u.rows[0][0].AsString() : std::string());
    d.FieldByName("Gross").setAsCurrency((money(d.FieldByName("Price")) - money(d.FieldByName("Disc_a")))
                                             .mul(money(d.FieldByName("Qty")), db::Rounding::HalfEven));
  };
  ui::DBGrid& g = Grid();
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item code"), 100);
  g.addColumn("ItemName_a", ui::BiStr("اسم الصنف", "Item name"), 200).ReadOnly = true;
  g.addColumn("UnitName_a", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 70);
  g.addColumn("Disc_a", ui::BiStr("الخصم", "Disc.A"), 70);
  g.addColumn("Disc_b", ui::BiStr("الخصم %", "Disc.%"), 60);
  g.addColumn("Gross", ui::BiStr("الصافي", "Net"), 90).ReadOnly = true;
  auto later = Later(*this);
  auto mayPick = [this] { return IsNewDocument() || HasPermission(Decl().ScreenKey, "Edit"); };
  for (const char* col : {"Item_id", "ItemName_a"})
    SetLinePicker(col, [this, later, mayPick] {
      if (mayPick()) sales::PickLineItem(*this, later);
    });
  SetLinePicker("UnitName_a", [this, later, mayPick] {
    if (mayPick()) sales::PickLineUnit(*this, later);
  });
  sales::BindOneDiscountLines(*this, {.PriceMovesPercent = true});
  headerGuard_ = sales::BindHeaderDiscount(*this, true);
  OnHeaderField("Cust_id", [this](db::Field&) { DocumentChanged(); });

  if (auto* add = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) add->OnClick = [this] { AddOffer(); };
  auto beforeDelete = l.BeforeDelete, beforePost = l.BeforePost;
  l.BeforeDelete = [this, beforeDelete](db::Dataset& ds) {
    deletingLine_ = true;
    if (beforeDelete) beforeDelete(ds);
  };
  l.BeforePost = [this, beforePost](db::Dataset& ds) {
    deletingLine_ = false;
    if (beforePost) beforePost(ds);
  };
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

TOfferEdit::~TOfferEdit() = default;

void TOfferEdit::OpenLookups() {
  const TUniMainModule* m = UniMainModule();
  if (auto* c = dynamic_cast<ui::LookupCombo*>(findComponent("xStoreName_"))) {
    SetupLookupCombo(this, *c, stores_, "NameE", "NameA", "Store_id", "Store_id",
                     "SELECT Store_id, Store_Name AS NameA, Store_NameE AS NameE FROM Stores WHERE Store_id = " +
                         std::to_string(m ? m->CurStore_id : 0));
    c->Link.bind(&Header(), "Store_id");
  }
  if (auto* c = dynamic_cast<ui::LookupCombo*>(findComponent("xComm_id_"))) {
    SetupLookupCombo(this, *c, comms_, "NameE", "NameA", "Comm_id", "Comm_id",
                     "SELECT Comm_id, Comm_name AS NameA, Comm_name AS NameE FROM Commissary WHERE Is_active <> 0 "
                     "ORDER BY Comm_id");
    c->Link.bind(&Header(), "Comm_id");
  }
}

void TOfferEdit::HeaderDefaults(db::Dataset& h) {
  *headerGuard_ = true;
  const TUniMainModule* m = UniMainModule();
  const int days = m && m->SetupData ? m->SetupData->Valid_days : 7;
  h.FieldByName("Valid_end").setAsInteger(IncDayInt(asInt(h.FieldByName("Trans_date")), days));
  for (const char* f : {"Items_cost", "Disc_a", "Disc_b", "Extra_cost", "Net_cost"}) h.FieldByName(f).setAsCurrency(Currency{});
  *headerGuard_ = false;
  if (edtCust_Code_) edtCust_Code_->Text.clear();
}

void TOfferEdit::LineDefaults(db::Dataset& l) {
  l.FieldByName("Posted").setAsInteger(0);
  for (const char* f : {"Qty", "Unit_qty", "Price", "Disc_a", "Disc_b"}) l.FieldByName(f).setAsCurrency(Currency{});
}

// ---------------------------------------------------------------------------------------
// Customer

void TOfferEdit::PickCustomer() {
  if (!Header().Active() || (HasDocument() && (IsDeleted() || IsPosted()))) return;
  if (!IsNewDocument() && !HasPermission(Decl().ScreenKey, "Edit")) return;
  auto later = Later(*this);
  ShowSalesCustomerPicker([later](int cust) {
    if (cust <= 0) return;
    later([cust](TDocumentScreen& s) {
      db::Dataset& h = s.Header();
      if (!h.IsEditing()) h.Edit();
      h.FieldByName("Cust_id").setAsInteger(cust);
    });
  });
}

void TOfferEdit::CustomerCodeTyped() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  const auto r = queryOrRaise("SELECT Cust_id FROM Customers WHERE Cust_Code = ?", {edtCust_Code_->Text});
  if (!h.IsEditing()) h.Edit();
  h.FieldByName("Cust_id").setAsInteger(r.empty() ? -1 : static_cast<int>(r.rows[0][0].AsInteger()));
}

void TOfferEdit::DocumentChanged() {
  const db::Dataset& h = Header();
  if (!lblCustName_ || !h.Active()) return;
  std::string code, name;
  if (!h.IsEmpty() || h.IsEditing()) {
    const auto r = connection().query("SELECT Cust_Code, Cust_name, Cust_nameE FROM Customers WHERE Cust_id = ?",
                                      {asInt(h.FieldByName("Cust_id"))});
    if (r && !r.empty() && !h.FieldByName("Cust_id").IsNull()) {
      code = r.rows[0][0].AsString();
      name = LangText(r.rows[0][1].AsString(), r.rows[0][2].AsString());
    }
  }
  if (edtCust_Code_->Text != code && !h.IsEditing()) edtCust_Code_->Text = code;
  lblCustName_->Caption = name;
  // The store of an offer with lines stays.
  if (auto* store = dynamic_cast<ui::Edit*>(findComponent("xStore_id"))) store->ReadOnly = HasDocument() && HasLines(CurrentKey());
}

// ---------------------------------------------------------------------------------------
// Checks

void TOfferEdit::CheckHeader(db::Dataset& h) {
  if (queryOrRaise("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {asInt(h.FieldByName("Store_id"))}).scalar().AsInteger() == 0)
    RaiseError(Fx.GetItem(19), this);
  const int date = asInt(h.FieldByName("Trans_date"));
  if (date <= 0 || !IsValidDateInt(date)) RaiseError(Fx.GetItem(2), this);
  const int cust = h.FieldByName("Cust_id").IsNull() ? -1 : asInt(h.FieldByName("Cust_id"));
  if (cust < 1) RaiseError(Fx.GetItem(3), this);
  const auto c = queryOrRaise("SELECT Is_Active FROM Customers WHERE Cust_id = ?", {cust});
  if (c.size() != 1) RaiseError(Fx.GetItem(3), this);
  if (c.rows[0][0].isNull() || c.rows[0][0].AsInteger() == 0) RaiseError(Fx.GetItem(4), this);
  const int comm = asInt(h.FieldByName("Comm_id"));
  if (comm > 0 && queryOrRaise("SELECT COUNT(*) FROM Commissary WHERE Comm_id = ? AND Is_active = 0", {comm})
                          .scalar()
                          .AsInteger() > 0)
    RaiseError(Fx.GetItem(5), this);
  const Currency discA = money(h.FieldByName("Disc_a")), discB = money(h.FieldByName("Disc_b"));
  if (money(h.FieldByName("Items_cost")) <= Currency{} && (discB > Currency{} || discA > Currency::fromInt(1))) {
    *headerGuard_ = true;
    h.FieldByName("Net_cost").setAsCurrency(Currency{});
    h.FieldByName("Disc_b").setAsCurrency(Currency{});
    *headerGuard_ = false;
    RaiseError(Fx.GetItem(6), this);
  }
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(Fx.GetItem(6), this);
  if (money(h.FieldByName("Extra_cost")) < Currency{}) RaiseError(Fx.GetItem(7), this);
  *headerGuard_ = true;
  h.FieldByName("Net_cost").setAsCurrency(money(h.FieldByName("Items_cost")) + money(h.FieldByName("Extra_cost")) - discA);
  *headerGuard_ = false;
}

void TOfferEdit::CheckLine(db::Dataset& l) {
  if (!CheckItemIdField(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  if (!CheckCanSell(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  if (asInt(l.FieldByName("Unit_id")) <= 0) RaiseError(Fx.GetItem(8), this);
  if (money(l.FieldByName("Qty")) <= Currency{}) RaiseError(Fx.GetItem(9), this);
  if (money(l.FieldByName("Price")) <= Currency{}) RaiseError(Fx.GetItem(10), this);
  const Currency discB = money(l.FieldByName("Disc_b"));
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(Fx.GetItem(6), this);
  if (money(l.FieldByName("Unit_qty")) <= Currency{}) l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
}

void TOfferEdit::RecomputeTotals(db::Dataset& h) {
  const TDocumentKey k = CurrentKey();
  const auto r = queryOrRaise("SELECT SUM(Qty * (Price - Disc_a)) FROM Offers_b WHERE Store_id = ? AND Trans_id = ?",
                              {k.Store_id, k.Trans_id});
  // After a line save the header's discount amount stays; after a delete it follows the
  // percent.
  const bool keepAmount = !deletingLine_;
  deletingLine_ = false;
  if (keepAmount) *headerGuard_ = true;
  h.FieldByName("Items_cost").setAsCurrency(money(r.scalar()).rounded(4, db::Rounding::HalfEven));
  if (keepAmount) *headerGuard_ = false;
}

// ---------------------------------------------------------------------------------------
// Add and cancel

void TOfferEdit::AddOffer() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  if (h.IsEmpty()) {
    h.Append();
    return;
  }
  if (h.State() == db::DatasetState::Insert || !HasLines(CurrentKey())) return;
  h.Append();
}

void TOfferEdit::CancelDocument(const TDocumentKey& key) {
  // An offer moves nothing: it is marked cancelled through its save rules, so a customer
  // or representative suspended since refuses it.
  const auto o = queryOrRaise("SELECT Cust_id, Comm_id FROM Offers_a WHERE Store_id = ? AND Trans_id = ?",
                              {key.Store_id, key.Trans_id});
  if (o.empty()) return;
  const int cust = o.rows[0][0].isNull() ? -1 : static_cast<int>(o.rows[0][0].AsInteger());
  const auto c = queryOrRaise("SELECT Is_Active FROM Customers WHERE Cust_id = ?", {cust});
  if (c.empty() || c.rows[0][0].isNull() || c.rows[0][0].AsInteger() == 0) RaiseError(Fx.GetItem(4), this);
  const int comm = o.rows[0][1].isNull() ? 0 : static_cast<int>(o.rows[0][1].AsInteger());
  if (comm > 0 && queryOrRaise("SELECT COUNT(*) FROM Commissary WHERE Comm_id = ? AND Is_active = 0", {comm})
                          .scalar()
                          .AsInteger() > 0)
    RaiseError(Fx.GetItem(5), this);
  auto r = connection().exec("UPDATE Offers_a SET Deleted = 1, User_id = ? WHERE Store_id = ? AND Trans_id = ?",
                             {SessionUserId(), key.Store_id, key.Trans_id});
  if (!r) RaiseError(r.error);
}

void RegisterOfferEdit() {
  RegisterProc("OfferEdit", [] { ShowDocumentScreen<TOfferEdit>(true); });
  RegisterScreen("Offer_Edit", "Sales Offer details", "عروض الأسعار");
}
