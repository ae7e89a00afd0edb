/*
 * Builds the customer screen and keeps its two tabs in step with the shown row. The constructor
 * declares the table, texts, searches and boxes; OpenData resets the mail tab, opens the rows and
 * hooks the zone field; RowShown then refreshes what is not bound to the table. SaveRules adjusts
 * and checks a row before it is stored. The zone and account pickers answer later, so their
 * callbacks look the open screen up again through onScreen instead of holding a pointer to it.
 */
#include "masters/CustEdit.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/FieldIsEmpty.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/AccSelect.h"
#include "frame/routines/MailTexts.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "masters/AreaTree.h"
#include "masters/MasterPrints.h"
#include "masters/frame/AskerGuard.h"
#include "masters/frame/MasterOpener.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/sys/MailAddress.h"
#include "platform/sys/SmtpMail.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Memo.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Panel.h"

namespace {

constexpr const char* kScreenKey = "Cust_Edit";
constexpr int kNameLength = 60;

// Null when the session has no main module or no settings loaded, so test the result before
// reading a setting from it.
const TAppSetupDataRec* setup() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

// Handed to the base by address. The static is built on the first call and outlives every screen,
// so the returned reference stays valid.
const ui::BiStr& dataTabCaption() {
  static const ui::BiStr caption("بيانات العميل", "Customer data");
  return caption;
}

// Runs on the session's open customer screen, when there is one.
void onScreen(const std::function<void(TCustEdit&)>& act) {
  // Without an open screen the action is dropped, so a pick that comes back after the screen has
  // gone changes nothing.
  if (TCustEdit* f = masters::OpenInstance<TCustEdit>()) act(*f);
}

}  // namespace

