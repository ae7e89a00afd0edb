// The lacking screens' link hooks.
#include "mainlink/LackingLink.h"

#include <cstdint>
#include <utility>

#include "mainlink/LinkOperations.h"
#include "mainlink/SelectPostpondVouchers.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/LackingCollect.h"
#include "purchasing/LackingItems.h"

void InstallLackingLink() {
  LackingLinkHooks().Upload = [](int Store_id, int Trans_type, int User_id, int Trans_date, int Trans_id, bool ToFile,
                                 std::function<void(bool)> Sent) {
    // Trans_id goes before Trans_date here, the reverse of the hook's order; both are int, so a
    // swap would compile. The values narrowed to short must fit 16 bits.
    UploadItemLackingRequest(static_cast<short>(Store_id), static_cast<short>(Trans_type), Trans_id, Trans_date,
                             static_cast<short>(User_id), ToFile, std::move(Sent));
  };
  ReceivedLackingPicker() = [](TTakeReceivedRequest Take) {
    SelectReceivedLackingRequest([Take = std::move(Take)](int Result, std::int32_t SelTrans_id, std::int16_t SelStore_id) {
      // Cancelling, an id of 0 or an empty Take ends the pick without calling back.
      if (Result == ui::mrOk && SelTrans_id != 0 && Take) Take(SelTrans_id, SelStore_id);
    });
  };
}
