/*
 * Builds the program options screen in code, fills it from the session's settings record and keeps
 * its controls consistent while the user edits. The constructor creates the controls and wires
 * their events; the create event then checks the user's right and calls LoadControls, which
 * reloads the record and copies it into the controls. Picked stores and terminals arrive later,
 * through callbacks that look the open form up again. OK hands over to Apply, which reads the same
 * controls back into a record, so a new setting needs a line in both directions.
 */
#include "frame/admin/GeneralOptions.h"

#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/admin/AdminServices.h"
#include "frame/admin/BackupOptions.h"
#include "frame/data/Lookups.h"
#include "frame/data/SessionSettings.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/reports/ServerPrinters.h"
#include "frame/routines/AmountInWords.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Panel.h"

namespace {

// Adds a label named "lbl" plus the edit's name, then the edit, both under the same parent.
// FieldEdit finds the label again by that name, so the prefix has to stay the same in both places.
ui::Edit* LabeledEdit(ui::Form& f, ui::Component* parent, const char* name, const char* ar, const char* en,
                      int maxLength) {
  f.add<ui::Label>(std::string("lbl") + name, parent).setCaption(ar, en);
  auto& e = f.add<ui::Edit>(name, parent);
  e.MaxLength = maxLength;
  return &e;
}

// One item of a grid page: a caption and the field it names side by side.
ui::Panel& FieldRow(ui::Form& f, ui::Component* parent, const char* name) {
  auto& row = f.add<ui::Panel>(name, parent);
  row.ChildLayout = ui::Layout::Row;
  row.Gap = 6;
  return row;
}

// A caption and its edit on one line, the caption in a column of its own width, as on the
// pages that hold nothing but named edits; the edit takes the rest of the line.
ui::Edit* FieldEdit(ui::Form& f, ui::Component* parent, const std::string& name, const char* ar, const char* en,
                    int maxLength) {
  // One name gives three components: for "Phone" the row is pnlPhone, the label lblPhone and the
  // edit Phone. Names therefore have to differ across all the pages, since the label is looked up
  // on the form and not on its page.
  constexpr int kCaptionWidth = 150;
  auto& row = FieldRow(f, parent, ("pnl" + name).c_str());
  ui::Edit* e = LabeledEdit(f, &row, name.c_str(), ar, en, maxLength);
  if (ui::Component* caption = f.findComponent("lbl" + name)) caption->Width = kCaptionWidth;
  e->Flex = 1;
  return e;
}

// A page of named edits, one under the other.
void FieldPage(ui::Component& page) {
  // Replaces the two-column grid that Tab sets, so on a tab sheet this has to be called after Tab.
  // The mail page also uses it on the plain panel that holds its edits.
  page.ChildLayout = ui::Layout::Column;
  page.Gap = 6;
}

ui::CheckBox* Check(ui::Form& f, ui::Component* parent, const char* name, const char* ar, const char* en) {
  auto& c = f.add<ui::CheckBox>(name, parent);
  c.setCaption(ar, en);
  return &c;
}

ui::TabSheet* Tab(ui::Form& f, ui::PageControl* pages, const char* name, const char* ar, const char* en) {
  auto& t = f.add<ui::TabSheet>(name, pages);
  t.setCaption(ar, en);
  t.ChildLayout = ui::Layout::Grid;
  t.Columns = 2;
  t.Gap = 6;
  t.Padding = 8;
  return &t;
}

}  // namespace

int ComboEntryKey(const std::string& entry) {
  // The entry is cut at the first colon, so "12: Main: north" leaves "12" and gives 12, and a
  // colon inside a store name does no harm. Without a colon find returns npos and substr takes the
  // whole entry, so a bare "12" also gives 12.
  const std::string key = entry.substr(0, entry.find(':'));
  return VarToIntDef(db::Value(key));
}

