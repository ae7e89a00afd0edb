#pragma once
// What the vendor voucher screens share (payment, receipt, adjustment): their purchase
// invoice picker, the messages common to them and, where a screen asks it, the refusal of
// the general vendor (0), whose vouchers the lists do not show and the voucher deletion
// would not reverse.
#include <vector>

#include "foundation/library/MsgHolder.h"
#include "frame/vouchers/VoucherScreen.h"

class TVendorVoucher : public TVoucherScreen {
 public:
  TVendorVoucher(TVoucherDecl decl, bool refuseGeneralVendor);

 protected:
  // The messages every vendor voucher shows; Own adds or replaces a screen's own.
  void SetMessages(const std::vector<MsgHolderItemRec>& Own);
  void OpenInvoicePicker(int party, std::function<void(int Trans_id)> picked) override;
  void CheckHeader(db::Dataset& header) override;

 private:
  bool refuseGeneralVendor_;
};
