#pragma once
// What the transfer voucher and the postponed transfer voucher share: a source and a
// destination store, a date and remarks that are frozen once lines exist (only the
// remarks still change), lines of item, batch, unit and quantity whose base quantity
// (Qty_out) is set at every save, the line checks, the totals, the batch choice from the
// item column and "Add" that works only from a voucher with lines.
#include <memory>
#include <string>

#include "stock/StockVoucher.h"

namespace ui {
class Label;
class LookupCombo;
}  // namespace ui

class TTransferScreen : public TStockVoucher {
 public:
  TTransferScreen(TDocumentDecl decl, StockVoucherKind kind);
  ~TTransferScreen() override;

  // Space in the batch or expiry column: the item's batches in the source store.
  void PickBatch();
  // "Add": a new voucher, only when the current one has lines.
  void AddVoucher();
  std::string TotalPurchText() const;
  std::string TotalSalesText() const;

 protected:
  // The stores the source store's combo lists.
  virtual std::string SourceStoresStatement() const = 0;
  void OpenLookups() override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void DocumentChanged() override;
  void ItemFilled(db::Dataset& line, const std::string& item, int unit) override;
  void ItemNumberSpace() override;

 private:
  void showTotals();
  StockVoucherKind kind_;
  ui::Label* lblPurch_ = nullptr;
  ui::Label* lblSales_ = nullptr;
  std::unique_ptr<db::Dataset> sourceStores_, destStores_;
};