// Only builds and wires: no setting is read until OnCreate runs, so up to then the controls hold
// their starting values.
TGeneralOptions::TGeneralOptions() : Fx("Fx", "GeneralOptions") {
  setName("GeneralOptions");
  Caption = ui::BiStr("  خيارات البرنامج", "  Program options");
  Width = 820;
  Height = 640;
  // The numbers are the keys by which checkValues and checkSalesTax fetch their refusals with
  // Fx.GetItem, so a number changed here has to be changed there too. Each entry carries the
  // Arabic text first and the English text second.
  Fx.SetItems({{17, "رقم عميل المبيعات النقدية غير صحيح.", "Incorrect cash customer number."},
               {18, "رقم المستودع الإفتراضي غير صحيح.", "Incorrect default Store number."},
               {78,
                "لايمكن عدم استخدام [تاريخ إنتهاء الصلاحية] بسبب وجود أرصدة لبعض الأصناف لها تاريخ إنتهاء صلاحية.",
                "Can't disable [Use expire date] because some items has multiple stocks using expire date."},
               {90, "اختر مستودعات الربط مع المستودع الرئيسى (الخادم والعميل والصلاحية).",
                "Choose the server, client and expiry stores of the main stock link."},
               {91, "رقم منفذ البريد غير صحيح.", "Incorrect mail port."},
               {92, "عدد أيام صلاحية العروض غير صحيح.", "Incorrect offers valid days."},
               {93, "نسبة ضريبة المبيعات غير صحيحة: رقم من 0 إلى 100.", "Incorrect sales tax percentage: a number from 0 to 100."}});

  const auto buttons = AddDialogButtons(
      *this,
      {{.name = "btnOk", .arabic = "موافق", .english = "Ok", .glyph = "ok"},
       {.name = "btnCancel", .arabic = "اهمال", .english = "Cancel", .glyph = "cancel"},
       {.name = "btnOpenAccountLink", .arabic = "ربط الحسابات", .english = "Link Account", .glyph = "adjust"}},
      ui::Align::Top);
  // The buttons come back in the order of the list above, so a button inserted there shifts these
  // indexes.
  btnOk = buttons[0];
  btnCancel = buttons[1];
  btnOpenAccountLink = buttons[2];

  Pages = &add<ui::PageControl>("Pages");
  Pages->Alignment = ui::Align::Client;
  Page_1 = Tab(*this, Pages, "Page_1", "بيانات المنشأة", "Firm setup");
  FieldPage(*Page_1);
  FirmName = FieldEdit(*this, Page_1, "FirmName", "اسم المنشأة :", "Firm name :", 100);
  Address = FieldEdit(*this, Page_1, "Address", "العنوان :", "Address :", 250);
  Phone = FieldEdit(*this, Page_1, "Phone", "الهاتف :", "Phone :", 50);
  Fax = FieldEdit(*this, Page_1, "Fax", "الفاكس :", "Fax :", 50);

  Page_2 = Tab(*this, Pages, "Page_2", "بيانات العملة", "Currency");
  FieldPage(*Page_2);
  Curr1 = FieldEdit(*this, Page_2, "Curr1", "المفرد :", "Single :", 15);
  Curr2 = FieldEdit(*this, Page_2, "Curr2", "المثنى :", "Double :", 15);
  Curr3 = FieldEdit(*this, Page_2, "Curr3", "الجمع :", "Sum 2 :", 15);
  Curr4 = FieldEdit(*this, Page_2, "Curr4", "جمع التكسير :", "Sum 1 :", 15);

  Page_4 = Tab(*this, Pages, "Page_4", "سندات القبض", "Credits advice");
  Page_5 = Tab(*this, Pages, "Page_5", "سندات الصرف", "Debits advice");
  FieldPage(*Page_4);
  FieldPage(*Page_5);
  // Slot 0 of both arrays stays null, so loops over the footers run from 1 to 5. For i = 3 the
  // edits are named Audit_13 and Audit_23. The captions are kept in local strings because
  // FieldEdit takes character pointers, which have to stay valid during both calls.
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    const std::string ar = "تذييل " + n + " :", en = "Footer " + n + " :";
    Audit_1x[i] = FieldEdit(*this, Page_4, "Audit_1" + n, ar.c_str(), en.c_str(), 15);
    Audit_2x[i] = FieldEdit(*this, Page_5, "Audit_2" + n, ar.c_str(), en.c_str(), 15);
  }

  Page_6 = Tab(*this, Pages, "Page_6", "خيارات عامة", "General");
  buildGeneralPage();
  UniTabSheet2 = Tab(*this, Pages, "UniTabSheet2", "مرسل الايميل ", "Mail Sender");
  FieldPage(*UniTabSheet2);
  buildMailPage();

  btnOk->OnClick = [this] { Apply(); };
  btnCancel->OnClick = [this] { Close(); };
  btnOpenAccountLink->OnClick = [] { ShowBackupOptions(); };
  // This button and the next are created by buildGeneralPage, so both lines must stay below that
  // call. The two screens are named by a string, which the compiler can't check: a renamed
  // procedure has to be renamed here as well.
  btnBarcodeOption->OnClick = [] { CallProc("BarcodeSetupOptions"); };
  btnRecieptOption->OnClick = [] { CallProc("RecieptSetupOptions"); };
  CloseOnEscape(*this, [this] { Close(); });

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    // Without a logged-in user or the Open right the form closes before LoadControls, so no
    // settings reach its controls.
    if (SessionUserId() == 0 || !HasPermission("Settings_General", "Open")) {
      Close();
      return;
    }
    Pages->setActivePage(*Page_6);
    LoadControls();
  };
}

