#pragma once
// The cash put into (deposit, POS_Vouchers type 3, Credits) or drawn from (draw, type 4,
// Debits) the box of a point-of-sale terminal. Each voucher moves its own terminal's cash
// ledger; nothing may take a box below zero. Numbers run per terminal and type.
#include "frame/documents/DocumentScreen.h"

namespace ui {
class Label;
}

class TPOSCashVoucher : public TDocumentScreen {
 public:
  bool IsDraw() const { return draw_; }

 protected:
  explicit TPOSCashVoucher(bool draw);
  void ListStatement(std::string& sql, db::Params& params) const override;
  void HeaderDefaults(db::Dataset& header) override;
  void CheckHeader(db::Dataset& header) override;
  void PostHeader(db::Dataset& header, TPosting p) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;

 private:
  const char* amountField() const { return draw_ ? "Debits" : "Credits"; }
  bool draw_;
  ui::Label* balance_ = nullptr;
};

class TPOSCashDeposit : public TPOSCashVoucher {
 public:
  TPOSCashDeposit() : TPOSCashVoucher(false) {}
};

class TPOSCashDraw : public TPOSCashVoucher {
 public:
  TPOSCashDraw() : TPOSCashVoucher(true) {}
};

// The actions "POS_CashDeposit" and "POS_CashDraw" with their screen keys and titles.
void RegisterPosCashVouchers();
void OpenPOSCashDeposit();
void OpenPOSCashDraw();
