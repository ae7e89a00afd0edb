/*
 * Supplies the pieces that sales document screens share: session reads, the store and
 * representative combos, the customer box, checks before saving, and the line grid. The customer
 * box writes only Cust_id on the header; the name shown follows from that field's handler, whether
 * the customer was typed or picked. The checks raise at the first rule broken, so a save that gets
 * past them has met them all. The grid's display columns rely on the calculated fields that
 * AddLineDisplay adds.
 */
#include "sales/SalesDocParts.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/ComboFillers.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentScreen.h"
#include "frame/documents/LineNames.h"
#include "frame/security/AskedBy.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Panel.h"
#include "sales/SalesInvoice.h"

namespace sales {

db::Connection& SessionDb() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db())
    RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

db::QueryResult QueryOrRaise(const std::string& sql, const db::Params& p) { return SessionRead(sql, p); }

// Null until the session's settings are loaded, so callers have to test it.
const TAppSetupDataRec* Setup() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

// A screen that lacks one of the combos simply goes without it. The store list holds only the
// session's current store, while the representatives offered are the active ones. The datasets
// belong to the caller and have to outlive the combos that show them.
void OpenStoreAndRepCombos(TDocumentScreen& s, std::unique_ptr<db::Dataset>& stores, std::unique_ptr<db::Dataset>& comms) {
  const TUniMainModule* m = UniMainModule();
  if (auto* c = dynamic_cast<ui::LookupCombo*>(s.findComponent("xStoreName_"))) {
    SetupLookupCombo(&s, *c, stores, "NameE", "NameA", "Store_id", "Store_id",
                     "SELECT Store_id, Store_Name AS NameA, Store_NameE AS NameE FROM Stores WHERE Store_id = " +
                         std::to_string(m ? m->CurStore_id : 0));
    c->Link.bind(&s.Header(), "Store_id");
  }
  if (auto* c = dynamic_cast<ui::LookupCombo*>(s.findComponent("xComm_id_"))) {
    SetupLookupCombo(&s, *c, comms, "NameE", "NameA", "Comm_id", "Comm_id",
                     "SELECT Comm_id, Comm_name AS NameA, Comm_name AS NameE FROM Commissary WHERE Is_active <> 0 "
                     "ORDER BY Comm_id");
    c->Link.bind(&s.Header(), "Comm_id");
  }
}

// Must run before the other methods, which reach the header through screen_. The handlers hold
// this box by pointer, so it has to live as long as the screen can call them.
void TCustomerBox::Build(TDocumentScreen& s) {
  screen_ = &s;
  ui::Panel& p = s.HeaderPanel();
  s.add<ui::Label>("lblCust_Code", &p).Caption = ui::BiStr("العميل", "Customer ");
  code_ = &s.AddPartyCodeEdit("xCust_Code", [this] { Pick(); }, [this] { Typed(); });
  name_ = &s.add<ui::Label>("lblCust_name", &p);
  s.OnHeaderField("Cust_id", [this](db::Field&) { Show(); });
}

// A cancelled or posted document keeps its customer, and changing a stored one needs the Edit
// right. A new document needs no such right here.
void TCustomerBox::Pick() {
  TDocumentScreen& s = *screen_;
  if (!s.Header().Active() || (s.HasDocument() && (s.IsDeleted() || s.IsPosted()))) return;
  if (!s.IsNewDocument() && !HasPermission(s.Decl().ScreenKey, "Edit")) return;
  // The picker answers later, when this box may be gone, so the callback captures the screen's
  // pointer and not this. That pointer is only compared with the session's open forms until a
  // match shows it is still alive.
  TDocumentScreen* screen = screen_;
  const TAskedBy asker;
  ShowSalesCustomerPicker([screen, asker](int cust) {
    if (cust <= 0 || !asker.StillAsked()) return;
    // Written only while this screen is still the session's open one.
    for (ui::Form* f : ui::Session::current() ? ui::Session::current()->forms() : std::vector<ui::Form*>{})
      if (f == screen && !f->closed()) {
        db::Dataset& h = screen->Header();
        if (!h.IsEditing()) h.Edit();
        h.FieldByName("Cust_id").setAsInteger(cust);
      }
  });
}

// An unknown code sets the customer to -1 instead of raising, so the user can go on typing;
// CheckCustomerAndRep refuses it when the document is checked.
void TCustomerBox::Typed() {
  db::Dataset& h = screen_->Header();
  if (!h.Active()) return;
  const auto r = QueryOrRaise("SELECT Cust_id FROM Customers WHERE Cust_Code = ?", {code_->Text});
  if (!h.IsEditing()) h.Edit();
  h.FieldByName("Cust_id").setAsInteger(r.empty() ? -1 : static_cast<int>(r.rows[0][0].AsInteger()));
}

void TCustomerBox::Show() {
  const db::Dataset& h = screen_->Header();
  if (!name_ || !h.Active()) return;
  std::string code, name;
  if ((!h.IsEmpty() || h.IsEditing()) && !h.FieldByName("Cust_id").IsNull()) {
    // Queried directly and not through QueryOrRaise: this only feeds the display, so a failed read
    // leaves the name blank and does not interrupt the user.
    const auto r = SessionDb().query("SELECT Cust_Code, Cust_name, Cust_nameE FROM Customers WHERE Cust_id = ?",
                                     {FieldInt(h.FieldByName("Cust_id"))});
    if (r && !r.empty()) {
      code = r.rows[0][0].AsString();
      name = LangText(r.rows[0][1].AsString(), r.rows[0][2].AsString());
    }
  }
  // During an edit the code box is left alone, otherwise a code that matches no customer would be
  // wiped while the user is correcting it.
  if (code_->Text != code && !h.IsEditing()) code_->Text = code;
  name_->Caption = name;
}

