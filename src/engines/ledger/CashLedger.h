#pragma once
// The money-ledger engine: monthly ledgers of vendors, customers, the main cash box and
// each point-of-sale cash box, their balances, a customer's remaining credit, and voucher
// deletion with its ledger effects.
//
// Every monthly ledger follows one model: one row per key and month, created at the first
// posting to that month at the closing value of the latest earlier row of the same key,
// and every later row moved by the same posting. Opening and closing pairs are held
// netted: at most one side is non-zero, and that side is positive.
//
// Methods answer true/false (balances: an amount) and keep the reason of the last
// failure in ErrorMsg; a success leaves ErrorMsg as it was. Every posting is atomic: it
// runs inside the caller's unit of work (under a savepoint, so a refusal part-way undoes
// only this call's writes) or, when none is open, in a unit of its own that it commits.
// Balances change by single conditional statements, so two sessions posting to the same
// account or cash box at once neither lose an update nor take a box below zero.
//
// ISRight picks the language of the texts a method writes (true = Arabic); callers pass
// the session's language flag.
#include <memory>
#include <string>

#include "platform/db/Money.h"

class Tx11AdoConnection;
namespace db {
class Connection;
class Field;
class LaterRead;
}  // namespace db

// The credit left to a customer, read with the unit's next statement (see
// TCashLedger::CreditsAvailHeldLater): Get answers as CreditsAvailHeld does.
class TCreditsAvailRead {
 public:
  TCreditsAvailRead() = default;
  explicit TCreditsAvailRead(std::shared_ptr<db::LaterRead> read) : read_(std::move(read)) {}
  Currency Get() const;

 private:
  std::shared_ptr<db::LaterRead> read_;  // none when the read could not be sent: no credit
};

// Account kinds of UpdateAccLedger.
inline constexpr int kVendorAccount = 0;
inline constexpr int kCustomerAccount = 1;

class TCashLedger {
 public:
  // The engine works on Conn1 without owning it; Conn1 outlives the engine.
  explicit TCashLedger(Tx11AdoConnection& Conn1);
  static std::unique_ptr<TCashLedger> CreateUser(Tx11AdoConnection& Conn1);
  ~TCashLedger();
  TCashLedger(const TCashLedger&) = delete;
  TCashLedger& operator=(const TCashLedger&) = delete;

  std::string ErrorMsg;
  int ErrorCode = 0;  // never set: stays 0
  Tx11AdoConnection& DBCashConn;

  const std::string& ErrorMessage() const { return ErrorMsg; }
  int ErrorMessageCode() const { return ErrorCode; }

  // ---- vendor and customer ledgers ----
  // Posts Debits and Credits to the month of one account (Acc_type 0 vendor, 1 customer)
  // and carries them into the account's later months. Another Acc_type is refused.
  bool UpdateAccLedger(int Acc_type, int Acc_id, int Year_id, int Month_id, Currency Debits, Currency Credits);
  // Posts to the month of the date (the old account and date with UseOldValues) and
  // refreshes Debits/Credits of the account's row in Vendors from its latest month.
  bool UpdateVendorLedger(int Vendor_id, int Vendor_idOldValue, int Trans_date, int Trans_dateoldVale,
                          Currency Debits, Currency Credits, bool UseOldValues);
  // The customer twin (Customers row refreshed).
  bool UpdateCustLedger(int Cust_id, int Cust_idoldvalue, int Trans_date, int Trans_dateOldValue,
                        Currency Debits, Currency Credits, bool UseOldValues);
  // Gives every vendor (customer) with ledger history before the month a row for the
  // month, opened and closed at its latest earlier balance; existing rows keep their values.
  void UpdateVendorLedgerRep(int Year_id, int Month_id);
  void UpdateCustLedgerRep(int Year_id, int Month_id);

  // Adds Qty to Delivered of a purchase-order line (store, order, item taken from the
  // fields, their old values with UseOldValues), kept between 0 and the ordered quantity.
  bool UpdatePurchaseOrder(const db::Field* Store_id, const db::Field* Trans_id, const db::Field* Item_id,
                           Currency Qty, bool ISRight, bool UseOldValues);

