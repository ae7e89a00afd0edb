#pragma once
// The outlay voucher (type 2): goods taken out of one store without a sale. Every saved
// line takes its base quantity out of its batch (refused when the batch cannot supply it)
// and adds it to the item ledger month of its date; a changed line posts only its change,
// a deleted line or a cancelled voucher puts it back. A voucher with lines keeps its store.
#include "stock/StockVoucher.h"

namespace ui {
class Label;
}

class TStockOut : public TStockVoucher {
 public:
  TStockOut();
  ~TStockOut() override;
  // Space in the batch or expiry column: the item's batches in the voucher's store; a
  // single batch is taken at once.
  void PickBatch();
  std::string TotalSalesText() const;

 protected:
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void PostHeader(db::Dataset& header, TPosting p) override;
  void PostLine(db::Dataset& line, TPosting p) override;
  void DocumentChanged() override;
  void ItemFilled(db::Dataset& line, const std::string& item, int unit) override;
  void ItemNumberSpace() override;

 private:
  void showTotals();
  ui::Label* lblSales_ = nullptr;
};

// The action "StockOut", the screen key "Stock_Out" and its titles.
void RegisterStockOut();
