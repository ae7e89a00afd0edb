#pragma once
// The netting rule of every money ledger: a debit and a credit total held as one positive
// side (DebitTotal 100, CreditTotal 70 give Debits 30, Credits 0; equal totals give 0, 0).
#include "platform/db/Money.h"

void NetDebitCredit(Currency& Debits, Currency& Credits, Currency DebitTotal, Currency CreditTotal);
