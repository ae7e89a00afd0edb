// The purchase invoice's header: its defaults, the derived net and the discount coupling,
// its checks, its postings (vendor ledger, the invoice's own payment voucher and the main
// cash box), the totals after a line change, its edit and delete locks, and the release of
// its purchase order.
#include <string>
#include <utility>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/schema/MasterReferences.h"
#include "foundation/schema/NamedRecordChecks.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/HeaderMoneyWriter.h"
#include "frame/documents/PostingDifference.h"
#include "frame/security/SecRecords.h"
#include "frame/vouchers/VoucherScreen.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/db/MissingRecord.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "purchasing/PurchaseInvoice.h"

namespace {

// Strips blanks, tabs and line ends at both ends and keeps those inside, so " V 12\t" gives "V
// 12". Text of blanks alone gives an empty string, which resolveVendor takes as no vendor.
std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// Raises instead of returning null, so callers can use the reference without a test of their own.
// showVendor does not go through here, because a missing connection should only leave its labels
// blank.
db::Connection& connection() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db())
    RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

// Like connection(), this ends in a message rather than a null, so the postings can call the
// ledger straight away.
TCashLedger& ledger() {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->CashAdm)
    RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  return *m->CashAdm;
}

// May return null, before a session or its settings exist. Callers then fall back to no rounding,
// a tax percent of 0, no general vendor and a cash box that is left alone.
const TAppSetupDataRec* setup() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

bool cashBoxFollows() {
  const TAppSetupDataRec* s = setup();
  return s && s->PurchaseAffectCashBox;
}

// A failed statement raises, so none of the posting steps after it run on a half-written state.
void execOrRaise(const std::string& sql, const db::Params& p) {
  auto r = connection().exec(sql, p);
  if (!r) RaiseDatabaseError(r.error, sql);
}

// A count that cannot be read refuses: it must never pass for "none".
std::int64_t countOrRaise(const std::string& sql, const db::Params& p) { return SessionRead(sql, p).scalar().AsInteger(); }

// The invoice's own payment voucher as it is stored.
struct TPayment {
  // Stays false when no row matches; Debits is then zero and Vendor_id -1, the value for which the
  // vendor ledger is skipped.
  bool found = false;
  int Vendor_id = -1;
  int Trans_date = 0;
  Currency Debits;
};

