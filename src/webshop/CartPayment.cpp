/*
 * Turns the cart into a booking and then fills the page from the result. PlaceWebOrder does the
 * booking and reports either a kept order or the lines it could book; in the second case the page
 * asks the customer and may place the order again with the agreed lines. Once an order is kept,
 * its store and number are stored in the form, and both the line grid and the print button work
 * from them. The mail and the closing message come after the page is filled.
 */
#include "webshop/CartPayment.h"

#include "frame/security/PrintRegistry.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/LetterCode.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/forms/FormSetup.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Memo.h"
#include "platform/ui/controls/Panel.h"
#include "webshop/OrderMail.h"
#include "webshop/OrderMailState.h"
#include "webshop/OrderPlacement.h"
#include "webshop/ShopControls.h"
#include "webshop/ShopSession.h"

namespace {

// Gross adds the unit's tax and takes off the unit's discount before multiplying: price 100, tax
// 15, Disc_a 10 and quantity 2 give 210. The name aliases must match the field names the grid
// columns use.
constexpr const char* kLinesSelect =
    "Select Trans_b.*, (Trans_b.Price + Trans_b.TaxAmount - Trans_b.Disc_a) * Trans_b.Qty As Gross, "
    "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From Trans_b Left Join Items On Items.Item_id = Trans_b.Item_id "
    "Left Join LUnit On LUnit.Item_id = Trans_b.Unit_id "
    "Where Trans_b.Trans_type = 9 And Trans_b.Store_id = ? And Trans_b.Trans_id = ? Order By Trans_b.Row_id";

// A read-only money box followed by the currency's name.
ui::Edit& Field(ui::Form& f, ui::Component& grid, const std::string& name, const char* arabic, const char* english,
                bool money) {
  ui::Edit& e = webshop::CaptionedEdit(f, grid, name, arabic, english, true);
  if (money) f.add<ui::Label>("lblSAR" + name, &grid).setCaption("ريال ", "SAR");
  return e;
}

}  // namespace

TCartPayment::TCartPayment() {
  setName("CartPayment");
  Caption = ui::BiStr("طلب شراء", "Purchase Order");
  Width = 760;
  Height = 600;
  auto& head = webshop::BoxGrid(*this, "pnlHeader", ui::Align::Top, 6);
  edInvoiceNo = &Field(*this, head, "edInvoiceNo", "رقم الفاتورة", "Invoice no.", false);
  edDate = &Field(*this, head, "edDate", "التاريخ", "Date ", false);
  edCustomer = &Field(*this, head, "edCustomer", "العميل", "Customer ", false);
  edGross = &Field(*this, head, "edGross", "الإجمالي", "Gross ", true);
  edTaxAmount = &Field(*this, head, "edTaxAmount", "الضريبة", "Tax Amount", true);
  edNetCost = &Field(*this, head, "edNetCost", "الصافي", "Net Cost ", true);
  add<ui::Label>("lblStatusCaption", &head).setCaption("حالة الطلب", "Order Status");
  lblOrderStatus = &add<ui::Label>("lblOrderStatus", &head);
  auto& pay = add<ui::CheckBox>("rbPayOnReceive", &head);
  pay.setCaption("الدفع عند الاستلام", "Pay when recieve");
  pay.Checked = true;
  auto& visa = add<ui::CheckBox>("rbVisa", &head);
  visa.setCaption("بطاقة فيزا", "Visa Card");
  visa.Visible = false;
  add<ui::Label>("lblRemarks", &head).setCaption("ملاحظات", "Remarks");
  add<ui::Memo>("Remarks", &head);

  gridLines = &add<ui::DBGrid>("gridLines");
  gridLines->Alignment = ui::Align::Client;
  gridLines->ReadOnly = true;

  auto& buttons = webshop::ButtonBar(*this);
  webshop::BarButton(*this, buttons, "btnCart", "إتمام الطلب", "Make Order", [this] { btnCartClick(); });
  webshop::BarButton(*this, buttons, "btnPrint", "طباعة", "Print", [this] { btnPrintClick(); });
  webshop::BarButton(*this, buttons, "btnClose", "إغلاق", "Close", [this] { Close(); }).Cancel = true;
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    // The session language decides which alias of kLinesSelect a name column is bound to, so the
    // language is read when the form is created and the columns then stay as they are.
    const bool arabic = SessionIsRTL();
    gridLines->addColumn("Item_id", ui::BiStr("كود الصنف", "Item code"), 90).Visible = false;
    gridLines->addColumn(arabic ? "ItemNameA" : "ItemNameE", ui::BiStr("الصنف", "Item"), 200);
    gridLines->addColumn(arabic ? "UnitNameA" : "UnitNameE", ui::BiStr("الوحدة", "Unit"), 80);
    gridLines->addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
    gridLines->addColumn("Price", ui::BiStr("السعر", "Price"), 70);
    gridLines->addColumn("TaxAmount", ui::BiStr("الضريبة", "Tax Amount"), 70);
    gridLines->addColumn("TaxPercent", ui::BiStr("نسبة الضريبة", "Tax Percent"), 70);
    gridLines->addColumn("Gross", ui::BiStr("الصافي", "Net"), 80);
  };
}

