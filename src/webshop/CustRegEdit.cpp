/*
 * Shows one customer's data in boxes and turns what they hold into a registration to save. The
 * constructor builds the controls and hooks; OnCreate then runs OpenCustomer, which takes the
 * customer number from the shop session and loads the stores and, for a number other than 0, the
 * customer's row. The two pickers write an area number or a pair of coordinates back through
 * callbacks. btnSaveClick settles the customer number afresh, gathers boxes and picks into a
 * TRegistration and hands it to SaveRegistration, whose result either closes the page or sends the
 * focus back to a box.
 */
#include "webshop/CustRegEdit.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/LetterCode.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/SecUserInfo.h"
#include "frame/data/FailureText.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/SecRecords.h"
#include "masters/Pickers.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Memo.h"
#include "platform/ui/controls/Panel.h"
#include "webshop/MapPicker.h"
#include "webshop/Registration.h"
#include "webshop/ShopControls.h"
#include "webshop/ShopSession.h"

namespace {

constexpr const char* kScreenKey = "Cust_REg_Edit";

ui::Edit& Row(ui::Form& f, ui::Component& grid, const std::string& name, const char* arabic, const char* english) {
  return webshop::CaptionedEdit(f, grid, name, arabic, english);
}

}  // namespace

TCustREgEdit::TCustREgEdit() {
  setName("CustREgEdit");
  Caption = ui::BiStr("تسجيل عميل جديد", "New Customer registration ");
  Width = 560;

  auto& grid = webshop::BoxGrid(*this, "pnlBody", ui::Align::Client, 2);
  Cust_name = &Row(*this, grid, "Cust_name", "اسم العميل", "Customer name");
  Cust_nameE = &Row(*this, grid, "Cust_nameE", "الاسم بالإنجليزية", "English name");
  EMail = &Row(*this, grid, "EMail", "الايميل", "E-mail");
  Cust_name->MaxLength = Cust_nameE->MaxLength = 100;
  EMail->MaxLength = 50;
  Phone_1 = &Row(*this, grid, "Phone_1", "هاتف 1", "Phone 1");
  Phone_2 = &Row(*this, grid, "Phone_2", "هاتف 2", "Phone 2");
  Mobile = &Row(*this, grid, "Mobile", "الجوال", "Mobile");
  // Phones take digits and "-" only.
  for (ui::Edit* e : {Phone_1, Phone_2, Mobile}) {
    e->MaxLength = 15;
    e->Filter = ui::KeyFilter::Phone;
  }
  add<ui::Label>("lblAddress", &grid).setCaption("العنوان", "Address");
  Address = &add<ui::Memo>("Address", &grid);
  Area_id = &Row(*this, grid, "Area_id", "المدينة / المنطقة", "City / zone");
  // The number comes from the picker or the customer's row, not from typing, so the box holds a
  // number or nothing.
  Area_id->ReadOnly = true;
  Area_id->SideButton = true;
  Area_id->OnButtonClick = [this] { pickArea(); };
  add<ui::Label>("lblAreaCaption", &grid).setCaption("", "");
  lblAreaName = &add<ui::Label>("lblAreaName", &grid);
  add<ui::Label>("lblStore", &grid).setCaption("الفرع المفضل", "Favourite store");
  Favourite_Store_id = &add<ui::ComboBox>("Favourite_Store_id", &grid);
  auto& pick = add<ui::Button>("UniSpeedButton1", &grid);
  pick.setCaption("تحديد موقعى", "Get My Location");
  pick.OnClick = [this] { pickLocation(); };
  lblLocation = &add<ui::Label>("lblLocation", &grid);
  edUserName = &Row(*this, grid, "edUserName", "اسم المستخدم", "User name");
  edUserName->MaxLength = 25;
  edPassword = &Row(*this, grid, "edPassword", "كلمة السر", "Password");
  edConfirm = &Row(*this, grid, "edConfirm", "تأكيد كلمة السر", "Confirm password");
  edPassword->PasswordChar = edConfirm->PasswordChar = "#";

  auto& buttons = webshop::ButtonBar(*this);
  const auto added =
      AddDialogButtons(*this, buttons,
                       {{.name = "btnSave", .arabic = "حفظ", .english = "Save", .glyph = "save"},
                        {.name = "btnCancel", .arabic = "إلغاء", .english = "Cancel", .glyph = "cancel", .isCancel = true}});
  // The buttons come back in the order of the list above, so the indexes must follow any change to
  // that list.
  btnSave = added[0];
  btnCancel = added[1];
  btnSave->OnClick = [this] { btnSaveClick(); };
  btnCancel->OnClick = [this] {
    ModalResult = ui::mrCancel;
    Close();
  };
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    OpenCustomer();
  };
  OnActivate = [this] { Cust_name->SetFocus(); };
}

