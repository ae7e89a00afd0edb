// The item booking screen: declaration, customer, line entry, checks, reservations, totals
// and Convert.
#include "sales/ItemBooking.h"

#include <string>

#include "engines/stock/ItemChecks.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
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
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Panel.h"
#include "sales/BookingPosting.h"
#include "sales/OneDiscountLines.h"
#include "sales/SalesInvoice.h"
#include "stock/BatchPicker.h"

namespace {

TDocumentDecl BookingDecl() {
  TDocumentDecl s;
  s.FormName = "BookEdit";
  s.Caption = {"حجز أصناف", "  Items booking"};
  s.ScreenKey = "Book_Edit";
  s.Type = 9;
  s.Store = TDocumentStoreRule::Typed;
  s.Party = {"Cust_id", "Customers", "Cust_id", "Cust_Code", "Cust_name", "Cust_nameE", -1,
             {"رقم العميل", "Customer Code"}, {"اسم العميل", "Customer name"}};
  s.Locks.Posted = true;
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 4;
  s.Messages.Posted = 15;
  s.Messages.ConfirmDelete = 5;
  s.Messages.GotoPrompt = 112;
  s.Messages.BadDate = 6;
  s.PrintName = "PrintWebBooking";
  return s;
}

const TAppSetupDataRec* setup() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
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

TBookEdit::TBookEdit() : TDocumentScreen(BookingDecl()), Fx2("Fx2", "BookEdit") {
  Fx.SetItems({
      {1, "السجل المحدد غير موجود.", "The specified record not found."},
      {4, "هذه الحركة ملغاة من قبل. لا يمكن التعديل أو الإلغاء.", "This transaction already deleted. Can't edit or delete."},
      {5, "سيتم إلغاء الحركة رقم (@).", "Attempt to delete transaction number (@)."},
      {6, "تاريخ الحركة غير صحيح.", "Incorrect transaction date."},
      {7, "رقم العميل غير صحيح.", "Incorrect customer number."},
      {8, "العميل المحدد موقوف حالياً.", "The specified customer is currently suspended."},
      {9, "المندوب المحدد موقوف حالياً.", "The specified commissary is currently suspended."},
      {10, "نسبة أو قيمة الخصم غير صحيحة.", "Invalid discount percentage or amount."},
      {11, "رقم التشغيلة أو تاريخ الصلاحية غير صحيح.", "Either batch number or expire date incorrect."},
      {12, "وحدة القياس غير صحيحة.", "Incorrect measurement unit."},
      {13, "الكمية غير صحيحة.", "Invalid quantity."},
      {14, "السعر غير صحيح.", "Invalid price."},
      {15, "لا يمكن التعديل أو الإلغاء لأن هذه الحركة تم تحويلها لفاتورة مبيعات.",
       "Editing or deleteing is not allowed because this transaction is converted to sales invoice."},
      {16, "من فضلك أدخل رقم المخزن.", "please, Enter the Store No."},
      {112, "رقم الحجز", "Book no."},
      {113, "رقم العميل", "Customer Code"},
      {114, "اسم العميل", "Customer name"},
  });
  Fx2.SetItems({
      {1, "تم تحويل حجز الأصناف إلى الفاتورة رقم (@)", "Items booking record posted to invoice no. (@)"},
      {2, "سيتم تحويل حجز الأصناف رقم (@) إلى فاتورة مبيعات", "Will post Items booking record (@) to a sales invoice"},
      {5, "الرقم الدفتري مكرر", "Repeated book id"},
  });
  ui::Panel& p = HeaderPanel();
  add<ui::Label>("lblTitle", &p).Caption = ui::BiStr("سند حجز أصناف", "Items booking details");
  AddHeaderEdit("xStore_id", "Store_id", {"رقم المخزن", "Store no."}, 60).Filter = ui::KeyFilter::Digits;
  add<ui::LookupCombo>("xStoreName_", &p);
  AddHeaderEdit("edtSales_Trans_ID", "Sales_Trans_ID", {"رقم الفاتورة", "Invoice no. "}, 80).ReadOnly = true;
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
  AddHeaderEdit("edtItems_cost", "Items_cost", {"الإجمالي", "Gross "}, 90).ReadOnly = true;
  AddHeaderEdit("edtDisc_a", "Disc_a", {"قيمة الخصم", "Disc. amount "}, 80);
  AddHeaderEdit("edtDisc_b", "Disc_b", {"نسبة الخصم", "Disc. percent "}, 60);
  AddHeaderEdit("edtExtra_cost", "Extra_cost", {"مصاريف إضافية", "Extra cost "}, 80);
  AddHeaderEdit("edtNet_cost", "Net_cost", {"الصافي", "Net Cost "}, 90).ReadOnly = true;
  AddHeaderEdit("edtTaxAmount", "TaxAmount", {"الضريبة", "Tax"}, 80);
  AddHeaderEdit("edtTaxPercent", "TaxPercent", {"نسبة الضريبة", "Tax Percent"}, 60);
  auto& post = add<ui::Button>("btnPost", &p);
  post.Caption = ui::BiStr("تحويل لفاتورة", "Convert to Inv");
  post.OnClick = [this] { ConvertToInvoice(); };

  db::Dataset& l = Lines();
  for (const char* f : {"ItemName_a", "UnitName_a", "Exp_datestr"}) l.AddCalcField(f, db::FieldType::Text, 100);
  l.AddCalcField("Gross", db::FieldType::Currency);
  l.OnCalcFields = [](db::Dataset& d) {
    auto& c = connection();
    const auto i = c.query("SELECT Name_a FROM Items WHERE Item_id = ?", {d.FieldByName("Item_id").AsString()});
    d.FieldByName("ItemName_a").setAsString(i && !i.empty() ? i.rows[0][0].AsString() : std::string());
    const auto u = c.query("SELECT Name_a FROM LUnit WHERE Item_id = ?", {asInt(d.FieldByName("Unit_id"))});
    d.FieldByName("UnitName_a").setAsString(u && !u.empty() ? u.rows[0][0].AsString() : std::string());
    const int exp = asInt(d.FieldByName("Exp_date"));
    d.FieldByName("Exp_datestr").setAsString(exp == 0 ? std::string() : IntDateToStr(exp));
    d.FieldByName("Gross").setAsCurrency((money(d.FieldByName("Price")) - money(d.FieldByName("Disc_a")))
                                             .mul(money(d.FieldByName("Qty")), db::Rounding::HalfEven));
  };
  const TAppSetupDataRec* s = setup();
  const bool batches = s && s->UseExpireDate;
  ui::DBGrid& g = Grid();
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item code"), 100);
  g.addColumn("ItemName_a", ui::BiStr("اسم الصنف", "Item name"), 200).ReadOnly = true;
  if (batches) {
    g.addColumn("Batch_id", ui::BiStr("رقم التشغيلة", "Batch no."), 70);
    g.addColumn("Exp_datestr", ui::BiStr("الصلاحية", "Exp. date"), 90).ReadOnly = true;
  }
  g.addColumn("UnitName_a", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 70);
  g.addColumn("Disc_a", ui::BiStr("الخصم", "Disc.A"), 70);
  g.addColumn("Disc_b", ui::BiStr("الخصم %", "Disc.%"), 60);
  g.addColumn("Gross", ui::BiStr("الصافي", "Net"), 90).ReadOnly = true;
  g.addColumn("TaxAmount", ui::BiStr("الضريبة", "Tax Amount"), 70);
  g.addColumn("TaxPercent", ui::BiStr("نسبة الضريبة", "Tax Percent"), 60);
  auto later = Later(*this);
  auto mayPick = [this] { return !IsPosted() && (IsNewDocument() || HasPermission(Decl().ScreenKey, "Edit")); };
  for (const char* col : {"Item_id", "ItemName_a"})
    SetLinePicker(col, [this, mayPick] {
      if (mayPick()) ItemColumnSpace();
    });
  SetLinePicker("UnitName_a", [this, later, mayPick] {
    if (mayPick()) sales::PickLineUnit(*this, later);
  });
  for (const char* col : {"Batch_id", "Exp_datestr"})
    SetLinePicker(col, [this, mayPick] {
      if (mayPick()) PickBatch();
    });
  sales::BindOneDiscountLines(*this, {.BatchCodes = true});
  OnHeaderField("Cust_id", [this](db::Field&) { DocumentChanged(); });

  if (auto* add = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) add->OnClick = [this] { AddBooking(); };
  // A booking taken into a sales invoice keeps its lines.
  auto beforeEdit = l.BeforeEdit, beforeInsert = l.BeforeInsert, beforeDelete = l.BeforeDelete;
  l.BeforeEdit = [this, beforeEdit](db::Dataset& ds) {
    if (beforeEdit) beforeEdit(ds);
    if (linesLocked()) throw ui::Abort{};
  };
  l.BeforeInsert = [this, beforeInsert](db::Dataset& ds) {
    if (beforeInsert) beforeInsert(ds);
    if (linesLocked()) throw ui::Abort{};
  };
  l.BeforeDelete = [this, beforeDelete](db::Dataset& ds) {
    if (linesLocked()) throw ui::Abort{};
    if (beforeDelete) beforeDelete(ds);
  };
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

TBookEdit::~TBookEdit() = default;

void TBookEdit::OpenLookups() {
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

void TBookEdit::ListStatement(std::string& sql, db::Params& params) const {
  const TUniMainModule* m = UniMainModule();
  const bool showDeleted = m && m->SetupData && m->SetupData->Show_Del_Document;
  sql = std::string("SELECT * FROM Trans_a WHERE Trans_type = 9 AND Store_id = ?") + (showDeleted ? "" : " AND Deleted = 0") +
        " ORDER BY Trans_date, Trans_ID";
  params.emplace_back(m ? m->CurStore_id : 0);
}

void TBookEdit::HeaderDefaults(db::Dataset& h) {
  h.FieldByName("Sales_Trans_ID").setAsInteger(0);
  for (const char* f : {"Items_cost", "Disc_a", "Disc_b", "Extra_cost", "Net_cost", "Amount"})
    h.FieldByName(f).setAsCurrency(Currency{});
  h.FieldByName("TaxAmount").setAsFloat(0);
  h.FieldByName("TaxPercent").setAsFloat(0);
  if (edtCust_Code_) edtCust_Code_->Text.clear();
}

void TBookEdit::LineDefaults(db::Dataset& l) {
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  for (const char* f : {"Qty_in", "Qty_out", "Price", "Cost", "Disc_a", "Disc_b", "Profit"})
    l.FieldByName(f).setAsCurrency(Currency{});
  l.FieldByName("TaxAmount").setAsFloat(0);
  l.FieldByName("TaxPercent").setAsFloat(0);
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
}

bool TBookEdit::linesLocked() const {
  return HasDocument() && asInt(Header().FieldByName("Sales_Trans_ID")) > 0;
}

// ---------------------------------------------------------------------------------------
// Customer and display

void TBookEdit::PickCustomer() {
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

void TBookEdit::CustomerCodeTyped() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  const auto r = queryOrRaise("SELECT Cust_id FROM Customers WHERE Cust_Code = ?", {edtCust_Code_->Text});
  if (!h.IsEditing()) h.Edit();
  h.FieldByName("Cust_id").setAsInteger(r.empty() ? -1 : static_cast<int>(r.rows[0][0].AsInteger()));
}

void TBookEdit::DocumentChanged() {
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
  // A booking with lines keeps its store: its reservations are in that store.
  const bool hasLines = HasDocument() && HasLines(CurrentKey());
  if (auto* store = dynamic_cast<ui::Edit*>(findComponent("xStore_id"))) store->ReadOnly = hasLines;
  if (linesLocked()) {
    LineBar().Enabled = false;
    Grid().ReadOnly = true;
  }
}

// ---------------------------------------------------------------------------------------
// Checks, reservations and totals

void TBookEdit::CheckHeader(db::Dataset& h) {
  if (queryOrRaise("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {asInt(h.FieldByName("Store_id"))}).scalar().AsInteger() == 0)
    RaiseError(Fx.GetItem(16), this);
  const int date = asInt(h.FieldByName("Trans_date"));
  if (date <= 0 || !IsValidDateInt(date)) RaiseError(Fx.GetItem(6), this);
  const int cust = h.FieldByName("Cust_id").IsNull() ? -1 : asInt(h.FieldByName("Cust_id"));
  if (cust <= 0) RaiseError(Fx.GetItem(7), this);
  const auto c = queryOrRaise("SELECT Is_Active FROM Customers WHERE Cust_id = ?", {cust});
  if (c.size() != 1) RaiseError(Fx.GetItem(7), this);
  if (c.rows[0][0].isNull() || c.rows[0][0].AsInteger() == 0) RaiseError(Fx.GetItem(8), this);
  const int comm = asInt(h.FieldByName("Comm_id"));
  if (comm > 0 && queryOrRaise("SELECT COUNT(*) FROM Commissary WHERE Comm_id = ? AND Is_active = 0", {comm})
                          .scalar()
                          .AsInteger() > 0)
    RaiseError(Fx.GetItem(9), this);
  const Currency discA = money(h.FieldByName("Disc_a")), discB = money(h.FieldByName("Disc_b"));
  if (money(h.FieldByName("Items_cost")) <= Currency{} && (discB > Currency{} || discA > Currency::fromInt(1))) {
    h.FieldByName("Net_cost").setAsCurrency(Currency{});
    h.FieldByName("Disc_b").setAsCurrency(Currency{});
    RaiseError(Fx.GetItem(10), this);
  }
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(Fx.GetItem(10), this);
  if (money(h.FieldByName("Extra_cost")) < Currency{}) h.FieldByName("Extra_cost").setAsCurrency(Currency{});
  h.FieldByName("Net_cost").setAsCurrency(money(h.FieldByName("Items_cost")) + money(h.FieldByName("Extra_cost")) - discA);
}

void TBookEdit::CheckLine(db::Dataset& l) {
  if (!CheckItemIdField(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  if (!CheckCanSell(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  const TAppSetupDataRec* s = setup();
  if (s && s->UseExpireDate &&
      connection().query("SELECT 1 FROM Items WHERE Item_id = ? AND Use_date <> 0", {l.FieldByName("Item_id").AsString()})
              .size() > 0 &&
      (asInt(l.FieldByName("Batch_id")) <= 0 || asInt(l.FieldByName("Exp_date")) <= 0))
    RaiseError(Fx.GetItem(11), this);
  if (asInt(l.FieldByName("Unit_id")) < 1) RaiseError(Fx.GetItem(12), this);
  const Currency qty = money(l.FieldByName("Qty"));
  if (qty < Currency::fromInt(1)) RaiseError(Fx.GetItem(13), this);
  if (money(l.FieldByName("Price")) < Currency{}) RaiseError(Fx.GetItem(14), this);
  const Currency discB = money(l.FieldByName("Disc_b"));
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(Fx.GetItem(10), this);
  if (money(l.FieldByName("Unit_qty")) <= Currency{}) l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Qty_out").setAsCurrency(qty.mul(money(l.FieldByName("Unit_qty")), db::Rounding::HalfEven));
  l.FieldByName("Trans_date").setValue(Header().FieldByName("Trans_date").AsValue());
}

void TBookEdit::PostLine(db::Dataset& l, TPosting p) {
  TTStock* stock = SessionStock();
  if (!stock) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  sales::TBookingReservation r;
  r.Store_id = IntFor(l.FieldByName("Store_id"), p);
  r.Item_id = ValueFor(l.FieldByName("Item_id"), p).AsString();
  r.Batch_id = IntFor(l.FieldByName("Batch_id"), p);
  r.Exp_date = IntFor(l.FieldByName("Exp_date"), p);
  r.Unit_id = IntFor(l.FieldByName("Unit_id"), p);
  r.Unit_qty = AmountFor(l.FieldByName("Unit_qty"), p);
  r.Trans_date = IntFor(l.FieldByName("Trans_date"), p);
  const Currency q = AmountFor(l.FieldByName("Qty_out"), p);
  r.Qty_out = p == TPosting::TakeBack ? -q : q;
  if (!sales::PostBookingReservation(*stock, r)) RaiseError(stock->ErrorMessage(), this);
}

void TBookEdit::RecomputeTotals(db::Dataset& h) {
  const TDocumentKey k = CurrentKey();
  const auto r = queryOrRaise("SELECT SUM(Qty * (Price - Disc_a)) FROM Trans_b WHERE Store_id = ? AND Trans_type = ? AND "
                              "Trans_id = ?",
                              {k.Store_id, k.Trans_type, k.Trans_id});
  h.FieldByName("Items_cost").setAsCurrency(money(r.scalar()).rounded(4, db::Rounding::HalfEven));
}

// ---------------------------------------------------------------------------------------
// Grid keys

void TBookEdit::ItemColumnSpace() {
  db::Dataset& l = Lines();
  if (!l.Active() || IsDeleted() || IsPosted() || linesLocked()) return;
  const std::string text = l.IsEditing() ? l.FieldByName("Item_id").AsString() : std::string();
  if (text.empty()) {
    sales::PickLineItem(*this, Later(*this));
    return;
  }
  std::string item;
  int batch = 0, exp = 0;
  if (!ParseBatchCode(text, item, batch, exp)) return;
  // item$batch$yymmdd: the line takes the three, is saved and the next one starts.
  l.FieldByName("Item_id").setAsString(item);
  l.FieldByName("Batch_id").setAsInteger(batch);
  l.FieldByName("Exp_date").setAsInteger(exp);
  l.Post();
  l.Append();
}

void TBookEdit::PickBatch() {
  db::Dataset& l = Lines();
  const TAppSetupDataRec* s = setup();
  if (!s || !s->UseExpireDate || !l.Active() || (l.IsEmpty() && !l.IsEditing()) || linesLocked()) return;
  const std::string item = l.FieldByName("Item_id").AsString();
  if (item.empty() || connection().query("SELECT 1 FROM Items WHERE Item_id = ? AND Use_date <> 0", {item}).size() == 0)
    return;
  if (!l.IsEditing()) l.Edit();
  const Currency price = money(l.FieldByName("Price"));
  Currency batchPrice;
  auto later = Later(*this);
  SelectItemStockBatchD(
      [later](TUniFormSelectItemStock& picker, int result) {
        if (result != ui::mrOk) return;
        const int batch = picker.SelBatch_id, exp = picker.SelExp_date, unit = picker.SelUnit_id;
        later([=](TDocumentScreen& f) {
          db::Dataset& lines = f.Lines();
          if (!lines.IsEditing()) lines.Edit();
          if (unit > 0) lines.FieldByName("Unit_id").setAsInteger(unit);
          lines.FieldByName("Batch_id").setAsInteger(batch);
          lines.FieldByName("Exp_date").setAsInteger(exp);
        });
      },
      asInt(Header().FieldByName("Store_id")), item, false, asInt(l.FieldByName("Unit_id")), batchPrice,
      l.FieldByName("Exp_date"), l.FieldByName("Batch_id"));
  // The booking keeps its own price whichever batch it takes.
  if (money(l.FieldByName("Price")) != price) l.FieldByName("Price").setAsCurrency(price);
}

// ---------------------------------------------------------------------------------------
// Add and Convert

void TBookEdit::AddBooking() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  if (h.IsEmpty()) {
    h.Append();
    return;
  }
  if (h.State() == db::DatasetState::Insert || !HasLines(CurrentKey())) return;
  h.Append();
}

void TBookEdit::ConvertToInvoice() {
  if (!HasDocument() || !HasLines(CurrentKey())) return;
  const int id = CurrentKey().Trans_id;
  auto later = Later(*this);
  ui::Confirm(ReplaceStr(Fx2.GetItem(2), "@", std::to_string(id), rfReplaceAll), [later](int answer) {
    if (answer != ui::mrYes) return;
    later([](TDocumentScreen& s) { static_cast<TBookEdit&>(s).Convert(); });
  });
}

void TBookEdit::Convert() {
  if (!HasDocument()) return;
  if (Header().IsEditing()) Header().Cancel();
  const TDocumentKey k = CurrentKey();
  // From this screen the book id is the booking's number and the customer's month the
  // booking's date.
  const int invoice = sales::ConvertBookingToInvoice(k.Store_id, k.Trans_id, k.Trans_id,
                                                     asInt(Header().FieldByName("Trans_date")),
                                                     {Fx2.GetItem(5), Fx.GetItem(15), Fx.GetItem(4)});
  OperationDone(ReplaceStr(Fx2.GetItem(1), "@", std::to_string(invoice), rfReplaceAll));
}

void RegisterBookEdit() {
  RegisterProc("BookEdit", [] { ShowDocumentScreen<TBookEdit>(true); });
  RegisterScreen("Book_Edit", "Items booking details", "سند حجز أصناف");
}
