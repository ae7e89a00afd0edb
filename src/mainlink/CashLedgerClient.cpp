/*
 * Forwards ledger, balance and voucher operations to the main stock, one remote call per method.
 * Each forwarding method hands linkproxy::Call its own command member, the server method's text
 * and its arguments in declaration order, and returns the answer as the named type. No ledger
 * arithmetic or argument checking happens here, so a false or a balance is the server's answer.
 * The argument order is part of the wire contract, since slots are matched by ordinal and not by
 * name.
 */
#include "mainlink/CashLedgerClient.h"

#include "mainlink/ProxyCall.h"

using linkproxy::Call;
using linkproxy::Out;
using linkproxy::Var;

TCashLedgerClient::TCashLedgerClient(std::shared_ptr<TLinkConnection> ADBXConnection, bool AInstanceOwner)
    : TDSAdminClient(std::move(ADBXConnection), AInstanceOwner) {}

// Defined here rather than in the header because destroying the unique_ptr members needs the
// complete TLinkCommand, which the header only declares.
TCashLedgerClient::~TCashLedgerClient() = default;

// Makes a server call of its own; LastMessage() in the base reads a reason already held on this
// side.
std::string TCashLedgerClient::ErrorMessage() {
  return Call<std::string>(*this, FErrorMessageCommand, "TCashLedger.ErrorMessage");
}

int TCashLedgerClient::ErrorMessageCode() {
  return Call<int>(*this, FErrorMessageCodeCommand, "TCashLedger.ErrorMessageCode");
}

// The three ids travel as TLinkObject values, not as numbers like the ids of the other methods.
bool TCashLedgerClient::UpdatePurchaseOrder(const TLinkObject* Store_id, const TLinkObject* Trans_id, const TLinkObject* Item_id, Currency Qty, bool Isright, bool UseOldValues) {
  return Call<bool>(*this, FUpdatePurchaseOrderCommand, "TCashLedger.UpdatePurchaseOrder", Store_id, Trans_id, Item_id, Qty, Isright, UseOldValues);
}

// Old and new values sit side by side, vendor first and then date. The four are int, so a swapped
// pair compiles and reaches the server in the wrong slots.
bool TCashLedgerClient::UpdateVendorLedger(int Vendor_id, int Vendor_idOldValue, int Trans_date, int Trans_dateoldVale, Currency Debits, Currency Credits, bool UseOldValues) {
  return Call<bool>(*this, FUpdateVendorLedgerCommand, "TCashLedger.UpdateVendorLedger", Vendor_id, Vendor_idOldValue, Trans_date, Trans_dateoldVale, Debits, Credits, UseOldValues);
}

void TCashLedgerClient::UpdateVendorLedgerRep(std::int16_t Year_id, std::int16_t Month_id) {
  Call<void>(*this, FUpdateVendorLedgerRepCommand, "TCashLedger.UpdateVendorLedgerRep", Year_id, Month_id);
}

// Vendor_id is 16 bits wide here, so an id must not exceed 32767, while VendorBalanceBefore
// accepts a full int.
Currency TCashLedgerClient::VendorBalance(std::int16_t Vendor_id, bool Isright, std::int16_t Year_id, std::int16_t Month_id) {
  return Call<Currency>(*this, FVendorBalanceCommand, "TCashLedger.VendorBalance", Vendor_id, Isright, Year_id, Month_id);
}

Currency TCashLedgerClient::VendorBalanceBefore(int Vendor_id, int ADate) {
  return Call<Currency>(*this, FVendorBalanceBeforeCommand, "TCashLedger.VendorBalanceBefore", Vendor_id, ADate);
}

// The customer ids are Currency here, not integers, so id 12 travels as the text 12.0000; changing
// the type would change what is sent in that slot.
bool TCashLedgerClient::UpdateCustLedger(Currency Cust_id, Currency Cust_idoldvalue, int Trans_date, int Trans_dateOldValue, Currency Debits, Currency Credits, bool UseOldValues) {
  return Call<bool>(*this, FUpdateCustLedgerCommand, "TCashLedger.UpdateCustLedger", Cust_id, Cust_idoldvalue, Trans_date, Trans_dateOldValue, Debits, Credits, UseOldValues);
}

void TCashLedgerClient::UpdateCustLedgerRep(std::int16_t Year_id, std::int16_t Month_id) {
  Call<void>(*this, FUpdateCustLedgerRepCommand, "TCashLedger.UpdateCustLedgerRep", Year_id, Month_id);
}

