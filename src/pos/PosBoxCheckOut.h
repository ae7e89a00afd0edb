#pragma once
// The cashier's end of day at a point-of-sale terminal: the box's cash movements and its
// card and cheque movements over a date range, the cash in the box and the total to hand
// over, draws out of the box (POS_Vouchers type 4), card and cheque vouchers marked as
// handed over, and the print of the terminal's cash book. The terminal's sales left with
// goods and nothing paid, of any day, are named above the lists and in the question before
// the whole box is drawn.
#include <memory>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/db/Money.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
class Edit;
class Label;
}  // namespace ui

class TPOSBOXCheckOUT : public ui::Form {
 public:
  TPOSBOXCheckOUT();
  ~TPOSBOXCheckOUT() override;

  // The range shown (yyyymmdd); the lists follow on PrepareData.
  void SetRange(int From, int To);
  int FromDate() const { return from_; }
  int ToDate() const { return to_; }

  void PrepareData();        // "Prepare data": the totals and both lists again
  void CashDraw();           // "Cash Draw": the typed amount with the typed remarks
  // "Full Check Out": asks, naming the box's cash (No is the default answer); Yes draws
  // all the cash, then hands over the cards and cheques.
  void FullCheckOut();
  // The answer Yes to the question that named this amount.
  void CheckOutConfirmed(Currency named);
  void MarkCardsOutOfBox();  // "Check out all"
  void ToggleCard();         // Space on the card list: the current voucher in or out
  void PrintCashBook();      // "Print"
  // One draw out of the box today, all or nothing: the check, the ledger and the voucher.
  // False (and the message shown) when refused.
  bool DrawFromBox(const std::string& Remarks, Currency Amount);

  Currency Cash() const { return cash_; }
  // What the screen says of the terminal's unpaid sales ("" when there are none).
  std::string UnpaidText() const;
  Currency Total() const { return total_; }
  db::Dataset& CashList() const { return *db1_; }
  db::Dataset& CardList() const { return *db2_; }

  ui::Edit* txtDebits = nullptr;
  ui::Edit* txtMemo = nullptr;
  Tx60MsgHolder Fx;

 private:
  void openLists();
  void showTotals();
  void showUnpaid();
  std::string criterion(const char* payModes) const;

  int from_ = 0, to_ = 0, pos_ = 0;
  Currency cash_, total_;
  std::unique_ptr<db::Dataset> db1_, db2_;
  ui::DBGrid* G1_ = nullptr;
  ui::DBGrid* G2_ = nullptr;
  ui::Edit* edtFrom_ = nullptr;
  ui::Edit* edtTo_ = nullptr;
  ui::Label* pCash_ = nullptr;
  ui::Label* total_label_ = nullptr;
  ui::Label* unpaid_ = nullptr;
};

// The action "POS_BoxCheckOut", the screen key "POS_BOX_CheckOut" and its titles.
void RegisterPosBoxCheckOut();
void OpenPOSBoxCheckOut();
