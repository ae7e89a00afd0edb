#pragma once
// The sales invoice screen: a sale (type 7) of items out of batches to a customer, over the
// document frame. Saving a line takes its base quantity out of its batch and books it in
// the item ledger; the header follows every line with its totals and posts its net amount
// to the customer's ledger; the paid amount becomes the invoice's own receipt voucher with
// its cash-box posting. Postponed sales (type 11) are shown and cancelled here, never made.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/documents/DocumentScreen.h"
#include "frame/documents/SavedLine.h"
#include "platform/db/SentRead.h"
#include "sales/RememberedSettings.h"
#include "sales/SalesInvoicePricing.h"

namespace ui {
class Edit;
class LookupCombo;
}  // namespace ui

// What the Dues button hands to the customer receipt screen: the invoice and the amount due.
struct TInvoiceDues {
  int Store_id = 0;
  int Trans_type = 7;
  int Trans_id = 0;
  int Cust_id = -1;
  Currency Amount;
};
using TInvoiceDuesOpener = std::function<void(const TInvoiceDues&)>;
// The customer receipt screen installs its opener at start-up.
void SetInvoiceDuesOpener(TInvoiceDuesOpener opener);

// The customer picker: opens, and later hands the chosen Cust_id to the answer (not at all
// when nothing was chosen). Installed by the master-data screens at start-up.
using TCustomerPicker = std::function<void(std::function<void(int Cust_id)> answer)>;
void SetSalesCustomerPicker(TCustomerPicker picker);
// Opens the installed customer picker; false (and nothing opens) while none is installed.
bool ShowSalesCustomerPicker(std::function<void(int Cust_id)> answer);

// The unit picker of the lines: opens the units of one item and later hands the chosen
// Unit_id to the answer (not at all when nothing was chosen). Installed at start-up; until
// then Space on a unit column does nothing.
using TSalesUnitPicker = std::function<void(const std::string& Item_id, std::function<void(int Unit_id)> answer)>;
void SetSalesUnitPicker(TSalesUnitPicker picker);
// Opens the installed unit picker; false (and nothing opens) while none is installed.
bool ShowSalesUnitPicker(const std::string& Item_id, std::function<void(int Unit_id)> answer);

// What the sales invoice screens (this one and the cash customer's) declare alike: type 7
// numbered with the postponed sales, posted invoices locked, the frame's messages at the
// same numbers and the print.
void SalesInvoiceDeclBasics(TDocumentDecl& s);

// The messages both keep with the same texts after the screen's own items (the first of
// equal numbers stays).
std::vector<MsgHolderItemRec> SalesInvoiceMessages(std::vector<MsgHolderItemRec> own);

class TSalesInvoice : public TDocumentScreen {
 public:
  TSalesInvoice();
  ~TSalesInvoice() override;

  // ---- operations of the screen's buttons and keys ----
  void PayDues();            // the Dues button
  void PickCustomer();       // the "..." of the customer code
  void AddInvoice();         // Add: only from an invoice with lines (or an empty list)
  // No live payment or adjustment voucher and no receipt other than its own settles it.
  bool InvoiceIsEditable() const;
  // With AutomaticInvoicePayment: a cash-customer invoice with lines left unpaid is paid.
  void AutoPayCashInvoice();
  // The customer code box (its text is resolved when the header is saved).
  ui::Edit& CustomerCodeBox() const { return *edtCust_Code_; }

 protected:
  void OpenLookups() override;
  void ListStatement(std::string& sql, db::Params& params) const override;
  void HeaderDefaults(db::Dataset& header) override;
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void PostHeader(db::Dataset& header, TPosting p) override;
  void PostLine(db::Dataset& line, TPosting p) override;
  void RecomputeTotals(db::Dataset& header) override;
  void CheckDelete(db::Dataset& header) override;
  void ReleaseLinks(db::Dataset& header) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;

 private:
  // Header (SalesInvoiceHeader.cpp).
  void buildHeader();
  void bindHeaderRules();
  void deriveNet(db::Dataset& h);
  void resolveCustomerCode(db::Dataset& h);
  void postCustomerLedger(db::Dataset& h, TPosting p);
  void postReceipt(db::Dataset& h);
  void removeReceipt(db::Dataset& h);
  void rememberCustomer(const db::Dataset& h);
  // The header's customer in the code box and the name label; unlessSame keeps them when
  // they show that customer already.
  void showCustomer(bool unlessSame = false);
  void checkHeaderLocks();
  // Lines (SalesInvoiceLines.cpp).
  void buildGrid();
  void bindLineRules();
  void wrapLineEvents();
  void checkLineLocks(bool deleting);
  sales::TLinePrice linePrice() const;
  void setLinePrice(const sales::TLinePrice& p);
  void lineRule(const std::function<void(sales::TLinePrice&)>& rule, bool vat);
  void applyVat(sales::TLinePrice& p) const;
  void itemEntered(db::Field& f);
  void unitEntered(db::Field& f);
  void showCurrentStock();
  void itemColumnSpace();
  void pickBatch();
  void pickUnit();
  void headerKeyRules();  // which header boxes take keys, after every scroll or save
  // After a line is saved: the stock it left and the question that fixes its item's price.
  void afterLineSaved();
  // The line as its checks and its after-save read see it.
  documents::TSavedLine savedLine(const db::Dataset& l) const;
  TUnitCost purchaseCost(db::Dataset& l) const;
  // Screen (SalesInvoice.cpp).
  void showTotals();     // the lines' totals and the remainder
  void showRemainder();  // net less paid, from the header alone

  ui::Edit* edtCust_Code_ = nullptr;
  ui::Label* lblCustName_ = nullptr;
  ui::Label* lblTotal_ = nullptr;
  ui::Label* lblTotalDisc_ = nullptr;
  ui::Label* lblRemainder_ = nullptr;
  ui::Label* lblCurItemLedger_ = nullptr;
  ui::Button* btnPayDues_ = nullptr;
  ui::Button* btnPrintVoucher_ = nullptr;
  std::unique_ptr<db::Dataset> stores_, payMethods_, comms_, drivers_, mainCusts_;
  bool headerGuard_ = false;  // a header rule is setting a value
  struct {
    bool Valid = false;
    int Cust_id = -1;
    std::string Code;
  } shown_;                          // what showCustomer last put in the code box
  TRememberedSettings remembered_;  // the last customers written for the user
  bool lineGuard_ = false;    // a line rule is setting a value
  documents::TKeptPrices keptPrices_;  // read by the line's checks, used by its cost and after its save
  documents::TKeptStock keptStock_;    // the stock label's balance, read with the line's write
  // The count that settles the invoice, sent with the line's checks inside the unit of work
  // and taken by the header's checks of the same save (see sendEditableRead).
  mutable db::SentRead editableRead_;
  void editableQuery(std::string& sql, db::Params& params) const;
  void sendEditableRead();
  // The same count asked when a line is taken into edit, judged at the event's end (see
  // askEditableAtEventEnd): the latest edit's, numbered.
  struct {
    std::shared_ptr<db::LaterRead> Read;
    std::uint64_t Asked = 0;
  } editCheck_;
  void askEditableAtEventEnd();
  void judgeEditable(std::uint64_t asked, bool failed);
};

// The action "SalesInvoice", the screen key "Sales_Invoice" and its titles.
void RegisterSalesInvoice();
