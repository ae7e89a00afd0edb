// OK of the program options screen: every value is checked before anything is written,
// then the cash customer and general vendor rows, the settings record and the terminal
// are written in the event's unit of work; the session's record and the process-wide
// currency names change only when all of it succeeded.
#include <optional>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/SettingsStorage.h"
#include "frame/admin/GeneralOptions.h"
#include "frame/data/Lookups.h"
#include "frame/data/SessionConn.h"
#include "frame/data/SessionSettings.h"
#include "frame/routines/AmountInWords.h"
#include "frame/security/SecRecords.h"
#include "frame/security/UnitExec.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"

namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // For "  12 " first is 2 and the last kept character is at 3, so 3 - 2 + 1 = 2 characters are
  // taken. Text of blanks alone has already returned, so this second search always finds a
  // character.
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A whole number of at most nine digits, or nothing.
std::optional<int> WholeNumber(const std::string& text) {
  const std::string t = Trim(text);
  // Nine digits reach 999999999, which fits a 32-bit int, so stoi below cannot overflow. A sign is
  // not a digit: "-5" gives nothing, and so does blank text.
  if (t.empty() || t.size() > 9) return std::nullopt;
  for (char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoi(t);
}

// Turns a failed statement into RaiseError, so the later steps of Apply are not reached and the
// session's record stays as it was.
void Exec(Tx11AdoConnection& c, const std::string& sql, const db::Params& params = {}) {
  std::string error;
  if (!ExecInUnit(c, sql, params, error)) RaiseError(error);
}

}  // namespace

// Stops at the first wrong value, so the user sees one refusal at a time. The checks rely on
// RaiseError not returning, because the code after a refusal uses the number as present.
void TGeneralOptions::checkValues() const {
  // This looks at stock balances, while applyLocks looks at document lines, so the refusal can
  // come even when the box was not locked.
  if (!UseExpireDate->Checked && DCount("Items_stock", "Batch_id<>0") > 0) RaiseError(Fx.GetItem(78));
  const std::string cash = Trim(CashCustomer->Text);
  if (!cash.empty()) {
    const auto id = WholeNumber(cash);
    if (!id) RaiseError(Fx.GetItem(17));
    // Number 0 passes without a row, since Apply inserts that row itself when the cash customer is
    // in use. Another number must exist: 25 is refused when no customer has Cust_id 25.
    if (*id != 0 && DCount("Customers", "Cust_id=" + std::to_string(*id)) == 0) RaiseError(Fx.GetItem(17));
  }
  if (DefStoreName->Checked && (IsEmptyStr(StoreNo->Text) || !WholeNumber(StoreNo->Text))) RaiseError(Fx.GetItem(18));
  if (!Trim(Valid_days->Text).empty() && !WholeNumber(Valid_days->Text)) RaiseError(Fx.GetItem(92));
  // The port is checked when mail is sent; otherwise its edit cannot be reached to fix it.
  const auto port = WholeNumber(edtPort->Text);
  // Presence is tested first, as *port is valid only then. Five digits fit the box, so 70000 can
  // be typed and is refused by the range.
  if (cAllowMailSender->Checked && (!port || *port < 1 || *port > 65535)) RaiseError(Fx.GetItem(91));
  checkSalesTax();
  // copyInto uses these three ItemIndex values as positions, so with the link ticked each combo
  // must have a choice.
  if (cbLinktomainStock->Checked)
    for (const ui::ComboBox* c : {cbServerStock_ID, cbClientStock_ID, cbExpiryStock_ID})
      if (c->ItemIndex < 0 || IsEmptyStr(c->Items[static_cast<size_t>(c->ItemIndex)].text))
        RaiseError(Fx.GetItem(90));
}

