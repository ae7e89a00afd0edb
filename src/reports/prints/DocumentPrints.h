#pragma once
// The print routines of the documents and of the master lists, registered by the names
// the screens call (RegisterPrint) and, for the lists, as procedures and browser
// openers.
#include <string>

#include "frame/security/PrintRegistry.h"
#include "platform/db/Value.h"

// (Store_id, Trans_id)
void PrintRep422(const db::Params& Keys);  // sales invoice
void PrintRep450(const db::Params& Keys);  // sales return
void PrintRep441(const db::Params& Keys);  // sales offer
void PrintWebBooking(const db::Params& Keys);  // item booking (template 442_1)
void PrintRep420(const db::Params& Keys);  // purchase order
void PrintRep467(const db::Params& Keys);  // lacking-items list
void PrintRep462(const db::Params& Keys);  // purchase price request, with the vendors asked
void PrintRep437_1(const db::Params& Keys);  // purchase return (template 437_1)
// (Store_id, Trans_id, Trans_type)
void PrintRep437(const db::Params& Keys);  // purchase invoice (5) or return (6)
// (Trans_id)
void PrintRep463(const db::Params& Keys);          // a vendor's purchase offer
void PrintRep464(const db::Params& Keys);          // a collection of offer lines
void PrintRep465(const db::Params& Keys);          // a collection of lacking items
void PrintVoucherDeposit(const db::Params& Keys);  // cash deposit, on the receipt printer
void PrintDailyVouchers(const db::Params& Keys);   // (Trans_date) the vouchers of one day
void PrintVoucherDraw(const db::Params& Keys);     // cash draw, on the receipt printer
void PrintRep439(const db::Params& Keys);          // cash deposit voucher
void PrintRep440(const db::Params& Keys);          // cash draw voucher
void PrintRep468(const db::Params& Keys);          // cash deposit of this point of sale
void PrintRep469(const db::Params& Keys);          // cash draw of this point of sale
// (Bank_id)
void PrintRep458(const db::Params& Keys);  // bank details
// (Trans_id, Trans_type)
void PrintRep413(const db::Params& Keys);  // collecting receipt / vendor payment
void PrintRep421(const db::Params& Keys);  // customer (2) or vendor (7) adjustment voucher
void PrintOutlayReceipt(const db::Params& Keys);  // payment to a customer (1) or a vendor (6)
// The receipt template of a pay mode: cash "413-1", cheque "413-2", card "413-3".
std::string ReceiptTemplate(long long PayMode);
// No keys.
void PrintRep400();  // areas
void PrintRep405();  // commissaries
void PrintRep427();  // drivers

void RegisterDocumentPrints();

// Stock vouchers, (Store_id, Trans_id): receiving (409) and outlay (410).
void PrintReceivingVoucher(const db::Params& Keys);
void PrintOutlayVoucher(const db::Params& Keys);
// (Trans_id): the adjustment voucher (412).
void PrintStockAdjustVoucher(const db::Params& Keys);
// (Store_id, TStore_id, Trans_id, with purchase prices 1/0): the transfer voucher, 449 with
// purchase prices and their total, 449-1 without.
void PrintTransferVoucher(const db::Params& Keys);
// (Store_id, Trans_id, order, filter, the filter's values): the stocktaking (415) as PDF
// or as a spreadsheet download, its lines filtered and ordered as its screen lists them.
void PrintStocktaking(const db::Params& Keys);
void ExportStocktaking(const db::Params& Keys);
void RegisterStockVoucherPrints();
