#pragma once
// The postponed transfer voucher (type 12): a planned transfer from a source store to a
// destination store, laid out and checked as the transfer voucher is, that never moves
// stock or any ledger. It lists the vouchers of every store. A voucher converted into
// another one (Posted) is neither changed nor deleted; a cancelled one is only marked.
#include <functional>
#include <string>

#include "stock/TransferScreen.h"

// "Import from file": asks for an exchange package file and reads it; then runs Done.
// Installed by the program at start-up; without one the menu entry does nothing.
using TTransferPackageImport = std::function<void(std::function<void()> Done)>;
void SetTransferPackageImport(TTransferPackageImport Import);

class TStockTransferPostponed : public TTransferScreen {
 public:
  TStockTransferPostponed();
  ~TStockTransferPostponed() override;
  void ImportFromFile();
  // The line's unit, priced at the highest price it was sold at (else the unit's price).
  void UnitPicked(int Unit_id) override;

 protected:
  std::string SourceStoresStatement() const override;
  void ListStatement(std::string& sql, db::Params& params) const override;
  void CancelDocument(const TDocumentKey& key) override;
  std::string ItemPickerFilter() const override { return "Items.Can_buy <> 0"; }
};

// The action "PostpondStockTransfer", the screen key "TStockTransferPostponed" and its titles.
void RegisterStockTransferPostponed();
