#pragma once
// The transfer voucher (type 4): moves goods batch by batch from the current store (the
// source, Store_id) to another store (the destination, TStore_id). The voucher and its
// lines are kept in the source store; every saved line takes its base quantity out of the
// source batch and adds it to the same batch of the destination, in stock and in both
// stores' item-ledger months of the voucher's date (TransferPosting.h). A changed line
// posts only its change, a deleted line or a cancelled voucher gives it back.
#include "stock/TransferScreen.h"

namespace ui {
class CheckBox;
}

class TStockTransfer : public TTransferScreen {
 public:
  TStockTransfer();
  ~TStockTransfer() override;
  // "Print purchase price.": the print with purchase prices, else the one without.
  ui::CheckBox& PrintPurchasePrice() const { return *C1_; }
  void Print();

 protected:
  std::string SourceStoresStatement() const override;
  void HeaderDefaults(db::Dataset& header) override;
  void PostLine(db::Dataset& line, TPosting p) override;
  void CancelDocument(const TDocumentKey& key) override;
  std::vector<int> OtherLineStores() const override;
  void UnitFilled(db::Dataset& line) override;

 private:
  ui::CheckBox* C1_ = nullptr;
};

// The action "StockTransfer", the screen key "Stock_Transfer" and its titles.
void RegisterStockTransfer();
