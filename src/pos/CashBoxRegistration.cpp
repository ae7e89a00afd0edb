/*
 * Registers three actions that open screens and five screen keys. Voucher_Deposit and Voucher_Draw
 * get no action here, since their openers need a voucher number; the keys must match those passed
 * to HasPermission.
 */
#include "pos/CashBoxRegistration.h"

#include "frame/security/Registries.h"
#include "pos/CashVouchers.h"
#include "pos/DailyTrans.h"

void RegisterCashBox() {
  RegisterProc("CashDeposit", [] { OpenCashDeposit(); });
  RegisterScreen("Cash_Deposit", "Cash deposit voucher", "سند إيداع بالصندوق");
  RegisterProc("CashDraw", [] { OpenCashDraw(); });
  RegisterScreen("Cash_Draw", "Cash draw voucher", "سند سحب من الصندوق");
  RegisterProc("DailyTrans", [] { OpenDailyTrans(); });
  RegisterScreen("Daily_Trans", "Daily Vouchers Trans", "الحركات المالية ");
  RegisterScreen("Voucher_Deposit", "Deposit transaction in box", "إيداع نقدي بالصندوق");
  RegisterScreen("Voucher_Draw", "Cash draw transaction from box", "سحب نقدي بالصندوق");
}
