#pragma once
// The main cash box's own vouchers: money put into the box (deposit, Vouchers type 3, the
// amount in Credits) and drawn out of it (draw, type 4, in Debits). Each save moves the
// monthly cash ledger (the stored amount off its old month, the new one on, as one unit
// of work) and is refused when a month, that of the voucher or a later one, would close
// negative; a delete goes through the ledger engine. The box belongs to no store.
//
// Two shapes over one class: the list screens (every voucher of the type, navigation,
// go-to by number or typed date, delete) and the small editors the day journal opens on
// one voucher (Save, Cancel, Print, Refresh, Close).
#include <memory>
#include <string>

#include "frame/documents/DocumentScreen.h"

namespace ui {
class Label;
}

struct TCashVoucherDecl {
  int Type = 3;         // 3 deposit, 4 draw
  bool Editor = false;  // the journal's editor of one voucher
};

class TCashVoucher : public TDocumentScreen {
 public:
  explicit TCashVoucher(TCashVoucherDecl decl);

  bool IsDeposit() const { return cdecl_.Type == 3; }
  const std::string& AmountField() const;
  // The cash in the box up to the current voucher's date, never below 0 ("Balance").
  Currency CurCash() const;
  // Editors: shows the voucher of that number (0: a new voucher).
  void OpenVoucher(int Trans_id);

 protected:
  void ListStatement(std::string& sql, db::Params& params) const override;
  void HeaderDefaults(db::Dataset& header) override;
  void CheckHeader(db::Dataset& header) override;
  void PostHeader(db::Dataset& header, TPosting p) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;

 private:
  [[noreturn]] void refuse(int number);
  void showCash();

  TCashVoucherDecl cdecl_;
  int number_ = 0;  // editors: the voucher shown
  ui::Label* curCash_ = nullptr;
  struct TStored;
  std::shared_ptr<TStored> stored_;
};

class TCashDeposit : public TCashVoucher {
 public:
  TCashDeposit();
};
class TCashDraw : public TCashVoucher {
 public:
  TCashDraw();
};
class TVoucherDeposit : public TCashVoucher {
 public:
  TVoucherDeposit();
};
class TVoucherDraw : public TCashVoucher {
 public:
  TVoucherDraw();
};

// The main form's openers: the screen with a new voucher started.
void OpenCashDeposit();
void OpenCashDraw();
// The journal's openers: with the Open right of the editor's key (a refusal shows
// nothing), the editor on that voucher (0: a new one).
void OpenVoucherDeposit(int Trans_id);
void OpenVoucherDraw(int Trans_id);
