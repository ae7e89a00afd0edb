#pragma once
// The purchase return screen ("Rejected purchases", type 6): goods of one purchase invoice
// sent back to its vendor, over the document frame. Each line returns part of one invoice
// line (its item, batch, expiry, unit and net unit cost): its base quantity leaves that
// batch and the item ledger and counts as returned on the invoice line, never above what
// the line bought. The header's net (the returned quantities' share of what the invoice
// charged for them, VAT and discounts included, plus the return's extra cost) debits the
// vendor and raises the invoice's paid Amount.
#include <memory>
#include <string>

#include "frame/documents/DocumentScreen.h"

namespace documents {
struct TReturnSource;
}

class TPurchaseReject : public TDocumentScreen {
 public:
  TPurchaseReject();
  ~TPurchaseReject() override;

  // The "..." of the invoice box (and Space in it): the purchase invoice picker.
  void GetVendorInvoiceData();
  // Ties the return to purchase invoice N: its vendor and store, or 0 and 0 when N is no
  // open purchase invoice (the save then refuses). Ignored once the return has lines.
  void CheckInvoiceNumber(int N);
  // The line picker of the invoice's returnable lines, for the new line.
  void DoSelectRecord();
  // The new line takes invoice line Row_id's item, batch, expiry, unit and net unit cost.
  void LoadInvoiceLine(int Row_id);

 protected:
  void OpenLookups() override;
  void HeaderDefaults(db::Dataset& header) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void PostHeader(db::Dataset& header, TPosting p) override;
  void PostLine(db::Dataset& line, TPosting p) override;
  void RecomputeTotals(db::Dataset& header) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;
  std::string LineCaption() const override;

 private:
  void buildHeader();
  void buildGrid();
  bool linesOpen() const;
  // The return's net (what the vendor is debited), its goods, discount share and VAT
  // written into the header on the way.
  Currency returnNet(db::Dataset& h);
  // The invoice's other live returns take their shares again (return `self` aside).
  void restateOthers(const documents::TReturnSource& invoice, int self);

  ui::Label* lblVendor_ = nullptr;
  ui::Label* lblStore_ = nullptr;
  ui::DBEdit* edtInvoice_ = nullptr;
  bool settingInvoice_ = false;
};

// The action "PurchaseReject", the screen key "Purchase_Reject" and its titles.
void RegisterPurchaseReject();
