#pragma once
// What the customer voucher screens share: their sales-invoice picker and the messages
// common to the receipt, the payment and the adjustment.
#include <vector>

#include "foundation/library/MsgHolder.h"
#include "frame/vouchers/VoucherScreen.h"

class TCustVoucher : public TVoucherScreen {
 public:
  explicit TCustVoucher(TVoucherDecl decl);

 protected:
  // The messages every customer voucher shows; a screen adds or replaces its own after.
  static std::vector<MsgHolderItemRec> CommonMessages();
  // The list with message id's text replaced.
  static std::vector<MsgHolderItemRec> With(std::vector<MsgHolderItemRec> items, int id, const char* arabic,
                                            const char* english);
  void OpenInvoicePicker(int party, std::function<void(int Trans_id)> picked) override;
};
