#pragma once
// The print routines of the documents and of the master lists, registered by the names
// the screens call (RegisterPrintProc) and, for the lists, as procedures and browser
// openers.
#include <string>

#include "frame/security/PrintRegistry.h"

// (Store_id, Trans_id)
void PrintRep422(const TPrintKeys& Keys);  // sales invoice
void PrintRep450(const TPrintKeys& Keys);  // sales return
// (Trans_id, Trans_type)
void PrintRep413(const TPrintKeys& Keys);  // collecting receipt / vendor payment
void PrintRep421(const TPrintKeys& Keys);  // customer (2) or vendor (7) adjustment voucher
// The receipt template of a pay mode: cash "413-1", cheque "413-2", card "413-3".
std::string ReceiptTemplate(long long PayMode);
// No keys.
void PrintRep400();  // areas
void PrintRep405();  // commissaries
void PrintRep427();  // drivers

void RegisterDocumentPrints();
