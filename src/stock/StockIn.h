#pragma once
// The receiving voucher (type 1): goods brought into one store without a purchase. Every
// saved line adds its base quantity to its batch and to the item ledger month of its date;
// a changed line posts only its change, a deleted line or a cancelled voucher gives it
// back. After a line is saved its prices may become the item's stored prices.
#include "stock/StockVoucher.h"

namespace ui {
class Label;
}

class TStockIn : public TStockVoucher {
 public:
  TStockIn();
  ~TStockIn() override;
  // "Total Purch. Price" and "Total Sales price" as shown.
  std::string TotalPurchText() const;
  std::string TotalSalesText() const;

 protected:
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void PostHeader(db::Dataset& header, TPosting p) override;
  void PostLine(db::Dataset& line, TPosting p) override;
  void DocumentChanged() override;
  void ItemFilled(db::Dataset& line, const std::string& item, int unit) override;
  void UnitFilled(db::Dataset& line) override;

 private:
  void showTotals();
  void askPrices();
  ui::Label* lblPurch_ = nullptr;
  ui::Label* lblSales_ = nullptr;
};

// The action "StockIn", the screen key "Stock_In" and its titles.
void RegisterStockIn();