TPayment readPayment(int voucher, int type, int id) {
  TPayment r;
  // The voucher number alone is not enough: the row must also name this invoice's type and number
  // as its source, so a voucher belonging to something else is not read as this payment.
  auto q = SessionRead(
      "SELECT Vendor_ID, Trans_date, Debits FROM Vouchers WHERE Trans_type = 6 AND Trans_id = ? AND Source_type = ? "
      "AND Source_id = ?",
      {voucher, type, id});
  if (q.empty()) return r;
  r.found = true;
  r.Vendor_id = q.rows[0][0].isNull() ? -1 : static_cast<int>(q.rows[0][0].AsInteger());
  r.Trans_date = static_cast<int>(q.rows[0][1].AsInteger());
  r.Debits = ValueMoney(q.rows[0][2]);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Defaults and derived values

void TPurchaseInvoice::HeaderDefaults(db::Dataset& h) {
  // The assignments below would otherwise start the coupled rules, which would derive a net from a
  // header that is only partly filled. The guard drops once all defaults are in.
  headerGuard_ = true;
  const TAppSetupDataRec* s = setup();
  h.FieldByName("book_id").setAsInteger(0);
  for (const char* f : {"Amount", "Items_cost", "Disc_a", "Disc_b", "Extra_cost", "Net_cost"})
    h.FieldByName(f).setAsCurrency(Currency{});
  // With the general vendor setting a new invoice starts on vendor 0, without it on -1. Since -1
  // means no vendor, showVendor looks nothing up for it and leaves the code and name blank.
  h.FieldByName("Vendor_id").setAsInteger(s && s->UseGeneralVendor ? 0 : -1);
  h.FieldByName("Pay_Method_no").setAsInteger(0);
  h.FieldByName("Postponed").setAsInteger(0);
  h.FieldByName("TaxAmount").setAsFloat(0);
  h.FieldByName("TaxPercent").setAsFloat(s ? s->SalesTax.toDouble() : 0);
  headerGuard_ = false;
  showVendor();
}

documents::TDocumentTotals TPurchaseInvoice::Totals() const {
  // The lines' money the frame keeps and what the header adds to it; a save that changes
  // none of it keeps the net it was saved with.
  const TAppSetupDataRec* s = setup();
  // Only computes; deriveNet is what writes the result into the header. The two flags pass the
  // rounding settings, both off when there are no settings.
  return documents::HeaderTotals(documents::PurchaseInvoiceKind().Fields, Header(), MoneySums(),
                                 {s && s->UseTotalsAproxNearstInt, s && s->UseTotalsAproxHieghtHalf});
}

void TPurchaseInvoice::deriveNet(db::Dataset& h) {
  // The vendor is owed the goods after the discounts plus their VAT (and the extra cost).
  documents::WriteHeaderMoney(documents::PurchaseInvoiceKind().Fields, h, Totals());
}

void TPurchaseInvoice::bindHeaderRules() {
  // Each rule sets the values it couples under the guard, so they start no other rule.
  auto rule = [this](std::function<void(db::Dataset&)> fn) {
    // The rule is captured by value because the handler runs long after bindHeaderRules has
    // returned.
    return [this, fn](db::Field&) {
      // A value set by a running rule comes back through here and stops. Without this, Disc_a
      // would set Disc_b, which would set Disc_a again.
      if (headerGuard_) return;
      headerGuard_ = true;
      try {
        fn(Header());
        // Runs after the rule, so the net is built from the coupled values and not from the ones
        // they replaced.
        deriveNet(Header());
      } catch (...) {
        // The guard has to fall before the error travels on, or the coupled rules would ignore
        // every later edit of the header.
        headerGuard_ = false;
        throw;
      }
      headerGuard_ = false;
      showTotals();
    };
  };
  OnHeaderField("Disc_a", rule([](db::Dataset& h) {
    const Currency items = h.FieldByName("Items_cost").AsCurrency();
    // A percent needs goods to be taken from. With Items_cost 200.00 a Disc_a of 10.00 gives a
    // Disc_b of 5; with no goods the percent stays as it was.
    if (items > Currency{})
      h.FieldByName("Disc_b").setAsCurrency(documents::PercentOf(h.FieldByName("Disc_a").AsCurrency(), items));
  }));
  // The discount keeps its percent when the lines change; its amount follows.
  auto discFollowsPercent = [](db::Dataset& h) {
    const Currency items = h.FieldByName("Items_cost").AsCurrency();
    // At 5 percent, goods rising from 200.00 to 300.00 move Disc_a from 10.00 to 15.00. With no
    // goods the amount is left untouched.
    if (items > Currency{})
      h.FieldByName("Disc_a").setAsCurrency(documents::AmountOf(h.FieldByName("Disc_b").AsCurrency(), items));
  };
  OnHeaderField("Disc_b", rule(discFollowsPercent));
  OnHeaderField("Items_cost", rule(discFollowsPercent));
  // Extra cost is coupled to no other field, but the empty rule still makes the wrapper derive the
  // net and refresh the totals.
  OnHeaderField("Extra_cost", rule([](db::Dataset&) {}));
  // The paid amount sets no other field here, so only the shown totals are refreshed and no guard
  // is needed.
  OnHeaderField("Amount", [this](db::Field&) { showTotals(); });
  OnHeaderField("Vendor_id", [this](db::Field&) { showVendor(); });
}

void TPurchaseInvoice::showVendor(bool unlessSame) {
  if (!edtVendor_Code_ || !Header().Active()) return;
  const db::Field& f = Header().FieldByName("Vendor_id");
  const int vendor = f.IsNull() ? -1 : FieldInt(f);
  // The same vendor needs no new query. If the user has typed over the code, the remembered one is
  // put back.
  if (unlessSame && shown_.Valid && shown_.Vendor_id == vendor) {
    if (edtVendor_Code_->Text != shown_.Code) edtVendor_Code_->Text = shown_.Code;
    return;
  }
  std::string code, name;
  Tx11AdoConnection* conn = SessionConn();
  // A missing connection, a failed query or an unknown vendor leaves code and name empty instead
  // of raising, since this only fills the display.
  if (vendor >= 0 && conn && conn->Db()) {
    auto r = conn->Db()->query("SELECT Vendor_Code, Vendor_name, Vendor_nameE FROM Vendors WHERE Vendor_id = ?", {vendor});
    if (r && !r.empty()) {
      code = r.rows[0][0].AsString();
      name = LangText(r.rows[0][1].AsString(), r.rows[0][2].AsString());
    }
  }
  edtVendor_Code_->Text = code;
  lblVendorName_->Caption = name;
  // Remembered even when the code is blank. resolveVendor accepts the shortcut only for a code
  // that is not empty, so a blank one cannot pass for a known vendor.
  shown_ = {true, vendor, code};
}

// ---------------------------------------------------------------------------------------
// The vendor code box and picker

int TPurchaseInvoice::resolveVendor(db::Dataset& h) {
  const std::string code = Trim(edtVendor_Code_->Text);
  db::Field& f = h.FieldByName("Vendor_id");
  // The box still shows the code the screen put there for the header's vendor.
  if (!code.empty() && shown_.Valid && code == shown_.Code && !f.IsNull() && FieldInt(f) == shown_.Vendor_id)
    return shown_.Vendor_id;
  int vendor = -1;
  if (!code.empty()) {
    auto r = SessionRead("SELECT Vendor_id FROM Vendors WHERE Vendor_Code = ?", {code});
    // The code must match exactly one vendor: an unknown code and a code held by two vendors are
    // both refused. An empty box skips the search and gives -1.
    if (r.size() != 1) RaiseError(Fx.GetItem(3), this);
    vendor = static_cast<int>(r.rows[0][0].AsInteger());
  }
  // Writes only on a difference, so leaving the box unchanged does not put the header into edit.
  // The write also starts the Vendor_id rule, which refreshes the code and the name.
  if (f.IsNull() || FieldInt(f) != vendor) {
    if (!h.IsEditing()) h.Edit();
    f.setAsInteger(vendor);
  }
  return vendor;
}

void TPurchaseInvoice::ResolveVendorCode() {
  // An empty list has no header to write to, except while a new one is being typed.
  if (!Header().Active() || (Header().IsEmpty() && !Header().IsEditing())) return;
  resolveVendor(Header());
}

void TPurchaseInvoice::PickVendor() {
  const auto& picker = VoucherPickers().Vendor;
  if (!picker || !Header().Active()) return;
  // Once the invoice has lines its vendor is no longer picked here; the request is dropped without
  // a message.
  if (HasDocument() && HasLines(CurrentKey())) return;
  // Runs the edit locks before the picker opens, so the user is refused before choosing and not
  // after.
  if (HasDocument() && !Header().IsEditing()) checkHeaderEdit();
  auto later = Later(*this);
  picker([later](int vendor) {
    // The answer comes after PickVendor has returned, so the header is taken from the screen
    // handed in and put into edit only then.
    later([vendor](TDocumentScreen& s) {
      db::Dataset& h = s.Header();
      if (!h.IsEditing()) h.Edit();
      h.FieldByName("Vendor_id").setAsInteger(vendor);
    });
  });
}

// ---------------------------------------------------------------------------------------
// Checks

void TPurchaseInvoice::CheckHeader(db::Dataset& h) {
  // A null amount becomes zero, so the comparisons below and postPayment work on a real figure.
  if (h.FieldByName("Amount").IsNull()) h.FieldByName("Amount").setAsCurrency(Currency{});
  // Must come before the checks: text typed in the code box may not have reached Vendor_id yet,
  // and the vendor check below reads that field's change.
  const int vendor = resolveVendor(h);
  Tx11AdoConnection* conn = SessionConn();
  // The lookups check what this save changes: the re-save after every line keeps them.
  const bool inserting = h.State() == db::DatasetState::Insert;
  // On insert each field counts as changed, so a new invoice goes through all the lookups; later
  // only a value differing from the stored one is looked up again.
  auto changed = [&](const char* field) {
    const db::Field& f = h.FieldByName(field);
    return inserting || f.OldValue() != f.AsValue();
  };
  const int store = FieldInt(h.FieldByName("Store_id"));
  if (changed("Store_id") && countOrRaise("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {store}) == 0) RaiseError(Fx.GetItem(19), this);
  const int type = FieldInt(h.FieldByName("Trans_type"));
  // Any type other than 5 or 10 is saved as 5. This comes before the book number check, which
  // searches within the type.
  if (type != 5 && type != 10) h.FieldByName("Trans_type").setAsInteger(5);
  // Null and 0 both mean that no book number was given. The duplicate search is skipped, and
  // PostHeader fills in the invoice's own number.
  const double book = h.FieldByName("book_id").IsNull() ? 0 : h.FieldByName("book_id").AsFloat();
  if (book != 0 && (changed("book_id") || changed("Trans_type")) && countOrRaise("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = ? AND Trans_ID <> ? AND book_id = ?",
                                {FieldInt(h.FieldByName("Trans_type")), FieldInt(h.FieldByName("Trans_ID")), book}) > 0)
    RaiseError(Fx.GetItem(124), this);
  const int date = FieldInt(h.FieldByName("Trans_date"));
  if (date <= 0 || !IsValidDateInt(date)) RaiseError(Fx.GetItem(2), this);
  // Every vendor is checked, whatever its number; no vendor is refused the same way.
  if (changed("Vendor_id") && countOrRaise("SELECT COUNT(*) FROM Vendors WHERE Vendor_id = ? AND Is_active <> 0", {vendor}) == 0) {
    // A vendor another user has just deleted is not "suspended": the user reads that it is gone.
    if (countOrRaise(std::string("SELECT COUNT(*) FROM ") + schema::kDeletedRecordsTable +
                         " WHERE Master = 'Vendors' AND Record_id = ?",
                     {std::to_string(vendor)}) > 0 &&
        countOrRaise("SELECT COUNT(*) FROM Vendors WHERE Vendor_id = ?", {vendor}) == 0) {
      const schema::TableTitle word = schema::RecordWordOf("Vendors");
      const db::MissingRecordWords gone = db::DeletedRecordSentence({word.arabic, word.feminine, word.english});
      RaiseError(LangText(gone.arabic, gone.english), this);
    }
    RaiseError(Fx.GetItem(4), this);
  }
  // Derived again here because the paid amount is compared with Net_cost below and must meet the
  // current figure.
  deriveNet(h);
  const Currency items = h.FieldByName("Items_cost").AsCurrency();
  const Currency discA = h.FieldByName("Disc_a").AsCurrency();
  const Currency discB = h.FieldByName("Disc_b").AsCurrency();
  // Without goods a percent has no base, so any positive Disc_b is refused, while a Disc_a of 1.00
  // passes and 1.01 does not.
  if (items <= Currency{} && (discB > Currency{} || discA > Currency::fromInt(1))) RaiseError(Fx.GetItem(5), this);
  // Both ends are allowed: 0 and 100 pass.
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(Fx.GetItem(5), this);
  if (h.FieldByName("Extra_cost").AsCurrency() < Currency{}) RaiseError(Fx.GetItem(6), this);
  // A postponed header needs a vendor numbered 1 or higher, so the general vendor 0 is refused as
  // well.
  if (vendor < 1 && FieldInt(h.FieldByName("Postponed")) != 0) RaiseError(Fx.GetItem(122), this);
  // Only a paid amount is held against the net: a discount of up to 1.00 on an empty
  // invoice (a net of -1.00) is accepted while nothing is paid.
  const Currency amount = h.FieldByName("Amount").AsCurrency();
  if (amount < Currency{}) RaiseError(Fx.GetItem(126), this);
  // Paying the whole net is allowed: against a net of 100.00 an amount of 100.00 passes and 100.01
  // is refused.
  if (amount > Currency{} && h.FieldByName("Net_cost").AsCurrency() < amount) RaiseError(Fx.GetItem(126), this);
  (void)conn;
}

// ---------------------------------------------------------------------------------------
// Postings

bool TPurchaseInvoice::postsNothing(const db::Dataset& h) const {
  // A postponed purchase is posted once, when it is released from the postponed list.
  return FieldInt(h.FieldByName("Trans_type")) == 10;
}

void TPurchaseInvoice::postVendorLedger(db::Dataset& h, TPosting p) {
  // A save that keeps the type, vendor and date moves that month of the vendor's ledger by
  // the change of the net alone.
  const bool difference = documents::KeepsStored(h, {"Trans_type", "Vendor_id", "Trans_date"});
  // In this case the Apply pass posts new net minus old net by itself. Taking the old net back
  // here too would subtract it twice.
  if (difference && p == TPosting::TakeBack) return;
  const db::Value vendorValue = ValueFor(h.FieldByName("Vendor_id"), p);
  const int vendor = IntFor(h.FieldByName("Vendor_id"), p);
  if (vendorValue.isNull() || vendor < 0) return;
  const int date = IntFor(h.FieldByName("Trans_date"), p);
  const Currency net = AmountFor(h.FieldByName("Net_cost"), p);
  // A net going from 500.00 to 520.00 with the same vendor and date posts 20.00, once. If the date
  // changes, TakeBack posts -500.00 on the old date and Apply 520.00 on the new one.
  const Currency credits = p == TPosting::TakeBack ? -net
                           : difference             ? net - AmountFor(h.FieldByName("Net_cost"), TPosting::TakeBack)
                                                    : net;
  // A save that leaves the net alone ends here and does not touch the ledger.
  if (credits.isZero()) return;
  TCashLedger& l = ledger();
  if (!l.UpdateVendorLedger(vendor, vendor, date, date, Currency{}, credits, false)) RaiseError(l.ErrorMessage(), this);
}

void TPurchaseInvoice::PostHeader(db::Dataset& h, TPosting p) {
  // A missing book number, or one below 1, becomes the document's own number. This stands before
  // the postsNothing test, so a postponed purchase gets one too.
  if (p == TPosting::Apply && (h.FieldByName("book_id").IsNull() || h.FieldByName("book_id").AsFloat() < 1))
    h.FieldByName("book_id").setAsInteger(h.FieldByName("Trans_ID").AsInteger());
  if (postsNothing(h)) return;
  // When the header is saved again, only the vendor ledger is taken back here. The payment stays,
  // because postPayment later moves it by its difference.
  if (p == TPosting::TakeBack) {
    postVendorLedger(h, p);
    // The header is being removed (not saved again): its payment goes with it.
    if (h.State() == db::DatasetState::Browse) removePayment(h);
    return;
  }
  postVendorLedger(h, p);
  // The first save of a new invoice pays nothing: the payment follows its lines.
  if (h.State() != db::DatasetState::Insert) postPayment(h);
}

// Brings the payment voucher in line with Amount. Without a voucher a positive amount creates one;
// with one, the ledgers move by the difference, and the row is then updated, or deleted when the
// amount is zero. An unpaid invoice without a voucher is left alone.
void TPurchaseInvoice::postPayment(db::Dataset& h) {
  const Currency amount = h.FieldByName("Amount").AsCurrency();
  const int voucher = FieldInt(h.FieldByName("Voucher_id"));
  const int type = FieldInt(h.FieldByName("Trans_type")), id = FieldInt(h.FieldByName("Trans_ID"));
  TCashLedger& l = ledger();
  const bool cash = cashBoxFollows();
  if (voucher <= 0) {
    if (amount <= Currency{}) return;
    const int date = FieldInt(h.FieldByName("Trans_date"));
    const int vendor = FieldInt(h.FieldByName("Vendor_id"));
    // Asked before a number is taken or a row written, and only when purchases move the cash box.
    if (cash && !l.ValidateCashLedger(Currency{}, amount, Currency{}, Currency{}, date, false, 6))
      RaiseError(Fx.GetItem(127), this);
    db::Connection& c = connection();
    // Holds the numbering of type 6 vouchers, so two sessions cannot read the same highest number
    // and both use the one after it.
    if (!c.lockNextKey("Vouchers", "Trans_id#6")) RaiseDbError(c.lastError());
    const std::int64_t next =
        SessionRead("SELECT MAX(Trans_id) FROM Vouchers WHERE Trans_type = 6", {}).scalar().AsInteger() + 1;
    // The number is cast to int below, and 2147483647 is the largest a 32-bit int holds; one more
    // would overflow.
    if (next > 2147483647) RaiseError(LangText("لا توجد أرقام متاحة.", "No document numbers are left."));
    // Source_type and Source_id tie the voucher to this invoice. readPayment and the later update
    // and delete find the row by them together with its number.
    execOrRaise(
        "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Source_type, Pay_mode, Vendor_ID, Source_id, Debits, "
        "Credits, User_id, Source_Store_id) VALUES (6, ?, ?, ?, 0, ?, ?, ?, 0, ?, ?)",
        {static_cast<int>(next), date, type, vendor, id, amount, SessionUserId(), FieldInt(h.FieldByName("Store_id"))});
    // The payment debits the vendor whom postVendorLedger credited with the net: 300.00 paid on a
    // net of 500.00 leaves 200.00 owed.
    if (vendor >= 0 && !l.UpdateVendorLedger(vendor, vendor, date, date, amount, Currency{}, false))
      RaiseError(l.ErrorMessage(), this);
    if (cash && !l.UpdateCashLedger(date, date, Currency{}, amount, SessionIsRTL(), false))
      RaiseError(Fx.GetItem(127), this);
    // With the number kept in the header, the next save adjusts this voucher instead of creating a
    // second one.
    h.FieldByName("Voucher_id").setAsInteger(next);
    h.FieldByName("Vou_Trans_type").setAsInteger(6);
    return;
  }
  // The voucher keeps its own vendor and date; only the difference moves.
  const TPayment r = readPayment(voucher, type, id);
  // Lowering the amount from 300.00 to 250.00 gives -50.00, which reduces both the vendor's debits
  // and the money taken from the cash box.
  const Currency diff = amount - r.Debits;
  if (!diff.isZero()) {
    // Only an increase takes more cash out, so a smaller payment is not checked against the box.
    if (cash && diff > Currency{} &&
        !l.ValidateCashLedger(Currency{}, amount, Currency{}, r.Debits, r.Trans_date, true, 6))
      RaiseError(Fx.GetItem(127), this);
    if (r.Vendor_id >= 0 &&
        !l.UpdateVendorLedger(r.Vendor_id, r.Vendor_id, r.Trans_date, r.Trans_date, diff, Currency{}, false))
      RaiseError(l.ErrorMessage(), this);
    if (cash && !l.UpdateCashLedger(r.Trans_date, r.Trans_date, Currency{}, diff, SessionIsRTL(), false))
      RaiseError(Fx.GetItem(127), this);
  }
  const db::Params key = {voucher, type, id};
  if (amount <= Currency{}) {
    // The voucher row goes; its ledger amounts were taken back above.
    execOrRaise("DELETE FROM Vouchers WHERE Trans_type = 6 AND Trans_id = ? AND Source_type = ? AND Source_id = ?", key);
    // Set to null and not to 0, because HasNoOtherPayments tests for null to see that the invoice
    // has no voucher.
    h.FieldByName("Voucher_id").setValue(db::Value());
    h.FieldByName("Vou_Trans_type").setValue(db::Value());
  } else if (!diff.isZero()) {
    execOrRaise("UPDATE Vouchers SET Debits = ? WHERE Trans_type = 6 AND Trans_id = ? AND Source_type = ? AND Source_id = ?",
                {amount, voucher, type, id});
  }
}

// Undoes the payment as a whole when the header is removed: the full stored amount goes back with
// the voucher's own vendor and date, not the header's, since those are what it was posted under.
void TPurchaseInvoice::removePayment(db::Dataset& h) {
  const int voucher = FieldInt(h.FieldByName("Voucher_id"));
  if (voucher <= 0) return;
  const int type = FieldInt(h.FieldByName("Trans_type")), id = FieldInt(h.FieldByName("Trans_ID"));
  const TPayment r = readPayment(voucher, type, id);
  TCashLedger& l = ledger();
  // A missing or zero voucher has no ledger amounts to reverse; the delete below still runs.
  if (r.found && !r.Debits.isZero()) {
    if (r.Vendor_id >= 0 &&
        !l.UpdateVendorLedger(r.Vendor_id, r.Vendor_id, r.Trans_date, r.Trans_date, -r.Debits, Currency{}, false))
      RaiseError(l.ErrorMessage(), this);
    if (cashBoxFollows() && !l.UpdateCashLedger(r.Trans_date, r.Trans_date, Currency{}, -r.Debits, SessionIsRTL(), false))
      RaiseError(Fx.GetItem(127), this);
  }
  execOrRaise("DELETE FROM Vouchers WHERE Trans_type = 6 AND Trans_id = ? AND Source_type = ? AND Source_id = ?",
              {voucher, type, id});
}

// ---------------------------------------------------------------------------------------
// Totals after a line change: the lines' sums kept by the frame, through the document
// arithmetic.

void TPurchaseInvoice::RecomputeTotals(db::Dataset& h) { deriveNet(h); }

// ---------------------------------------------------------------------------------------
// Locks

bool TPurchaseInvoice::HasNoOtherPayments() const {
  const db::Dataset& h = Header();
  if (!h.Active() || h.IsEmpty() || h.FieldByName("Voucher_id").IsNull()) return true;
  const int type = FieldInt(h.FieldByName("Trans_type")), id = FieldInt(h.FieldByName("Trans_ID"));
  const int own = FieldInt(h.FieldByName("Voucher_id"));
  // Vouchers are numbered per type, so the own number is left out among type 6 alone; a type 5 or
  // 7 voucher counts even with the same number. Deleted vouchers do not count.
  return countOrRaise(
             "SELECT COUNT(*) FROM Vouchers WHERE Source_type = ? AND Source_id = ? AND Deleted = 0 AND "
             "(Trans_type IN (5, 7) OR (Trans_type = 6 AND Trans_id <> ?))",
             {type, id, own}) == 0;
}

void TPurchaseInvoice::checkHeaderEdit() {
  // The header save that follows a line change is not an edit by the user, so the locks do not
  // apply to it.
  if (resaving_) return;
  if (!HasNoOtherPayments()) RaiseError(Fx.GetItem(16), this);
  const db::Dataset& l = Lines();
  if (l.Active() && !l.IsEmpty() && l.State() != db::DatasetState::Insert &&
      l.FieldByName("Qty_out").AsCurrency() > Currency{})
    RaiseError(Fx.GetItem(12), this);
}

void TPurchaseInvoice::CheckDelete(db::Dataset& h) {
  const int store = FieldInt(h.FieldByName("Store_id")), type = FieldInt(h.FieldByName("Trans_type")),
            id = FieldInt(h.FieldByName("Trans_ID"));
  if (!HasNoOtherPayments()) RaiseError(Fx.GetItem(16), this);
  // Another document that names this invoice by number, store and type keeps it from being
  // deleted, unless that document is itself marked deleted.
  if (countOrRaise("SELECT COUNT(*) FROM Trans_a WHERE Purch_Rej_InvID = ? AND Purch_Rej_Store_ID = ? AND "
                   "Purch_Rej_trans_type = ? AND Deleted = 0",
                   {id, store, type}) > 0)
    RaiseError(Fx.GetItem(12), this);
  // The invoice's own payment counts too: a paid invoice is cancelled once its amount is 0.
  if (countOrRaise("SELECT COUNT(*) FROM Vouchers WHERE Trans_type IN (5, 6, 7) AND Source_type = ? AND Source_id = ? "
                   "AND Deleted = 0",
                   {type, id}) > 0)
    RaiseError(Fx.GetItem(16), this);
}

void TPurchaseInvoice::releaseOrder(const db::Dataset& h, bool clearInvoice) {
  const int order = FieldInt(h.FieldByName("Order_Id"));
  if (order <= 0) return;
  // An order without a store of its own is looked for in the invoice's store: Order_Store_Id 0
  // with Store_id 3 gives 3.
  const int store = FieldInt(h.FieldByName("Order_Store_Id")) > 0 ? FieldInt(h.FieldByName("Order_Store_Id"))
                                                                 : FieldInt(h.FieldByName("Store_id"));
  // Both forms reopen the order. Deleting the invoice clears the whole link to null, while
  // cancelling sets only Invoice_id to 0 and leaves the invoice's store and type on the order.
  execOrRaise(clearInvoice ? "UPDATE Purchase_a SET Posted = 0, Invoice_id = NULL, Inv_Store_id = NULL, "
                             "Inv_Trans_type = NULL WHERE Trans_type = 1 AND Trans_id = ? AND Store_id = ?"
                           : "UPDATE Purchase_a SET Posted = 0, Invoice_id = 0 WHERE Trans_type = 1 AND Trans_id = ? "
                             "AND Store_id = ?",
              {order, store});
  // The order's lines carry their own Posted mark and have to be reopened along with its header.
  execOrRaise("UPDATE Purchase_b SET Posted = 0 WHERE Trans_Type = 1 AND Trans_id = ? AND Store_id = ?", {order, store});
}

void TPurchaseInvoice::ReleaseLinks(db::Dataset& h) { releaseOrder(h, true); }

void TPurchaseInvoice::CancelDocument(const TDocumentKey& key) {
  // A postponed purchase moved nothing: it is only marked cancelled.
  if (key.Trans_type == 10) {
    execOrRaise("UPDATE Trans_a SET Deleted = 1 WHERE Store_id = ? AND Trans_type = ? AND Trans_ID = ?",
                {key.Store_id, key.Trans_type, key.Trans_id});
    return;
  }
  // The order is read from the header the screen stands on, while the base class gets the key, so
  // both must be the same invoice. The order is released before the base class cancels.
  releaseOrder(Header(), false);
  TDocumentScreen::CancelDocument(key);
}
