/*
 * Passes cash box requests on to the ledger engine that the session module owns, looking the
 * engine up anew on each call. Dates travel as yyyymmdd integers and are split into year and month
 * just before posting, so the field-based calls only read a date and delegate. After a refused
 * posting, the reason is read back from the same engine.
 */
#include "pos/PosLedgerCalls.h"

#include <string_view>

#include "engines/ledger/CashLedger.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/Field.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/DatabaseFailure.h"

namespace {

// The pointer is borrowed from the session module; callers test it for null and do not keep it.
TCashLedger* engine() {
  TUniMainModule* m = UniMainModule();
  return m && m->CashAdm ? m->CashAdm.get() : nullptr;
}

bool rtl() {
  const TUniMainModule* m = UniMainModule();
  return m && m->RTL;
}

int terminal() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData->POSNo : 0;
}

// The old value lets a caller reach the month an edited voucher was posted in before its date
// changed.
int dateOf(const db::Field& f, bool old) {
  const db::Value v = old ? f.OldValue() : f.AsValue();
  return ValueInt(v);
}

}  // namespace

std::string POSCriterionOf(int POS_id) { return "(POS_ID=" + std::to_string(POS_id) + ")"; }

Currency POSCashAmountF(int ADate, const std::string& POS_Cri) {
  TCashLedger* e = engine();
  return e ? e->POSCashAmount(ADate, POS_Cri) : Currency();
}

Currency POSCashAmountFieldF(const db::Field& DateField, const std::string& POS_Cri) {
  return POSCashAmountF(dateOf(DateField, false), POS_Cri);
}

bool POSValidateCashLedgerF(int Trans_date, bool UseOld, int Transtype, Currency Credits, Currency Debits,
                            Currency Cold, Currency DOld, const std::string& POS_Cri) {
  // The engine takes the amounts first and the date after them, unlike this function, so keep the
  // order when editing.
  TCashLedger* e = engine();
  return e && e->POSValidateCashLedger(Credits, Debits, Cold, DOld, Trans_date, UseOld, Transtype, POS_Cri);
}

bool POSUpdateCashLedgerAt(int Trans_date, const std::string& POS_Cri, Currency Credits, Currency Debits) {
  TCashLedger* e = engine();
  // 20240315 gives year 2024 and month 3; the day plays no part in posting.
  return e && e->POSDoUpdateCashLedger(Trans_date / 10000, Trans_date / 100 % 100, Credits, Debits, rtl(), POS_Cri,
                                       terminal());
}

bool POSUpdateCashLedgerOf(int POS_id, int Trans_date, Currency Credits, Currency Debits) {
  TCashLedger* e = engine();
  // Both the criterion and the terminal come from POS_id, so the session's own terminal does not
  // matter here.
  return e && e->POSDoUpdateCashLedger(Trans_date / 10000, Trans_date / 100 % 100, Credits, Debits, rtl(),
                                       POSCriterionOf(POS_id), POS_id);
}

bool POSUpdateCashLedgerF(const db::Field& DateField, const std::string& POS_Cri, bool UseOld, Currency Credits,
                          Currency Debits) {
  return POSUpdateCashLedgerAt(dateOf(DateField, UseOld), POS_Cri, Credits, Debits);
}

std::string POSCashLedgerRefusal() {
  const TCashLedger* e = engine();
  const std::string why = e ? e->ErrorMessage() : std::string("there is no ledger engine");
  // The engine words a refused balance itself; a failed statement comes as its text.
  constexpr std::string_view failed = "POS UpdateAccLedger: ";
  // An empty reason, a missing engine or the prefix of a failed statement goes through the
  // database failure text, with the prefix cut off first: "POS UpdateAccLedger: timeout" is handed
  // on as "timeout". Other text is the engine's own wording and is returned unchanged.
  if (why.empty() || why.rfind(failed, 0) == 0 || !e)
    return ui::DatabaseFailureText(why.rfind(failed, 0) == 0 ? why.substr(failed.size()) : why, "POS_Cash_ledger");
  return why;
}

bool POSDeleteVoucherF(const db::Field& TypeField, const db::Field& IdField, const std::string& POS_Cri) {
  TCashLedger* e = engine();
  return e && e->POSDeleteVoucher(static_cast<int>(TypeField.AsInteger()), static_cast<int>(IdField.AsInteger()),
                                  rtl(), POS_Cri, terminal());
}
