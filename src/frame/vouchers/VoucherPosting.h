#pragma once
// What an account voucher does to the books, and its undoing: the party's monthly ledger
// (and its balance copy), the cash box for cash and the paid Amount of the invoice it
// settles. A save takes back what the stored voucher did and applies what the new values
// say, all of it or, on any refusal, none of it. A voucher that settles an invoice never
// takes the invoice's paid amount below 0 or above its net.
//
// The voucher kinds (by Trans_type):
//   0 customer receipt     customer credits + Credits   cash in  + Credits   sale Amount + Credits
//   1 customer payment     customer debits  + Debits    cash out + Debits    sale Amount - Debits
//   2 customer adjustment  customer debits/credits      never                sale Amount + (Credits - Debits)
//   5 vendor receipt       vendor credits   + Credits   cash in  + Credits   purchase Amount - Credits
//   6 vendor payment       vendor debits    + Debits    cash out + Debits    purchase Amount + Debits
//      (the vendor receipt and payment move the cash box only with the company's
//      PurchaseAffectCashBox)
//   7 vendor adjustment    vendor debits/credits      never                purchase Amount + (Debits - Credits)
//   3 cash deposit         no party                cash in  + Credits   none
//   4 cash draw            no party                cash out + Debits    none
#include <string>

#include "platform/db/Money.h"

class TCashLedger;
namespace db {
class Connection;
}

// One voucher's values as they bear on the books.
struct TVoucherValues {
  int Trans_type = 0;
  int Trans_date = 0;
  int Party = -1;        // Cust_id of a customer voucher, Vendor_id of a vendor voucher
  Currency Debits, Credits;
  int Pay_mode = 0;      // 0 cash (an empty value counts as cash), 1 cheque, 2 card
  int Source_id = 0;     // the settled invoice's number; 0: none
  int Source_Store_id = -1;  // the invoice's store; -1: not recorded
};

// The voucher kinds this module knows.
bool IsVendorVoucher(int Trans_type);
// The deposit and the draw: the cash box alone, whatever their pay mode.
bool IsCashBoxVoucher(int Trans_type);
// The invoice type a voucher kind settles (7 sale, 5 purchase).
int SettledInvoiceType(int Trans_type);

class TVoucherPosting {
 public:
  TVoucherPosting(TCashLedger& ledger, db::Connection& conn, bool arabic);

  // A save: with Stored (a voucher saved before) its effects are taken back, then those of
  // Current applied. False with the reason in ErrorMsg, and nothing of it written;
  // CashRefused tells a cash box that would go negative (that month or a later one).
  bool Save(const TVoucherValues* Stored, const TVoucherValues& Current);
  // The effects of a stored voucher taken back (a header removed with its voucher).
  bool TakeBack(const TVoucherValues& Stored);

  std::string ErrorMsg;
  bool CashRefused = false;

 private:
  bool post(const TVoucherValues* takeBack, const TVoucherValues* apply);
  bool partyLedger(const TVoucherValues& v, int sign);
  bool invoiceAmount(const TVoucherValues& v, int sign);
  bool movesCash(const TVoucherValues& v);
  bool fail(const std::string& text);
  std::string unsaved() const;

  TCashLedger& ledger_;
  db::Connection& conn_;
  bool arabic_;
};
