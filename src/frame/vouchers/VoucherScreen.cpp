/*
 * Runs the entry screen for customer and vendor vouchers on top of TDocumentScreen. The
 * declaration given to the constructor decides the party, the amount side and the pay modes, and
 * so which controls exist. Pickers and typed numbers write into the header dataset; CheckHeader
 * tests those values and settles which store's invoice is meant. PostHeader works in two steps
 * that share stored_: the take-back step only snapshots the old values, and the next step hands
 * old and new values to TVoucherPosting together. Cancelling goes to the cash engine instead.
 */
#include "frame/vouchers/VoucherScreen.h"

#include <algorithm>
#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/ComboFillers.h"
#include "frame/data/SessionConn.h"
#include "engines/ledger/CashLedger.h"
#include "frame/security/Permissions.h"
#include "frame/security/SecRecords.h"
#include "frame/vouchers/VoucherPosting.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Abort.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Panel.h"

// The values a save takes back: the stored row, read before the pending edit.
struct TVoucherScreen::TStored {
  TVoucherValues values;
};

namespace {

// PartyField and AmountField return references to these strings, so they must outlive every
// screen; keep them at namespace scope.
const std::string kCust = "Cust_id";
const std::string kVendor = "Vendor_id";
const std::string kCredits = "Credits";
const std::string kDebits = "Debits";

// Adapts a caller's declaration to a document that is one header row in Vouchers. Clearing the
// line, store, item and discount names and setting Lines to false tells the base there is nothing
// of that kind to handle.
TDocumentDecl VoucherDocument(TDocumentDecl d, bool vendor) {
  d.HeaderTable = "Vouchers";
  d.LineTable.clear();
  d.StoreField.clear();
  d.RowField.clear();
  d.LineItemField.clear();
  d.ItemsCostField.clear();
  d.DiscAField.clear();
  d.DiscBField.clear();
  d.Lines = false;
  d.Locks.Deleted = true;
  d.Locks.Posted = true;
  d.Locks.StoreFixedOnceLines = false;
  d.Locks.DateFixedOnceLines = false;
  // These numbers must agree with the ones this class passes to refuse(): 1 for a deleted voucher,
  // 15 for a posted one and 3 for a bad date, so the user reads the same text whichever check
  // stops him.
  d.Messages.NotFound = 2;
  d.Messages.AlreadyDeleted = 1;
  d.Messages.Posted = 15;
  d.Messages.ConfirmDelete = 13;
  d.Messages.GotoPrompt = 112;
  d.Messages.BadDate = 3;
  d.OtherDateFields = {"Check_date"};
  if (vendor)
    d.Party = {kVendor, "Vendors", kVendor, "Vendor_Code", "Vendor_name", "Vendor_nameE", -1,
               {"رقم المورد", "Vendor Code."}, {"اسم المورد", "Vendor name"}};
  else
    d.Party = {kCust, "Customers", kCust, "Cust_Code", "Cust_name", "Cust_nameE", -1,
               {"رقم العميل", "Customer Code"}, {"اسم العميل", "Customer name"}};
  return d;
}

// For work that cannot go on without a database. Callers use the returned reference unchecked, so
// a missing connection has to leave through RaiseError; showNames, which only displays, tests the
// connection itself and shows nothing.
db::Connection& Db() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

// With old set, reads the value from before the pending edit. Null becomes -1, which the callers
// treat as "no party" or "store not recorded", so 0 stays usable as a real number.
int IntOf(const db::Field& f, bool old) {
  const db::Value v = old ? f.OldValue() : f.AsValue();
  return v.isNull() ? -1 : static_cast<int>(v.AsInteger());
}

// A field the table does not have counts as blank, as does one holding only spaces, so a required
// entry fails the check in either case.
bool Blank(const db::Dataset& h, const std::string& field) {
  const db::Field* f = h.FindField(field);
  return !f || FieldAsTrimStr(f).empty();
}

}  // namespace

// One set of pickers shared by all voucher screens of the process, built on the first call. A
// member left empty means that list is not installed, and the pickers below test for it before
// calling.
TVoucherPickers& VoucherPickers() {
  static TVoucherPickers pickers;
  return pickers;
}