// Lines is destroyed as a member right after this body, so the grid has to let go of the data set
// first or it would keep a pointer to a destroyed one.
TCartPayment::~TCartPayment() {
  if (gridLines) gridLines->setDataSource(nullptr);
}

// Assigning Lines destroys the data set of an earlier order, so the grid is detached before the
// assignment and attached to the new set afterwards. BookingStore and BookingNumber must be set
// before the call.
void TCartPayment::openOrderLines() {
  gridLines->setDataSource(nullptr);
  Lines = webshop::ShopConn().OpenRecordSet(kLinesSelect, true, {BookingStore, BookingNumber});
  gridLines->setDataSource(Lines.get());
}

// A null pointer means that the customer has not agreed to a reduced order yet, so this is the
// first try.
void TCartPayment::btnCartClick() { placeOrder(nullptr); }

// May run more than once for one order. The first try passes no agreed lines; a "Yes" passes the
// lines just shown. If that try is not kept either, the question comes again with the newer lines,
// so the customer agrees to each reduction.
void TCartPayment::placeOrder(const std::vector<webshop::TBookedLine>* agreed) {
  const webshop::TPlacedOrder placed = webshop::PlaceWebOrder(agreed);
  if (!placed.kept) {
    // The answer may arrive after this method has returned and placed is gone, so the handler
    // captures its own copy of the lines. The pointer it passes on refers to that copy.
    const auto lines = placed.lines;
    ui::Confirm(webshop::ShortLinesText(lines) + "\r\n\r\n" +
                    LangText("هل تريد إتمام الطلب بالمتوفر فقط؟", "Do you want to order what is available only?"),
                [this, lines](int answer) {
                  if (answer == ui::mrYes) placeOrder(&lines);
                });
    // The booking fields and the page stay as they were until an order is kept.
    return;
  }
  BookingNumber = placed.number;
  BookingStore = placed.store;
  const TzSecUserInfo* customer = webshop::ShopCustomer();
  edInvoiceNo->Text = std::to_string(placed.number);
  edDate->Text = SessionDateText(TodayIntDate());
  // The customer is tested for null here and again before the mail. The name is held in letter-hex
  // form and has to be decoded for display.
  edCustomer->Text = customer ? LetterHexToStr(customer->User_name) : std::string();
  // The three amounts come from the placement result and are not summed from the grid, so the page
  // shows the totals the placement worked out.
  edGross->Text = webshop::MoneyText(placed.itemsCost);
  edTaxAmount->Text = webshop::MoneyText(placed.tax);
  edNetCost->Text = webshop::MoneyText(placed.netCost);
  lblOrderStatus->setCaption("انتظار الاجراء", "Waiting- Processing");
  openOrderLines();
  // The mail needs the store and number of a kept order, so it cannot be prepared any earlier.
  if (customer)
    webshop::SendOrderMail(placed.store, placed.number,
                           webshop::OrderMail(customer->User_ID, placed.store, placed.number));
  // Mails of earlier orders that did not go are tried again when due.
  webshop::RetryOrderMailsSoon();

  const TUniMainModule* m = UniMainModule();
  std::string message = m && m->SetupData ? LangText(m->SetupData->MessageOrderA, m->SetupData->MessageOrderE) : "";
  // A kept order can still have short lines, for instance after the customer agreed to a part.
  // Their text follows the shop's message after a blank line, or stands alone when that message is
  // empty; with neither, no box appears.
  const std::string shortText = webshop::ShortLinesText(placed.lines);
  if (!shortText.empty()) message += (message.empty() ? "" : "\r\n\r\n") + shortText;
  if (!message.empty()) ui::ShowMessage(ui::MsgKind::Info, message);
}

void TCartPayment::btnPrintClick() {
  // Before an order the page asks for booking 0 of the customer's store, which prints nothing.
  CallPrint("PrintWebBooking", {BookingNumber > 0 ? BookingStore : webshop::ShopStoreId(), BookingNumber});
}

void ShowCartPayment() {
  // The cart page makes the same test, but this page can also be opened through its action name,
  // so the login is checked here as well.
  if (!webshop::ShopCustomer()) {
    webshop::AskCustomerLogin();
    return;
  }
  auto& f = ui::CreateForm<TCartPayment>();
  f.ShowModal([](int) {});
}
