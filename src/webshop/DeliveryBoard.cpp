/*
 * Runs the delivery board: it searches the current store's bookings, shows the current one with
 * its lines, moves it between delivery states and prints what was found. FindBookings turns the
 * filter boxes into SQL with bound values, keeps both in filter_ and params_ and opens the
 * Bookings dataset; scrolling it calls openLines, which refreshes the detail boxes and the Lines
 * dataset. SetDeliveryState passes a move to MoveBookingState and searches again, while PrintBoard
 * reuses the kept filter. A separate list of unsent order mails is read by ShowUnsentMail and
 * refreshed by a timer. The grids only point at the datasets, so each is detached before its
 * dataset is replaced or freed.
 */
#include "webshop/DeliveryBoard.h"

#include <cmath>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/dialogs/DateBox.h"
#include "foundation/routines/SessionDates.h"
#include "frame/dialogs/SharedHelpers.h"
#include "frame/forms/FormSetup.h"
#include "frame/routines/Criteria.h"
#include "frame/security/Permissions.h"
#include "frame/security/SecRecords.h"
#include "masters/Pickers.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/Panel.h"
#include "reports/prints/PrintRun.h"
#include "webshop/BookingStates.h"
#include "webshop/OrderMailState.h"
#include "webshop/ShopControls.h"
#include "webshop/ShopSession.h"

namespace {

constexpr const char* kScreenKey = "Book_Edit";

// Ends in "And", so each user must append a condition. The left joins keep a booking whose
// customer, store or state row is missing. The aliases keep plain names unambiguous: Remarks is
// the booking's own text and CustRemarks the customer's, gps_Latitude is the customer's and
// Storesgps_Latitude the store's.
constexpr const char* kBookings =
    "Select Trans_a.*, Customers.Cust_Code, Customers.Cust_name, Customers.Cust_nameE, Customers.Contact, "
    "Customers.Mobile, Customers.EMail, Customers.WEB, Customers.Address, Customers.Phone_1, Customers.Phone_2, "
    "Customers.Remarks As CustRemarks, Customers.gps_location, Customers.gps_Latitude, Customers.gps_Longitude, "
    "Stores.gps_Latitude As Storesgps_Latitude, Stores.gps_Longitude As Storesgps_Longitude, Stores.Store_name, "
    "Stores.Store_nameE, LDeliveryState.Name_a As DStateNAmea, LDeliveryState.Name_e As DStateNAmeE "
    "From ((Trans_a Left Join Customers On Trans_a.Cust_id = Customers.Cust_id) "
    "Left Join Stores On Trans_a.Store_id = Stores.Store_id) "
    "Left Join LDeliveryState On LDeliveryState.Item_id = Trans_a.DeliveryStatus_id "
    "Where (Trans_a.Trans_type = 9) And ";

// The store's web orders whose mail has not gone.
constexpr const char* kUnsentMail =
    "Select Order_Mail.Trans_id, Order_Mail.Mail_to, Order_Mail.Tries, Order_Mail.Failure, Customers.Cust_name, "
    "Customers.Cust_nameE From (Order_Mail Left Join Trans_a On Trans_a.Store_id = Order_Mail.Store_id And "
    "Trans_a.Trans_type = Order_Mail.Trans_type And Trans_a.Trans_ID = Order_Mail.Trans_id) "
    "Left Join Customers On Customers.Cust_id = Trans_a.Cust_id "
    "Where Order_Mail.Store_id = ? And Order_Mail.Trans_type = 9 And Order_Mail.Sent = 0 Order By Order_Mail.Trans_id";

// Also needs a condition appended. Gross takes the unit discount off before multiplying: price 10,
// Disc_a 1.5 and quantity 4 give (10 - 1.5) * 4 = 34. Without the Coalesce a null discount would
// make the whole amount null.
constexpr const char* kLines =
    "Select Trans_b.*, (Trans_b.Price - Coalesce(Trans_b.Disc_a, 0)) * Trans_b.Qty As Gross, "
    "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id "
    "Where (Trans_b.Trans_type = 9) And ";

// Gives 0 when there is no session module, and the queries then look for store 0.
int CurrentStore() {
  const TUniMainModule* m = UniMainModule();
  return m ? m->CurStore_id : 0;
}

// A coordinate column read as a four-decimal number; none for a null or 0 value.
std::optional<double> Coordinate(db::Dataset& d, const char* field) {
  const db::Field& f = d.FieldByName(field);
  if (f.IsNull()) return std::nullopt;
  // Rounding comes before the test for 0, so a value such as 0.00004 becomes 0 and counts as no
  // coordinate.
  const double v = Currency::fromDouble(f.AsFloat()).toDouble();
  return v == 0 ? std::nullopt : std::optional<double>(v);
}

// The calculated "Distance" of a bookings dataset: kilometres from the store to the
// customer, four decimals at most, 0 when either has no coordinates.
void AddDistance(db::Dataset& ds) {
  // The field must be added before the dataset opens. The handler captures nothing and works on
  // the dataset passed to it, so the same function serves the board's grid and the print.
  ds.AddCalcField("Distance", db::FieldType::Text, 20);
  ds.OnCalcFields = [](db::Dataset& d) {
    const auto sLat = Coordinate(d, "Storesgps_Latitude"), sLng = Coordinate(d, "Storesgps_Longitude");
    const auto cLat = Coordinate(d, "gps_Latitude"), cLng = Coordinate(d, "gps_Longitude");
    std::optional<double> km;
    // All four coordinates are needed; with one missing km stays empty and the field gets the text
    // for 0. A shown 0 can therefore mean an unknown distance as well as none.
    if (sLat && sLng && cLat && cLng) km = GeoDistance(TGeoPoint{*sLat, *sLng}, TGeoPoint{*cLat, *cLng});
    d.FieldByName("Distance").setAsString(Currency::fromDouble(km ? *km : 0).toString());
  };
}

ui::Edit& Box(ui::Form& f, ui::Component& grid, const std::string& name, const char* arabic, const char* english) {
  return webshop::CaptionedEdit(f, grid, name, arabic, english);
}

}  // namespace

