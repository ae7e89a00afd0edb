#pragma once
// The screens' calls into the session's ledger engine (UniMainModule()->CashAdm) from
// dataset events: they read the values of the given fields (and, where asked, the values
// before the pending edit) and pass the session's language. With no session module or no
// engine the postings answer false and the amounts 0.
#include "platform/db/Money.h"

namespace db {
class Field;
}

// UseOld: reverse what the record posted earlier (the account and date before the edit);
// otherwise post the current values. The caller shows the engine's ErrorMsg on false.
bool UpdateVendorLedgerF(const db::Field* VendorField, const db::Field* DateField, bool UseOld, Currency Debits,
                         Currency Credits);
bool UpdateCustLedgerF(const db::Field* CustField, const db::Field* DateField, bool UseOld, Currency Debits,
                       Currency Credits);
// Cash in as Debits, cash out as Credits.
bool UpdateCashLedgerF(const db::Field* DateField, bool UseOld, Currency Debits, Currency Credits);
// The same posting, the entry of the main cash box's deposit and draw vouchers.
bool UpdateCashLedgerF_2(const db::Field* DateField, bool UseOld, Currency Debits, Currency Credits);
// Cash in hand up to the field's date.
Currency CashAmountF(const db::Field* DateField);
// The customer's remaining credit; -1 when the customer has no limit.
Currency CreditsAvailF(const db::Field* CustField);
// Deletes the voucher of the two fields; on false the engine's reason is shown in an
// error box and the caller goes on.
bool DeleteVoucherF(const db::Field* TypeField, const db::Field* IdField);