void TGeneralOptions::buildGeneralPage() {
  // The page is a two-column grid of items; every caption shares one item with the field
  // it names, so the grid never pulls a caption away from its edit.
  ui::TabSheet* p = Page_6;
  auto& validDays = FieldRow(*this, p, "pnlValid_days");
  Valid_days = LabeledEdit(*this, &validDays, "Valid_days", "عدد أيام صلاحية العروض :", "Offers valid days :", 5);
  Valid_days->Flex = 1;
  RestrictUser = Check(*this, p, "RestrictUser", "عرض كل السجلات لكل المستخدمين", "Show all records for all users");
  SaveRepQuery = Check(*this, p, "SaveRepQuery", "حفظ استعلام التقارير", "Save report query");
  UseExpireDate = Check(*this, p, "UseExpireDate", "استخدام تاريخ الصلاحية", "Use expire date");
  // Hidden from the user but still in use: LoadControls fills it, checkValues tests it and
  // copyInto stores it, which carries the saved number through an OK. Taking the control away
  // means changing all three.
  CashCustomer = &add<ui::Edit>("CashCustomer", p);
  CashCustomer->MaxLength = 4;
  CashCustomer->Visible = false;
  auto& dateFormat = FieldRow(*this, p, "pnlDateFormate");
  add<ui::Label>("lblDateFormate", &dateFormat).setCaption("صيغة التاريخ :", "Date format :");
  cmbDateFormate = &add<ui::ComboBox>("cmbDateFormate", &dateFormat);
  cmbDateFormate->Flex = 1;
  // These texts are themselves the stored values: copyInto saves the text of the chosen entry, and
  // LoadControls selects the entry equal to the setting. A changed spelling would no longer match
  // settings saved earlier, and the box would then open with nothing chosen.
  for (const char* f : {"dd/mm/yyyy", "dd/mm/yy", "mm/dd/yyyy", "mm/dd/yy", "yyyy/mm/dd", "yy/mm/dd"})
    cmbDateFormate->addItem(f);
  auto& dateSep = FieldRow(*this, p, "pnlDateSep");
  add<ui::Label>("lblDateSep", &dateSep).setCaption("فاصل التاريخ :", "Date separator :");
  cmbDateSep = &add<ui::ComboBox>("cmbDateSep", &dateSep);
  cmbDateSep->Flex = 1;
  for (const char* s : {"/", "-", "."}) cmbDateSep->addItem(s);

  auto& store = FieldRow(*this, p, "pnlStore");
  // In spite of its name, DefStoreName is the tick box that turns the default store on. The
  // store's number and name sit in the two read-only edits beside it, which are filled from the
  // settings or by the picker.
  DefStoreName = Check(*this, &store, "DefStoreName", "المستودع الافتراضى", "Default Store");
  StoreNo = &add<ui::Edit>("StoreNo", &store);
  StoreNo->ReadOnly = true;
  StoreNo->Width = 60;
  StoreNo->Keys = {" "};
  StoreName = &add<ui::Edit>("StoreName", &store);
  StoreName->ReadOnly = true;
  StoreName->Flex = 1;
  btnStore = &add<ui::Button>("btnStore", &store);
  btnStore->Glyph = "select";

  Show_deleted = Check(*this, p, "Show_deleted", "عرض المستندات المحذوفة", "Show Deleted Documenrs");
  auto& approx = add<ui::Panel>("pnlApprox", p);
  approx.ChildLayout = ui::Layout::Column;
  cbUseApproximateTotal = Check(*this, &approx, "cbUseApproximateTotal", "استخدام تقريب الاجمالى", "Use total approximate");
  xGroupBox2 = &add<ui::GroupBox>("xGroupBox2", &approx);
  xGroupBox2->ChildLayout = ui::Layout::Column;
  TotalApproxmation = &add<ui::RadioButton>("TotalApproxmation", xGroupBox2);
  TotalApproxmation->setCaption("تقريب الاجمالى لأقرب عدد صحيح", "Round total cost to nearest integer");
  TotalApproxmation->Group = "Approx";
  ApproxHalf = &add<ui::RadioButton>("ApproxHalf", xGroupBox2);
  ApproxHalf->setCaption("تقريب الاجمالى لأعلى نصف", "Round total cost to hieghtest half");
  ApproxHalf->Group = "Approx";
  AutomatecPayment = Check(*this, p, "AutomatecPayment", "سداد آلى لفواتير العميل النقدى",
                           "Automatic payment for Cash Customer sales invoice.");
  // Hidden, yet loaded and saved like the visible boxes. Its tick also decides in updateEnabled
  // whether cbPostponedAffectStock is enabled.
  cbUsePostponedInvoices = Check(*this, p, "cbUsePostponedInvoices", "استخدام الفواتير المعلقة", "Use Postponed Invoices");
  cbUsePostponedInvoices->Visible = false;
  cbPostponedAffectStock =
      Check(*this, p, "cbPostponedAffectStock", "الفواتير المعلقة تؤثر على المخزون", "Posponed Bill Affect on Stock");
  cbPostponedAffectStock->Visible = false;
  cbPrintPreview = Check(*this, p, "cbPrintPreview", "معاينة قبل الطباعة", "Preview before print");
  cbUseCashCustomer = Check(*this, p, "cbUseCashCustomer", "استخدام العميل النقدى فى المبيعات", "Use cash customer in sales.");
  cbUseGeneralVendor = Check(*this, p, "cbUseGeneralVendor", "استخدام المورد العام فى المشتريات", "Use general vendor in purchase");

  // Adds one printer row and stores the new combo in the member passed as out. The row is returned
  // so that the caller can put a settings button next to the combo, as the barcode and receipt
  // printers do. The combos stay empty until LoadControls fills them.
  auto printer = [&](const char* row, const char* lbl, const char* ar, const char* en, const char* combo,
                     ui::ComboBox*& out) -> ui::Panel& {
    auto& r = FieldRow(*this, p, row);
    add<ui::Label>(lbl, &r).setCaption(ar, en);
    out = &add<ui::ComboBox>(combo, &r);
    out->Flex = 1;
    return r;
  };
  printer("pnlDefaultPrinter", "lblDefaultPrinter", "الطابعة الافتراضية :", "Default printer :", "cbDefaultPrinter",
          cbDefaultPrinter);
  auto& barcode = printer("pnlBarCodePrinter", "lblBarCodePrinter", "طابعة الباركود :", "Barcode printer :",
                          "cbBarCodePrinter", cbBarCodePrinter);
  btnBarcodeOption = &add<ui::Button>("btnBarcodeOption", &barcode);
  btnBarcodeOption->setCaption("اعدادات", "Settings");
  auto& receipt = printer("pnlReceiptPrinter", "lblReceiptPrinter", "طابعة الايصالات :", "Receipt printer :",
                          "cbReceiptPrinter", cbReceiptPrinter);
  btnRecieptOption = &add<ui::Button>("btnRecieptOption", &receipt);
  btnRecieptOption->setCaption("اعدادات", "Settings");

  InvoiceOutlayPercent = &add<ui::Edit>("InvoiceOutlayPercent", p);
  InvoiceOutlayPercent->MaxLength = 2;
  InvoiceOutlayPercent->Filter = ui::KeyFilter::Digits;
  // Holds only until LoadControls writes the stored percentage over it. The edit is hidden, so a
  // whole number loaded here goes back unchanged on OK.
  InvoiceOutlayPercent->Text = "99";
  InvoiceOutlayPercent->Visible = false;
  cbPurchaseAffectCashBox = Check(*this, p, "cbPurchaseAffectCashBox", "المشتريات تؤثر على الصندوق", "Purchase affect cash box");
  cbUseReceiptinPOSEndOfDayRep =
      Check(*this, p, "cbUseReceiptinPOSEndOfDayRep", "استخدام طابعة الايصالات فى تقرير نهاية اليوم للكاشير",
            "Use receipt printer in P.O.S Cashier end of day report");
  auto& pos = FieldRow(*this, p, "pnlPOS");
  chPOS = Check(*this, &pos, "chPOS", "نقطة البيع ", "POS ");
  edtPOSID = &add<ui::Edit>("edtPOSID", &pos);
  edtPOSID->ReadOnly = true;
  edtPOSID->Width = 60;
  edtPOSID->Keys = {" "};
  edtPOSName = &add<ui::Edit>("edtPOSName", &pos);
  edtPOSName->ReadOnly = true;
  edtPOSName->Flex = 1;
  btnGetPOS = &add<ui::Button>("btnGetPOS", &pos);
  btnGetPOS->Glyph = "select";
  auto& salesTax = FieldRow(*this, p, "pnlSalesTax");
  // A percentage up to 100 with its decimals ("100.0000" at the most).
  txtSalesTax = LabeledEdit(*this, &salesTax, "txtSalesTax", "نسبة ضريبة المبيعات", "Sales Tax Percentage", 8);
  txtSalesTax->Filter = ui::KeyFilter::Number;
  // A wrong rate is refused as soon as the edit reports a change. checkValues repeats the check on
  // OK, so a value that never raised this event is tested as well.
  txtSalesTax->OnChange = [this] { checkSalesTax(); };
  txtSalesTax->Flex = 1;

  auto& link = add<ui::Panel>("pnlLinkStock", p);
  link.ChildLayout = ui::Layout::Column;
  link.Gap = 4;
  cbLinktomainStock = Check(*this, &link, "cbLinktomainStock", "الربط مع المستودع الرئيسى", "Link to main Stock");
  PStock = &add<ui::Panel>("PStock", &link);
  PStock->ChildLayout = ui::Layout::Grid;
  PStock->Columns = 2;
  PStock->Gap = 4;
  add<ui::Label>("lblServerStock", PStock).setCaption("مستودع الخادم", "Server Stock");
  cbServerStock_ID = &add<ui::ComboBox>("cbServerStock_ID", PStock);
  add<ui::Label>("lblClientStock", PStock).setCaption("مستودع العميل", "Client Stock");
  cbClientStock_ID = &add<ui::ComboBox>("cbClientStock_ID", PStock);
  add<ui::Label>("lblExpiryStock", PStock).setCaption("مستودع الصلاحية", "Expiry Stock");
  cbExpiryStock_ID = &add<ui::ComboBox>("cbExpiryStock_ID", PStock);
  btnLinkmainstock = &add<ui::Button>("btnLinkmainstock", PStock);
  btnLinkmainstock->setCaption("بناء الاتصال", "Build connection");

  // Behaviour of the general page.
  DefStoreName->OnChange = [this] { updateEnabled(); };
  chPOS->OnChange = [this] { updateEnabled(); };
  cbUsePostponedInvoices->OnChange = [this] { updateEnabled(); };
  // Ticking clears both roundings, so the user has to choose one afresh. If neither is chosen,
  // copyInto stores two false flags, and since LoadControls derives the tick from those flags, the
  // box comes back unticked.
  cbUseApproximateTotal->OnChange = [this] {
    if (cbUseApproximateTotal->Checked) {
      TotalApproxmation->Checked = false;
      ApproxHalf->Checked = false;
    }
    updateEnabled();
  };
  btnStore->OnClick = [this] {
    if (!DefStoreName->Checked) return;
    // The pick arrives through a callback, by which time this form may have closed. The callback
    // therefore looks up the open form instead of capturing this, and drops the pick when there is
    // none.
    PickStore([](int id, const std::string&) {
      if (auto* f = OpenFormOf<TGeneralOptions>()) f->SetStore(std::to_string(id));
    });
  };
  btnGetPOS->OnClick = [this] {
    if (!chPOS->Checked) return;
    PickPOS([](int id, const std::string& name) {
      if (auto* f = OpenFormOf<TGeneralOptions>()) {
        // The picker delivers both the number and the name, so no table lookup is needed here,
        // unlike in SetStore.
        f->edtPOSID->Text = std::to_string(id);
        f->edtPOSName->Text = name;
      }
    });
  };
  // Makes a handler that turns a bare Space in a read-only number box into a click of its button.
  // Space with Shift, Ctrl or Alt is left alone. The key is marked handled before the button is
  // examined, so a Space is consumed even while the button is disabled. Only the pointer is
  // captured, so the button has to live as long as the edit.
  auto spaceClicks = [](ui::Button* b) {
    return [b](ui::KeyEvent& k) {
      if (k.code != ui::VK_SPACE || k.shift || k.ctrl || k.alt) return;
      k.handled = true;
      if (b->Enabled && b->OnClick) b->OnClick();
    };
  };
  StoreNo->OnKeyDown = spaceClicks(btnStore);
  // Space in the terminal number picks a terminal, not a store.
  edtPOSID->OnKeyDown = spaceClicks(btnGetPOS);
  btnLinkmainstock->OnClick = [] {
    // Handed to the connection setup as its callback. LoadMainStockLists can fail with an empty
    // error, when the link box is unticked or when connecting has already shown its own message,
    // so only a non-empty text gets a box here.
    auto reload = [] {
      if (auto* f = OpenFormOf<TGeneralOptions>()) {
        std::string error;
        if (!f->LoadMainStockLists(error) && !error.empty()) ui::ShowMessage(ui::MsgKind::Error, error);
      }
    };
    // The setup is an optional hook: where no function was installed, the user is told that the
    // link is not available.
    if (AdminPickers().SetupMainStockConnection)
      AdminPickers().SetupMainStockConnection(reload);
    else
      ui::ShowMessage(ui::MsgKind::Error, "Error: " + LangText("الربط مع المستودع الرئيسى غير متاح.",
                                                               "The main stock link is not available."));
  };
}