// Builds the controls and hooks only. Columns, the state list and the first reads wait for
// OnCreate, as they depend on the session's user, language and rights.
TBookCustomersDeliveryList::TBookCustomersDeliveryList() {
  setName("BookCustomersDeliveryList");
  Caption = ui::BiStr("قائمة التسليم للعملاء", "Book Customers Delivery List");
  FormPosition = ui::Position::Fill;
  auto& cap = add<ui::Panel>("FormCap");
  cap.Alignment = ui::Align::Top;
  cap.CaptionPanel = true;
  cap.setCaption("قائمة التسليم للعملاء", "Book Customers Delivery List");

  auto& filter = webshop::BoxGrid(*this, "pnlFilter", ui::Align::Top, 6);
  add<ui::Label>("lblState", &filter).setCaption("حالة الطلب", "Order Status");
  cbState = &add<ui::ComboBox>("cbState", &filter);
  edFrom = &Box(*this, filter, "edFrom", "من", "From");
  edTo = &Box(*this, filter, "edTo", "إلى", "To");
  for (ui::Edit* e : {edFrom, edTo}) BindDateBox(*e);
  chkCustomers = &add<ui::CheckBox>("chkCustomers", &filter);
  chkCustomers->setCaption("كود العميل", "Customer Code(s)");
  edCustCodes = &add<ui::Edit>("edCustCodes", &filter);
  // The box only displays customer codes. The search uses CustomerNumbers, which pickCustomer
  // extends together with this text, so typing here would change nothing in the filter.
  edCustCodes->ReadOnly = true;
  edCustCodes->SideButton = true;
  edCustCodes->OnButtonClick = [this] { pickCustomer(); };
  edBookId = &Box(*this, filter, "edBookId", "رقم الحجز", "Book Id");

  auto& bar = webshop::ButtonBar(*this, ui::Align::Top);
  // Returns the button so that a caller can set more on it, as the Close button does with Cancel.
  auto button = [&](const char* n, const char* ar, const char* en, std::function<void()> click) {
    return &webshop::BarButton(*this, bar, n, ar, en, std::move(click));
  };
  button("btnFind", "بحث", "Find", [this] {
    FindBookings();
    // Mails of orders that are due go again; the list shows their outcome at the next look.
    webshop::RetryOrderMailsSoon();
  });
  button("btnClear", "مسح", "Clear", [this] { ClearFilter(); });
  button("btnSend", "إرسال للعميل", "Send to Customer", [this] { SetDeliveryState(webshop::kSent); });
  button("btnDelivered", "تم التسليم", "Delivered ", [this] { SetDeliveryState(webshop::kDelivered); });
  button("btnSentBack", "أعاده العميل", "Customer send it back", [this] { SetDeliveryState(webshop::kSentBack); });
  button("btnDone", "تم", "Done", [this] { SetDeliveryState(webshop::kDone); });
  button("btnPrintCurrent", "طباعة الحالي", "Print Current", [this] { PrintBoard(true, false); });
  button("btnPrintAll", "طباعة الكل", "Print All", [this] { PrintBoard(false, false); });
  button("btnPrintSummary", "طباعة ملخص", "Print Summary", [this] { PrintBoard(false, true); });
  button("btnClose", "إغلاق", "Close", [this] { Close(); })->Cancel = true;

  // The current booking, read-only.
  auto& current = webshop::BoxGrid(*this, "pnlCurrent", ui::Align::Right, 2);
  current.Width = 380;
  // Each first entry is the key showCurrent uses to fill the box. Most are columns of kBookings,
  // and Distance is the calculated field, but CustName, StoreName and StateName are not columns:
  // showCurrent composes them, so a new name of that kind needs a branch there.
  const struct {
    const char *field, *arabic, *english;
  } boxes[] = {{"Trans_date", "التاريخ", "Date"},          {"Cust_id", "رقم العميل", "Customer no."},
               {"Cust_Code", "كود العميل", "Customer code"}, {"CustName", "العميل", "Customer"},
               {"Items_cost", "الإجمالي", "Gross "},        {"Disc_a", "الخصم", "Discount"},
               {"Disc_b", "نسبة الخصم", "Disc.%"},          {"Extra_cost", "مصاريف إضافية", "Extra cost"},
               {"TaxAmount", "الضريبة", "Tax Amount"},      {"TaxPercent", "نسبة الضريبة", "Tax Percent"},
               {"Net_cost", "الصافي", "Net cost"},          {"Remarks", "ملاحظات", "Remarks"},
               {"StoreName", "المستودع", "Store"},          {"StateName", "الحالة", "State"},
               {"Mobile", "الجوال", "Mobile"},              {"Phone_1", "هاتف 1", "Phone 1"},
               {"Phone_2", "هاتف 2", "Phone 2"},            {"EMail", "الايميل", "EMail"},
               {"Address", "العنوان", "Address"},           {"gps_Latitude", "خط العرض", "Latitude"},
               {"gps_Longitude", "خط الطول", "Longitude"},  {"Distance", "المسافة كم", "Distance KM"}};
  // The "cur" prefix sets these components apart from the fields they show: the box for Mobile is
  // named curMobile.
  for (const auto& b : boxes)
    CurrentBoxes.emplace_back(b.field,
                              &webshop::CaptionedEdit(*this, current, std::string("cur") + b.field, b.arabic, b.english, true));

  gridBookings = &add<ui::DBGrid>("gridBookings");
  gridBookings->Alignment = ui::Align::Client;
  gridBookings->ReadOnly = true;
  gridBookings->RowSelect = true;
  gridLines = &add<ui::DBGrid>("gridLines");
  gridLines->Alignment = ui::Align::Bottom;
  gridLines->Height = 180;
  gridLines->ReadOnly = true;
  auto& mail = add<ui::Panel>("pnlUnsentMail");
  mail.Alignment = ui::Align::Bottom;
  mail.Height = 140;
  auto& mailCaption = add<ui::Label>("lblUnsentMail", &mail);
  mailCaption.Alignment = ui::Align::Top;
  mailCaption.setCaption("طلبات لم يصل بريدها إلى العميل", "Orders whose mail has not gone to the customer");
  gridUnsentMail = &add<ui::DBGrid>("gridUnsentMail", &mail);
  gridUnsentMail->Alignment = ui::Align::Client;
  gridUnsentMail->ReadOnly = true;
  gridUnsentMail->RowSelect = true;
  MailTimer = &add<ui::Timer>("MailTimer");
  MailTimer->Interval = 60000;
  // Each tick starts the retry and reads the list at once, so mail that goes out during this pass
  // may still be listed until the next tick.
  MailTimer->OnTimer = [this] {
    webshop::RetryOrderMailsSoon();
    ShowUnsentMail();
  };

  // Checks the user before the first query and the screen's rights before any mail work. No search
  // runs here, so the bookings grid stays empty until Find or Clear is pressed.
  OnCreate = [this] {
    InitForm(*this, 0, 0, 0);
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    // The state's Item_id becomes the key of each entry, and FindBookings compares that key with
    // DeliveryStatus_id.
    auto states = webshop::ShopConn().Db()->query("Select Item_id, Name_a, Name_e From LDeliveryState Order By Item_id");
    for (const auto& r : states.rows)
      cbState->addItem(r[0].AsString() + ": " + LangText(r[1].AsString(), r[2].AsString()), r[0].AsString());
    // The language is read once here: the name columns chosen below stay as they are for the life
    // of the form.
    const bool arabic = SessionIsRTL();
    gridBookings->addColumn("Trans_ID", ui::BiStr("رقم الحجز", "Book ID"), 70);
    gridBookings->addColumn(arabic ? "Cust_name" : "Cust_nameE", ui::BiStr("العميل", "Customer"), 180);
    gridBookings->addColumn("Net_cost", ui::BiStr("الصافي", "Net"), 80);
    gridBookings->addColumn(arabic ? "DStateNAmea" : "DStateNAmeE", ui::BiStr("الحالة", "State"), 120);
    gridBookings->addColumn("EMail", ui::BiStr("الايميل", "EMail"), 150);
    gridBookings->addColumn("gps_location", ui::BiStr("الموقع", "GPS Location"), 160);
    gridBookings->addColumn("Mobile", ui::BiStr("الجوال", "Mobile"), 100);
    gridBookings->addColumn("Address", ui::BiStr("العنوان", "Address"), 160);
    gridBookings->addColumn("Distance", ui::BiStr("المسافة كم", "Distance KM"), 90);
    gridLines->addColumn("Item_id", ui::BiStr("كود الصنف", "Item code"), 90);
    gridLines->addColumn(arabic ? "ItemNameA" : "ItemNameE", ui::BiStr("الصنف", "Item"), 180);
    gridLines->addColumn("Batch_id", ui::BiStr("رقم التشغيلة", "Batch no."), 70);
    gridLines->addColumn(arabic ? "UnitNameA" : "UnitNameE", ui::BiStr("الوحدة", "Unit"), 80);
    gridLines->addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
    gridLines->addColumn("Price", ui::BiStr("السعر", "Price"), 70);
    gridLines->addColumn("Disc_a", ui::BiStr("الخصم", "Disc.A"), 60);
    gridLines->addColumn("Disc_b", ui::BiStr("نسبة الخصم", "Disc.%"), 60);
    gridLines->addColumn("Gross", ui::BiStr("الصافي", "Net"), 80);
    gridLines->addColumn("TaxAmount", ui::BiStr("الضريبة", "Tax Amount"), 70);
    gridLines->addColumn("TaxPercent", ui::BiStr("نسبة الضريبة", "Tax Percent"), 70);
    gridUnsentMail->addColumn("Trans_id", ui::BiStr("رقم الحجز", "Book ID"), 70);
    gridUnsentMail->addColumn("CustName", ui::BiStr("العميل", "Customer"), 180);
    gridUnsentMail->addColumn("Mail_to", ui::BiStr("الايميل", "EMail"), 180);
    gridUnsentMail->addColumn("MailState", ui::BiStr("الحالة", "State"), 420);
    // Nothing may be retried or listed for a user without the right, so this stands before both
    // calls.
    if (!CheckOpenPermission(kScreenKey)) {
      Close();
      return;
    }
    webshop::RetryOrderMailsSoon();
    ShowUnsentMail();
  };
}