TCustEdit::TCustEdit()
    : TPartyEditor("CustEdit", ui::BiStr("  بيانات عميل", "  Customer details"),
                   {"Customers", "Cust_id", "Cust_Code", "Cust_name", "Cust_nameE", "Is_active"},
                   &dataTabCaption()) {
  ScreenKey = kScreenKey;
  // Where its rows are used comes from the schema: the columns declared as naming them.
  InUseMsg = 8;
  RequeryAfterSave = true;
  // The message numbers set here and used in SaveRules are keys of the Fx list below; 80 is the
  // refusal for the cash customer.
  GeneralRowMsg = 80;
  MoveToLastAfterCancel = true;
  PrintName = "PrintRep438";
  Msg1.SetItems({{1, "Select * From Customers  Order By Cust_id;", "Select * From Customers  Order By Cust_id;"}});
  Fx.SetItems({{1, "رقم السجل المحدد غير موجود.", "The specified record number not found."},
               {2, "اسم العميل غير صحيح.", "Incorrect customer name."},
               {3, "رقم العميل مكرر.", "Duplicated customer number."},
               {4, "اسم العميل موجود في سجل آخر.", "Customer name already exists in another record."},
               {5, "رقم المدينة/المنطقة غير صحيح.", "incorrect city/zone number."},
               {7, "كود العميل", "Cust. Code"},
               {8, "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed."},
               {9, "سيتم حذف العميل كود (@).", "Attempt to delete customer code (@)."},
               {10, "يرجى مراجعة خيارات [الربط مع الحسابات]", "Please check [link to accounts] options"},
               {77, "اسم العميل", "Customer name"},
               {78, "كود العميل مكرر.", "Duplicated customer Code."},
               {79, "لا يوجد كود للموظف ", "There Is no Customer Code ."},
               {80, "لا يمكنك حذف أو تعديل العميل النقدي.", "You can't delete or edit cash customer."}});
  // The prompts are Fx items 7 and 77. The name search names both language columns, the code
  // search just one.
  Searches = {{.caption = {"الكود", "Code"}, .promptMsg = 7, .columnA = "Cust_Code"},
              {.caption = {"الاسم", "Name"}, .promptMsg = 77, .columnA = "Cust_name", .columnE = "Cust_nameE"}};
  AskBeforeDelete(9, "Cust_Code");
  // The statement is returned rather than run here, with the customer's number bound to its mark
  // instead of being joined into the text.
  DeleteCleanup = [](const db::Value& id) {
    return std::vector<db::Statement>{{"Delete From Cust_ledger Where Cust_id = ?", {id}}};
  };

  AddCodeAndNames(ui::BiStr("كود العميل", "Cust. code."), ui::BiStr("الاسم العربي", "Arabic name"),
                  ui::BiStr("الاسم الانجليزي", "English name"), kNameLength);
  // The zone: its number, its name, and the zone picker.
  add<ui::Label>("lblxArea_id", Fields).Caption = ui::BiStr("المدينة/المنطقة", "City/zone");
  // Number, name and button share one row: the number box keeps its width of 70 and the name box,
  // having Flex, takes what the button leaves.
  auto& zone = add<ui::Panel>("pnlArea", Fields);
  zone.ChildLayout = ui::Layout::Row;
  zone.Gap = 4;
  auto& areaBox = add<ui::DBEdit>("xArea_id", &zone);
  areaBox.Width = 70;
  areaBox.Filter = ui::KeyFilter::Digits;
  areaBox.bind(db_.get(), "Area_id");
  // A space opens the zone picker. The key is cleared first so that the blank does not end up in
  // the number box.
  areaBox.OnKeyPress = [this](std::string& key) {
    if (key != " ") return;
    key.clear();
    PickArea();
  };
  // Not bound to the table: showAreaName fills it whenever the row or its zone number changes.
  areaName_ = &add<ui::Edit>("xAreaName", &zone);
  areaName_->ReadOnly = true;
  areaName_->Flex = 1;
  auto& pick = add<ui::Button>("btnPickArea", &zone);
  pick.Caption = ui::BiStr("...", "...");
  pick.OnClick = [this] { PickArea(); };
  AddLookup("xClass_id", "Class_id", ui::BiStr("فئة الخصم", "Disc. class"),
            "Select Class_id,Name_a As NameA,Name_e As NameE  From    Cust_class Order By Class_id;", "Class_id",
            "NameA", "NameE");
  // The box is found again by its name to set two more options; if the name or the type does not
  // match, the cast gives null and the options are skipped.
  if (auto* classes = dynamic_cast<ui::LookupCombo*>(findComponent("xClass_id"))) {
    classes->MatchAnywhere = true;
    classes->ClearButton = true;
  }
  AddContactBoxes(ui::BiStr("الهواتف", "Phones"), kNameLength);
  AddAddressAndRemarks();
  AddEdit("xMax_credits", "Max_credits", ui::BiStr("حد الائتمان", "Max. credits"), 14, ui::KeyFilter::Number);
  AddEdit("xMax_period", "Max_period", ui::BiStr("مدة السداد", "Max. period"), 5, ui::KeyFilter::Number);
  add<ui::Label>("lblBtnAccCust", Fields).Caption = ui::BiStr("حساب العميل", "Cust. account");
  auto& account = add<ui::Button>("BtnAccCust", Fields);
  account.Caption = ui::BiStr("...", "...");
  account.OnClick = [this] { PickAccount(); };

  // The mail tab.
  MailTab = &add<ui::TabSheet>("tsMail", Pages);
  MailTab->Caption = ui::BiStr("مرسل البريد", "Mail Sender");
  MailTab->ChildLayout = ui::Layout::Grid;
  MailTab->Columns = 2;
  MailTab->Gap = 6;
  MailTab->Padding = 10;
  // Adds a label and its box as a pair, which fills one row of the two-column grid; the label's
  // name is the box's name after "lbl".
  auto line = [this](const char* name, const ui::BiStr& caption) -> ui::Edit& {
    add<ui::Label>(std::string("lbl") + name, MailTab).Caption = caption;
    return add<ui::Edit>(name, MailTab);
  };
  edTUniForm = &line("edTUniForm", ui::BiStr("من", "From"));
  edTUniForm->ReadOnly = true;
  MTo = &line("MTo", ui::BiStr("إلى", "To"));
  edtSubject = &line("edtSubject", ui::BiStr("الموضوع", "Subject "));
  add<ui::Label>("lblMBody", MailTab).Caption = ui::BiStr("النص", "Body");
  MBody = &add<ui::Memo>("MBody", MailTab);
  MBody->Height = 140;
  // A label without text that takes the first column, so that the button stands under the boxes.
  add<ui::Label>("lblSend", MailTab);
  auto& send = add<ui::Button>("btnSendMail", MailTab);
  send.Caption = ui::BiStr("إرسال البريد", "Send Email");
  send.OnClick = [this] { SendMail(); };
  FinishLayout();
}