void TGeneralOptions::buildMailPage() {
  cAllowMailSender = Check(*this, UniTabSheet2, "cAllowMailSender", "السماح بمرسل الايميل", "Allow Mail Sender");
  pnl1 = &add<ui::Panel>("pnl1", UniTabSheet2);
  FieldPage(*pnl1);
  edTUniForm = FieldEdit(*this, pnl1, "edTUniForm", "من", "From", 128);
  edtPassword = FieldEdit(*this, pnl1, "edtPassword", "كلمة السر", "Password", 128);
  edtPassword->PasswordChar = "*";
  // The rule of the mail client, said where the password is typed.
  edtPassword->Hint = ui::BiStr(
      "لا تُرسل كلمة السر إلا عبر اتصال مشفر (TLS): خادم لا يقدمه يُرفض، إلا خادما على هذا الجهاز نفسه.",
      "The password is sent only over an encrypted connection (TLS): a server that offers none is refused, unless "
      "it runs on this machine itself.");
  edtHost = FieldEdit(*this, pnl1, "edtHost", "الخادم", "Host", 128);
  // Host and port start with these values, but LoadControls overwrites both with the stored
  // settings, even when the stored host is empty.
  edtHost->Text = "smtp.gmail.com";
  edtPort = FieldEdit(*this, pnl1, "edtPort", "المنفذ", "Port", 5);
  edtPort->Text = "587";
  edtBCC = FieldEdit(*this, pnl1, "edtBCC", "نسخة مخفية", "BCC", 128);
  // In spite of its name this edit holds the copy address: it is captioned CC and is loaded from
  // and saved to MailCC.
  edtTo = FieldEdit(*this, pnl1, "edtTo", "نسخة", "CC", 128);
  cAllowMailSender->OnChange = [this] { updateEnabled(); };
}