// Opens a fresh dataset and swaps it in only after it has opened. If opening fails, the raise
// leaves before the swap, with the grid detached and the earlier dataset still owned by
// UnsentMail.
void TBookCustomersDeliveryList::ShowUnsentMail() {
  gridUnsentMail->setDataSource(nullptr);
  auto ds = std::make_unique<db::Dataset>(webshop::ShopConn().Db());
  ds->ReadOnly = true;
  ds->setCommandText(kUnsentMail);
  ds->setParams({CurrentStore()});
  // Calculated fields, because the name depends on the session's language and the state text is
  // worked out from Tries and Failure rather than stored.
  ds->AddCalcField("CustName", db::FieldType::Text, 200);
  ds->AddCalcField("MailState", db::FieldType::Text, 400);
  ds->OnCalcFields = [](db::Dataset& d) {
    d.FieldByName("CustName").setAsString(
        LangText(d.FieldByName("Cust_name").AsString(), d.FieldByName("Cust_nameE").AsString()));
    d.FieldByName("MailState").setAsString(
        webshop::OrderMailStateText(static_cast<int>(d.FieldByName("Tries").AsInteger()),
                                    static_cast<int>(d.FieldByName("Failure").AsInteger())));
  };
  try {
    ds->Open();
  } catch (const db::DatasetError& e) {
    RaiseError(e.message(SessionIsRTL()), this);
  }
  // The assignment frees the previous dataset, which is why the grid was detached at the top.
  UnsentMail = std::move(ds);
  gridUnsentMail->setDataSource(UnsentMail.get());
}

