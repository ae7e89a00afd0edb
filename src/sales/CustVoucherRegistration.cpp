/*
 * Ties action names to the functions that open the customer vouchers and registers the screen keys
 * with their titles; Cust_Pay, Cust_Outlay and Cust_Adjust must match the ScreenKey in the
 * screens' declarations.
 */
#include "sales/CustVoucherRegistration.h"

#include "frame/security/Registries.h"
#include "sales/CustAdjust.h"
#include "sales/CustOutlay.h"
#include "sales/CustPay.h"

void RegisterCustVouchers() {
  RegisterProc("CustPay", [] { ShowCustPay(); });
  RegisterScreen("Cust_Pay", "Customers payments", "سند قبض لعميل");
  RegisterProc("CustOutlay", [] { ShowCustOutlay(); });
  RegisterScreen("Cust_Outlay", "Customers' outlays", "سند صرف لعميل");
  // The right of the payment voucher print the payment screens call.
  RegisterScreen("Rep414_OutlayReceipt", "Outlay receipt", "سند صرف");
  RegisterProc("CustAdjust", [] { ShowCustAdjust(); });
  RegisterScreen("Cust_Adjust", "Customers' adjustments", "تسويات العملاء المالية");
}
