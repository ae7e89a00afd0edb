#pragma once
// The adjustment voucher (type 3): corrects a store's stock. Each line brings a base
// quantity of one batch in ("IN") or takes one out ("OUT"), never both, and posts as it is
// saved; a changed line gives back its old quantities and posts the new ones. Once the
// voucher has lines its header is frozen. A voucher made by a stocktaking is locked
// against header edits, new lines, line deletes, re-dating and filling. "Fill Grid" fills
// an empty voucher with IN lines for the batches whose document balance is negative.
#include <string>

#include "stock/StockVoucher.h"

namespace ui {
class Label;
class Panel;
}

class TStockAdjust : public TStockVoucher {
 public:
  TStockAdjust();
  ~TStockAdjust() override;

  // The number of the stocktaking that made the current voucher (0: none).
  int StocktakingNumber() const;
  // "Fill Grid": asks, then fills the empty voucher and rebuilds the stock of the items
  // with problems, all in one unit of work.
  void FillGrid();
  // The fill itself, with the initial quantity typed (0 or less: each batch its deficit).
  void FillWithNegativeStock(int initialQty);
  void PickBatch();
  // A voucher whose fill was cut short (the server stopped) says so in a band over its header,
  // with how to go on; at the screen's opening the first such voucher of the store is shown
  // (false: there is none).
  bool ShowCutWork();
  std::string CutWorkText() const;
  // The start of the name of voucher k's fill among the long tasks' marks
  // (frame/data/TaskMarks.h); the initial quantity it was given follows.
  static std::string FillTaskPrefix(const TDocumentKey& k);
  std::string TotalPurchText() const;
  std::string TotalSalesText() const;

 protected:
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void PostLine(db::Dataset& line, TPosting p) override;
  void ReleaseLinks(db::Dataset& header) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;
  void ItemFilled(db::Dataset& line, const std::string& item, int unit) override;
  bool SimpleItemsOnly() const override { return true; }
  bool UnitSetsFactor() const override { return false; }

 private:
  void checkStocktaking();
  void releaseStocktaking(const TDocumentKey& key);
  void batchEntered();
  void showTotals();
  // The current voucher's fill stopped part way (with the initial quantity it was given).
  bool fillCut(int& initialQty) const;
  static std::string fillCutText();
  void showCutWork();
  ui::Label* lblPurch_ = nullptr;
  ui::Label* lblSales_ = nullptr;
  ui::Label* lblSerial_ = nullptr;
  bool batchGuard_ = false;
};

// The action "StockAdjust", the screen key "Stock_Adjust" and its titles.
void RegisterStockAdjust();
