#pragma once
// The purchase price request ("Purchase price offer request"): the items and quantities a
// store wants priced, each with the store's stock and last 30 days' sales when the item
// was entered, and the vendors to be asked (a third grid). It moves neither stock nor
// money. Vendor offers may answer it (and then it cannot be deleted); a request made from
// a lacking-items collection is unlinked from it when deleted or removed.
#include <memory>
#include <string>

#include "purchasing/PurchaseItemLines.h"

namespace ui {
class DBGrid;
}

class TPurchaseOrderPriceRequest : public TPurchaseItemLines {
 public:
  TPurchaseOrderPriceRequest();
  ~TPurchaseOrderPriceRequest() override;

  // The vendors to ask, of the current request.
  Tx60ADODataSet& Vendors() const { return *db3_; }
  ui::DBGrid& VendorGrid() const { return *G3_; }
  // Delete on the header bar: a request with lines or vendors is marked deleted (its
  // collection unlinked with 0), one with neither is removed (unlinked with Null).
  void DeleteRequest();
  // Print: only a request with vendors.
  void PrintRequest();
  // Space in the vendors grid: the picker of active vendors.
  void PickVendor();

 protected:
  void OpenLookups() override;
  void ListStatement(std::string& sql, db::Params& params) const override;
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void CheckDelete(db::Dataset& header) override;
  void ReleaseLinks(db::Dataset& header) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;

 private:
  bool hasVendors() const;
  void vendorBeforeChange(bool inserting);
  void vendorBeforePost();
  std::unique_ptr<Tx60ADODataSet> db3_;
  ui::DBGrid* G3_ = nullptr;
  class TVendorObserver;
  std::unique_ptr<TVendorObserver> observer3_;
};

// The action "PurchaseOrderRequest", the screen key "Purchase_Order_Price_Request".
void RegisterPriceRequest();