// Works out the enabled states from the current ticks, so it can be called again at any time.
// LoadControls calls it once after filling the controls, and the OnChange handlers of the tick
// boxes call it on later changes.
void TGeneralOptions::updateEnabled() {
  btnStore->Enabled = DefStoreName->Checked;
  btnGetPOS->Enabled = chPOS->Checked;
  xGroupBox2->Enabled = cbUseApproximateTotal->Checked;
  TotalApproxmation->Enabled = ApproxHalf->Enabled = cbUseApproximateTotal->Checked;
  pnl1->Enabled = cAllowMailSender->Checked;
  for (ui::Edit* e : {edTUniForm, edtPassword, edtHost, edtPort, edtBCC, edtTo}) e->Enabled = cAllowMailSender->Checked;
  // While postponed invoices lock this box it is read-only, and its enabled state is then left as
  // it was.
  if (!cbPostponedAffectStock->ReadOnly) cbPostponedAffectStock->Enabled = cbUsePostponedInvoices->Checked;
}

void TGeneralOptions::SetStore(const std::string& number) {
  StoreNo->Text = number;
  // The old name goes first, so a number without a store never stands beside the name of another
  // one.
  StoreName->Text.clear();
  // The number is joined into the condition text of the lookup below, so only an integer may get
  // that far: "12" gives Store_id=12.
  if (!IsIntegerText(number)) return;
  const db::Value name = DLookup("Stores", SessionIsRTL() ? "Store_name" : "Store_nameE", "Store_id=" + number);
  const std::string text = VarToStrSafe(name);
  // A lookup answer of "0" counts as no name found, and the name box stays blank.
  if (text != "0") StoreName->Text = text;
}