// A missing customer, a null one and an id of 0 or less share one text, while a null Is_Active
// counts as suspended. A representative of 0 or less means none was chosen and skips that check.
void CheckCustomerAndRep(const db::Dataset& h, const TPartyTexts& texts, TDocumentScreen* screen) {
  const int cust = h.FieldByName("Cust_id").IsNull() ? -1 : FieldInt(h.FieldByName("Cust_id"));
  if (cust <= 0) RaiseError(texts.BadCustomer, screen);
  const auto c = QueryOrRaise("SELECT Is_Active FROM Customers WHERE Cust_id = ?", {cust});
  if (c.size() != 1) RaiseError(texts.BadCustomer, screen);
  if (c.rows[0][0].isNull() || c.rows[0][0].AsInteger() == 0) RaiseError(texts.SuspendedCustomer, screen);
  const int comm = FieldInt(h.FieldByName("Comm_id"));
  if (comm > 0 &&
      QueryOrRaise("SELECT COUNT(*) FROM Commissary WHERE Comm_id = ? AND Is_active = 0", {comm}).scalar().AsInteger() > 0)
    RaiseError(texts.SuspendedRep, screen);
}

// The date is an integer; 0, which a header without a date may hold, is refused before the
// calendar check.
void CheckStoreAndDate(const db::Dataset& h, const std::string& storeText, const std::string& dateText,
                       TDocumentScreen* screen) {
  if (QueryOrRaise("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {FieldInt(h.FieldByName("Store_id"))}).scalar().AsInteger() == 0)
    RaiseError(storeText, screen);
  const int date = FieldInt(h.FieldByName("Trans_date"));
  if (date <= 0 || !IsValidDateInt(date)) RaiseError(dateText, screen);
}

// Without goods, a discount amount of up to 1 is let through: 1 passes and 1.01 is refused, as is
// any percent above 0. With goods, the percent may run from 0 to 100, both included.
void CheckHeaderDiscount(db::Dataset& h, const std::string& text, TDocumentScreen* screen, bool& guard) {
  const Currency discA = FieldMoney(h.FieldByName("Disc_a")), discB = FieldMoney(h.FieldByName("Disc_b"));
  if (FieldMoney(h.FieldByName("Items_cost")) <= Currency{} && (discB > Currency{} || discA > Currency::fromInt(1))) {
    // The guard tells the screen's field handlers that these writes are not the user's. It is
    // lowered before RaiseError, which does not return, or it would stay raised.
    guard = true;
    h.FieldByName("Net_cost").setAsCurrency(Currency{});
    h.FieldByName("Disc_b").setAsCurrency(Currency{});
    guard = false;
    RaiseError(text, screen);
  }
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(text, screen);
}

// ItemName, UnitName, Exp_datestr and Gross are read-only because they are calculated for display
// and have no stored column to take an edit. Their names must match those in AddLineDisplay.
void AddLineColumns(TDocumentScreen& s, bool Batches, const TLineCaptions& c) {
  ui::DBGrid& g = s.Grid();
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item code"), 100);
  g.addColumn("ItemName", ui::BiStr("اسم الصنف", "Item name"), 200).ReadOnly = true;
  if (Batches) {
    g.addColumn("Batch_id", c.Batch, 70);
    g.addColumn("Exp_datestr", ui::BiStr("الصلاحية", "Exp. date"), 90).ReadOnly = true;
  }
  g.addColumn("UnitName", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 70);
  g.addColumn("Disc_a", c.DiscA, 70);
  g.addColumn("Disc_b", c.DiscB, 60);
  g.addColumn("Gross", c.Gross, 90).ReadOnly = true;
}

// ArabicNames fixes the names to Arabic whatever the session's language. The choice is captured
// when the handler is set, so changing it means calling this again.
void AddLineDisplay(db::Dataset& l, bool ArabicNames) {
  for (const char* f : {"ItemName", "UnitName", "Exp_datestr"}) l.AddCalcField(f, db::FieldType::Text, 100);
  l.AddCalcField("Gross", db::FieldType::Currency);
  l.OnCalcFields = [ArabicNames](db::Dataset& d) {
    const documents::TLineNames n = documents::ShownLineNames(SessionDb(), d);
    d.FieldByName("ItemName").setAsString(ArabicNames ? n.ItemA : LangText(n.ItemA, n.ItemE));
    d.FieldByName("UnitName").setAsString(ArabicNames ? n.UnitA : LangText(n.UnitA, n.UnitE));
    // Looked up with FindField because some line tables have no expiry column; an expiry of 0
    // means none and shows as blank.
    if (db::Field* e = d.FindField("Exp_date")) {
      const int exp = FieldInt(*e);
      d.FieldByName("Exp_datestr").setAsString(exp == 0 ? std::string() : SessionDateText(exp));
    }
    // Price 10 less discount 1 at quantity 3 shows 27. VAT is not part of it.
    d.FieldByName("Gross").setAsCurrency((FieldMoney(d.FieldByName("Price")) - FieldMoney(d.FieldByName("Disc_a")))
                                             .mul(FieldMoney(d.FieldByName("Qty")), db::Rounding::HalfEven));
  };
}

// Starts the next document only once the current one has lines, so repeated calls do not pile up
// blank headers. A header still being inserted is kept, since appending would leave it.
void AddAfterLines(TDocumentScreen& s) {
  db::Dataset& h = s.Header();
  if (!h.Active()) return;
  if (h.IsEmpty()) {
    h.Append();
    return;
  }
  if (h.State() == db::DatasetState::Insert || !s.HasLines(s.CurrentKey())) return;
  h.Append();
}

}  // namespace sales
