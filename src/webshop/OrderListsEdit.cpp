/*
 * Lists the logged-in customer's web bookings in a grid beside a set of boxes and lets a waiting
 * one be cancelled. LoadOrders builds a new dataset and gives it to Orders and the grid; moving
 * through it runs showCurrent, which fills the boxes and sets the delete button. btnDeleteClick
 * checks the current row and asks for confirmation. cancel then works from the ids taken at the
 * click, moves the booking's state, calls the stock engine and loads the list again. The login is
 * looked up anew before loading, at the click and after the answer.
 */
#include "webshop/OrderListsEdit.h"

#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "frame/forms/FormSetup.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "webshop/BookingStates.h"
#include "webshop/ShopControls.h"
#include "webshop/ShopSession.h"

namespace {

// Type 9 with ISWebSite set selects the web bookings, and the one parameter is the customer's id.
// The left joins keep a booking whose customer, store or state row is not found. Cancelled and
// deleted bookings are not filtered out, because showCurrent marks them. Sorting by date and then
// number puts the newest at the end, where the Last button goes.
constexpr const char* kOrders =
    "Select Trans_a.*, Customers.Cust_name As Cust_nameA, Customers.Cust_nameE, Customers.Cust_Code, "
    "Stores.Store_name, Stores.Store_nameE, LDeliveryState.Name_a As StateA, LDeliveryState.Name_e As StateE "
    "From ((Trans_a Left Join Customers On Customers.Cust_id = Trans_a.Cust_id) "
    "Left Join Stores On Stores.Store_id = Trans_a.Store_id) "
    "Left Join LDeliveryState On LDeliveryState.Item_id = Trans_a.DeliveryStatus_id "
    "Where (Trans_a.Trans_type = 9) And (Trans_a.ISWebSite <> 0) And (Trans_a.Cust_id = ?) "
    "Order By Trans_a.Trans_date, Trans_a.Trans_ID";

// The boxes of this form are all made through here, so the final true given to CaptionedEdit
// applies to each of them.
ui::Edit& Box(ui::Form& f, ui::Component& grid, const std::string& name, const char* arabic, const char* english) {
  return webshop::CaptionedEdit(f, grid, name, arabic, english, true);
}

}  // namespace

TOrderListsEdit::TOrderListsEdit() {
  setName("OrderListsEdit");
  Caption = ui::BiStr("قائمة الطلبات", "Orders List");
  Width = 820;
  Height = 560;
  auto& cap = add<ui::Panel>("FormCap");
  cap.Alignment = ui::Align::Top;
  cap.CaptionPanel = true;
  cap.setCaption("قائمة الطلبات", "Order List");
  lblDeleted = &add<ui::Label>("lblDeleted");
  lblDeleted->Alignment = ui::Align::Top;
  lblDeleted->setCaption("سند ملغي", "Deleted transaction");
  lblDeleted->TextFont.color = "red";
  lblDeleted->TextFont.size = 14;
  // Hidden and also without height, so that it takes no room at the top; showCurrent changes the
  // two together.
  lblDeleted->Height = 0;
  lblDeleted->Visible = false;

  gridOrders = &add<ui::DBGrid>("gridOrders");
  gridOrders->Alignment = ui::Align::Left;
  gridOrders->Width = 220;
  gridOrders->ReadOnly = true;
  gridOrders->RowSelect = true;
  gridOrders->addColumn("Trans_ID", ui::BiStr("#", "#"), 70);
  // Not a column of the query but the calculated field that LoadOrders adds, so the names must
  // match.
  gridOrders->addColumn("Trans_datestr", ui::BiStr("التاريخ", "Date"), 110);

  auto& head = webshop::BoxGrid(*this, "pnlHeader", ui::Align::Client, 4);
  edTrans_date = &Box(*this, head, "edTrans_date", "التاريخ", "Date");
  edTrans_ID = &Box(*this, head, "edTrans_ID", "رقم الطلب", "Order no.");
  edCustomer = &Box(*this, head, "edCustomer", "العميل", "Customer");
  edCust_Code = &Box(*this, head, "edCust_Code", "كود العميل", "Customer code");
  edStore = &Box(*this, head, "edStore", "الفرع", "Store");
  edItems_cost = &Box(*this, head, "edItems_cost", "الإجمالي", "Gross ");
  edDisc_a = &Box(*this, head, "edDisc_a", "الخصم", "Discount");
  edDisc_b = &Box(*this, head, "edDisc_b", "نسبة الخصم", "Discount %");
  edExtra_cost = &Box(*this, head, "edExtra_cost", "مصاريف إضافية", "Extra cost");
  edNet_cost = &Box(*this, head, "edNet_cost", "الصافي", "Net cost");
  edTaxAmount = &Box(*this, head, "edTaxAmount", "الضريبة", "Tax Amount");
  edTaxPercent = &Box(*this, head, "edTaxPercent", "نسبة الضريبة", "Tax Percent");
  edState = &Box(*this, head, "edState", "حالة الطلب", "Order Status");
  edRemarks = &Box(*this, head, "edRemarks", "ملاحظات", "Remarks");

  auto& buttons = webshop::ButtonBar(*this);
  // Captures the constructor's locals by reference, so it must not be kept or called after the
  // constructor ends.
  auto button = [&](const char* n, const char* ar, const char* en, std::function<void()> click) {
    return &webshop::BarButton(*this, buttons, n, ar, en, std::move(click));
  };
  btnDelete = button("btnDelete", "إلغاء الطلب", "Delete order", [this] { btnDeleteClick(); });
  // Orders is looked up at the click and not captured, since LoadOrders replaces the dataset.
  button("btnFirst", "الأول", "First", [this] {
    if (Orders && Orders->Active()) Orders->First();
  });
  button("btnLast", "الأخير", "Last", [this] {
    if (Orders && Orders->Active()) Orders->Last();
  });
  button("btnRefresh", "تحديث", "Refresh", [this] {
    // Hands over the current booking's number so that the reload can return to it; 0 means there
    // is none to return to.
    LoadOrders(Orders && Orders->Active() && !Orders->IsEmpty()
                   ? static_cast<int>(Orders->FieldByName("Trans_ID").AsInteger())
                   : 0);
  });
  button("btnClose", "إغلاق", "Close", [this] { Close(); })->Cancel = true;
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    if (!webshop::ShopCustomer()) {
      Close();
      return;
    }
    LoadOrders();
    // A customer without bookings gets no list: the form closes itself, and ShowOrderListsEdit
    // tests closed() before showing it.
    if (!Orders || Orders->IsEmpty()) Close();
  };
}