void TGeneralOptions::LoadControls() {
  // Reads the settings again, so the screen starts from what is stored and not from what the
  // session loaded earlier. This has to come before d is bound, as d refers to the session's own
  // record and is not a copy.
  LoadSetupData(SessionUserId(), 0);
  TUniMainModule* m = UniMainModule();
  if (!m || !m->SetupData) return;
  const TAppSetupDataRec& d = *m->SetupData;

  const std::vector<std::string> printers = ServerPrinterNames();
  // The settings keep a printer as its position in this list, so the combo has to hold the names
  // in the order ServerPrinterNames gives them. With three printers, 2 selects the last one, while
  // 3 or -1 leaves the combo without a choice.
  for (auto [combo, index] : {std::pair{cbDefaultPrinter, d.DefaultPrinter}, std::pair{cbBarCodePrinter, d.BarCodePrinter},
                              std::pair{cbReceiptPrinter, d.ReceiptPrinter}}) {
    combo->clear();
    for (const std::string& p : printers) combo->addItem(p);
    combo->ItemIndex = index >= 0 && index < static_cast<int>(printers.size()) ? index : -1;
  }

  DefStoreName->Checked = d.UseDefaultStore;
  StoreNo->Text = d.DStoreNo;
  StoreName->Text = d.DStoreName;
  chPOS->Checked = d.UsePOS;
  edtPOSID->Text = std::to_string(d.POSNo);
  // With terminal number 0 the number box shows 0 and the name stays blank, whatever name the
  // record holds.
  edtPOSName->Text = d.POSNo > 0 ? d.POSName : std::string();

  FirmName->Text = d.FirmInfo.FirmName;
  Address->Text = d.FirmInfo.Address;
  Phone->Text = d.FirmInfo.Phone;
  Fax->Text = d.FirmInfo.Fax;
  // The currency names come from GetCurrNames and not from the record d. Positions 1 to 4 belong
  // to Curr1 to Curr4.
  const CurrencyNames names = GetCurrNames();
  Curr1->Text = names[1];
  Curr2->Text = names[2];
  Curr3->Text = names[3];
  Curr4->Text = names[4];
  for (int i = 1; i <= 5; ++i) {
    Audit_1x[i]->Text = d.Audit_1[i];
    Audit_2x[i]->Text = d.Audit_2[i];
  }
  Valid_days->Text = std::to_string(d.Valid_days);
  RestrictUser->Checked = d.RestrictUser;
  SaveRepQuery->Checked = d.SaveRepQuery;
  UseExpireDate->Checked = d.UseExpireDate;
  CashCustomer->Text = std::to_string(d.CashCustomer);
  cmbDateFormate->ItemIndex = -1;
  for (size_t i = 0; i < cmbDateFormate->Items.size(); ++i)
    if (cmbDateFormate->Items[i].text == d.DateFormat) cmbDateFormate->ItemIndex = static_cast<int>(i);
  cmbDateSep->ItemIndex = -1;
  for (size_t i = 0; i < cmbDateSep->Items.size(); ++i)
    if (cmbDateSep->Items[i].text == d.DateSeparator) cmbDateSep->ItemIndex = static_cast<int>(i);
  Show_deleted->Checked = d.Show_Del_Document;
  // The tick is derived: it is on when either rounding flag is set. It is assigned before the two
  // radio buttons because its OnChange clears them; in this order the values assigned next hold
  // even if the handler runs at this point.
  cbUseApproximateTotal->Checked = d.UseTotalsAproxNearstInt || d.UseTotalsAproxHieghtHalf;
  TotalApproxmation->Checked = d.UseTotalsAproxNearstInt;
  ApproxHalf->Checked = d.UseTotalsAproxHieghtHalf;
  AutomatecPayment->Checked = d.AutomaticInvoicePayment;
  cbUsePostponedInvoices->Checked = d.UsePostpenedInvoices;
  cbPostponedAffectStock->Checked = d.PosponedInvoiceAffectStock;
  cbPrintPreview->Checked = d.PreviewReceipt;
  cbUseCashCustomer->Checked = d.UseCashCustomer;
  cbUseGeneralVendor->Checked = d.UseGeneralVendor;
  InvoiceOutlayPercent->Text = std::to_string(d.MaxInvoiceOutlayPercent);
  cbPurchaseAffectCashBox->Checked = d.PurchaseAffectCashBox;
  cbUseReceiptinPOSEndOfDayRep->Checked = d.UseReceiptinPOSEndOfDayRep;
  txtSalesTax->Text = d.SalesTax.toString();
  cbLinktomainStock->Checked = d.LinktoMainStock;
  cAllowMailSender->Checked = d.AllowMailSender;
  edTUniForm->Text = d.MailSenderAdress;
  edtPassword->Text = d.MailSenderPassword;
  edtHost->Text = d.MailHost;
  edtPort->Text = std::to_string(d.MailPort);
  edtBCC->Text = d.MailBCC;
  edtTo->Text = d.MailCC;

  // Locks come before enabled states, since updateEnabled reads a ReadOnly flag that applyLocks
  // sets.
  applyLocks();
  updateEnabled();

  if (d.LinktoMainStock) {
    std::string ignored;
    // The stored ids can be selected only once the lists have been read from the main stock. A
    // failure to read the stores is not reported while the screen opens; as long as the link stays
    // ticked, checkValues then refuses an OK with a combo that has no choice.
    if (LoadMainStockLists(ignored)) {
      cbServerStock_ID->selectKey(std::to_string(d.ServerStock_ID));
      cbClientStock_ID->selectKey(std::to_string(d.ClientStock_ID));
      cbExpiryStock_ID->selectKey(std::to_string(d.ExpiryStock_ID));
    }
  }
}