// The base is built from decl before decl is moved into vdecl_, since bases are initialised before
// members. From here on only vdecl_ may be read; decl has been emptied by the move.
TVoucherScreen::TVoucherScreen(TVoucherDecl decl)
    : TDocumentScreen(VoucherDocument(decl.Doc, decl.Vendor)), vdecl_(std::move(decl)) {
  const bool v = vdecl_.Vendor;
  auto& party = AddHeaderEdit(v ? "xVendor_id" : "xCust_id", PartyField(),
                              v ? ui::BiStr("المورد", "Vendor") : ui::BiStr("العميل", "Customer"), 80);
  party.SideButton = true;
  party.OnButtonClick = [this] { PickParty(); };
  spaceOpens(party, &TVoucherScreen::PickParty);
  partyName_ = &add<ui::Label>("lblPartyName", &HeaderPanel());
  auto& invoice = AddHeaderEdit("xSource_id", "Source_id", {"رقم الفاتورة", "Invoice no."}, 80);
  invoice.SideButton = true;
  invoice.OnButtonClick = [this] { PickInvoice(); };
  spaceOpens(invoice, &TVoucherScreen::PickInvoice);

  // Without pay modes neither this combo nor the cheque panel is built, which is why OpenLookups,
  // showNames and payModeChanged test the pointers before using them.
  if (!vdecl_.PayModes.empty()) {
    add<ui::Label>("lblPay_mode", &HeaderPanel()).Caption = ui::BiStr("طريقة الدفع", "Pay method");
    payMode_ = &add<ui::LookupCombo>("cbPay_mode", &HeaderPanel());
    payMode_->OnChange = [this] { payModeChanged(); };
  }
  if (vdecl_.Amount == TVoucherAmount::Either) {
    AddHeaderEdit("xDebits", kDebits, {"مدين", "Debits"}, 100);
    AddHeaderEdit("xCredits", kCredits, {"دائن", "Credits"}, 100);
  } else {
    AddHeaderEdit(vdecl_.Amount == TVoucherAmount::Credits ? "xCredits" : "xDebits", AmountField(),
                  {"المبلغ", "Amount"}, 100);
  }
  AddHeaderEdit("xRemarks", "Remarks", {"ملاحظات", "Remarks"}, 300);

  if (!vdecl_.PayModes.empty()) {
    cheque_ = &add<ui::Panel>("P2");
    cheque_->Alignment = ui::Align::Top;
    cheque_->ChildLayout = ui::Layout::Grid;
    cheque_->Columns = 6;
    cheque_->Gap = 4;
    cheque_->Padding = 6;
    auto chequeEdit = [&](const std::string& name, const std::string& field, ui::BiStr caption) -> ui::DBEdit& {
      // The label takes the edit's name without its leading x: "xBank_ID" gives "lblBank_ID".
      add<ui::Label>("lbl" + name.substr(1), cheque_).Caption = std::move(caption);
      auto& e = add<ui::DBEdit>(name, cheque_);
      e.bind(&Header(), field);
      return e;
    };
    chequeEdit("xCheck_id", "Check_id", {"رقم الشيك", "Cheque no."}).MaxLength = 20;
    chequeEdit("xCheck_date", "Check_date", {"تاريخ الاستحقاق", "Due date"});
    auto& bank = chequeEdit("xBank_ID", "Bank_ID", {"البنك", "Bank"});
    bank.SideButton = true;
    bank.OnButtonClick = [this] { PickBank(); };
    spaceOpens(bank, &TVoucherScreen::PickBank);
    bankName_ = &add<ui::Label>("lblBankName", cheque_);
  }
  // The card panel needs mode 2 in the list, while the cheque panel comes with a non-empty list.
  // Modes {0, 1} build only the cheque panel; {0, 1, 2} build both.
  const bool cards = std::find(vdecl_.PayModes.begin(), vdecl_.PayModes.end(), 2) != vdecl_.PayModes.end();
  if (cards) {
    card_ = &add<ui::Panel>("P3");
    card_->Alignment = ui::Align::Top;
    card_->ChildLayout = ui::Layout::Grid;
    card_->Columns = 4;
    card_->Gap = 4;
    card_->Padding = 6;
    add<ui::Label>("lblCard_type", card_).Caption = ui::BiStr("نوع البطاقة", "Card type");
    cardType_ = &add<ui::LookupCombo>("cbCard_type", card_);
    add<ui::Label>("lblCard_no", card_).Caption = ui::BiStr("رقم البطاقة", "Card no.");
    // The card number is kept with the cheque number.
    auto& no = add<ui::DBEdit>("xCard_no", card_);
    no.bind(&Header(), "Check_id");
    no.MaxLength = 20;
  }
  OnHeaderField(PartyField(), [this](db::Field&) { showNames(); });
  // A typed bank number names the cheque's bank as the picker does.
  OnHeaderField("Bank_ID", [this](db::Field& f) {
    // Runs only while the header is being edited, so loading a saved voucher does not rewrite its
    // Check_bank. An unknown bank number stores an empty name, and CheckHeader later refuses a
    // cheque with no bank name.
    db::Dataset& h = Header();
    if (h.IsEditing() && !f.IsNull()) {
      const auto r = ReadOrFail(Db(), "SELECT Bank_name FROM Banks WHERE Bank_id = ?", {f.AsValue()});
      h.FieldByName("Check_bank").setValue(!r.rows.empty() ? r.rows[0][0] : db::Value(""));
    }
    showNames();
  });
  OnHeaderField("Pay_mode", [this](db::Field&) { payModeChanged(); });
}

