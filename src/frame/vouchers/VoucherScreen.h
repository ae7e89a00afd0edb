#pragma once
// The frame of the account-voucher screens (customer receipt, payment and adjustment,
// vendor payment): one Vouchers row without lines that settles one invoice, over the
// document frame. The screen declares its kind (TVoucherDecl); the frame builds the boxes,
// runs the checks shared by every kind in their fixed order, posts through TVoucherPosting
// (a save takes back the stored effects and applies the new ones, all or nothing), deletes
// through the ledger engine's DeleteVoucher and opens the pickers.
//
// Fx numbers every voucher screen fills: 1 deleted, 2 not found, 3 date, 4 party, 6 invoice
// not the party's, 7 invoice deleted, 8 amount, 9 cheque (adjustments: only one side),
// 10 card, 13 delete question, 14 remark (adjustments), 15 posted, 112-114 go-to prompts,
// 116 no invoice, 117 cash would go negative.
#include <functional>
#include <string>
#include <vector>

#include "frame/documents/DocumentScreen.h"

namespace ui {
class Label;
class LookupCombo;
}  // namespace ui

// Which amount a voucher carries.
enum class TVoucherAmount {
  Credits,  // money received (receipt)
  Debits,   // money paid out (payments)
  Either,   // one of the two (adjustment)
};

struct TVoucherDecl {
  TDocumentDecl Doc;  // form, caption, screen key, type, opener, print; the rest is filled here
  bool Vendor = false;
  TVoucherAmount Amount = TVoucherAmount::Credits;
  // The pay modes offered (Item_id of LPayMethod); empty: no pay mode (adjustment).
  std::vector<int> PayModes = {0, 1};
  bool RemarkRequired = false;  // message 14
};

// The pickers of parties and banks, installed at start-up by the screens that own them;
// each calls back with the chosen id, or not at all when nothing was chosen.
struct TVoucherPickers {
  std::function<void(std::function<void(int Cust_id)>)> Customer;
  std::function<void(std::function<void(int Vendor_id)>)> Vendor;
  std::function<void(std::function<void(int Bank_id)>)> Bank;
};
TVoucherPickers& VoucherPickers();

class TVoucherScreen : public TDocumentScreen {
 public:
  explicit TVoucherScreen(TVoucherDecl decl);

  const TVoucherDecl& Voucher() const { return vdecl_; }
  const std::string& PartyField() const;
  const std::string& AmountField() const;

  // The pickers ("..." and Space); each checks Deleted (1), Posted (15) and the Edit right.
  void PickParty();
  void PickInvoice();
  void PickBank();
  // What the pickers write: the voucher goes into edit and takes the value.
  void SetParty(int id);
  void SetInvoice(int Trans_id);
  void SetBank(int Bank_id);
  // An opener's values for one invoice: a shown saved voucher is left alone and a new one
  // started; then party, invoice (and its store) and amount.
  void PresetForInvoice(int party, int invoice, Currency amount);

 protected:
  // The invoice picker of the screen's side, for the party's invoices.
  virtual void OpenInvoicePicker(int party, std::function<void(int Trans_id)> picked) = 0;

  void OpenLookups() override;
  void ListStatement(std::string& sql, db::Params& params) const override;
  void HeaderDefaults(db::Dataset& header) override;
  void CheckHeader(db::Dataset& header) override;
  void PostHeader(db::Dataset& header, TPosting p) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;

 private:
  void checkPicker();
  void showNames();
  void payModeChanged();
  void spaceOpens(ui::DBEdit& box, void (TVoucherScreen::*picker)());
  [[noreturn]] void refuse(int number, int invoice = 0);

  TVoucherDecl vdecl_;
  ui::Label* partyName_ = nullptr;
  ui::Label* bankName_ = nullptr;
  ui::Panel* cheque_ = nullptr;
  ui::Panel* card_ = nullptr;
  std::unique_ptr<Tx60ADODataSet> payModes_, cardTypes_;
  ui::LookupCombo* payMode_ = nullptr;
  ui::LookupCombo* cardType_ = nullptr;
  struct TStored;
  std::shared_ptr<TStored> stored_;
};
