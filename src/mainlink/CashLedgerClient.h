/*
 * Declares the proxy through which the branch reads balances and posts ledger changes at the main
 * stock. The connection lives in the TDSAdminClient base, and each server method has one
 * TLinkCommand member here that holds its parameter slots between calls. Adding a server method
 * takes three matching parts: the declaration, its command member and the forwarding body in the
 * source file, with the parameters in the same order throughout.
 */
#pragma once
// The branch's client proxy of the main stock's server class TCashLedger: one method per server
// method, same name and parameters ("TCashLedger.<Method>" with ordinal parameters); var and out
// parameters come back changed. Failures arrive as ELinkError.
#include <cstdint>
#include <memory>
#include <string>

#include "mainlink/DSAdminClient.h"
#include "mainlink/LinkValue.h"

class TLinkCommand;
class TLinkConnection;

// Not copyable: the base deletes its copy operations, and the commands are held by unique_ptr.
class TCashLedgerClient : public TDSAdminClient {
 public:
  // Shares the connection with its other holders; a null one makes the base throw
  // std::invalid_argument before the command members exist.
  explicit TCashLedgerClient(std::shared_ptr<TLinkConnection> ADBXConnection, bool AInstanceOwner = true);
  ~TCashLedgerClient() override;

  std::string ErrorMessage();
  int ErrorMessageCode();
  // A false here is the server's own answer, while a call that fails throws, so callers need to
  // handle the two separately.
  bool UpdatePurchaseOrder(const TLinkObject* Store_id, const TLinkObject* Trans_id, const TLinkObject* Item_id, Currency Qty, bool Isright, bool UseOldValues);
  bool UpdateVendorLedger(int Vendor_id, int Vendor_idOldValue, int Trans_date, int Trans_dateoldVale, Currency Debits, Currency Credits, bool UseOldValues);
  void UpdateVendorLedgerRep(std::int16_t Year_id, std::int16_t Month_id);
  Currency VendorBalance(std::int16_t Vendor_id, bool Isright, std::int16_t Year_id, std::int16_t Month_id);
  Currency VendorBalanceBefore(int Vendor_id, int ADate);
  bool UpdateCustLedger(Currency Cust_id, Currency Cust_idoldvalue, int Trans_date, int Trans_dateOldValue, Currency Debits, Currency Credits, bool UseOldValues);
  void UpdateCustLedgerRep(std::int16_t Year_id, std::int16_t Month_id);
  Currency CustBalance(std::int16_t Cust_id, bool isright, std::int16_t Year_id, std::int16_t Month_id);
  Currency CustBalanceBefore(int Cust_id, int ADate);
  Currency CreditsAvail(std::int16_t Cust_id, bool IsRight);
  bool DeleteVoucher(int Voucher_type, int Trans_id, bool Isright);
  Currency CashBalance(bool IsRight, std::int16_t Year_id, std::int16_t Month_id);
  Currency CashAmount(int ADate);
  bool UpdateAccLedger(std::int16_t Acc_type, Currency Acc_id, std::int16_t Year_id, std::int16_t Month_id, Currency Debits, Currency Credits);
  bool ValidateCashLedger(Currency Credits, Currency Debits, Currency Cold, Currency DOld, int Trans_date, bool UseOld, int Transtype);
  bool UpdateCashLedger(int Trans_date, int Trans_dateOldValue, Currency Debits, Currency Credits, bool IsRight, bool UseOldValues);
  Currency POSCashAmount(int ADate, const std::string& POS_Cri);
  bool POSValidateCashLedger(Currency Credits, Currency Debits, Currency Cold, Currency DOld, int Trans_date, bool UseOld, int Transtype, const std::string& POS_Cri);
  bool POSDoUpdateCashLedger(std::int16_t Year_id, std::int16_t Month_id, Currency Debits, Currency Credits, bool Isright, const std::string& POS_Cri, std::int16_t gPOS_id);
  bool POSDeleteVoucher(int Voucher_type, int Trans_id, bool IsRight, const std::string& POS_CRi, std::int16_t gPOS_id);

 private:
  // Each command keeps a plain reference to the connection, not a share of it. These members are
  // destroyed before the base's shared_ptr, so the connection outlives them; moving a command out
  // of the proxy would break that.
  std::unique_ptr<TLinkCommand> FErrorMessageCommand;
  std::unique_ptr<TLinkCommand> FErrorMessageCodeCommand;
  std::unique_ptr<TLinkCommand> FUpdatePurchaseOrderCommand;
  std::unique_ptr<TLinkCommand> FUpdateVendorLedgerCommand;
  std::unique_ptr<TLinkCommand> FUpdateVendorLedgerRepCommand;
  std::unique_ptr<TLinkCommand> FVendorBalanceCommand;
  std::unique_ptr<TLinkCommand> FVendorBalanceBeforeCommand;
  std::unique_ptr<TLinkCommand> FUpdateCustLedgerCommand;
  std::unique_ptr<TLinkCommand> FUpdateCustLedgerRepCommand;
  // Commands are not shared between methods, because prepared slots fit one signature: CustBalance
  // has four parameters and a result, CustBalanceBefore two and a result.
  std::unique_ptr<TLinkCommand> FCustBalanceCommand;
  std::unique_ptr<TLinkCommand> FCustBalanceBeforeCommand;
  std::unique_ptr<TLinkCommand> FCreditsAvailCommand;
  std::unique_ptr<TLinkCommand> FDeleteVoucherCommand;
  std::unique_ptr<TLinkCommand> FCashBalanceCommand;
  std::unique_ptr<TLinkCommand> FCashAmountCommand;
  std::unique_ptr<TLinkCommand> FUpdateAccLedgerCommand;
  std::unique_ptr<TLinkCommand> FValidateCashLedgerCommand;
  std::unique_ptr<TLinkCommand> FUpdateCashLedgerCommand;
  std::unique_ptr<TLinkCommand> FPOSCashAmountCommand;
  std::unique_ptr<TLinkCommand> FPOSValidateCashLedgerCommand;
  std::unique_ptr<TLinkCommand> FPOSDoUpdateCashLedgerCommand;
  std::unique_ptr<TLinkCommand> FPOSDeleteVoucherCommand;
};