const std::string& TVoucherScreen::PartyField() const { return vdecl_.Vendor ? kVendor : kCust; }

// For Either this returns Debits, which is not a meaningful answer there. The constructor and
// PresetForInvoice therefore rule out Either before they ask.
const std::string& TVoucherScreen::AmountField() const {
  return vdecl_.Amount == TVoucherAmount::Credits ? kCredits : kDebits;
}

// Opens the picker on a plain space; with Shift, Ctrl or Alt the key is left alone. Marking it
// handled keeps the space from being treated as input to a number box.
void TVoucherScreen::spaceOpens(ui::DBEdit& box, void (TVoucherScreen::*picker)()) {
  box.Keys = {" "};
  box.OnKeyDown = [this, picker](ui::KeyEvent& k) {
    if (k.shift || k.ctrl || k.alt || k.key != " ") return;
    k.handled = true;
    (this->*picker)();
  };
}

// Ends the current action with a numbered message. A non-zero invoice replaces the "@" in the
// text, so refuse(6, 40) names invoice 40. The throw after RaiseError keeps the [[noreturn]]
// promise, and callers rely on it by not returning after a refusal.
[[noreturn]] void TVoucherScreen::refuse(int number, int invoice) {
  std::string text = Fx.GetItem(number);
  if (invoice) text = ReplaceStr(text, "@", std::to_string(invoice), 0);
  RaiseError(text, this);
  throw ui::Abort{};
}

// ---- opening and the list ----

void TVoucherScreen::OpenLookups() {
  // Joins the declared modes into the IN list, {0, 1, 2} becoming "0,1,2". The combo exists only
  // when PayModes has entries, so the list cannot be empty, which would be invalid SQL.
  if (payMode_) {
    std::string modes;
    for (int m : vdecl_.PayModes) modes += (modes.empty() ? "" : ",") + std::to_string(m);
    payMode_->Link.bind(&Header(), "Pay_mode");
    SetupLookupComboX60(this, *payMode_, payModes_, "Name_e", "Name_a", "Item_id", "Pay_mode",
                        "SELECT * FROM LPayMethod WHERE Item_id IN (" + modes + ") ORDER BY Item_id");
  }
  if (cardType_) {
    cardType_->Link.bind(&Header(), "Card_type");
    SetupLookupComboX60(this, *cardType_, cardTypes_, "Name_e", "Name_a", "Item_id", "Card_type",
                        "SELECT * FROM LCCard ORDER BY Item_id");
  }
}