void TGeneralOptions::applyLocks() {
  // Once a purchase exists (deleted ones too), its cash effect is settled history.
  cbPurchaseAffectCashBox->ReadOnly = DCount("Trans_a", "Trans_Type in (5,10)") > 0;
  // Only undeleted invoices count here, unlike the purchases above. Each lock is assigned from a
  // fresh count, true or false, so a later LoadControls also lifts a lock whose documents are
  // gone.
  const bool postponed = DCount("Trans_a", "(Postponed<>0) and (Deleted=0)") > 0;
  cbUsePostponedInvoices->ReadOnly = postponed;
  cbPostponedAffectStock->ReadOnly = postponed;
  // Any line with a batch or an expiry date keeps expiry dates in use.
  UseExpireDate->ReadOnly = DCount("Trans_b", "(Trans_b.Exp_date>0) or (Trans_b.Batch_id>0)") > 0 ||
                            DCount("Trans_pos_b", "(Trans_pos_b.Exp_date>0) or (Trans_pos_b.Batch_id>0)") > 0;
}

bool TGeneralOptions::LoadMainStockLists(std::string& error) {
  if (!cbLinktomainStock->Checked) return false;
  // Connecting shows its own error box when the link does not open.
  TUniMainModule* m = UniMainModule();
  if (!m || !m->ConnectDataSnap(true)) return false;
  const auto& listStores = AdminPickers().MainStockStores;
  std::vector<TMainStockStore> stores;
  if (!listStores) {
    error = LangText("الربط مع المستودع الرئيسى غير متاح.", "The main stock link is not available.");
    return false;
  }
  // The stores are read completely before any combo is touched, so a failed read leaves the
  // earlier lists and choices in place.
  if (!listStores(stores, error)) return false;
  // Main stores, expiry stores, and the stores that are neither (the branches).
  struct List {
    ui::ComboBox* combo;
    bool (*holds)(const TMainStockStore&);
  } lists[] = {{cbServerStock_ID, [](const TMainStockStore& s) { return s.Is_Main_store; }},
               {cbExpiryStock_ID, [](const TMainStockStore& s) { return s.Is_Expiry_store; }},
               {cbClientStock_ID, [](const TMainStockStore& s) { return !s.Is_Main_store && !s.Is_Expiry_store; }}};
  // Each store lands in at least one list: one flagged both main and expiry is offered in both of
  // those, and one with neither flag is offered as a client store.
  for (const List& l : lists) {
    // A store chosen before the lists were read again stays chosen while it is listed.
    const std::string chosen = l.combo->selectedKey();
    l.combo->clear();
    for (const TMainStockStore& s : stores) {
      if (!l.holds(s)) continue;
      // The id goes in twice: as the entry's key, by which selectKey finds it, and at the front of
      // the text, from which ComboEntryKey takes it back on saving. Store 12 is listed as "12: "
      // followed by its name, so this format and ComboEntryKey have to change together.
      const std::string key = std::to_string(s.Store_id);
      l.combo->addItem(key + ": " + (RightToLeft ? s.Store_name : s.Store_nameE), key);
    }
    if (!chosen.empty()) l.combo->selectKey(chosen);
  }
  return true;
}

void ShowGeneralOptions(std::function<void()> saved) {
  TGeneralOptions& f = ui::FormInstance<TGeneralOptions>();
  // The form may have closed itself in OnCreate for want of the Open right; it is then neither
  // given the callback nor shown.
  if (f.closed()) return;
  // Replaces the callback of an earlier call, so only the latest caller's function runs after a
  // save. Calling without one removes it.
  f.Saved = std::move(saved);
  f.Show();
}
