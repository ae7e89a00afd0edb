#pragma once
// The sales return screen ("Returned sales", type 8): goods of one sales invoice taken back
// from its customer, over the document frame. Each line returns part of one sold line (its
// item, batch, expiry, unit and net price): its base quantity goes back into that batch and
// the item ledger and counts as returned on the sold line, never above what the line sold.
// The header's net credits the customer and raises the invoice's paid Amount.
#include <string>

#include "frame/documents/DocumentScreen.h"

namespace documents {
struct TReturnSource;
}

class TSalesReject : public TDocumentScreen {
 public:
  TSalesReject();
  ~TSalesReject() override;

  // The "..." of the invoice box (and Space in it): the sales invoice picker.
  void GetCustInvoiceData();
  // Ties the return to sales invoice N: its customer and store, or customer -1 and store 0
  // when N is no open sales invoice (the save then refuses). Ignored once the return has
  // lines.
  void CheckTypedInvoice(int N);
  // Backspace or Delete in the invoice box: the return is tied to no invoice.
  void ClearInvoice();
  // The line picker of the invoice's returnable lines, for the new line.
  void DoSelectRecord();
  // Space on the item columns: the line picker for a new line; a stored line goes into
  // edit at the third column.
  void SpaceOnItem();
  // The new line takes sold line Row_id's item, batch, expiry, unit, net price and its whole
  // quantity and bonus; message 2 when the invoice has no such line.
  void LoadSoldLine(int Row_id);
  // The Fill button: every line of the invoice returned whole, then the totals compared.
  void FillRejectedBill();
  // The Add button: a new return, only from a return that has lines.
  void AddReturn();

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
  // Screen (SalesReject.cpp).
  void buildHeader();
  void buildGrid();
  bool invoiceFixed() const;  // the return has lines: its invoice no longer changes
  bool linesOpen() const;
  void setInvoice(int N, int Store_id, int Cust_id);
  // Postings (SalesRejectPostings.cpp).
  void moveLinesDate(db::Dataset& h);  // a changed date: the lines and their ledger months follow
  void postCustomer(db::Dataset& h, TPosting p, Currency signedNet);
  void addSoldLineQty(int Store_id, int Invoice, int Row_id, Currency qty);
  void writeCredit(db::Dataset& h);  // Items_cost, Disc_a, TaxAmount and Net_cost of what is returned
  // The invoice's other live returns take their shares again (return `self` aside).
  void restateOthers(const documents::TReturnSource& invoice, int self);

  ui::Label* lblCust_ = nullptr;
  ui::Label* lblStore_ = nullptr;
  ui::DBEdit* edtInvoice_ = nullptr;
  bool settingInvoice_ = false;
  bool filling_ = false;     // the fill inserts its lines: no line picker
  bool linesMoved_ = false;  // the header's save rewrote its lines' dates: reread them
};

// The action "SalesReject", the screen key "Sales_Reject" and its titles.
void RegisterSalesReject();
