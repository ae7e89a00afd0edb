#pragma once
// The cash-customer sales invoice ("Sales cash invoices"): a sale (type 7) to the walk-in
// customer of the settings, with one discount per line and no bonus or rounding; a VAT item
// is charged the rate in force, as on the sales invoice and at the till, and the header shows
// the VAT. Each saved line takes its base quantity out of its batch and books it in the item
// ledger; the header's net, VAT included, goes on the cash customer's ledger. Pay writes the receipt voucher for the
// whole net, credits the customer, debits the cash box and marks the invoice paid, after
// which it is locked; the collecting receipt prints once that is committed.
#include <memory>

#include "frame/documents/DocumentScreen.h"

namespace ui {
class Button;
}

class TSalesCashInvoice : public TDocumentScreen {
 public:
  TSalesCashInvoice();
  ~TSalesCashInvoice() override;

  void Pay();          // the Pay button
  void AddInvoice();   // Add: only from an invoice with lines (or an empty list)
  // The customer the screen sells to (the settings' cash customer).
  static int CashCustomer();
  // That customer is a row of Customers.
  static bool CashCustomerExists();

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
  void DocumentChanged() override;

 private:
  void deriveNet(db::Dataset& h);
  void checkPaidLocks(bool header);
  bool paid() const;
  std::unique_ptr<db::Dataset> stores_, comms_;
  std::shared_ptr<bool> lineGuard_, headerGuard_;
  ui::Button* btnPay_ = nullptr;
};

// The screen's opener: refused ("Unspecified Cash Sales Customer ...") while the settings'
// cash customer is no customer; otherwise the screen on a new invoice (null when it did not
// open).
TSalesCashInvoice* OpenSalesCashInvoice();

// The action "SalesCashInvoice", the screen key "Sales_Cash_Invoice" and its titles.
void RegisterSalesCashInvoice();
