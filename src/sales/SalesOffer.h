#pragma once
// The sales offer screen ("Sales offers"): a price quotation for a customer, valid until a
// date, with a representative, header and line discounts. It moves no stock and no money;
// the offer conversion later carries it into a sales invoice, after which it is read-only.
// Offers live in their own tables (Offers_a, Offers_b); their numbers run over all stores.
#include <memory>

#include "frame/documents/DocumentScreen.h"
#include "sales/SalesDocParts.h"

namespace ui {
class Edit;
class Label;
}  // namespace ui

class TOfferEdit : public TDocumentScreen {
 public:
  TOfferEdit();
  ~TOfferEdit() override;

  void AddOffer();       // Add: only from an offer with lines
  ui::Edit& CustomerCodeBox() const { return customer_.Code(); }

 protected:
  void OpenLookups() override;
  void HeaderDefaults(db::Dataset& header) override;
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void RecomputeTotals(db::Dataset& header) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;

 private:
  std::unique_ptr<db::Dataset> stores_, comms_;
  std::shared_ptr<bool> headerGuard_;
  bool deletingLine_ = false;
  sales::TCustomerBox customer_;
};

// The action "OfferEdit", the screen key "Offer_Edit" and its titles.
void RegisterOfferEdit();
