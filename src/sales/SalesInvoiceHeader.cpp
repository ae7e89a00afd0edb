// The sales invoice's header: its defaults, the derived net and the couplings of its
// amounts, its checks, its postings (customer ledger, receipt voucher and cash box), the
// totals after a line change, and the customer it remembers per user.
#include <exception>
#include <string>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/PostingDifference.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "sales/SaleLines.h"
#include "sales/SaleMoney.h"
#include "sales/SalesInvoice.h"

namespace {

// The rows of Settings that keep, per user, the customer and main customer of the user's
// last saved invoice.
constexpr int kLastCustomerSetting = 9701;
constexpr int kLastMainCustomerSetting = 9702;

std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

db::Connection& connection() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db())
    RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

TCashLedger& ledger() {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->CashAdm)
    RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  return *m->CashAdm;
}

const TAppSetupDataRec* setup() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

void execOrRaise(const std::string& sql, const db::Params& p) {
  auto r = connection().exec(sql, p);
  if (!r) RaiseDatabaseError(r.error, sql);
}

int readUserSetting(int id, int fallback) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return fallback;
  auto r = conn->Db()->query("SELECT Setting_value FROM Settings WHERE Setting_id = ? AND Dept_ID = 0 AND User_ID = ?",
                             {id, SessionUserId()});
  if (!r || r.empty() || r.rows[0][0].isNull()) return fallback;
  const std::string text = Trim(r.rows[0][0].AsString());
  try {
    std::size_t used = 0;
    const int v = std::stoi(text, &used);
    return used == text.size() ? v : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

// One statement that inserts the user's row or rewrites it: several browsers of one user
// saving at once never meet on the row's key. The value the screen wrote last is not
// written again: every line save re-saves the header.
void writeUserSetting(int id, const char* name, int value, TRememberedSettings& written) {
  const int user = SessionUserId();
  if (written.Holds(id, user, value)) return;
  db::Connection& c = connection();
  const std::string sql = c.dialect().upsert("Settings", {"Setting_id", "Setting_name", "Setting_value", "Dept_ID", "User_ID"},
                                             {"Setting_id", "Dept_ID", "User_ID"});
  const auto r = c.exec(sql, {id, std::string(name), std::to_string(value), 0, user});
  if (!r) RaiseDatabaseError(r.error, sql);
  written.Written(c, id, user, value);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Defaults and derived values

void TSalesInvoice::HeaderDefaults(db::Dataset& h) {
  headerGuard_ = true;
  h.FieldByName("book_id").setAsInteger(0);
  for (const char* f : {"Amount", "Items_cost", "Disc_a", "Disc_b", "Extra_cost", "Net_cost", "Cust_Bear_Percent",
                        "Cust_Bear_Amount"})
    h.FieldByName(f).setAsCurrency(Currency{});
  h.FieldByName("Postponed").setAsInteger(0);
  h.FieldByName("TaxAmount").setAsFloat(0);
  const TAppSetupDataRec* s = setup();
  h.FieldByName("TaxPercent").setAsFloat(s ? s->SalesTax.toDouble() : 0);
  h.FieldByName("Cust_Bear_Bill_ID").setAsString("0");
  h.FieldByName("Main_Cust_id").setAsInteger(readUserSetting(kLastMainCustomerSetting, -2));
  h.FieldByName("Cust_id").setAsInteger(readUserSetting(kLastCustomerSetting, 0));
  h.FieldByName("Pay_Method_no").setAsInteger(1);
  headerGuard_ = false;
  showCustomer();
}

void TSalesInvoice::deriveNet(db::Dataset& h) {
  sales::WriteSaleTotals(h, sales::SaleTotals(h, MoneySums(), sales::SettingsRounding()));
}

void TSalesInvoice::bindHeaderRules() {
  // Each rule sets the values it couples under the guard, so they start no other rule.
  auto rule = [this](std::function<void(db::Dataset&)> fn) {
    return [this, fn](db::Field&) {
      if (headerGuard_) return;
      headerGuard_ = true;
      try {
        fn(Header());
        deriveNet(Header());
      } catch (...) {
        headerGuard_ = false;
        throw;
      }
      headerGuard_ = false;
      showRemainder();
    };
  };
  OnHeaderField("Disc_a", rule(sales::DiscountPercentFollows));
  OnHeaderField("Disc_b", rule(sales::DiscountAmountFollows));
  OnHeaderField("Items_cost", rule(sales::DiscountAmountFollows));
  OnHeaderField("Extra_cost", rule([](db::Dataset&) {}));
  OnHeaderField("Cust_Bear_Amount", rule([this](db::Dataset& h) {
    deriveNet(h);
    const Currency net = h.FieldByName("Net_cost").AsCurrency();
    if (net > Currency{})
      h.FieldByName("Cust_Bear_Percent").setAsCurrency(sales::PercentOf(h.FieldByName("Cust_Bear_Amount").AsCurrency(), net));
  }));
  OnHeaderField("Cust_Bear_Percent", rule([this](db::Dataset& h) {
    deriveNet(h);
    const Currency net = h.FieldByName("Net_cost").AsCurrency();
    if (net > Currency{})
      h.FieldByName("Cust_Bear_Amount").setAsCurrency(sales::AmountOf(h.FieldByName("Cust_Bear_Percent").AsCurrency(), net));
  }));
  OnHeaderField("Cust_id", [this](db::Field&) { showCustomer(); });
}

void TSalesInvoice::showCustomer(bool unlessSame) {
  if (!edtCust_Code_ || !Header().Active()) return;
  const int cust = Header().FieldByName("Cust_id").IsNull() ? -1 : FieldInt(Header().FieldByName("Cust_id"));
  if (unlessSame && shown_.Valid && shown_.Cust_id == cust) {
    edtCust_Code_->Text = shown_.Code;
    return;
  }
  std::string code, name;
  if (cust >= 0) {
    Tx11AdoConnection* conn = SessionConn();
    if (conn && conn->Db()) {
      auto r = conn->Db()->query("SELECT Cust_Code, Cust_name, Cust_nameE FROM Customers WHERE Cust_id = ?", {cust});
      if (r && !r.empty()) {
        code = r.rows[0][0].AsString();
        name = LangText(r.rows[0][1].AsString(), r.rows[0][2].AsString());
      }
    }
  }
  edtCust_Code_->Text = code;
  lblCustName_->Caption = name;
  shown_ = {true, cust, code};
}

// ---------------------------------------------------------------------------------------
// Checks

void TSalesInvoice::resolveCustomerCode(db::Dataset& h) {
  const std::string code = Trim(edtCust_Code_->Text);
  db::Field& f = h.FieldByName("Cust_id");
  // The box still shows the code the screen put there for the header's customer.
  if (!code.empty() && shown_.Valid && code == shown_.Code && !f.IsNull() && FieldInt(f) == shown_.Cust_id) return;
  int cust = -1;
  if (!code.empty()) {
    auto r = SessionRead("SELECT Cust_id FROM Customers WHERE Cust_Code = ?", {code});
    if (r.size() != 1) RaiseError(Fx.GetItem(7), this);
    cust = static_cast<int>(r.rows[0][0].AsInteger());
  }
  if (f.IsNull() || FieldInt(f) != cust) f.setAsInteger(cust);
}

void TSalesInvoice::CheckHeader(db::Dataset& h) {
  const bool inserting = h.State() == db::DatasetState::Insert;
  if (h.FieldByName("Amount").IsNull()) h.FieldByName("Amount").setAsCurrency(Currency{});
  resolveCustomerCode(h);
  Tx11AdoConnection* conn = SessionConn();
  // The lookups check what this save changes: the re-save after every line keeps them.
  auto changed = [&](const char* field) {
    const db::Field& f = h.FieldByName(field);
    return inserting || f.OldValue() != f.AsValue();
  };
  const int store = FieldInt(h.FieldByName("Store_id"));
  if (changed("Store_id") && conn->DCount("Stores", "Store_id = ?", {store}) == 0) RaiseError(Fx.GetItem(19), this);
  if (!inserting && h.FieldByName("Store_id").OldValue() != h.FieldByName("Store_id").AsValue()) {
    TDocumentKey stored = CurrentKey();
    stored.Store_id = static_cast<int>(h.FieldByName("Store_id").OldValue().AsInteger());
    if (HasLines(stored)) RaiseError(Fx.GetItem(120), this);
  }
  const int type = FieldInt(h.FieldByName("Trans_type"));
  if (type != 7 && type != 11) h.FieldByName("Trans_type").setAsInteger(7);
  const double book = h.FieldByName("book_id").IsNull() ? 0 : h.FieldByName("book_id").AsFloat();
  // The book number's own index finds the few invoices that share it; the type's index
  // would walk every sale ("+" keeps SQLite from choosing it).
  if (book != 0 && (changed("book_id") || changed("Trans_type")) &&
      conn->DCount("Trans_a", "book_id = ? AND +Trans_type = ? AND Trans_ID <> ?",
                   {book, FieldInt(h.FieldByName("Trans_type")), FieldInt(h.FieldByName("Trans_ID"))}) > 0)
    RaiseError(Fx.GetItem(127), this);
  const int date = FieldInt(h.FieldByName("Trans_date"));
  if (date <= 0 || !IsValidDateInt(date)) RaiseError(Fx.GetItem(6), this);
  const int comm = FieldInt(h.FieldByName("Comm_id"));
  if (comm > 0 && changed("Comm_id") && conn->DCount("Commissary", "Comm_id = ? AND Is_active = 0", {comm}) > 0) RaiseError(Fx.GetItem(9), this);
  deriveNet(h);
  const Currency items = h.FieldByName("Items_cost").AsCurrency();
  const Currency discA = h.FieldByName("Disc_a").AsCurrency();
  const Currency discB = h.FieldByName("Disc_b").AsCurrency();
  if (items <= Currency{} && (discB > Currency{} || discA > Currency::fromInt(1))) RaiseError(Fx.GetItem(10), this);
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(Fx.GetItem(10), this);
  // A discount is taken off the goods: never below 0, never above them.
  if (discA < Currency{} || (items > Currency{} && discA > items)) RaiseError(Fx.GetItem(10), this);
  if (h.FieldByName("Extra_cost").AsCurrency() < Currency{}) RaiseError(Fx.GetItem(121), this);
  const int cust = FieldInt(h.FieldByName("Cust_id"));
  if (cust < -1) RaiseError(Fx.GetItem(128), this);
  const bool postponed = FieldInt(h.FieldByName("Postponed")) != 0;
  if (postponed && cust < 1) RaiseError(Fx.GetItem(125), this);
  const Currency amount = h.FieldByName("Amount").AsCurrency();
  if (amount > Currency{} && postponed) RaiseError(Fx.GetItem(130), this);
  if (amount > Currency{} && (inserting || !HasLines(CurrentKey()))) RaiseError(Fx.GetItem(119), this);
  if (amount > Currency{} && !inserting && h.FieldByName("Cust_id").OldValue() != h.FieldByName("Cust_id").AsValue())
    RaiseError(Fx.GetItem(133), this);
  // Only a paid amount is held against the net: a discount of up to 1.00 on an empty invoice
  // (a net of -1.00) is accepted while nothing is paid.
  if (amount > Currency{} && h.FieldByName("Net_cost").AsCurrency() < amount) RaiseError(Fx.GetItem(132), this);
}

// ---------------------------------------------------------------------------------------
// Postings

void TSalesInvoice::postCustomerLedger(db::Dataset& h, TPosting p) {
  // A save that keeps the type, customer and date moves that month of the customer's
  // ledger by the change of the net alone.
  const bool difference = documents::KeepsStored(h, {"Trans_type", "Cust_id", "Trans_date"});
  if (difference && p == TPosting::TakeBack) return;
  // A postponed sale (type 11) is on no ledger: taking it back from postponement posts its
  // net, once. A sale of type 7 posts here, postponed or not; its release posts nothing.
  if (IntFor(h.FieldByName("Trans_type"), p) == 11) return;
  // Customer -1 is no customer: nothing goes to a ledger. The cash customer 0 posts.
  const int cust = IntFor(h.FieldByName("Cust_id"), p);
  if (ValueFor(h.FieldByName("Cust_id"), p).isNull() || cust < 0) return;
  const int date = IntFor(h.FieldByName("Trans_date"), p);
  const Currency net = AmountFor(h.FieldByName("Net_cost"), p);
  TCashLedger& l = ledger();
  const Currency debits = p == TPosting::TakeBack ? -net
                          : difference             ? net - AmountFor(h.FieldByName("Net_cost"), TPosting::TakeBack)
                                                   : net;
  if (debits.isZero()) return;
  if (!l.UpdateCustLedger(cust, cust, date, date, debits, Currency{}, false)) RaiseError(l.ErrorMessage(), this);
}

void TSalesInvoice::PostHeader(db::Dataset& h, TPosting p) {
  if (p == TPosting::TakeBack) {
    postCustomerLedger(h, p);
    // The header is being removed (not saved again): its receipt goes with it.
    if (h.State() == db::DatasetState::Browse) removeReceipt(h);
    return;
  }
  if (h.FieldByName("book_id").IsNull() || h.FieldByName("book_id").AsFloat() < 1)
    h.FieldByName("book_id").setAsInteger(h.FieldByName("Trans_ID").AsInteger());
  postCustomerLedger(h, p);
  if (h.State() != db::DatasetState::Insert) postReceipt(h);
  rememberCustomer(h);
}

namespace {

struct TReceipt {
  bool found = false;
  int Cust_id = -1;
  int Trans_date = 0;
  Currency Credits;
};

TReceipt readReceipt(const db::Dataset& h, int voucher) {
  TReceipt r;
  auto q = SessionRead(
      "SELECT Cust_id, Trans_date, Credits FROM Vouchers WHERE Trans_type = 0 AND Trans_id = ? AND Source_type = ? "
      "AND Source_id = ?",
      {voucher, FieldInt(h.FieldByName("Trans_type")), FieldInt(h.FieldByName("Trans_ID"))});
  if (q.empty()) return r;
  r.found = true;
  r.Cust_id = q.rows[0][0].isNull() ? -1 : static_cast<int>(q.rows[0][0].AsInteger());
  r.Trans_date = static_cast<int>(q.rows[0][1].AsInteger());
  r.Credits = ValueMoney(q.rows[0][2]);
  return r;
}

}  // namespace

void TSalesInvoice::postReceipt(db::Dataset& h) {
  const Currency amount = h.FieldByName("Amount").AsCurrency();
  const int voucher = FieldInt(h.FieldByName("Voucher_id"));
  TCashLedger& l = ledger();
  const int date = FieldInt(h.FieldByName("Trans_date"));
  const int cust = FieldInt(h.FieldByName("Cust_id"));
  if (voucher <= 0) {
    if (amount <= Currency{}) return;
    db::Connection& c = connection();
    if (!c.lockNextKey("Vouchers", "Trans_id#0")) RaiseDbError(c.lastError());
    const std::int64_t next = SessionRead("SELECT MAX(Trans_id) FROM Vouchers WHERE Trans_type = 0", {}).scalar().AsInteger() + 1;
    if (next > 2147483647) RaiseError(LangText("لا توجد أرقام متاحة.", "No document numbers are left."));
    execOrRaise(
        "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Source_type, Pay_mode, Cust_id, Source_id, Debits, "
        "Credits, User_id, Source_Store_id) VALUES (0, ?, ?, 7, 0, ?, ?, 0, ?, ?, ?)",
        {static_cast<int>(next), date, cust, FieldInt(h.FieldByName("Trans_ID")), amount, SessionUserId(),
         FieldInt(h.FieldByName("Store_id"))});
    if (cust >= 0 && !l.UpdateCustLedger(cust, cust, date, date, Currency{}, amount, false))
      RaiseError(l.ErrorMessage(), this);
    if (!l.UpdateCashLedger(date, date, amount, Currency{}, SessionIsRTL(), false)) RaiseError(Fx.GetItem(131), this);
    h.FieldByName("Voucher_id").setAsInteger(next);
    h.FieldByName("Vou_Trans_type").setAsInteger(0);
    return;
  }
  // The receipt keeps its own customer and date; only the difference moves.
  const TReceipt r = readReceipt(h, voucher);
  const Currency diff = amount - r.Credits;
  if (!diff.isZero()) {
    if (r.Cust_id >= 0 && !l.UpdateCustLedger(r.Cust_id, r.Cust_id, r.Trans_date, r.Trans_date, Currency{}, diff, false))
      RaiseError(l.ErrorMessage(), this);
    if (!l.UpdateCashLedger(r.Trans_date, r.Trans_date, diff, Currency{}, SessionIsRTL(), false))
      RaiseError(Fx.GetItem(131), this);
  }
  const db::Params key = {voucher, FieldInt(h.FieldByName("Trans_type")), FieldInt(h.FieldByName("Trans_ID"))};
  if (amount <= Currency{}) {
    execOrRaise("DELETE FROM Vouchers WHERE Trans_type = 0 AND Trans_id = ? AND Source_type = ? AND Source_id = ?", key);
    h.FieldByName("Voucher_id").setValue(db::Value());
    h.FieldByName("Vou_Trans_type").setValue(db::Value());
  } else if (!diff.isZero()) {
    execOrRaise("UPDATE Vouchers SET Credits = ? WHERE Trans_type = 0 AND Trans_id = ? AND Source_type = ? AND Source_id = ?",
                {amount, voucher, key[1], key[2]});
  }
}

void TSalesInvoice::removeReceipt(db::Dataset& h) {
  const int voucher = FieldInt(h.FieldByName("Voucher_id"));
  if (voucher <= 0) return;
  const TReceipt r = readReceipt(h, voucher);
  TCashLedger& l = ledger();
  if (r.found && !r.Credits.isZero()) {
    if (r.Cust_id >= 0 &&
        !l.UpdateCustLedger(r.Cust_id, r.Cust_id, r.Trans_date, r.Trans_date, Currency{}, -r.Credits, false))
      RaiseError(l.ErrorMessage(), this);
    if (!l.UpdateCashLedger(r.Trans_date, r.Trans_date, -r.Credits, Currency{}, SessionIsRTL(), false))
      RaiseError(Fx.GetItem(131), this);
  }
  execOrRaise("DELETE FROM Vouchers WHERE Trans_type = 0 AND Trans_id = ? AND Source_type = ? AND Source_id = ?",
              {voucher, FieldInt(h.FieldByName("Trans_type")), FieldInt(h.FieldByName("Trans_ID"))});
}

void TSalesInvoice::rememberCustomer(const db::Dataset& h) {
  writeUserSetting(kLastCustomerSetting, "SalesInvoice.LastCustomer", FieldInt(h.FieldByName("Cust_id")), remembered_);
  if (!h.FieldByName("Main_Cust_id").IsNull())
    writeUserSetting(kLastMainCustomerSetting, "SalesInvoice.LastMainCustomer", FieldInt(h.FieldByName("Main_Cust_id")),
                     remembered_);
}

// ---------------------------------------------------------------------------------------
// Totals after a line change: the lines' sums kept by the frame.

void TSalesInvoice::RecomputeTotals(db::Dataset& h) {
  const documents::TLineSums sums = MoneySums();
  h.FieldByName("Items_cost").setAsCurrency(documents::Shown(sums.Goods));  // the discount follows its percent
  deriveNet(h);
  if (h.FieldByName("Net_cost").AsCurrency() < Currency{}) {
    headerGuard_ = true;
    for (const char* f : {"Net_cost", "Disc_a", "Disc_b"}) h.FieldByName(f).setAsCurrency(Currency{});
    headerGuard_ = false;
  }
}

// ---------------------------------------------------------------------------------------
// Locks

void TSalesInvoice::editableQuery(std::string& sql, db::Params& params) const {
  const db::Dataset& h = Header();
  const int type = FieldInt(h.FieldByName("Trans_type")), id = FieldInt(h.FieldByName("Trans_ID"));
  // One statement counts what settles the invoice: a live payment or adjustment voucher; a
  // live return, which is counted in the invoice's Amount, from which the invoice's own
  // receipt is made (while one stands, a save of the invoice would move that receipt and the
  // cash box by money that never came in); a receipt other than its own.
  const bool ownReceipt = !h.FieldByName("Voucher_id").IsNull();
  sql =
      "SELECT (SELECT COUNT(*) FROM Vouchers WHERE Trans_type IN (1, 2) AND Source_type = ? AND Source_id = ? "
      "AND Deleted = 0) + (SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 8 AND Sales_Trans_ID = ? AND "
      "Sales_Store_id = ? AND Sales_Trans_type = ? AND Deleted = 0)";
  params = {type, id, id, FieldInt(h.FieldByName("Store_id")), type};
  if (ownReceipt) {
    sql += " + (SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 0 AND Trans_id <> ? AND Source_type = ? AND "
           "Source_id = ? AND Deleted = 0)";
    params.insert(params.end(), {FieldInt(h.FieldByName("Voucher_id")), type, id});
  }
}

void TSalesInvoice::sendEditableRead() {
  // Inside the unit of work that saves a line the header's checks ask again whether the
  // invoice is settled; the question goes with the line's first statements instead of on
  // its own, after the customer's ledger lock that every settling voucher takes too.
  editableRead_.Forget();
  const db::Dataset& h = Header();
  Tx11AdoConnection* conn = SessionConn();
  if (!h.Active() || h.IsEmpty() || !conn || !conn->Db() || !conn->Db()->inUnitOfWork()) return;
  std::string sql;
  db::Params params;
  editableQuery(sql, params);
  editableRead_.Send(*conn->Db(), std::move(sql), std::move(params), {"Vouchers", "Trans_a"});
}

bool TSalesInvoice::InvoiceIsEditable() const {
  const db::Dataset& h = Header();
  if (!h.Active() || h.IsEmpty()) return true;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return true;
  db::Connection& c = *conn->Db();
  std::string sql;
  db::Params params;
  editableQuery(sql, params);
  // The count sent with this save's checks answers while nothing it counts can have moved
  // since: the same unit, no write of vouchers or invoices on this connection.
  auto sent = editableRead_.Take(c, sql, params);
  const auto r = sent && c.inUnitOfWork() ? std::move(*sent) : c.query(sql, params);
  return !r || r.empty() || r.rows[0][0].AsInteger() == 0;
}

void TSalesInvoice::askEditableAtEventEnd() {
  // Taking a line into edit asks whether the invoice is settled with the event's next
  // statement rather than on its own: typing a cell and leaving the row edits and saves
  // the line in one event, and the question then travels with the save's first exchange.
  // It is judged once the event's handler is done: on a settled invoice the edit is then
  // cancelled with the message, as when the edit itself was refused. A save of the line in
  // between asks again inside its unit of work, and is refused there.
  const db::Dataset& h = Header();
  Tx11AdoConnection* conn = SessionConn();
  ui::Session* s = ui::Session::current();
  if (!h.Active() || h.IsEmpty() || !conn || !conn->Db()) return;
  if (!s || !s->inEvent()) {
    if (!InvoiceIsEditable()) RaiseError(Fx.GetItem(18), this);
    return;
  }
  std::string sql;
  db::Params params;
  editableQuery(sql, params);
  if (editCheck_.Read) editCheck_.Read->withdraw();
  editCheck_.Read = conn->Db()->queryAfterNext(sql, params);
  const std::uint64_t asked = ++editCheck_.Asked;
  s->atEventEnd([later = Later(*this), read = editCheck_.Read, asked](bool failed) {
    later([&](TDocumentScreen& f) { static_cast<TSalesInvoice&>(f).judgeEditable(asked, failed); });
    read->withdraw();  // unanswered only when the screen went meanwhile
  });
}

void TSalesInvoice::judgeEditable(std::uint64_t asked, bool failed) {
  if (asked != editCheck_.Asked) return;  // a later edit asked again
  const std::shared_ptr<db::LaterRead> read = std::move(editCheck_.Read);
  if (!read) return;
  // A line saved or cancelled since needs no answer.
  db::Dataset& l = Lines();
  if (l.State() != db::DatasetState::Edit) return read->withdraw();
  // Sent now when no statement took it along; withdrawn by a save that failed, it is asked
  // again.
  const db::QueryResult& r = read->result();
  const bool settled = r ? !r.empty() && r.rows[0][0].AsInteger() != 0 : !InvoiceIsEditable();
  if (!settled) return;
  l.Cancel();
  if (!failed) RaiseError(Fx.GetItem(18), this);
}

void TSalesInvoice::checkHeaderLocks() {
  if (Lines().Active() && !Lines().IsEmpty() && Lines().FieldByName("Qty_in").AsCurrency() > Currency{})
    RaiseError(Fx.GetItem(16), this);
  if (IsDeleted()) RaiseError(Fx.GetItem(4), this);
  if (IsPosted()) RaiseError(Fx.GetItem(17), this);
  if (!InvoiceIsEditable()) RaiseError(Fx.GetItem(18), this);
}

void TSalesInvoice::CheckDelete(db::Dataset& h) {
  Tx11AdoConnection* conn = SessionConn();
  const int store = FieldInt(h.FieldByName("Store_id")), type = FieldInt(h.FieldByName("Trans_type")),
            id = FieldInt(h.FieldByName("Trans_ID"));
  if (conn->DCount("Trans_a", "Sales_Trans_ID = ? AND Sales_Store_id = ? AND Sales_Trans_type = ? AND Deleted = 0",
                   {id, store, type}) > 0)
    RaiseError(Fx.GetItem(18), this);
  // The invoice's own receipt counts too: a paid invoice is cancelled once its amount is 0.
  if (conn->DCount("Vouchers", "Trans_type IN (0, 1, 2) AND Source_type = ? AND Source_id = ? AND Deleted = 0",
                   {type, id}) > 0)
    RaiseError(Fx.GetItem(18), this);
}

void TSalesInvoice::ReleaseLinks(db::Dataset& h) {
  if (FieldInt(h.FieldByName("Off_Trans_id")) > 0)
    execOrRaise("UPDATE Offers_a SET Posted = 0, Invoice_id = NULL, Inv_Trans_type = NULL, Inv_Store_Id = NULL "
                "WHERE Trans_id = ? AND Store_id = ?",
                {FieldInt(h.FieldByName("Off_Trans_id")), FieldInt(h.FieldByName("Off_Store_id"))});
  if (FieldInt(h.FieldByName("V_Book_Id")) > 0)
    execOrRaise("UPDATE Trans_a SET Posted = 0, Sales_Trans_type = NULL, Sales_Trans_ID = NULL, Sales_Store_id = NULL "
                "WHERE Trans_id = ? AND Store_id = ? AND Trans_type = ?",
                {FieldInt(h.FieldByName("V_Book_Id")), FieldInt(h.FieldByName("V_Book_Store_ID")),
                 FieldInt(h.FieldByName("V_Book_Trans_type"))});
}

void TSalesInvoice::CancelDocument(const TDocumentKey& key) {
  // A postponed sale moved no stock: it is only marked cancelled.
  if (key.Trans_type == 11) {
    execOrRaise("UPDATE Trans_a SET Deleted = 1 WHERE Store_id = ? AND Trans_type = ? AND Trans_ID = ?",
                {key.Store_id, key.Trans_type, key.Trans_id});
    return;
  }
  TDocumentScreen::CancelDocument(key);
}

void TSalesInvoice::AutoPayCashInvoice() {
  const TAppSetupDataRec* s = setup();
  if (!s || !s->AutomaticInvoicePayment || !HasDocument()) return;
  db::Dataset& h = Header();
  if (h.IsEditing() || !HasLines(CurrentKey()) || h.FieldByName("Amount").AsCurrency() > Currency{} || IsDeleted() ||
      IsPosted() || FieldInt(h.FieldByName("Cust_id")) != 0 || !InvoiceIsEditable())
    return;
  h.Edit();
  h.FieldByName("Amount").setAsCurrency(h.FieldByName("Net_cost").AsCurrency());
  h.Post();
}