void TVoucherScreen::ListStatement(std::string& sql, db::Params& params) const {
  const TUniMainModule* m = UniMainModule();
  // Deleted vouchers are listed only when the session's settings ask for them; with no session or
  // no settings loaded they stay hidden.
  const bool showDeleted = m && m->SetupData && m->SetupData->Show_Del_Document;
  // Every store's vouchers; the party column tells the screen's vouchers from others of
  // the same type.
  sql = "SELECT * FROM Vouchers WHERE (Trans_type = ?) AND (" + PartyField() + " >= 0)";
  params = {Decl().Type};
  if (!showDeleted) sql += " AND (Deleted = 0)";
  sql += " ORDER BY Trans_id";
}

void TVoucherScreen::HeaderDefaults(db::Dataset& h) {
  // Skips a default whose column is absent, so a Vouchers table without an optional field still
  // opens. Source_id starts at 0, meaning no invoice, and must be replaced before CheckHeader
  // accepts the voucher.
  auto set = [&h](const std::string& name, const db::Value& v) {
    if (db::Field* f = h.FindField(name)) f->setValue(v);
  };
  set(kDebits, Currency());
  set(kCredits, Currency());
  set("Pay_mode", 0);
  set("Source_type", SettledInvoiceType(Decl().Type));
  set("Source_id", 0);
  set("Bank_ID", 0);
  set("Card_type", 0);
  // A customer voucher never names a vendor, nor a vendor voucher a customer.
  set(vdecl_.Vendor ? kCust : kVendor, -1);
  set("User_id", SessionUserId());
}

void TVoucherScreen::DocumentChanged() {
  showNames();
  payModeChanged();
}

void TVoucherScreen::showNames() {
  db::Dataset& h = Header();
  // Returns an empty name for a closed header, a null number, a missing connection, a failed query
  // or an unknown row. It raises nothing, because a name that cannot be read should not stop the
  // user from moving between vouchers.
  auto name = [&](const std::string& table, const std::string& key, const std::string& a, const std::string& e,
                  const std::string& field) -> std::string {
    const db::Field* f = h.Active() ? h.FindField(field) : nullptr;
    if (!f || f->IsNull()) return {};
    Tx11AdoConnection* conn = SessionConn();
    if (!conn || !conn->Db()) return {};
    const auto r = conn->Db()->query("SELECT " + a + ", " + e + " FROM " + table + " WHERE " + key + " = ?",
                                     {f->AsValue()});
    if (!r.ok || r.rows.empty()) return {};
    // Column 0 is the first name column of the query and serves right-to-left sessions; column 1
    // serves the others. The language is settled here, so the captions below carry the same text
    // twice.
    return r.rows[0][SessionIsRTL() ? 0 : 1].AsString();
  };
  const TDocumentParty& p = Decl().Party;
  const std::string party = name(p.Table, p.IdColumn, p.NameAColumn, p.NameEColumn, PartyField());
  partyName_->Caption = ui::BiStr(party, party);
  if (bankName_) {
    const std::string bank = name("Banks", "Bank_id", "Bank_name", "Bank_nameE", "Bank_ID");
    bankName_->Caption = ui::BiStr(bank, bank);
  }
}

void TVoucherScreen::payModeChanged() {
  db::Dataset& h = Header();
  const db::Field* f = h.Active() ? h.FindField("Pay_mode") : nullptr;
  // A closed header or an empty mode counts as 0, cash, and hides both panels. Only the panels
  // change: values already entered in the fields behind them are kept.
  const int mode = f && !f->IsNull() ? static_cast<int>(f->AsInteger()) : 0;
  if (cheque_) {
    cheque_->Visible = mode == 1;
    cheque_->Enabled = mode == 1;
  }
  if (card_) {
    card_->Visible = mode == 2;
    card_->Enabled = mode == 2;
  }
}

// ---- saving ----