TOrderListsEdit::~TOrderListsEdit() {
  // Unlinks the grid before the dataset it points to is freed together with Orders.
  if (gridOrders) gridOrders->setDataSource(nullptr);
}

void TOrderListsEdit::LoadOrders(int locate) {
  const TzSecUserInfo* customer = webshop::ShopCustomer();
  if (!customer) return;
  // The grid must let go of the old dataset first, because the assignment to Orders below frees
  // it.
  gridOrders->setDataSource(nullptr);
  auto ds = std::make_unique<db::Dataset>(webshop::ShopConn().Db());
  ds->ReadOnly = true;
  ds->setCommandText(kOrders);
  ds->setParams({customer->User_ID});
  ds->AddCalcField("Trans_datestr", db::FieldType::Text, 20);
  ds->OnCalcFields = [](db::Dataset& d) {
    const int date = static_cast<int>(d.FieldByName("Trans_date").AsInteger());
    // A zero or negative day number, as from a booking without a date, gives an empty text.
    d.FieldByName("Trans_datestr").setAsString(date > 0 ? SessionDateText(date) : std::string());
  };
  // showCurrent reads Orders and not the dataset passed in. A scroll raised during Open therefore
  // still sees the previous list, which is why showCurrent is called once more at the end.
  ds->AfterScroll = [this](db::Dataset&) { showCurrent(); };
  try {
    ds->Open();
  } catch (const db::DatasetError& e) {
    ShowErrorMsg(this, name() + ": " + e.message(SessionIsRTL()));
    return;
  }
  Orders = std::move(ds);
  gridOrders->setDataSource(Orders.get());
  // The result is not checked: when the number is no longer in the list, the row that is then
  // current is shown.
  if (locate > 0) Orders->Locate("Trans_ID", db::Value(locate));
  showCurrent();
}

void TOrderListsEdit::showCurrent() {
  // Decides for the whole method whether there is a row to read; without one the boxes are blanked
  // and the button is disabled.
  const bool any = Orders && Orders->Active() && !Orders->IsEmpty();
  auto text = [&](const char* field) { return any ? Orders->FieldByName(field).AsString() : std::string(); };
  // Also used for Disc_b and TaxPercent, so the percentages are written in the same format as the
  // amounts.
  auto money = [&](const char* field) {
    return any ? webshop::MoneyText(Orders->FieldByName(field).AsCurrency()) : std::string();
  };
  edTrans_date->Text = text("Trans_datestr");
  edTrans_ID->Text = text("Trans_ID");
  edCustomer->Text = any ? LangText(text("Cust_nameA"), text("Cust_nameE")) : std::string();
  edCust_Code->Text = text("Cust_Code");
  // Store 3 named Main reads "3: Main"; the test on any keeps a lone ": " from showing when there
  // is no row.
  edStore->Text = any ? text("Store_id") + ": " + LangText(text("Store_name"), text("Store_nameE")) : std::string();
  edItems_cost->Text = money("Items_cost");
  edDisc_a->Text = money("Disc_a");
  edDisc_b->Text = money("Disc_b");
  edExtra_cost->Text = money("Extra_cost");
  edNet_cost->Text = money("Net_cost");
  edTaxAmount->Text = money("TaxAmount");
  edTaxPercent->Text = money("TaxPercent");
  edState->Text = any ? LangText(text("StateA"), text("StateE")) : std::string();
  edRemarks->Text = text("Remarks");
  const int state = any ? static_cast<int>(Orders->FieldByName("DeliveryStatus_id").AsInteger()) : 0;
  // Either sign is enough: the Deleted flag, or a state that says the customer or the staff
  // cancelled the booking.
  const bool deleted = any && (Orders->FieldByName("Deleted").AsInteger() != 0 ||
                               state == webshop::kCancelledByCustomer || state == webshop::kCancelledByStaff);
  lblDeleted->Visible = deleted;
  lblDeleted->Height = deleted ? 32 : 0;
  // A waiting booking that is not deleted has the button and no label; a cancelled one has the
  // label and no button; one in another state and not deleted has neither.
  btnDelete->Enabled = any && state == webshop::kWaiting && Orders->FieldByName("Deleted").AsInteger() == 0;
}

