#pragma once
// The purchase invoice screen: goods bought from a vendor into a store (type 5), over the
// document frame. A saved line brings (Qty + Bonus_Qty) x Unit_qty into its batch, the
// item ledger and the delivered quantity of the invoice's purchase order; the header
// follows every line with its totals, credits the vendor's monthly ledger with the net
// cost and turns the amount paid into the invoice's own vendor payment voucher (type 6),
// which with PurchaseAffectCashBox also takes the money out of the main cash box.
// Postponed purchases (type 10) are listed and cancelled here; they post nothing here.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "frame/documents/DocumentMoney.h"
#include "frame/documents/DocumentScreen.h"
#include "frame/documents/SavedLine.h"
#include "purchasing/PurchaseInvoicePricing.h"

namespace ui {
class Edit;
class LookupCombo;
}  // namespace ui

// The vendor picker of the "...." button and of Space in the vendor code is the one the
// vendors' screens install for the account vouchers (VoucherPickers().Vendor); without
// one the code is typed.
// The unit picker of Space in the unit column: the units of the item, the chosen Unit_id
// handed to the answer later. Installed by the items' screens; without one the unit is typed.
using TPurchaseUnitPicker = std::function<void(const std::string& Item_id, std::function<void(int Unit_id)> answer)>;
void SetPurchaseUnitPicker(TPurchaseUnitPicker picker);
// The vendor payment voucher screen on one voucher ("Edit outlay voucher"). Installed by
// the vendor vouchers at start-up; without one the button answers "not registered".
void SetPurchaseVoucherOpener(std::function<void(int Voucher_id)> opener);
// What the invoice hands to the screens of other packages: its exports into outlay and
// transfer vouchers ("ExportToStockOutVoucher", "ExportToTransferVoucher"). Installed by
// those packages; without one the button answers "not registered".
using TPurchaseInvoiceAction = std::function<void(const TDocumentKey& invoice)>;
void SetPurchaseInvoiceAction(const std::string& name, TPurchaseInvoiceAction action);

// The sums over the invoice's lines it keeps (its LineSums): the money sums (LineMoney.h:
// Qty x (Cost + Disc_a + Disc_a_2), before the line discounts; Qty x Cost, the goods after
// them; Qty x TaxAmount, their VAT); Qty x Price, the "Total" shown; Qty x (Cost +
// Disc_a_2), the amount after the first discount.
enum TPurchaseSum { kPurchaseListed, kPurchaseNet, kPurchaseTax, kPurchaseGross, kPurchaseAfterFirstDiscount };

class TPurchaseInvoice : public TDocumentScreen {
 public:
  TPurchaseInvoice();
  ~TPurchaseInvoice() override;

  // ---- operations of the screen's buttons and keys ----
  void AddInvoice();          // Add: only from an invoice with lines (or an empty list)
  void PickVendor();          // the "...." of the vendor code
  void ResolveVendorCode();   // leaving the vendor code box
  void EditPaymentVoucher();  // "Edit outlay voucher"
  void PrintPaymentVoucher(); // the "..." print of the payment voucher
  // The two exports, through the installed actions.
  void RunAction(const std::string& name);
  // The Barcode button: the label screen with the invoice's lines (its print
  // "PrintVoucherBarcodes", as the receiving voucher's button calls it).
  void PrintBarcodes();
  void AskGotoBook();         // Goto "Book ID"
  void AskGotoBill();         // Goto "Invoice": the vendor bill search
  // The invoice's money through the document arithmetic: the lines' sums with the
  // header's discount, extra cost, paid amount and the settings' rounding.
  documents::TDocumentTotals Totals() const;
  // Nothing but the invoice's own payment voucher settles it (true without a voucher).
  bool HasNoOtherPayments() const;
  // The vendor code box (its text is resolved when the header is saved).
  ui::Edit& VendorCodeBox() const { return *edtVendor_Code_; }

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
  std::string LineCaption() const override;

 private:
  // Header (PurchaseInvoiceHeader.cpp).
  void buildHeader();
  void bindHeaderRules();
  void deriveNet(db::Dataset& h);
  int resolveVendor(db::Dataset& h);
  void postVendorLedger(db::Dataset& h, TPosting p);
  void postPayment(db::Dataset& h);
  void removePayment(db::Dataset& h);
  void checkHeaderEdit();
  void releaseOrder(const db::Dataset& h, bool clearInvoice);
  // The header's vendor in the code box and the name label; unlessSame keeps them when they
  // show that vendor already.
  void showVendor(bool unlessSame = false);
  bool postsNothing(const db::Dataset& h) const;
  // Lines (PurchaseInvoiceLines.cpp).
  void buildGrid();
  void bindLineRules();
  void wrapLineEvents();
  void addCalcFields();
  void calcLine(db::Dataset& l);
  documents::TLinePrice linePrice() const;
  void setLinePrice(const documents::TLinePrice& p);
  void lineRule(const std::function<void(documents::TLinePrice&)>& rule);
  void applyTax(documents::TLinePrice& p) const;
  void applyTax(documents::TLinePrice& p, bool hasVat) const;
  void itemEntered(db::Field& f);
  void fillItem(const std::string& item);
  void unitEntered(db::Field& f);
  void itemColumnSpace();
  void unitColumnSpace();
  void expiryColumnSpace();
  void discountColumnSpace();
  bool linesOpenToKeys() const;
  void checkLineChange(bool deleting);
  void askPriceFix();
  // The line as its checks and its after-save read see it.
  documents::TSavedLine savedLine(const db::Dataset& l) const;
  documents::TKeptPrices keptPrices_;  // read by the line's checks, compared after its save
  // What the grid shows of items and units (Arabic and English names), read once per code
  // while the screen is open; likewise whether an item carries VAT, for the figures shown
  // while a line is typed (its save reads the item again inside its unit of work and prices
  // the line by that).
  struct TShownItems {
    std::unordered_map<std::string, std::pair<std::string, std::string>> items;
    std::unordered_map<int, std::pair<std::string, std::string>> units;
    std::unordered_map<std::string, bool> vat;
  };
  mutable TShownItems shownItems_;
  // Screen (PurchaseInvoice.cpp).
  void showTotals();

  ui::Edit* edtVendor_Code_ = nullptr;
  ui::Label* lblVendorName_ = nullptr;
  struct {
    bool Valid = false;
    int Vendor_id = -1;
    std::string Code;
  } shown_;  // what showVendor last put in the code box
  ui::Label* lblTotal_ = nullptr;
  ui::Label* lblTotalDisc1_ = nullptr;
  ui::Label* lblRemainder_ = nullptr;
  ui::Label* lblItemName_ = nullptr;
  ui::Button* btnEditVoucher_ = nullptr;
  ui::Button* btnPrintVoucher_ = nullptr;
  std::unique_ptr<db::Dataset> stores_, payMethods_;
  bool headerGuard_ = false;  // a header rule is setting a value
  bool lineGuard_ = false;    // a line rule is setting a value
  bool resaving_ = false;     // the header follows a line change
};

// The action "PurchaseInvoice", the screen key "TPurchaseInvoice" and its titles.
void RegisterPurchaseInvoice();
