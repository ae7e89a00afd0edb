#pragma once
#include <utility>
// The return of a point-of-sale sale: a header in Trans_pos_a and lines in Trans_pos_b
// (type 8) against one sold invoice (type 7) of a terminal. A saved line puts its goods back
// into the sold batch and the item ledger and raises the sold line's returned quantity; the
// header follows its lines with the net, credits the sold invoice's returned amount with it
// and gives back in cash (its refund voucher, POS_Vouchers type 1, out of the terminal's
// box) only what the credit leaves over the sale's due, never more than the sale holds of
// the customer's money (SaleDue.h); that cash stands in the return's Amount_Cash and comes
// off the sold invoice's cash. A cancel takes all of it back.
#include <memory>
#include <string>

#include "frame/documents/DocumentScreen.h"

namespace documents {
struct TReturnSource;
struct TReturnKey;
}

class TPOSReject : public TDocumentScreen {
 public:
  TPOSReject();
  ~TPOSReject() override;

  // The sold invoice a new return starts from (0: a free return).
  void SetOpenArgs(int Trans_id, int Store_id, int Cashier_id);
  // Starts a new return, from the sold invoice of SetOpenArgs when one is given.
  void StartReturn();
  // The sold invoice (the search's answer): all four sold-invoice fields of the header.
  void SetSoldInvoice(int Trans_id, int Store_id, int Cashier_id);
  // The sold invoice of a number: the undeleted sale of that number, else none.
  void SetSoldInvoiceFromNumber(int Trans_id);
  // "..." of the sold-invoice number: the invoice search.
  void ChooseSoldInvoice();
  // A new line and the sold-line picker; TakeSoldLine copies the picked sold line.
  void AddReturnLine();
  // The sold-line picker for the new line (nothing without one).
  void PickSoldLine();
  // Space in a cell of the lines: the picker for a new line; on a stored line's item, its
  // quantity to edit.
  void SpaceInLine();
  void TakeSoldLine(int Row_id);

 protected:
  void OpenLookups() override;
  void HeaderDefaults(db::Dataset& header) override;
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void PostHeader(db::Dataset& header, TPosting p) override;
  void PostLine(db::Dataset& line, TPosting p) override;
  void RecomputeTotals(db::Dataset& header) override;
  void CancelDocument(const TDocumentKey& key) override;

 private:
  void writeCredit(db::Dataset& h);  // Items_cost, Disc_a, TaxAmount and Net_cost of what is returned
  // The sold invoice's other live returns take their shares again (return `self` aside).
  void restateOthers(const documents::TReturnSource& sold, const documents::TReturnKey& self);
  void buildControls();
  // The refund voucher and the box follow the cash this return gives back.
  void postRefund(db::Dataset& h, Currency refund);
  // Books what moves the return's refund to `refund` into today's box and voucher; answers
  // the voucher the header links afterwards (0 for none).
  int bookRefund(const db::Dataset& h, Currency refund);
  int nextVoucherNumber(int pos);
  void raiseSoldLine(const db::Dataset& l, TPosting p, Currency q);
  bool soldLocked() const;
  // The store and terminal of the live sale of that number ({0, 0} for none); with Refuse, a
  // number that names none, or a deleted one, is refused in words instead.
  std::pair<int, int> soldInvoiceOf(int Trans_id, bool Refuse);

  int soldId_ = 0, soldStore_ = 0, soldCashier_ = 0;
  bool typing_ = false;
  bool writing_ = false;  // the header's money is being written
};

// The action "POSReject", the screen key "Sales_POS_Reject" and its titles, the till's
// "Item Reject" opener and the return's print "PrintRep451".
void RegisterPosRejectScreen();
void OpenPOSReject();
void ShowPOSReject(int Trans_id, int Store_id, int Cashier_id);
