#pragma once
// The vendor price offer ("Purchase Offer details"): one vendor's prices, bonuses and
// discounts for items in units, each line with its effective unit cost; the offer may
// answer a price request whose items it imports. It belongs to no store and moves neither
// stock nor money; a collection compares offers and a conversion turns one into an order,
// after which it is locked.
#include <string>

#include "frame/documents/DocumentMoney.h"
#include "platform/db/Money.h"
#include "purchasing/PurchaseItemLines.h"

// The cost of one unit once the bonus and the discount are counted:
// (Cost - Disc_a) x Qty / (Qty + Bonus_Qty), to 4 decimals, halves to even; 0 when
// Qty + Bonus_Qty is not above 0.
Currency OfferItemCost(Currency Cost, Currency Disc_a, Currency Qty, Currency Bonus_Qty);

// An offer line's money in the document arithmetic: its unit cost less its discount, no VAT.
documents::TLineMoney OfferLineMoney(Currency Qty, Currency Cost, Currency Disc_a);
// The offer's totals from its lines' goods: less the header discount, plus the extra cost.
documents::TDocumentTotals OfferTotals(Currency Items_cost, Currency Disc_a, Currency Extra_cost);

class TOfferPurchaseEdit : public TPurchaseItemLines {
 public:
  TOfferPurchaseEdit();

  // The Import button: the price request search, then ImportRequest of the chosen one.
  void ImportPurchOfferRequestItems();
  // Copies the lines of request Trans_id (quantities and prices 0) into the current offer
  // and links the offer to it, as one unit of work; refusals 119, 118.
  void ImportRequest(int Trans_id);

 protected:
  void OpenLookups() override;
  void ListStatement(std::string& sql, db::Params& params) const override;
  void HeaderDefaults(db::Dataset& header) override;
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void RecomputeTotals(db::Dataset& header) override;
  void CheckDelete(db::Dataset& header) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;

 private:
  void headerDiscount(db::Field& changed);
  void lineDiscount(db::Field& changed);
  bool busy_ = false;          // the field rules do not run inside one another
  bool deletingLine_ = false;  // the totals follow a line delete
};

// The action "PurchaseOfferEdit", the screen key "Offer_Purchase_Edit".
void RegisterVendorOffer();