void TVoucherScreen::CheckHeader(db::Dataset& h) {
  // The order of the checks matters: each refusal leaves by an exception, and later steps use what
  // earlier ones proved. The party has to be known before the invoice, because the invoice is
  // searched among that party's own.
  db::Connection& c = Db();
  const int date = static_cast<int>(h.FieldByName(Decl().DateField).AsInteger());
  if (date <= 0 || !IsValidDateInt(date)) refuse(3);
  const db::Field& partyField = h.FieldByName(PartyField());
  const int party = partyField.IsNull() ? -1 : static_cast<int>(partyField.AsInteger());
  if (party < 0) refuse(4);
  const TDocumentParty& p = Decl().Party;
  const auto known = c.query("SELECT COUNT(*) FROM " + p.Table + " WHERE " + p.IdColumn + " = ?", {party});
  if (!known) RaiseDbError(known.error, this);
  if (known.scalar().AsInteger() == 0) refuse(4);
  const db::Field& sourceField = h.FieldByName("Source_id");
  // A null number becomes 0 and is refused with the rest below 1, so a voucher that passes here
  // names an invoice to settle.
  const int invoice = sourceField.IsNull() ? 0 : static_cast<int>(sourceField.AsInteger());
  if (invoice < 1) refuse(116);
  // The invoice of that number of the party; where numbers repeat between stores, the one
  // of the voucher's store when it names one.
  db::Field* storeField = h.FindField("Source_Store_id");
  const int store = storeField && !storeField->IsNull() ? static_cast<int>(storeField->AsInteger()) : -1;
  // The CASE puts the voucher's own store first, then the lowest store number. With invoice 40 in
  // stores 1 and 3, a voucher naming store 3 gets store 3; one naming no store (-1) gets store 1.
  // If the named store has no such invoice of this party, the first other store's is taken.
  const auto inv = c.query("SELECT Store_id, Deleted FROM Trans_a WHERE (Trans_type = ?) AND (Trans_ID = ?) AND (" +
                               PartyField() + " = ?) ORDER BY CASE WHEN Store_id = ? THEN 0 ELSE 1 END, Store_id",
                           {SettledInvoiceType(Decl().Type), invoice, party, store});
  if (!inv) RaiseDbError(inv.error, this);
  if (inv.rows.empty()) refuse(6, invoice);
  if (inv.rows[0][1].AsInteger() != 0) refuse(7, invoice);
  // Writes the store found back into the header. TVoucherPosting narrows its update by store only
  // when one is recorded; otherwise it would match that invoice number in every store.
  if (storeField) storeField->setAsInteger(static_cast<int>(inv.rows[0][0].AsInteger()));
  if (h.FindField("Source_type")) h.FieldByName("Source_type").setAsInteger(SettledInvoiceType(Decl().Type));

  const Currency debits = FieldAsCurr(h.FieldByName(kDebits), false);
  const Currency credits = FieldAsCurr(h.FieldByName(kCredits), false);
  if (vdecl_.Amount == TVoucherAmount::Either) {
    // Negative amounts are refused first, so the tests below need only tell zero from positive.
    // Debits 50 with credits 0 passes; 0 with 0, or 50 with 50, gets message 9.
    if (debits < Currency() || credits < Currency() || !debits.inRange() || !credits.inRange()) refuse(8);
    const bool none = debits == Currency() && credits == Currency();
    const bool both = debits > Currency() && credits > Currency();
    if (none || both) refuse(9);
  } else {
    // Only the side this kind of voucher uses is tested, and zero is refused too, since such a
    // voucher would settle nothing.
    const Currency amount = vdecl_.Amount == TVoucherAmount::Credits ? credits : debits;
    if (amount <= Currency() || !amount.inRange()) refuse(8);
  }
  const db::Field* modeField = h.FindField("Pay_mode");
  const int mode = modeField && !modeField->IsNull() ? static_cast<int>(modeField->AsInteger()) : 0;
  if (!vdecl_.PayModes.empty() && mode == 1) {
    const int due = static_cast<int>(h.FieldByName("Check_date").AsInteger());
    // The bank is tested by its name in Check_bank, not by Bank_ID; the Bank_ID handler fills that
    // name when the number is found in Banks.
    if (Blank(h, "Check_id") || due <= 0 || !IsValidDateInt(due) || Blank(h, "Check_bank")) refuse(9);
  }
  if (!vdecl_.PayModes.empty() && mode == 2) {
    const db::Field* card = h.FindField("Card_type");
    // Card type 0 is the default set for a new voucher, so it counts as not chosen. Check_id holds
    // the card number here.
    if (!card || card->IsNull() || card->AsInteger() == 0 || Blank(h, "Check_id")) refuse(10);
  }
  if (vdecl_.RemarkRequired && h.FieldByName("Remarks").AsString().empty()) refuse(14);
}

