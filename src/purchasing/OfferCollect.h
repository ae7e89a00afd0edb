#pragma once
// The offer collection ("Collecting purchase offers"): the lines of several vendor offers
// side by side, each collected row pointing at one offer line (its item, unit, prices and
// effective cost are read from there). "Delete highest cost" keeps only the cheapest
// quotations of each item and unit; "Create Order" turns the rows into purchase orders of
// a chosen store, one per vendor, and posts the collection. Collections belong to no store.
#include <string>

#include "frame/documents/DocumentScreen.h"

namespace ui {
class Label;
}

class TOfferPurchaseCollect : public TDocumentScreen {
 public:
  TOfferPurchaseCollect();

  // "Add Offer": the offer search, then AddOffer of the chosen offer.
  void AddPurchaseOffer();
  // Collects every line of offer Offer_id (message 116 when it is collected already).
  void AddOffer(int Offer_id);
  // "Delete highest cost": per item and unit, removes the rows dearer than the cheapest
  // priced one; unpriced rows (cost 0 or less) are kept and compared with nothing.
  void DeleteHigherCostOffers();
  // "Create Order": the store picker, the question, then CreateOrders.
  void GeneratePurchaseOrder();
  // One order per vendor for Store_id dated today, each line at its offer's net unit cost
  // with its shares of its offer's header discount and extra cost (OfferLineShares.h), the
  // rows marked
  // with their orders and the collection posted, as one unit of work.
  void CreateOrders(int Store_id);
  // The row bar's Delete: removes the current row.
  void DeleteRow();
  // Add on the header bar: a new collection only from one with rows.
  void AddCollection();

 protected:
  void OpenLookups() override;
  void ListStatement(std::string& sql, db::Params& params) const override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;

 private:
  bool open() const;  // a saved collection, neither deleted nor posted
  void showVendor();
  ui::Label* lblVendor_ = nullptr;
};

// The action "PurchaseOfferCollectAndCompare", the screen key "Purchase_Offer_Collect".
void RegisterOfferCollect();
