/*
 * Reads ids and dates out of dataset fields and hands them to the session's cash ledger engine.
 * Each posting sends both the current and the pre-edit values along with UseOld, so the choice
 * between them is not made here. The engine is looked up anew in every call, and without one the
 * call ends before any field is read. Nothing is kept between calls.
 */
#include "frame/ledgercalls/LedgerCalls.h"

#include "engines/ledger/CashLedger.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"

namespace {

// The pointer is borrowed: the session module keeps the engine, so callers use it within the call
// and do not store it.
TCashLedger* Engine() {
  TUniMainModule* m = UniMainModule();
  return m ? m->CashAdm.get() : nullptr;
}

bool SessionRTL() {
  TUniMainModule* m = UniMainModule();
  return m && m->RTL;
}

// Ids read as money values are whole numbers.
int MoneyId(const db::Field* f, bool UseOld) { return static_cast<int>(FieldAsCurr(f, UseOld).truncated()); }

}  // namespace

bool UpdateVendorLedgerF(const db::Field* VendorField, const db::Field* DateField, bool UseOld, Currency Debits,
                         Currency Credits) {
  TCashLedger* e = Engine();
  if (!e) return false;
  return e->UpdateVendorLedger(FieldAsInt(VendorField), FieldAsInt(VendorField, true), FieldAsInt(DateField),
                               FieldAsInt(DateField, true), Debits, Credits, UseOld);
}

// Customer ids go through MoneyId, which drops any fraction (12.00 gives 12); vendor ids are read
// as integers directly.
bool UpdateCustLedgerF(const db::Field* CustField, const db::Field* DateField, bool UseOld, Currency Debits,
                       Currency Credits) {
  TCashLedger* e = Engine();
  if (!e) return false;
  return e->UpdateCustLedger(MoneyId(CustField, false), MoneyId(CustField, true), FieldAsInt(DateField),
                             FieldAsInt(DateField, true), Debits, Credits, UseOld);
}

bool UpdateCashLedgerF(const db::Field* DateField, bool UseOld, Currency Debits, Currency Credits) {
  TCashLedger* e = Engine();
  if (!e) return false;
  return e->UpdateCashLedger(FieldAsInt(DateField), FieldAsInt(DateField, true), Debits, Credits, SessionRTL(),
                             UseOld);
}

bool UpdateCashLedgerF_2(const db::Field* DateField, bool UseOld, Currency Debits, Currency Credits) {
  return UpdateCashLedgerF(DateField, UseOld, Debits, Credits);
}

Currency CashAmountF(const db::Field* DateField) {
  TCashLedger* e = Engine();
  return e ? e->CashAmount(FieldAsInt(DateField)) : Currency();
}

Currency CreditsAvailF(const db::Field* CustField) {
  TCashLedger* e = Engine();
  // Without an engine nothing is known about the customer: no credit rather than no limit.
  return e ? e->CreditsAvail(FieldAsInt(CustField), SessionRTL()) : Currency();
}

// A refusal by the engine is turned into an error box here, but a missing engine gives false with
// no box.
bool DeleteVoucherF(const db::Field* TypeField, const db::Field* IdField) {
  TCashLedger* e = Engine();
  if (!e) return false;
  if (e->DeleteVoucher(FieldAsInt(TypeField), FieldAsInt(IdField), SessionRTL())) return true;
  ShowErrorMsg(nullptr, e->ErrorMessage());
  return false;
}