void TGeneralOptions::checkSalesTax() const {
  const std::string tax = Trim(txtSalesTax->Text);
  if (tax.empty()) return;
  const std::size_t point = tax.find('.');
  // Decimals are counted in the text, so trailing zeros count too: "5.00000" has 7 - 1 - 1 = 5 and
  // is refused, while "15.25" has 5 - 2 - 1 = 2 and passes.
  const bool fourDecimals = point == std::string::npos || tax.size() - point - 1 <= 4;
  const auto value = Currency::parse(tax);
  if (!fourDecimals || !value || *value < Currency() || *value > Currency::fromInt(100)) {
    txtSalesTax->SetFocus();
    RaiseError(Fx.GetItem(93));
  }
}

// Fields without a control on the screen keep what d already held, which is why Apply passes a
// copy of the session's record and not a blank one. checkValues must have passed before.
void TGeneralOptions::copyInto(TAppSetupDataRec& d) const {
  d.UseCashCustomer = cbUseCashCustomer->Checked;
  d.UseGeneralVendor = cbUseGeneralVendor->Checked;
  d.FirmInfo.FirmName = FirmName->Text;
  d.FirmInfo.Address = Address->Text;
  d.FirmInfo.Phone = Phone->Text;
  d.FirmInfo.Fax = Fax->Text;
  for (int i = 1; i <= 5; ++i) {
    d.Audit_1[i] = Audit_1x[i]->Text;
    d.Audit_2[i] = Audit_2x[i]->Text;
  }
  d.Valid_days = WholeNumber(Valid_days->Text).value_or(0);
  d.RestrictUser = RestrictUser->Checked;
  d.SaveRepQuery = SaveRepQuery->Checked;
  d.UseExpireDate = UseExpireDate->Checked;
  d.CashCustomer = WholeNumber(CashCustomer->Text).value_or(0);
  d.DateFormat = cmbDateFormate->ItemIndex >= 0 ? cmbDateFormate->Items[cmbDateFormate->ItemIndex].text : "";
  d.DateSeparator = cmbDateSep->ItemIndex >= 0 ? cmbDateSep->Items[cmbDateSep->ItemIndex].text : "";
  d.UseDefaultStore = DefStoreName->Checked;
  d.DStoreNo = StoreNo->Text;
  d.DStoreName = StoreName->Text;
  d.Show_Del_Document = Show_deleted->Checked;
  // Without "use total approximate" no rounding applies, whatever the radio buttons say.
  d.UseTotalsAproxNearstInt = cbUseApproximateTotal->Checked && TotalApproxmation->Checked;
  d.UseTotalsAproxHieghtHalf = cbUseApproximateTotal->Checked && ApproxHalf->Checked;
  d.AutomaticInvoicePayment = AutomatecPayment->Checked;
  d.UsePostpenedInvoices = cbUsePostponedInvoices->Checked;
  d.PosponedInvoiceAffectStock = cbPostponedAffectStock->Checked;
  d.PreviewReceipt = cbPrintPreview->Checked;
  // The position in the list is stored, with -1 for no choice, which LoadControls shows again as
  // no choice.
  d.DefaultPrinter = cbDefaultPrinter->ItemIndex;
  d.BarCodePrinter = cbBarCodePrinter->ItemIndex;
  d.ReceiptPrinter = cbReceiptPrinter->ItemIndex;
  d.MaxInvoiceOutlayPercent = WholeNumber(InvoiceOutlayPercent->Text).value_or(0);
  d.PurchaseAffectCashBox = cbPurchaseAffectCashBox->Checked;
  d.UseReceiptinPOSEndOfDayRep = cbUseReceiptinPOSEndOfDayRep->Checked;
  d.UsePOS = chPOS->Checked;
  d.POSNo = WholeNumber(edtPOSID->Text).value_or(0);
  d.POSName = edtPOSName->Text;
  d.SalesTax = Currency::parse(Trim(txtSalesTax->Text)).value_or(Currency());
  d.LinktoMainStock = cbLinktomainStock->Checked;
  // With the link off the three stored ids keep their former values and the combos, which may be
  // empty then, are not read.
  if (d.LinktoMainStock) {
    d.ServerStock_ID = ComboEntryKey(cbServerStock_ID->Items[static_cast<size_t>(cbServerStock_ID->ItemIndex)].text);
    d.ClientStock_ID = ComboEntryKey(cbClientStock_ID->Items[static_cast<size_t>(cbClientStock_ID->ItemIndex)].text);
    d.ExpiryStock_ID = ComboEntryKey(cbExpiryStock_ID->Items[static_cast<size_t>(cbExpiryStock_ID->ItemIndex)].text);
  }
  d.AllowMailSender = cAllowMailSender->Checked;
  d.MailSenderAdress = edTUniForm->Text;
  d.MailSenderPassword = edtPassword->Text;
  d.MailHost = edtHost->Text;
  // The port is not checked while mail sending is off, so text that is no whole number leaves the
  // record's port as it was.
  d.MailPort = WholeNumber(edtPort->Text).value_or(d.MailPort);
  d.MailBCC = edtBCC->Text;
  d.MailCC = edtTo->Text;
}