void TCustREgEdit::OpenCustomer() {
  const TzSecUserInfo* customer = webshop::ShopCustomer();
  custId_ = customer ? customer->User_ID : 0;
  // Coordinates of an earlier opening must not go out with this customer's save. The stored
  // location is shown as text only, so both stay empty until the map picker answers OK.
  latitude_.clear();
  longitude_.clear();
  try {
    db::Connection& c = *webshop::ShopConn().Db();
    // Emptied first, or a second call would list every store twice.
    Favourite_Store_id->clear();
    auto stores = c.query("Select Store_id, Store_Name, Store_NameE From Stores Order By Store_id");
    for (const auto& r : stores.rows)
      Favourite_Store_id->addItem(r[0].AsString() + ": " + LangText(r[1].AsString(), r[2].AsString()), r[0].AsString());
    // Leaves only after the stores are loaded, since a new registration needs that list too.
    if (custId_ == 0) return;
    auto r = c.query(
        "Select Cust_name, Cust_nameE, EMail, Phone_1, Phone_2, Mobile, Address, Area_id, Favourite_Store_id, "
        "gps_location, User_name From Customers Where Cust_id = ?",
        {custId_});
    if (!r.ok || r.rows.empty()) return;
    const auto& row = r.rows[0];
    Cust_name->Text = row[0].AsString();
    Cust_nameE->Text = row[1].AsString();
    EMail->Text = row[2].AsString();
    Phone_1->Text = row[3].AsString();
    Phone_2->Text = row[4].AsString();
    Mobile->Text = row[5].AsString();
    Address->Text = row[6].AsString();
    // A null or 0 area shows as an empty box, not as "0".
    Area_id->Text = row[7].AsInteger() > 0 ? row[7].AsString() : std::string();
    Favourite_Store_id->selectKey(row[8].AsString());
    lblLocation->Caption = row[9].AsString();
    // The login name is shown as typed; the password never: blank boxes keep it.
    edUserName->Text = LetterHexToStr(row[10].AsString());
    // Inside the try, so a failed read of the area name is reported like the other reads.
    showArea();
  } catch (const std::exception& e) {
    ShowFailure(this, e);
  }
}

// Looks up the name for the number in Area_id. The label is blanked first, so no area, or a number
// without a row in Areas, leaves no old name behind.
void TCustREgEdit::showArea() {
  const int area = static_cast<int>(StrToIntDef0(Area_id->Text));
  lblAreaName->Caption = std::string();
  if (area <= 0) return;
  const auto r = ReadOrFail(*webshop::ShopConn().Db(), "Select Area_name From Areas Where Area_id = ?", {area});
  if (!r.rows.empty()) lblAreaName->Caption = r.rows[0][0].AsString();
}

void TCustREgEdit::pickArea() {
  masters::ShowAreaPicker([this](const masters::TPickedRow& row) {
    // A row without a positive number leaves the area chosen before as it is.
    if (row.id < 1) return;
    Area_id->Text = std::to_string(row.id);
    showArea();
  });
}

void TCustREgEdit::pickLocation() {
  ShowMapPicker([this](TUniMiscellaneousGoogleMaps& picker, int result) {
    // Any result but OK keeps the earlier coordinates and caption.
    if (result != ui::mrOk) return;
    latitude_ = picker.SelLatitude;
    longitude_ = picker.SelLongitude;
    lblLocation->Caption = webshop::LocationText(latitude_, longitude_);
  });
}

void TCustREgEdit::btnSaveClick() {
  // A visitor registers; a customer edits the own row (the number comes from the login,
  // never from the page); a staff user needs the screen's rights.
  const TzSecUserInfo* customer = webshop::ShopCustomer();
  // Read again from the session, because the login may have changed since OpenCustomer ran.
  if (customer) custId_ = customer->User_ID;
  // Without a customer login the page must not keep a customer's number: it falls to 0 and the
  // save counts as a new registration.
  if (!customer && custId_ != 0) custId_ = 0;
  if (!customer && !HasPermission(kScreenKey, "Add"))
    RaiseError(LangText("ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"), this);
  // A logged-in customer with number 0 is stopped here, since SaveRegistration would otherwise
  // receive the 0 that stands for a new registration.
  if (customer && custId_ == 0)
    RaiseError(LangText("لا يمكنك حذف او تعديل العميل النقدى. ", "You can't delete or edit cash customer."), this);

  webshop::TRegistration r;
  r.Cust_id = custId_;
  r.Cust_name = Cust_name->Text;
  r.Cust_nameE = Cust_nameE->Text;
  r.EMail = EMail->Text;
  r.Phone_1 = Phone_1->Text;
  r.Phone_2 = Phone_2->Text;
  r.Mobile = Mobile->Text;
  r.Address = Address->Text;
  // An empty area box gives 0, the same value that OpenCustomer shows as empty.
  r.Area_id = static_cast<int>(StrToIntDef0(Area_id->Text));
  r.Favourite_Store_id = static_cast<int>(StrToIntDef0(Favourite_Store_id->selectedKey()));
  r.Latitude = latitude_;
  r.Longitude = longitude_;
  r.UserName = edUserName->Text;
  r.Password = edPassword->Text;
  r.Confirm = edConfirm->Text;
  const webshop::TRegistrationResult done = webshop::SaveRegistration(r, SessionUserId());
  if (!done.ok) {
    // The raises are relied on to leave the method, so nothing below this block runs after a
    // refused save.
    if (done.info) RaiseInfo(done.message, this);
    // The box refused keeps what was typed and takes the focus back.
    ui::Component* box = done.box.empty() ? nullptr : findComponent(done.box);
    // The focus moves before the raise, as no line after it is reached.
    if (box) box->SetFocus();
    RaiseError(done.message, this, box);
  }
  // The save does not write back to custId_, so 0 still tells a registration from an edit here.
  const bool isNew = custId_ == 0;
  // The typed passwords do not stay in the boxes once they are saved.
  edPassword->Text.clear();
  edConfirm->Text.clear();
  ModalResult = ui::mrOk;
  Close();
  if (isNew)
    ui::ShowMessage(ui::MsgKind::Info,
                    LangText("تمت  عملية التسجيل ستيتم الاتصال بك عن طريق الايميل او عن طريق هاتفك لتفعيل عميلة التسجيل ",
                             "Registration done, system will call you or send you email for activation"));
}

void ShowCustRegEdit() {
  auto& f = ui::FormInstance<TCustREgEdit>();
  // A form that is closed already is not shown, and the empty callback ignores the modal result.
  if (!f.closed()) f.ShowModal([](int) {});
}
