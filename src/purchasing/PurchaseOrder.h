#pragma once
// The purchase order screen ("Purchase orders"): one vendor, one store, lines of items in a
// quantity and a unit, each with the store's stock of the item and its last 30 days' sales
// recorded when the item is entered. It moves neither stock nor money. The store's
// lacking-item lists (type 2) are listed beside its orders (type 1) and share their
// numbers. A posted order (carried into a purchase invoice) is locked, and so is a line
// with a delivered quantity.
#include <string>

#include "purchasing/PurchaseItemLines.h"

class TPurchaseOrder : public TPurchaseItemLines {
 public:
  TPurchaseOrder();
  ~TPurchaseOrder() override;


 protected:
  void OpenLookups() override;
  void HeaderDefaults(db::Dataset& header) override;
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void ReleaseLinks(db::Dataset& header) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;

 private:
};

// The action "PurchaseOrder", the screen key "Purchase_Order" and its titles.
void RegisterPurchaseOrder();