namespace {

// Turns the header into the values the posting works with, either as stored (old) or as now
// edited. Both readings must go through here so that what is taken back matches what was once
// applied.
TVoucherValues ValuesOf(const db::Dataset& h, int type, const std::string& party, bool old) {
  TVoucherValues v;
  v.Trans_type = type;
  v.Trans_date = IntOf(h.FieldByName("Trans_date"), old);
  v.Party = IntOf(h.FieldByName(party), old);
  v.Debits = FieldAsCurr(h.FieldByName("Debits"), old);
  v.Credits = FieldAsCurr(h.FieldByName("Credits"), old);
  const int mode = IntOf(h.FieldByName("Pay_mode"), old);
  v.Pay_mode = mode < 0 ? 0 : mode;  // an empty pay mode counts as cash
  // An empty number reads as -1 and is raised to 0, the posting's mark for no invoice.
  v.Source_id = std::max(0, IntOf(h.FieldByName("Source_id"), old));
  v.Source_Store_id = h.FindField("Source_Store_id") ? IntOf(h.FieldByName("Source_Store_id"), old) : -1;
  return v;
}

}  // namespace

// Called with TakeBack first when a saved voucher is changed. For a cash receipt edited from 100
// to 120 in the same month, the first step only remembers 100; the second posts one cash move of
// -100 + 120 = 20.
void TVoucherScreen::PostHeader(db::Dataset& h, TPosting p) {
  if (p == TPosting::TakeBack) {
    // Taken back together with the application below, so the cash box sees the net move.
    stored_ = std::make_shared<TStored>();
    stored_->values = ValuesOf(h, Decl().Type, PartyField(), true);
    return;
  }
  // Emptying stored_ limits the snapshot to one save; left in place, it would be taken back again
  // by the next one. Without a snapshot, Save applies only the new values, as for a new voucher.
  const std::shared_ptr<TStored> stored = std::move(stored_);
  stored_.reset();
  TUniMainModule* m = UniMainModule();
  if (!m || !m->CashAdm) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  TVoucherPosting posting(*m->CashAdm, Db(), SessionIsRTL());
  const TVoucherValues current = ValuesOf(h, Decl().Type, PartyField(), false);
  if (!posting.Save(stored ? &stored->values : nullptr, current)) {
    // A cash box that would go negative gets the screen's own message 117; other refusals show the
    // posting's text. Save has rolled back its own changes by then, and raising the error reports
    // the failure to the caller.
    if (posting.CashRefused) refuse(117);
    RaiseError(posting.ErrorMsg, this);
  }
}

// DeleteVoucher finds the voucher by type and number and does the whole cancellation, so nothing
// is passed from the header and TVoucherPosting is not involved.
void TVoucherScreen::CancelDocument(const TDocumentKey& key) {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->CashAdm) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  if (!m->CashAdm->DeleteVoucher(key.Trans_type, key.Trans_id, SessionIsRTL())) RaiseError(m->CashAdm->ErrorMsg, this);
}

// ---- pickers ----

void TVoucherScreen::checkPicker() {
  // Runs before a picker opens. With no open header there is nothing to fill, so it stops without
  // a message; a deleted or posted voucher and a missing edit permission are reported.
  if (!Header().Active()) throw ui::Abort{};
  if (IsDeleted()) refuse(1);
  if (IsPosted()) refuse(15);
  CheckEditPermission(Decl().ScreenKey);
}

namespace {

// Runs fn on the voucher screen later, while it is open and its user still logged in.
template <class F>
std::function<void(int)> OnScreen(std::function<void(std::function<void(TDocumentScreen&)>)> later, F fn) {
  return [later, fn](int id) {
    later([&](TDocumentScreen& s) {
      if (auto* v = dynamic_cast<TVoucherScreen*>(&s)) fn(*v, id);
    });
  };
}

}  // namespace

