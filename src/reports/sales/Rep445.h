#pragma once
// Debt ages: every customer but the cash customer with the unpaid part of its sales
// invoices in six bands by the invoice's age, printed from template "445" (dataset "Db").
// Its right is the customers' vouchers' one.
#include <string>

#include "platform/db/Connection.h"

// The statement of the print for the day Today (yyyymmdd): one grouped read of all customers.
db::Statement DebtAgesStatement(int Today, int CashCustomer);
// The print (the reports browser's "PrintRep445").
void PrintRep445();