void TCustEdit::OpenData() {
  const TAppSetupDataRec* d = setup();
  edTUniForm->Text = d ? d->MailSenderAdress : std::string();
  MailTab->TabVisible = d && d->AllowMailSender;
  // The mail tab may have just been hidden, so the data tab is made the active one.
  Pages->setActivePage(*DataTab);
  // Subject and body go back to these texts at each OpenData, replacing whatever was typed there.
  edtSubject->Text = "Customer Status";
  MBody->Text = "Dear Customer :\nYou ACtivation status is ...\nThanks";
  TPartyEditor::OpenData();
  // The field is looked up only after the base has opened the rows. From then on a zone typed by
  // hand or written by PickArea refreshes the name at once.
  if (Data().Active())
    if (db::Field* area = Data().FindField("Area_id")) area->OnChange = [this](db::Field&) { showAreaName(); };
  RowShown();
}

// The name starts blank and is filled only when the zone is found: no connection, no row, an empty
// zone, an unknown number or a failed query all leave the box blank without an error.
void TCustEdit::showAreaName() {
  std::string name;
  Tx11AdoConnection* c = SessionConn();
  if (c && c->Db() && Data().Active() && !Data().IsEmpty()) {
    const db::Field& area = F("Area_id");
    if (!area.IsNull()) {
      db::QueryResult r = c->Db()->query("Select Area_name From Areas Where Area_id = ?", {area.AsValue()});
      if (r.ok && !r.rows.empty()) name = r.rows[0][0].AsString();
    }
  }
  areaName_->Text = name;
}

void TCustEdit::RowShown() {
  showAreaName();
  // Each shown customer replaces To, so an address typed for one customer is not kept for the next
  // one shown.
  if (Data().Active() && !Data().IsEmpty()) MTo->Text = FieldAsTrimStr(F("EMail"));
}

void TCustEdit::NewRowDefaults() {
  F("Max_credits").setAsInteger(0);
  F("Max_period").setAsInteger(0);
  F("User_id").setAsInteger(SessionUserId());
}

// The rules run in this order and the first refusal ends the save. The steps that fill in names
// and code come before the duplicate checks, so those checks read the row as it will be stored.
void TCustEdit::SaveRules() {
  // Refused only when both names are blank; one of them is enough to reach FillNamePair.
  if (FieldIsEmpty(F("Cust_name")) && FieldIsEmpty(F("Cust_nameE")))
    RaiseError(Fx.GetItem(2), this, findComponent("xCust_name"));
  FillNamePair();
  CodeFromNewId();
  RequireCodeOnEdit(79);
  RefuseDuplicate("Cust_id", 3);
  RefuseDuplicate("Cust_Code", 78);
  RefuseDuplicate("Cust_name", 4, true);
  // The address the shop and the mail tab send to.
  if (const std::string email = FieldAsTrimStr(F("EMail")); !email.empty() && !sys::IsMailAddress(email))
    RaiseError(BadMailAddressText(), this, findComponent("xEMail"));
  // An empty zone, 0 or a negative number passes unchecked. A positive one must exist: zone 7
  // without a row in Areas counts 0 and is refused with message 5.
  const db::Field& area = F("Area_id");
  if (!area.IsNull() && area.AsInteger() > 0 && GuardCount("Areas", "Area_id = ?", {area.AsValue()}) == 0)
    RaiseError(Fx.GetItem(5), this, findComponent("xArea_id"));
  // A negative limit or period is not refused but stored as 0, so -5 becomes 0.
  if (F("Max_credits").AsCurrency() < db::Currency()) F("Max_credits").setAsInteger(0);
  if (F("Max_period").AsInteger() < 0) F("Max_period").setAsInteger(0);
  // Written at each save, new row or old, so the column names the user who saved last rather than
  // the one who added the customer.
  F("User_id").setAsInteger(SessionUserId());
}