void TGeneralOptions::Apply() {
  TUniMainModule* m = UniMainModule();
  Tx11AdoConnection* c = SessionConn();
  if (!m || !m->SetupData || !c) return;
  checkValues();

  // The edits go into a copy, since a refusal further down must find the session's record
  // unchanged.
  TAppSetupDataRec rec = *m->SetupData;
  copyInto(rec);
  const TCurrencyNameList names{"", Curr1->Text, Curr2->Text, Curr3->Text, Curr4->Text};

  // Row 0 is never deleted here: it is inserted on first use and afterwards only switched through
  // Is_active. The count decides between update and insert, so a second save adds no duplicate.
  // The general vendor below follows the same pattern.
  if (rec.UseCashCustomer) {
    if (DCount("Customers", "Cust_Id=0") > 0)
      Exec(*c, "Update Customers Set Is_active = 1 Where Cust_id = 0");
    else
      Exec(*c,
           "Insert Into Customers (Cust_id, Cust_name, Cust_nameE, User_id, Cust_Code) Values (0, ?, ?, -1, '0')",
           {"عميل مبيعات نقدى", "Sales Cash Customer"});
  } else if (DCount("Customers", "Cust_Id=0") > 0) {
    Exec(*c, "Update Customers Set Is_active = 0 Where Cust_id = 0");
  }
  if (rec.UseGeneralVendor) {
    if (DCount("Vendors", "Vendor_id=0") > 0)
      Exec(*c, "Update Vendors Set Is_active = 1 Where Vendor_id = 0");
    else
      Exec(*c,
           "Insert Into Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, User_id, Is_active) "
           "Values (0, '0', ?, ?, -1, 1)",
           {"مورد عام", "General Vendor"});
  } else if (DCount("Vendors", "Vendor_id=0") > 0) {
    Exec(*c, "Update Vendors Set Is_active = 0 Where Vendor_id = 0");
  }

  TSettingsContext ctx = SessionSettingsContext();
  // SetCurrNames has not run yet, so the save gets the edited names through this callback instead
  // of the old process-wide ones.
  ctx.GetCurrNames = [names] { return names; };
  const TSettingsSaveResult saved = SaveSetupData(*c, rec, SessionUserId(), 0, ctx);
  if (!saved.ok) RaiseError(saved.Text(SessionIsRTL()));

  if (rec.UsePOS)
    // The terminal picker offers terminals without a serial: this one is taken here.
    Exec(*c, "Update POS Set POS_Serial = '', Is_Active = 1 Where POS_id = ?", {rec.POSNo});

  *m->SetupData = rec;
  // Reached only when each statement above has succeeded. The record and the names are set before
  // Saved runs, so its callback finds the new values.
  SetCurrNames(names[1], names[2], names[3], names[4]);
  if (Saved) Saved();
  Close();
}