Currency TCashLedgerClient::CustBalance(std::int16_t Cust_id, bool isright, std::int16_t Year_id, std::int16_t Month_id) {
  return Call<Currency>(*this, FCustBalanceCommand, "TCashLedger.CustBalance", Cust_id, isright, Year_id, Month_id);
}

Currency TCashLedgerClient::CustBalanceBefore(int Cust_id, int ADate) {
  return Call<Currency>(*this, FCustBalanceBeforeCommand, "TCashLedger.CustBalanceBefore", Cust_id, ADate);
}

Currency TCashLedgerClient::CreditsAvail(std::int16_t Cust_id, bool IsRight) {
  return Call<Currency>(*this, FCreditsAvailCommand, "TCashLedger.CreditsAvail", Cust_id, IsRight);
}

bool TCashLedgerClient::DeleteVoucher(int Voucher_type, int Trans_id, bool Isright) {
  return Call<bool>(*this, FDeleteVoucherCommand, "TCashLedger.DeleteVoucher", Voucher_type, Trans_id, Isright);
}

// IsRight comes first here but after the id in CustBalance and VendorBalance. bool and int16
// convert to each other silently, so the compiler does not catch a mix-up.
Currency TCashLedgerClient::CashBalance(bool IsRight, std::int16_t Year_id, std::int16_t Month_id) {
  return Call<Currency>(*this, FCashBalanceCommand, "TCashLedger.CashBalance", IsRight, Year_id, Month_id);
}

Currency TCashLedgerClient::CashAmount(int ADate) {
  return Call<Currency>(*this, FCashAmountCommand, "TCashLedger.CashAmount", ADate);
}

bool TCashLedgerClient::UpdateAccLedger(std::int16_t Acc_type, Currency Acc_id, std::int16_t Year_id, std::int16_t Month_id, Currency Debits, Currency Credits) {
  return Call<bool>(*this, FUpdateAccLedgerCommand, "TCashLedger.UpdateAccLedger", Acc_type, Acc_id, Year_id, Month_id, Debits, Credits);
}

// Credits comes before Debits, the reverse of the order in UpdateCashLedger. The four amounts
// share one type, so only care at the call site keeps them apart.
bool TCashLedgerClient::ValidateCashLedger(Currency Credits, Currency Debits, Currency Cold, Currency DOld, int Trans_date, bool UseOld, int Transtype) {
  return Call<bool>(*this, FValidateCashLedgerCommand, "TCashLedger.ValidateCashLedger", Credits, Debits, Cold, DOld, Trans_date, UseOld, Transtype);
}

bool TCashLedgerClient::UpdateCashLedger(int Trans_date, int Trans_dateOldValue, Currency Debits, Currency Credits, bool IsRight, bool UseOldValues) {
  return Call<bool>(*this, FUpdateCashLedgerCommand, "TCashLedger.UpdateCashLedger", Trans_date, Trans_dateOldValue, Debits, Credits, IsRight, UseOldValues);
}

Currency TCashLedgerClient::POSCashAmount(int ADate, const std::string& POS_Cri) {
  return Call<Currency>(*this, FPOSCashAmountCommand, "TCashLedger.POSCashAmount", ADate, POS_Cri);
}

bool TCashLedgerClient::POSValidateCashLedger(Currency Credits, Currency Debits, Currency Cold, Currency DOld, int Trans_date, bool UseOld, int Transtype, const std::string& POS_Cri) {
  return Call<bool>(*this, FPOSValidateCashLedgerCommand, "TCashLedger.POSValidateCashLedger", Credits, Debits, Cold, DOld, Trans_date, UseOld, Transtype, POS_Cri);
}

// Works by year and month like UpdateAccLedger, where UpdateCashLedger takes a new and an old date
// instead.
bool TCashLedgerClient::POSDoUpdateCashLedger(std::int16_t Year_id, std::int16_t Month_id, Currency Debits, Currency Credits, bool Isright, const std::string& POS_Cri, std::int16_t gPOS_id) {
  return Call<bool>(*this, FPOSDoUpdateCashLedgerCommand, "TCashLedger.POSDoUpdateCashLedger", Year_id, Month_id, Debits, Credits, Isright, POS_Cri, gPOS_id);
}

bool TCashLedgerClient::POSDeleteVoucher(int Voucher_type, int Trans_id, bool IsRight, const std::string& POS_CRi, std::int16_t gPOS_id) {
  return Call<bool>(*this, FPOSDeleteVoucherCommand, "TCashLedger.POSDeleteVoucher", Voucher_type, Trans_id, IsRight, POS_CRi, gPOS_id);
}
