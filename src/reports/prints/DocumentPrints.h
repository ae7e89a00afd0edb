#pragma once
// The print routines of the documents and of the master lists, registered by the names
// the screens call (RegisterPrintProc) and, for the lists, as procedures and browser
// openers.
#include <string>

#include "frame/security/PrintRegistry.h"

// (Store_id, Trans_id)
void PrintRep422(const TPrintKeys& Keys);  // sales invoice
void PrintRep450(const TPrintKeys& Keys);  // sales return
void PrintRep441(const TPrintKeys& Keys);  // sales offer
void PrintRep420(const TPrintKeys& Keys);  // purchase order
void PrintRep467(const TPrintKeys& Keys);  // lacking-items list
void PrintRep462(const TPrintKeys& Keys);  // purchase price request, with the vendors asked
// (Store_id, Trans_id, Trans_type)
void PrintRep437(const TPrintKeys& Keys);  // purchase invoice (5) or return (6)
// (Trans_id)
void PrintRep463(const TPrintKeys& Keys);          // a vendor's purchase offer
void PrintVoucherDeposit(const TPrintKeys& Keys);  // cash deposit, on the receipt printer
void PrintVoucherDraw(const TPrintKeys& Keys);     // cash draw, on the receipt printer
void PrintRep439(const TPrintKeys& Keys);          // cash deposit voucher
void PrintRep440(const TPrintKeys& Keys);          // cash draw voucher
void PrintRep468(const TPrintKeys& Keys);          // cash deposit of this point of sale
void PrintRep469(const TPrintKeys& Keys);          // cash draw of this point of sale
// (Bank_id)
void PrintRep458(const TPrintKeys& Keys);  // bank details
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