// The datasets are members of this class and are destroyed before the base form, so the grids must
// let go of them here or they would point at freed memory.
TBookCustomersDeliveryList::~TBookCustomersDeliveryList() {
  gridBookings->setDataSource(nullptr);
  gridLines->setDataSource(nullptr);
  gridUnsentMail->setDataSource(nullptr);
}

// Starts from the store condition and adds one condition for each filter in use. The "?" marks and
// the values grow together, and their order must match.
void TBookCustomersDeliveryList::FindBookings() {
  BoundCriteria f{"(Trans_a.Store_id = ?)", {CurrentStore()}};
  // ItemIndex is -1 when no state is chosen, and bookings in all states are then found.
  if (cbState->ItemIndex >= 0) AddCriteria(BoundCriteria{"Trans_a.DeliveryStatus_id = ?", {
                                                             static_cast<int>(StrToIntDef0(cbState->selectedKey()))}},
                                           f);
  // The period counts only when both boxes are filled; a single date is ignored. Between includes
  // both end days.
  if (!IsEmptyStr(edFrom->Text) && !IsEmptyStr(edTo->Text)) {
    const int from = DateBoxDate(*edFrom), to = DateBoxDate(*edTo);
    AddCriteria(BoundCriteria{"Trans_a.Trans_date Between ? And ?", {from, to}}, f);
  }
  if (!IsEmptyStr(edBookId->Text)) {
    const std::string id = edBookId->Text;
    // Nine characters at most keep the number within an int: 999999999 is below 2147483647.
    // Letters or longer input are refused before any query runs.
    const bool digits = id.size() <= 9 && id.find_first_not_of(" 0123456789") == std::string::npos;
    if (!digits) RaiseError("No numbers.", this);
    AddCriteria(BoundCriteria{"Trans_a.Trans_ID = ?", {static_cast<int>(StrToIntDef0(id))}}, f);
  }
  // The picked numbers count only while the box is ticked, so a user can switch the customer
  // filter off without losing the list.
  if (chkCustomers->Checked) AddCriteria(NumberListCriteriaBound(CustomerNumbers, "Trans_a.Cust_id"), f);
  // Kept for PrintBoard, so a print follows the last search even when the boxes have been changed
  // since.
  filter_ = f.sql;
  params_ = f.params;

  // Remembers the booking the user stood on, so a search after a state change can return to it. 0
  // means there was none.
  const int current = Bookings && Bookings->Active() && !Bookings->IsEmpty()
                          ? static_cast<int>(Bookings->FieldByName("Trans_ID").AsInteger())
                          : 0;
  gridBookings->setDataSource(nullptr);
  auto ds = std::make_unique<db::Dataset>(webshop::ShopConn().Db());
  ds->ReadOnly = true;
  ds->setCommandText(std::string(kBookings) + "(" + filter_ + ") Order By Trans_a.Trans_ID");
  ds->setParams(params_);
  AddDistance(*ds);
  // Set before Open, so every move to another row brings that booking's lines and boxes along.
  ds->AfterScroll = [this](db::Dataset&) { openLines(); };
  try {
    ds->Open();
  } catch (const db::DatasetError& e) {
    RaiseError(e.message(SessionIsRTL()), this);
  }
  Bookings = std::move(ds);
  gridBookings->setDataSource(Bookings.get());
  // The booking may have left the result, for instance when its new state no longer fits the
  // filter.
  if (current > 0) Bookings->Locate("Trans_ID", db::Value(current));
  // A scroll event during Open still sees the earlier dataset, because openLines reads the
  // Bookings member. This call shows the row that is current after the swap.
  openLines();
  ShowUnsentMail();
}

