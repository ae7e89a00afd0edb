#pragma once
// The screens' calls into the session's ledger engine for the cash box of a point of sale:
// the session's language and terminal are filled in. They show nothing; each answers the
// engine's result and the caller decides what to show (the reason stays in the engine's
// ErrorMsg). With no session module or no engine they answer false and the amounts 0.
#include <string>

#include "platform/db/Money.h"

namespace db {
class Field;
}

// "(POS_ID=" terminal ")": the criterion that names one terminal's box.
std::string POSCriterionOf(int POS_id);
// The cash in the box of POS_Cri up to ADate.
Currency POSCashAmountF(int ADate, const std::string& POS_Cri);
Currency POSCashAmountFieldF(const db::Field& DateField, const std::string& POS_Cri);
// True when the box stays at or above zero with the voucher's Credits and Debits (in place
// of Cold and DOld when UseOld).
bool POSValidateCashLedgerF(int Trans_date, bool UseOld, int Transtype, Currency Credits, Currency Debits,
                            Currency Cold, Currency DOld, const std::string& POS_Cri);
// Posts a voucher's amounts in the month of the field's date (its old value when UseOld):
// the voucher's Credits land on the ledger's debit side, its Debits on the credit side.
bool POSUpdateCashLedgerF(const db::Field& DateField, const std::string& POS_Cri, bool UseOld, Currency Credits,
                          Currency Debits);
// The same for a date given as yyyymmdd.
bool POSUpdateCashLedgerAt(int Trans_date, const std::string& POS_Cri, Currency Credits, Currency Debits);
// The same for the box of terminal POS_id: a month it has not used yet is made for it.
bool POSUpdateCashLedgerOf(int POS_id, int Trans_date, Currency Credits, Currency Debits);
// Why the last posting of a box was refused, in the session's language: the box going
// below zero as the ledger says it, or that the database failed (its own text logged).
std::string POSCashLedgerRefusal();
// Deletes the voucher of the two fields' values through the engine.
bool POSDeleteVoucherF(const db::Field& TypeField, const db::Field& IdField, const std::string& POS_Cri);
