#pragma once
// The program options screen: firm data, currency names, voucher footers, the general
// switches of documents and printing, the default store and terminal, sales tax, the mail
// sender and the link to a main-stock installation, edited under their lock rules.
//
// OK checks every value first and only then writes: the cash customer and general vendor
// rows, the settings, the terminal and the process-wide currency names change together
// in one unit of work, or not at all.
#include <functional>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace ui {
class Button;
class CheckBox;
class ComboBox;
class Edit;
class GroupBox;
class PageControl;
class Panel;
class RadioButton;
class TabSheet;
}  // namespace ui
class TAppSetupDataRec;

class TGeneralOptions : public ui::Form {
 public:
  TGeneralOptions();

  ui::PageControl* Pages = nullptr;
  ui::TabSheet *Page_1 = nullptr, *Page_2 = nullptr, *Page_4 = nullptr, *Page_5 = nullptr, *Page_6 = nullptr,
               *UniTabSheet2 = nullptr;
  // Firm setup.
  ui::Edit *FirmName = nullptr, *Address = nullptr, *Phone = nullptr, *Fax = nullptr;
  // Currency names: singular, dual, plural, broken plural.
  ui::Edit *Curr1 = nullptr, *Curr2 = nullptr, *Curr3 = nullptr, *Curr4 = nullptr;
  // Footers of receipt (Audit_1x) and payment (Audit_2x) vouchers, [0] unused.
  ui::Edit* Audit_1x[6] = {};
  ui::Edit* Audit_2x[6] = {};
  // General.
  ui::Edit* Valid_days = nullptr;
  ui::CheckBox *RestrictUser = nullptr, *SaveRepQuery = nullptr, *UseExpireDate = nullptr;
  ui::Edit* CashCustomer = nullptr;
  ui::ComboBox *cmbDateFormate = nullptr, *cmbDateSep = nullptr;
  ui::CheckBox* DefStoreName = nullptr;
  ui::Edit *StoreNo = nullptr, *StoreName = nullptr;
  ui::Button* btnStore = nullptr;
  ui::CheckBox *Show_deleted = nullptr, *cbUseApproximateTotal = nullptr;
  ui::GroupBox* xGroupBox2 = nullptr;
  ui::RadioButton *TotalApproxmation = nullptr, *ApproxHalf = nullptr;
  ui::CheckBox *AutomatecPayment = nullptr, *cbUsePostponedInvoices = nullptr, *cbPostponedAffectStock = nullptr,
               *cbPrintPreview = nullptr, *cbUseCashCustomer = nullptr, *cbUseGeneralVendor = nullptr;
  ui::ComboBox *cbDefaultPrinter = nullptr, *cbBarCodePrinter = nullptr, *cbReceiptPrinter = nullptr;
  ui::Button *btnBarcodeOption = nullptr, *btnRecieptOption = nullptr;
  ui::Edit* InvoiceOutlayPercent = nullptr;
  ui::CheckBox *cbPurchaseAffectCashBox = nullptr, *cbUseReceiptinPOSEndOfDayRep = nullptr, *chPOS = nullptr;
  ui::Edit *edtPOSID = nullptr, *edtPOSName = nullptr;
  ui::Button* btnGetPOS = nullptr;
  ui::Edit* txtSalesTax = nullptr;
  ui::CheckBox* cbLinktomainStock = nullptr;
  ui::Panel* PStock = nullptr;
  ui::ComboBox *cbServerStock_ID = nullptr, *cbClientStock_ID = nullptr, *cbExpiryStock_ID = nullptr;
  ui::Button* btnLinkmainstock = nullptr;
  // Mail sender.
  ui::CheckBox* cAllowMailSender = nullptr;
  ui::Panel* pnl1 = nullptr;
  ui::Edit *edTUniForm = nullptr, *edtPassword = nullptr, *edtHost = nullptr, *edtPort = nullptr, *edtBCC = nullptr,
           *edtTo = nullptr;
  // Toolbar.
  ui::Button *btnOk = nullptr, *btnCancel = nullptr, *btnOpenAccountLink = nullptr;
  Tx60MsgHolder Fx;

  // Reloads the settings for the logged-in user and shows them.
  void LoadControls();
  // Checks every value, then writes everything in one unit of work and closes. A refusal
  // shows its message and changes nothing.
  void Apply();
  // With "Link to main Stock" ticked: connects the session's link and fills the three
  // main-stock combos from the main stock's stores (main, expiry, and neither). False when
  // the link did not open (its error already shown) or, with the reason, when the stores
  // could not be read.
  bool LoadMainStockLists(std::string& error);
  // Shows a store number and its name from Stores (blank when it has none).
  void SetStore(const std::string& number);

  // Run after each save (see ShowGeneralOptions).
  std::function<void()> Saved;

 private:
  void buildGeneralPage();
  void buildMailPage();
  void applyLocks();
  void copyInto(TAppSetupDataRec& rec) const;
  void checkValues() const;
  // The sales tax percentage: blank, or a number from 0 to 100 with at most four decimals;
  // refused otherwise with the keyboard back in its box.
  void checkSalesTax() const;
  void updateEnabled();
};

// Shows the session's program options screen (it closes itself without the user's Open
// right on "Settings_General"); saved runs after each save, once the session holds the
// new settings (what shows the firm refreshes itself there).
void ShowGeneralOptions(std::function<void()> saved = {});

// The key of a main-stock combo entry "12: name": the text before the first ":" as an
// integer; 0 when there is none or it is not a number.
int ComboEntryKey(const std::string& entry);