// Fills each box from the current booking, or empties them all when there is none. Most boxes take
// the field's text directly; the branches handle composed names and the date, which is stored as
// an integer and needs formatting.
void TBookCustomersDeliveryList::showCurrent() {
  const bool any = Bookings && Bookings->Active() && !Bookings->IsEmpty();
  auto text = [&](const char* field) { return any ? Bookings->FieldByName(field).AsString() : std::string(); };
  for (auto& [field, box] : CurrentBoxes) {
    if (field == "CustName")
      box->Text = any ? LangText(text("Cust_name"), text("Cust_nameE")) : std::string();
    else if (field == "StoreName")
      box->Text = any ? text("Store_id") + ": " + LangText(text("Store_name"), text("Store_nameE")) : std::string();
    else if (field == "StateName")
      box->Text = any ? LangText(text("DStateNAmea"), text("DStateNAmeE")) : std::string();
    else if (field == "Trans_date")
      box->Text = any ? SessionDateText(static_cast<int>(Bookings->FieldByName(field).AsInteger())) : std::string();
    else
      box->Text = text(field.c_str());
  }
}

// The boxes are refreshed and the old lines dropped before the test for a booking, so an empty
// search leaves neither details nor lines of the previous one on screen.
void TBookCustomersDeliveryList::openLines() {
  showCurrent();
  gridLines->setDataSource(nullptr);
  // Frees the dataset, so it must follow the detaching of the grid.
  Lines.reset();
  if (!Bookings || !Bookings->Active() || Bookings->IsEmpty()) return;
  // Lines are found by store and number together, both taken from the booking's row and not from
  // the session's current store.
  Lines = webshop::ShopConn().OpenRecordSet(
      std::string(kLines) + "(Trans_b.Store_id = ?) And (Trans_b.Trans_id = ?) Order By Trans_b.Row_id", true,
      {Bookings->FieldByName("Store_id").AsValue(), Bookings->FieldByName("Trans_ID").AsValue()});
  gridLines->setDataSource(Lines.get());
}