  // ---- balances and credit ----
  // End_credits - End_debits of the month (both 0: the latest month); exactly one of year
  // and month 0 is refused with 0 and the reason in ErrorMsg. No row: 0.
  Currency VendorBalance(int Vendor_id, bool ISRight, int Year_id, int Month_id);
  // End_debits - End_credits, as VendorBalance.
  Currency CustBalance(int Cust_id, bool ISRight, int Year_id, int Month_id);
  // The balance before a date from the documents and vouchers themselves (ADate excluded).
  Currency VendorBalanceBefore(int Vendor_id, int ADate);
  Currency CustBalanceBefore(int Cust_id, int ADate);
  // Max_credits less the customer's latest balance, 0 when used up, -1 for no limit.
  Currency CreditsAvail(int Cust_id, bool ISRight);
  // The same, read inside the unit of work that will write the debit (begun here when
  // none is open) with the customer's ledger held until it ends: a second session's
  // debit of the customer waits, so two sales can never pass the limit together. A
  // failure to begin or hold answers 0 (no credit) with the reason in ErrorMsg.
  Currency CreditsAvailHeld(int Cust_id, bool ISRight);
  // The same, the customer's ledger held and the read sent with the unit's next statement:
  // a screen starts it before its other checks and asks for it after them.
  TCreditsAvailRead CreditsAvailHeldLater(int Cust_id);

  // ---- main cash box ----
  // End_debits - End_credits of the month (both 0: the latest month); checks as VendorBalance.
  Currency CashBalance(bool ISRight, int Year_id, int Month_id);
  // Cash on hand up to and including ADate from the cash vouchers; vendor vouchers count
  // when the company setting PurchaseAffectCashBox is on (read here, nothing reloaded).
  Currency CashAmount(int ADate);
  // Whether a voucher (its new Credits/Debits, with UseOld less the old Cold/DOld) keeps
  // the box of its month non-negative.
  bool ValidateCashLedger(Currency Credits, Currency Debits, Currency Cold, Currency DOld, int Trans_date,
                          bool UseOld, int Transtype);
  // Posts cash debits (in) and credits (out) to the month of the date (the old date with
  // UseOldValues). Refused when that month or any later month would close negative.
  bool UpdateCashLedger(int Trans_date, int Trans_dateOldValue, Currency Debits, Currency Credits, bool ISRight,
                        bool UseOldValues);

  // ---- point-of-sale cash boxes ----
  // POS_Cri names the point of sale ("( POS_ID=3)"); it is program text, never user input.
  Currency POSCashAmount(int ADate, const std::string& POS_Cri);
  bool POSValidateCashLedger(Currency Credits, Currency Debits, Currency Cold, Currency DOld, int Trans_date,
                             bool UseOld, int Transtype, const std::string& POS_Cri);
  // Posts to the month of the point of sale; a new month row gets POS_id gPOS_id. An
  // empty POS_Cri stands for the point of sale gPOS_id.
  bool POSDoUpdateCashLedger(int Year_id, int Month_id, Currency Debits, Currency Credits, bool ISRight,
                             const std::string& POS_Cri, int gPOS_id);
  // Marks a point-of-sale voucher of this point of sale deleted, reversing its cash and
  // unlinking the invoice it settled. Shows its failure texts itself.
  bool POSDeleteVoucher(int Voucher_type, int Trans_id, bool ISRight, const std::string& POS_Cri, int gPOS_id);

  // ---- vouchers ----
  // Marks a voucher deleted and reverses its account ledger, the paid amount of the
  // invoice it settled, its cash-box posting and the invoice's link to it: all or none.
  bool DeleteVoucher(int Voucher_type, int Trans_id, bool ISRight);
  // The company setting PurchaseAffectCashBox (on when it is not stored): vendor vouchers
  // move the cash box.
  bool PurchaseAffectsCashBox();

 private:
  class Unit;
  db::Connection* conn() const;
  bool Fail(const std::string& text);
  bool PostAccount(int Acc_type, int Acc_id, int Year_id, int Month_id, Currency Debits, Currency Credits);
  bool RefreshAccountRow(int Acc_type, int Acc_id);
  bool PostPartyLedger(int Acc_type, int account, int date, Currency Debits, Currency Credits);
  // PostPartyLedger as one engine call: all of it or nothing, in the caller's unit or one
  // of its own.
  bool PostPartyCall(int Acc_type, int account, int date, Currency Debits, Currency Credits);
  bool DoUpdatePurchaseOrder(int Store_id, int Trans_id, const std::string& Item_id, Currency Qty, bool ISRight);
  bool DoUpdateCashLedger(int Year_id, int Month_id, Currency Debits, Currency Credits, bool ISRight);
  bool POSUpdateCashLedger(const db::Field* Trans_date, bool ISRight, bool UseOldValues, const std::string& POS_Cri,
                           int gPOS_id, Currency Debits, Currency Credits);
  bool PostCashBox(const std::string& table, const std::string& keyCri, int Year_id, int Month_id, Currency Debits,
                   Currency Credits, bool ISRight, int gPOS_id, const char* errorPrefix);
};