void TVoucherScreen::PickParty() {
  checkPicker();
  const auto& picker = vdecl_.Vendor ? VoucherPickers().Vendor : VoucherPickers().Customer;
  if (!picker) {
    // Until the party list is installed the number is typed in the box.
    if (vdecl_.Vendor)
      RaiseError(LangText("قائمة الموردين غير متاحة. اكتب رقم المورد.",
                          "The vendors' list is not available: type the vendor's number."),
                 this);
    else
      RaiseError(LangText("قائمة العملاء غير متاحة. اكتب رقم العميل.",
                          "The customers' list is not available: type the customer's number."),
                 this);
  }
  picker(OnScreen(Later(*this), [](TVoucherScreen& v, int id) {
    // Party 0 is accepted, as in CheckHeader; a negative number changes nothing.
    if (id >= 0) v.SetParty(id);
  }));
}

void TVoucherScreen::PickInvoice() {
  checkPicker();
  const db::Field& f = Header().FieldByName(PartyField());
  const int party = f.IsNull() ? -1 : static_cast<int>(f.AsInteger());
  // The picker lists one party's invoices, so a party must be chosen first. An answer of 0 is
  // ignored below because 0 means no invoice.
  if (party < 0) refuse(4);
  OpenInvoicePicker(party, OnScreen(Later(*this), [](TVoucherScreen& v, int id) {
                      if (id > 0) v.SetInvoice(id);
                    }));
}

void TVoucherScreen::PickBank() {
  checkPicker();
  if (!VoucherPickers().Bank) {
    RaiseError(LangText("قائمة البنوك غير متاحة. اكتب رقم البنك.",
                        "The banks' list is not available: type the bank's number."),
               this);
  }
  VoucherPickers().Bank(OnScreen(Later(*this), [](TVoucherScreen& v, int id) {
    if (id >= 0) v.SetBank(id);
  }));
}

// An invoice number chosen earlier is kept. CheckHeader looks it up again under the new party and
// refuses it if that party has no such invoice.
void TVoucherScreen::SetParty(int id) {
  db::Dataset& h = Header();
  if (!h.IsEditing()) h.Edit();
  h.FieldByName(PartyField()).setAsInteger(id);
  showNames();
}

void TVoucherScreen::SetInvoice(int Trans_id) {
  db::Dataset& h = Header();
  if (!h.IsEditing()) h.Edit();
  h.FieldByName("Source_id").setAsInteger(Trans_id);
  h.FieldByName("Source_type").setAsInteger(SettledInvoiceType(Decl().Type));
  const db::Field& party = h.FieldByName(PartyField());
  // The caller supplies only a number, so the store is looked up here, the lowest one first. With
  // no match, or an empty party, Source_Store_id keeps its value and CheckHeader settles it at
  // saving.
  const auto r = ReadOrFail(Db(), "SELECT Store_id FROM Trans_a WHERE (Trans_type = ?) AND (Trans_ID = ?) AND (" +
                                PartyField() + " = ?) ORDER BY Store_id",
                            {SettledInvoiceType(Decl().Type), Trans_id, party.AsValue()});
  if (!r.rows.empty()) h.FieldByName("Source_Store_id").setValue(r.rows[0][0]);
}

void TVoucherScreen::SetBank(int Bank_id) {
  db::Dataset& h = Header();
  if (!h.IsEditing()) h.Edit();
  h.FieldByName("Bank_ID").setAsInteger(Bank_id);  // its handler names the bank
}

// Starts a voucher for a given invoice. The party is set before SetInvoice because the store
// lookup there filters by it.
void TVoucherScreen::PresetForInvoice(int party, int invoice, Currency amount) {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  // Never into a saved voucher: its pending edits are saved first, then a new one begins.
  if (h.State() == db::DatasetState::Edit) h.Post();
  // After a posted edit, or from a voucher only being viewed, a new row is appended. A new voucher
  // already begun is reused and its party and invoice overwritten.
  if (h.State() != db::DatasetState::Insert) h.Append();
  h.FieldByName(PartyField()).setAsInteger(party);
  SetInvoice(invoice);
  // For Either the amount is not filled in, since nothing here says which side it belongs to; the
  // user enters it.
  if (vdecl_.Amount != TVoucherAmount::Either) h.FieldByName(AmountField()).setAsCurrency(amount);
  showNames();
}