// Resets the boxes and the hidden CustomerNumbers list together, as codes cleared without their
// numbers would leave an unseen filter. The search that follows finds all bookings of the store.
void TBookCustomersDeliveryList::ClearFilter() {
  cbState->ItemIndex = -1;
  cbState->Text.clear();
  CustomerNumbers.clear();
  edCustCodes->Text.clear();
  edFrom->Text.clear();
  edTo->Text.clear();
  edBookId->Text.clear();
  chkCustomers->Checked = false;
  FindBookings();
}

// Checks the move against the row on the board, asks MoveBookingState to carry it out and reads
// the board again. With no current booking it does nothing.
void TBookCustomersDeliveryList::SetDeliveryState(int state) {
  if (!Bookings || !Bookings->Active() || Bookings->IsEmpty()) return;
  const int store = static_cast<int>(Bookings->FieldByName("Store_id").AsInteger());
  const int number = static_cast<int>(Bookings->FieldByName("Trans_ID").AsInteger());
  // From the state the board shows: when another user or the customer moved the booking
  // meanwhile, nothing changes and the board tells what happened.
  const int shown = static_cast<int>(Bookings->FieldByName("DeliveryStatus_id").AsInteger());
  // Relies on the numeric order of the state constants: only states from kWaiting to kSentBack can
  // be left, so a booking outside that range, or one marked Deleted, stays where it is.
  const bool open = Bookings->FieldByName("Deleted").AsInteger() == 0 && shown >= webshop::kWaiting &&
                    shown <= webshop::kSentBack;
  if (!open || shown == state)
    RaiseError(LangText("لا يمكن نقل هذا الحجز إلى هذه الحالة: إنه ملغي أو منتهٍ أو في هذه الحالة بالفعل.",
                        "This booking cannot move to this state: it is cancelled, done or in that state already."),
               this);
  webshop::TBookingMove move;
  move.store = store;
  move.number = number;
  move.from = shown;
  move.next = state;
  move.userId = SessionUserId();
  // An empty text means the move succeeded; otherwise it holds the message to show.
  const std::string failed = webshop::MoveBookingState(move);
  if (!failed.empty()) ShowErrorMsg(this, failed);
  // Runs after a refused move too, so the board shows the state the booking really has. That is
  // why the failure is shown above and not raised.
  FindBookings();
}