void TCustEdit::PickArea() {
  SelectArea(
      [](TUniFormSelectArea& picker, int result) {
        // A cancelled picker, or one closed without a zone, leaves the customer untouched.
        if (result != ui::mrOk || picker.SelArea_id < 1) return;
        // The number is copied out so that the action below does not depend on the picker.
        const int id = picker.SelArea_id;
        onScreen([id](TCustEdit& f) {
          // A field can be written only in an edit state. A row already being edited or added is
          // left in its state, which keeps what the user has typed. The new zone stays a pending
          // change until the record is saved.
          if (!f.Data().IsEditing()) f.Data().Edit();
          f.F("Area_id").setAsInteger(id);
        });
      },
      1);
}

void TCustEdit::PickAccount() {
  const TAppSetupDataRec* d = setup();
  // RaiseInfo must not return: the settings are read through d further down without another test.
  if (!d || !d->LinkToAccounts) RaiseInfo(Fx.GetItem(10), this);
  // The account already linked goes to the picker; with no row shown it is zero.
  const Currency current = Data().Active() && !Data().IsEmpty() ? F("Acc_Cust_ID").AsCurrency() : Currency();
  ShowAccSelect(masters::ForAsker(std::function<void(TAccSelect&, int)>([](TAccSelect& picker, int result) {
                  // Currency() is zero, so an account counts as chosen only when its number is
                  // above zero.
                  if (result != ui::mrOk || !(picker.SelAcc_id > Currency())) return;
                  const Currency account = picker.SelAcc_id;
                  onScreen([account](TCustEdit& f) {
                    if (!f.Data().IsEditing()) f.Data().Edit();
                    f.F("Acc_Cust_ID").setAsCurrency(account);
                  });
                })),
                d->AccFirm_id, d->AccYear_id, current);
}

void TCustEdit::SendMail() {
  if (IsEmptyStr(MTo->Text)) return;
  const TAppSetupDataRec* d = setup();
  // Without settings there is no server to send through, and the click does nothing.
  if (!d) return;
  sys::TMailMessage m;
  m.host = d->MailHost;
  m.port = d->MailPort;
  // Sender and password are read from the settings at the moment of sending; the From box only
  // displays the address and is not read back.
  m.from = d->MailSenderAdress;
  m.password = d->MailSenderPassword;
  m.to = MTo->Text;
  m.cc = d->MailCC;
  m.bcc = d->MailBCC;
  m.subject = edtSubject->Text;
  m.body = MBody->Text;
  const sys::TMailResult sent = sys::SendMail(m);
  if (!sent.sent()) {
    // The log gets the technical detail with the address, the user gets the worded reason.
    // RaiseError ends the event, so the success message below is reached only after a sent mail.
    ui::LogLine("The customer screen's mail to " + m.to + " was not sent: " + sent.detail);
    RaiseError(LangText("لم يتم إرسال البريد: ", "The e-mail was not sent: ") + MailFailureText(sent.failure), this);
  }
  ui::ShowMessage(ui::MsgKind::Info, LangText("تم إرسال البريد.", "The e-mail was sent."));
}

void OpenCustEdit() {
  // Checked here rather than in the registered procedure, so the customer picker's Add asks for
  // the same right.
  if (!HasPermission(kScreenKey, "Edit")) RaiseError(masters::NoPermissionText());
  ui::FormInstance<TCustEdit>().Show();
}

void RegisterCustEdit() {
  RegisterProc("CusTEdit", [] { OpenCustEdit(); });
  RegisterScreen(kScreenKey, "Customer details", "بيانات عميل");
  RegisterScreen("Rep438_CustomerDetails", "Customer details", "بيانات عميل");
  // The name has to equal the PrintName set in the constructor, which is how the screen refers to
  // this print.
  RegisterPrint("PrintRep438", [](const db::Params& keys) { PrintRep438(keys); });
}