void TOrderListsEdit::btnDeleteClick() {
  const TzSecUserInfo* customer = webshop::ShopCustomer();
  if (!customer || !Orders || !Orders->Active() || Orders->IsEmpty()) return;
  if (Orders->FieldByName("Deleted").AsInteger() != 0)
    RaiseError(LangText("هذا السند ملغي. لايمكن التعديل أو الإلغاء.",
                        "This transaction already deleted. Can't edit or delete."),
               this);
  // Tested only here, since the button's enabled state does not take Posted into account.
  if (Orders->FieldByName("Posted").AsInteger() != 0)
    RaiseError(LangText("لايمكن إلغاء أو تعديل سند تم تحويلة لفاتورة",
                        "Editing or deleteing is not allowed because this transaction is converted to sales invoice."),
               this);
  // Copied now because the answer arrives in a callback, when the list may stand on another row or
  // another customer may be logged in.
  const int store = static_cast<int>(Orders->FieldByName("Store_id").AsInteger());
  const int number = static_cast<int>(Orders->FieldByName("Trans_ID").AsInteger());
  const int customerId = customer->User_ID;
  const std::string text = LangText("سيتم إلغاء السند رقم (@).", "Attempt to delete transaction number (@).");
  // Puts the number in place of the @, so 57 gives "(57)". Both language texts need an @: without
  // one, find returns npos, npos + 1 wraps to 0 and the whole text would appear twice, around the
  // number.
  const std::string shown = text.substr(0, text.find('@')) + std::to_string(number) + text.substr(text.find('@') + 1);
  ui::Confirm(shown, [this, customerId, store, number](int answer) {
    // Any answer other than Yes leaves the booking as it is.
    if (answer == ui::mrYes) cancel(customerId, store, number);
  });
}

void TOrderListsEdit::cancel(int customerId, int store, int number) {
  // The answer counts only for the customer who asked, still logged in.
  const TzSecUserInfo* customer = webshop::ShopCustomer();
  // Compares the id taken at the click with the present login; if they differ, nothing happens and
  // no message appears.
  if (!customer || customer->User_ID != customerId) return;
  // From the state the list showed, in one statement with the stock given back after it:
  // of a cancel racing a second cancel, a conversion or a state change on the board, one
  // wins and the other is told what happened.
  webshop::TBookingMove move;
  move.store = store;
  move.number = number;
  move.from = webshop::kWaiting;
  move.next = webshop::kCancelledByCustomer;
  move.customer = customerId;
  move.cancel = true;
  const std::string failed = webshop::MoveBookingState(move);
  // An empty text means the move succeeded; otherwise it is the message for the customer, and the
  // reload shows the state the booking has now.
  if (!failed.empty()) {
    ShowErrorMsg(this, failed);
    LoadOrders(number);
    return;
  }
  TUniMainModule* m = UniMainModule();
  // 9 is the same booking type that kOrders reads. A null module or stock engine fails the test
  // before DelTransaction is reached, and the message is then the one about the connection;
  // otherwise it is the engine's own ErrorMsg.
  if (!m || !m->StockAdm || !m->StockAdm->DelTransaction(store, 9, number))
    RaiseError(m && m->StockAdm ? m->StockAdm->ErrorMsg : LangText("لا يوجد اتصال بقاعدة البيانات.",
                                                                    "The database is not connected."),
               this);
  // Returns to the same booking, which stays in the list because the query does not filter by
  // state.
  LoadOrders(number);
}

void ShowOrderListsEdit() {
  if (!webshop::ShopCustomer()) return;
  auto& f = ui::FormInstance<TOrderListsEdit>();
  if (!f.closed()) f.ShowModal([](int) {});
}