// Prints from the filter of the last search, not from the rows in the grid, so the bookings are
// read again and changes made since then appear.
void TBookCustomersDeliveryList::PrintBoard(bool currentOnly, bool summary) {
  if (!Bookings || !Bookings->Active() || Bookings->IsEmpty()) return;
  TPrintRun p;
  // A copy, as the condition for a single booking must not stay in filter_. The text goes into
  // both queries below, and in the second only Trans_a is in reach of it, so the filter may name
  // no column of Customers or Stores.
  std::string where = filter_;
  db::Params params = params_;
  if (currentOnly) {
    where += " And (Trans_a.Store_id = ?) And (Trans_a.Trans_ID = ?)";
    // The values go after the filter's own, in the order of the two marks just added.
    params.push_back(Bookings->FieldByName("Store_id").AsValue());
    params.push_back(Bookings->FieldByName("Trans_ID").AsValue());
  }
  // AddDistance goes along so that the print's dataset has the calculated Distance field as well.
  p.Open("db1", std::string(kBookings) + "(" + where + ") Order By Trans_a.Trans_ID", params, AddDistance);
  // The lines of the bookings printed; the template follows each booking's own.
  p.Open("db2",
         std::string(kLines) + "Exists (Select 1 From Trans_a Where Trans_a.Store_id = Trans_b.Store_id And "
                               "Trans_a.Trans_type = 9 And Trans_a.Trans_ID = Trans_b.Trans_id And (" +
             where + ")) Order By Trans_b.Trans_id, Trans_b.Row_id",
         params);
  // Both templates get the same two datasets; only the layout differs.
  p.Show(summary ? "480_1" : "480");
}

// Each pick adds to the list rather than replacing it, so several customers can be searched at
// once.
void TBookCustomersDeliveryList::pickCustomer() {
  masters::ShowAllCustomersPicker([this](const masters::TPickedRow& row) {
    // Number 0 is accepted here, unlike in an area pick; only a negative number is ignored.
    if (row.id < 0) return;
    // No comma goes in front of the first number or after a trailing "-": "12" and 15 give
    // "12,15", while "12-" and 15 give "12-15".
    const bool sep = !CustomerNumbers.empty() && CustomerNumbers.back() != '-';
    CustomerNumbers += (sep ? "," : "") + std::to_string(row.id);
    edCustCodes->Text += (edCustCodes->Text.empty() ? "" : ",") + row.code;
    // Ticked for the user, as FindBookings ignores the numbers otherwise.
    chkCustomers->Checked = true;
  });
}

void ShowDeliveryList() {
  if (!CheckBranchSelected()) return;
  auto& f = ui::FormInstance<TBookCustomersDeliveryList>();
  // OnCreate closes the form when there is no user or no right to the screen, and such a form must
  // not be shown.
  if (!f.closed()) f.ShowModal([](int) {});
}
