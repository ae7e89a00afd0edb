#pragma once
// The payment voucher print (template 414): one payment of Vouchers (type 1 to a customer,
// 6 to a vendor) with its party, the amount in figures and in words, the remark, the user,
// the five payment footer lines of the settings and, for a deleted voucher, its mark.

// Prints the voucher of that type and number to the browser. Asks the Open right of
// "Rep414_OutlayReceipt" (refused: the message, and nothing prints).
void PrintOutlayReceipt(int Trans_id, int Trans_type);
// Registers the print routine "PrintOutlayReceipt" (keys: number, type) and its screen key.
void RegisterOutlayReceiptPrint();
