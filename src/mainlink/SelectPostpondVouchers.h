#pragma once
// The picker of the lacking requests received from branches: every received request of
// every store, posted or not, with its number, date and the store's Arabic name. Select
// hands back the current row's request number and store (modal result 1, both 0 on an
// empty list); Close (or Escape) closes with 2 and hands back nothing new.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
}

class TSelectPostpondVouchers : public ui::Form {
 public:
  TSelectPostpondVouchers();
  ~TSelectPostpondVouchers() override;

  // (Re)opens the list; a list that cannot be opened shows why and stays empty.
  void OpenList();
  int RowCount() const;

  // The chosen request, read by the opener's callback.
  std::int32_t SelTrans_id = 0;
  std::int16_t SelStore_id = 0;

 private:
  void btnSelectClick(bool select);
  std::unique_ptr<db::Dataset> db_;
  ui::DBGrid* G = nullptr;
};

// Shows the session's picker modally; Callback receives the modal result (1 after Select,
// 2 after Close) with the chosen request number and store. Nobody logged in: nothing opens.
void SelectReceivedLackingRequest(std::function<void(int Result, std::int32_t SelTrans_id, std::int16_t SelStore_id)> Callback);
