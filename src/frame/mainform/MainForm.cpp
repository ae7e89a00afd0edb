#include "frame/mainform/MainForm.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/MsgHolder.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/FirmShown.h"
#include "engines/stock/StoppedTexts.h"
#include "frame/data/SessionConn.h"
#include "frame/data/TaskMarks.h"
#include "frame/forms/FormSetup.h"
#include "frame/mainform/MainFormLogin.h"
#include "frame/mainform/MainFormServices.h"
#include "frame/dialogs/UnsavedTyping.h"
#include "frame/mainform/MainPanels.h"
#include "frame/mainform/SessionDatabase.h"
#include "frame/mainform/SessionTemp.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "frame/security/Registries.h"
#include "frame/wizard/WizardGate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/Writer.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"

namespace fs = std::filesystem;

namespace {

const char* const kRecalcKey = "Recalc_Ledger";
const char* const kNoPermissionA = "ليس لديك الصلاحية لعمل هذه الوظيفة";
const char* const kNoPermissionE = "You do not have permission to do this task";

// The band behind the button row and the panels.
const char* const kBandColor = "#e9eef3";
// The picture that ends the session: a door with an arrow leaving it.
const char* const kExitPicture =
    "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' "
    "stroke='%23b03a2e' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'%3E%3Cpath d='M14 4H6v16h8'/%3E"
    "%3Cpath d='M11 12h10M17 8l4 4-4 4'/%3E%3C/svg%3E";

// The stores a user may work in.
const char* const kAllowedStores = "Store_id In (Select Store_id From Stores_user Where User_id = ?)";

ui::Label& addLabel(ui::Form& f, const char* name, ui::Component* parent) {
  auto& l = f.add<ui::Label>(name, parent);
  return l;
}

// Why the user has no store to choose from, in the session's language; "" when there is
// one (or the database cannot tell).
std::string MissingStoreText(int user) {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->Conn || !m->Conn->Connected()) return {};
  if (m->Conn->DCount("Stores", kAllowedStores, {db::Value(static_cast<std::int64_t>(user))}) > 0) return {};
  if (m->Conn->DCount("Stores", "") > 0)
    return LangText("لا يوجد مستودع مسموح لهذا المستخدم. يسمح المسؤول بالمستودعات من الاعدادات > صلاحيات المخزن، "
                    "ثم يختار المستخدم مستودعه بزر \"المستودع\".",
                    "No store is allowed for this user yet. An administrator allows stores on Setup Data > "
                    "Allowed Pharmacy; then choose yours with \"Select Store\".");
  return LangText("لم يتم إعداد أي مستودع بعد. يضيف المسؤول المستودعات من الاعدادات > المستودعات، ويسمح بها "
                  "للمستخدمين من الاعدادات > صلاحيات المخزن، ثم يختار المستخدم مستودعه بزر \"المستودع\".",
                  "No store is set up yet. An administrator adds stores on Setup Data > Stores and allows them "
                  "to users on Setup Data > Allowed Pharmacy; then choose yours with \"Select Store\".");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Layout

TMainForm::TMainForm() {
  setName("MainForm");
  setCaption("نظام ادارة الصيدليات", "Dravik  System");
  FormPosition = ui::Position::Fill;
  Border = ui::BorderStyle::None;

  Fx.Add(5, "سيتم إغلاق البرنامج لعمل التغيير فى اللغة", "The program wil be closed to take effect.");
  buildTopBar();
  buildBottomBar();

  Timer1 = &add<ui::Timer>("Timer1");
  Timer1->TimerEnabled = false;
  // Keeping two menus in step needs no second-by-second ticks.
  Timer1->Interval = 5000;
  Timer1->OnTimer = [this] {
    SyncMainStockMenus();
    if (TUniMainModule* m = UniMainModule(); m && m->SetupData) m->SetupData->ShowDesign = true;
  };

  OnCreate = [this] {
    if (ui::Session* s = ui::Session::current()) sessionId_ = s->id();
    if (TUniMainModule* m = UniMainModule()) {
      tempFolder_ = m->AppPath;
      ClearSessionTempFolder(m->AppPath, sessionId_);
    }
    applyFormSetup();
    loadLogo();
  };
  OnShow = [this] { formShow(); };
  // The page lives as long as the session.
  OnClose = [](ui::CloseAction& action) { action = ui::CloseAction::None; };
}

void TMainForm::writeProps(ui::Writer& w) const {
  ui::Form::writeProps(w);
  // The screens open below the top bar and the button row, which stay in reach whatever is
  // open; a panel of the row drops down over the screens.
  w.prop("band", std::vector<std::string>{"pnlTop", "PF1"});
  std::vector<std::string> drops;
  for (const TMainPanel& p : MainPanels()) drops.push_back(p.Name);
  w.prop("drops", drops);
}

TMainForm::~TMainForm() {
  // The form goes with its session: so does the session's temporary folder.
  RemoveSessionTempFolder(tempFolder_, sessionId_);
}

void TMainForm::applyFormSetup() {
  InitForm(*this, 2, 0, 4, {&Fx});
  // The page fills the browser whatever the common setup chose.
  FormPosition = ui::Position::Fill;
}

void TMainForm::ensureWorkArea() {
  if (PF1) return;
  buildButtonRow();
  buildPanels();
  buildMenus();
  applyFormSetup();
  // The browser has the page without them: it is sent whole again.
  if (sent()) markSent(false);
}

void TMainForm::buildTopBar() {
  auto& top = add<ui::Panel>("pnlTop");
  top.Alignment = ui::Align::Top;
  top.ChildLayout = ui::Layout::Row;
  top.Gap = 8;
  top.Padding = 6;

  auto& lang = add<ui::SpeedButton>("UniSpeedButton1", &top);
  lang.Caption = ui::BiStr("عربى");
  lang.Hint = ui::BiStr("English");
  lang.OnClick = [this] { languageButtonClick(); };

  auto& app = addLabel(*this, "xappName", &top);
  app.setCaption("نظام ادارة الصيدليات", "Dravik  System");
  app.TextFont.bold = true;

  btnLogin = &add<ui::Button>("btnLogin", &top);
  btnLogin->setCaption("دخول ", "Log  in ");
  btnLogin->OnClick = [this] { loginClick(); };

  btnCurrStore = &add<ui::Button>("btnCurrStore", &top);
  btnCurrStore->setCaption("المستودع", "Select Store");
  btnCurrStore->Visible = false;
  btnCurrStore->OnClick = [this] { SelectStore(); };

  xLogedin = &addLabel(*this, "xLogedin", &top);
  xLogedin->Caption = ui::BiStr("");

  xFirmName = &addLabel(*this, "xFirmName", &top);
  xFirmName->Flex = 1;
  xFirmName->TextAlignment = ui::TextAlign::Center;
  xFirmName->TextFont.size = 20;
  xFirmName->TextFont.bold = true;

  // The browser client has a single look: a theme list would have nothing to offer, so the
  // visible one and its label stay out of sight while the session keeps its theme name.
  auto& themeLabel = addLabel(*this, "lblTheme", &top);
  themeLabel.setCaption("المظهر", "Theme");
  themeLabel.Visible = false;
  auto& themes = add<ui::ComboBox>("UniComboBox1", &top);
  themes.Visible = false;
  themes.OnChange = [this] { themeChange(); };
  ThemeComboBox = &add<ui::ComboBox>("ThemeComboBox", &top);
  ThemeComboBox->Visible = false;
  ThemeComboBox->OnChange = [this] { themeChange(); };

  ImgLogo = &add<ui::Image>("ImgLogo", &top);
  ImgLogo->Height = 48;
  ImgLogo->Proportional = true;
  ImgLogo->Visible = false;  // shown once its picture is found (loadLogo)
}

void TMainForm::buildButtonRow() {
  PF1 = &add<ui::Panel>("PF1");
  PF1->Alignment = ui::Align::Top;
  PF1->ChildLayout = ui::Layout::Row;
  PF1->Gap = 4;
  PF1->Padding = 6;
  PF1->Border = true;
  PF1->Color = kBandColor;
  PF1->Visible = false;

  auto& row = MainPanels();
  auto addShow = [&](const TMainPanel& p) {
    auto& b = add<ui::SpeedButton>(p.ShowButton, PF1);
    b.setCaption(p.CaptionA, p.CaptionE);
    b.Flat = false;
    const std::string panel = p.Name;
    b.OnClick = [this, panel] {
      if (LoggedInUserId() == 0) return;  // the row belongs to a logged-in user
      ShowPanel(panel);
    };
  };
  // Setup Data, Tools, Reports, Items, Accounting, P.O.S, Sales, Purchases.
  addShow(row[0]);
  addShow(row[1]);
  auto& reports = add<ui::SpeedButton>("btnReports", PF1);
  reports.setCaption("تقارير", "Reports");
  reports.Flat = false;
  reports.OnClick = [this] {
    if (LoggedInUserId() == 0) return;
    ShowPanel("");
    if (MainFormServices().ShowRepGenric) MainFormServices().ShowRepGenric();
  };
  for (std::size_t i = 2; i < row.size(); ++i) addShow(row[i]);

  // The small picture at the row's end (pushed there by a spacer).
  add<ui::Panel>("pnlRowSpace", PF1).Flex = 1;
  auto& img1 = add<ui::Image>("img1", PF1);
  img1.Width = 28;
  img1.Height = 28;
  img1.Url = kExitPicture;
  img1.setHint("إنهاء الجلسة", "End the session");
  img1.OnClick = [this] { exitPictureClick(); };
}

void TMainForm::buildBottomBar() {
  auto& bottom = add<ui::Panel>("pnlBottom");
  bottom.Alignment = ui::Align::Bottom;
  bottom.ChildLayout = ui::Layout::Row;
  bottom.Gap = 16;
  bottom.Padding = 4;
  xFirmName2 = &addLabel(*this, "xFirmName2", &bottom);
  Adress = &addLabel(*this, "Adress", &bottom);
  Phone = &addLabel(*this, "Phone", &bottom);
  Fax = &addLabel(*this, "Fax", &bottom);
}

void TMainForm::buildPanels() {
  for (const TMainPanel& p : MainPanels()) {
    // A page of large buttons under the row, as the desktop program's panels are.
    auto& panel = add<ui::Panel>(p.Name);
    panel.Alignment = ui::Align::Top;
    panel.ChildLayout = ui::Layout::Grid;
    panel.Columns = 4;
    panel.Gap = 10;
    panel.Padding = 16;
    panel.Border = true;
    panel.Color = kBandColor;
    panel.Visible = false;
    for (const TMainPanelButton& b : p.Buttons) {
      if (std::string(b.Name) == kImportMenuButton || std::string(b.Name) == kItemsImportButton) {
        auto& mb = add<ui::MenuButton>(b.Name, &panel);
        mb.setCaption(b.CaptionA, b.CaptionE);
        mb.Height = 44;
        continue;
      }
      auto& btn = add<TMainActionButton>(b.Name, &panel);
      btn.setCaption(b.CaptionA, b.CaptionE);
      btn.Flat = false;
      btn.Height = 44;
      btn.Visible = b.Visible;
      if (*b.Action) {
        btn.Tag = 100;
        btn.HelpKeyword = b.Action;
      }
      const std::string name = b.Name;
      btn.OnClick = [this, name] { PanelButtonClick(name); };
    }
  }
  // The rest of the page below the open panel, which keeps the bottom bar at the bottom.
  add<ui::Panel>("pnlDesk").Alignment = ui::Align::Client;
  // The Tools panel's own commands.
  auto tool = [this](const char* name, std::function<void()> fn) {
    auto* b = dynamic_cast<TMainActionButton*>(findComponent(name));
    if (b) {
      // The Tools panel stays open too, so that the keys come back to the command.
      b->OnClick = [this, fn = std::move(fn)] {
        if (LoggedInUserId() == 0) return;
        fn();
      };
    }
  };
  tool("btnAbout", [] {
    if (MainFormServices().ShowAbout) MainFormServices().ShowAbout();
  });
  tool("btnUsers", [] {
    if (MainFormServices().ShowGroupsUsers) MainFormServices().ShowGroupsUsers();
  });
  tool("btnChangeUser", [this] { ChangeCurrentUser(); });
  tool("btnToolsLanguage", [this] { toolsLanguageClick(); });
  tool("btnOptions", [] {
    if (MainFormServices().ShowOptions) MainFormServices().ShowOptions();
  });
  tool("btnRecalc", [this] { recalcClick(); });
}

void TMainForm::buildMenus() {
  ImportMenu = &add<ui::PopupMenu>("ImportMenu");
  ImportFromServer = &ImportMenu->add(ui::BiStr("Import From Server"));
  ImportFromServer->Visible = false;
  auto& fromFile = ImportMenu->add(ui::BiStr("Import From File"));
  struct Entry {
    const char* caption;
    TMainStockCommand command;
  };
  const Entry entries[] = {
      {"Download all items data", TMainStockCommand::DownloadAllItemsData},
      {"Download items data updates", TMainStockCommand::DownloadItemsDataChanges},
      {"Download stores data", TMainStockCommand::DownloadStoresDataCmd},
  };
  for (bool local : {false, true}) {
    ui::MenuItem& group = local ? fromFile : *ImportFromServer;
    for (const Entry& e : entries) {
      const int cmd = static_cast<int>(e.command);
      ui::MenuItem& item = group.add(ui::BiStr(e.caption), [this, cmd, local] { runImport(cmd, local); });
      if (!local) item.Visible = false;
    }
  }
  // The server's packages handed to the browser as files.
  const Entry serverToFile[] = {
      {"Download all items data to File", TMainStockCommand::DownloadAllItemsDataToFile},
      {"Download stores data to file", TMainStockCommand::DownloadStoresDataToFile},
  };
  for (const Entry& e : serverToFile) {
    const int cmd = static_cast<int>(e.command);
    ImportFromServer->add(ui::BiStr(e.caption), [this, cmd] { runImport(cmd, false); }).Visible = false;
  }
  if (auto* mb = dynamic_cast<ui::MenuButton*>(findComponent(kImportMenuButton))) mb->Menu = ImportMenu;

  // The export menu, under the Items panel's "Import/Export"; its server group follows the
  // link setting.
  ExportMenu = &add<ui::PopupMenu>("ExportMenu");
  ExportToServer = &ExportMenu->add(ui::BiStr("Export To Server"));
  ExportToServer->Visible = false;
  auto& toFile = ExportMenu->add(ui::BiStr("Export To File"));
  for (bool local : {false, true}) {
    ui::MenuItem& group = local ? toFile : *ExportToServer;
    group.add(ui::BiStr("Upload all Items stocks to server"), [this, local] {
      runImport(static_cast<int>(TMainStockCommand::UploadAllItemsStockData), local);
    });
    group.add(ui::BiStr("Upload items stock updates to server"), [this, local] {
      runImport(static_cast<int>(TMainStockCommand::UploadItemsStockChanges), local);
    });
  }
  if (auto* mb = dynamic_cast<ui::MenuButton*>(findComponent(kItemsImportButton))) mb->Menu = ExportMenu;
}

void TMainForm::loadLogo() {
  TUniMainModule* m = UniMainModule();
  ui::Session* s = ui::Session::current();
  if (!m || !s) return;
  // The browser reaches the session's own files only: the logo is served from there.
  const fs::path logo = fs::path(m->ExePath) / "Imgs" / "LOGO.GIF";
  std::error_code ec;
  if (!fs::is_regular_file(logo, ec)) return;  // no picture: no empty place for one
  const fs::path dir = s->filesDir();
  fs::copy_file(logo, dir / "LOGO.GIF", fs::copy_options::overwrite_existing, ec);
  if (ec) return;
  ImgLogo->Url = s->fileUrl("LOGO.GIF");
  ImgLogo->Visible = true;
}

// ---------------------------------------------------------------------------------------
// Showing

void TMainForm::formShow() {
  ApplyLanguage();
  const schema::Outcome opened = OpenSessionDatabase();
  if (opened.ok) {
    connectionError_.clear();
    ShowFirmData();
    // The firm's data is shown; until someone logs in, the session holds no connection.
    if (LoggedInUserId() == 0) ReleaseSessionDatabase();
    return;
  }
  connectionError_ = opened.Text(SessionIsRTL());
  ShowFirmData();
  // Without any usable database the user may make or pick one (or, on another computer,
  // is told the server is not configured); with one, the reason it did not open is shown. A
  // configured server that does not answer is said as such at once: asking it again about a
  // new connection would only keep the person waiting.
  if (opened.Unreachable ||
      !ShowNewConnectionWizard([](int result) { MainForm().newConnectionClosed(result); }, opened)) {
    ShowErrorMsg(this, connectionError_);
  }
}

void TMainForm::newConnectionClosed(int result) {
  // Cancelled: the page stays without a database and says why.
  if (result != ui::mrOk) {
    ShowErrorMsg(this, connectionError_);
    return;
  }
  const schema::Outcome opened = OpenSessionDatabase();
  if (!opened.ok) {
    connectionError_ = opened.Text(SessionIsRTL());
    ShowErrorMsg(this, connectionError_);
    return;
  }
  connectionError_.clear();
  ShowFirmData();
  // The database is ready for work: the next step is the login (on a new database the
  // first login sets the administrator's password).
  loginClick();
}

void TMainForm::ShowFirmData() {
  TUniMainModule* m = UniMainModule();
  TFirmInfo firm;
  if (m && m->SetupData) firm = m->SetupData->FirmInfo;
  // Each language's captions with the firm as that language shows it.
  const TFirmInfo a = FirmShown(firm, true), e = FirmShown(firm, false);
  // A blank English name stays blank rather than falling back to the Arabic placeholder.
  xFirmName->Caption = ui::BiStr(a.FirmName, e.FirmName.empty() ? " " : e.FirmName);
  xFirmName2->setCaption("اسم الشركة :" + a.FirmName, "Firm name :" + e.FirmName);
  Adress->setCaption("العنوان :" + a.Address, "Adress :" + e.Address);
  Phone->setCaption("الهاتف :" + a.Phone, "Phone :" + e.Phone);
  Fax->setCaption("الفاكس :" + a.Fax, "Fax :" + e.Fax);
}

void TMainForm::ApplyLanguage() {
  TUniMainModule* m = UniMainModule();
  const bool arabic = m ? m->RTL : SessionIsRTL();
  if (m) m->siLangDispatcher1.ActiveLanguage = arabic ? 1 : 0;
  RightToLeft = arabic;
}

void TMainForm::ShowPanel(const std::string& panelName) {
  for (const TMainPanel& p : MainPanels()) {
    if (ui::Component* c = findComponent(p.Name)) c->Visible = (panelName == p.Name);
  }
}

// ---------------------------------------------------------------------------------------
// Login, store and user

void TMainForm::loginClick() {
  const int before = LoggedInUserId();
  ShowLoginDialog([before](int result) {
    // The main form lives as long as the session: reach it again rather than capture it.
    TMainForm& f = MainForm();
    if (result != ui::mrOk || LoggedInUserId() == 0) {
      // Nobody is logged in after a login that did not succeed, whoever was before: the
      // header, the rights, the panels and the open screens all say so.
      if (before != 0 || LoggedInUserId() != 0)
        f.logOut();
      else
        f.xLogedin->Caption = ui::BiStr("");
      return;
    }
    // Someone else logged in over the previous user: nothing of that user's work goes on
    // under the new user's name, neither the screens opened under the old rights nor a
    // store the new user may not be allowed in.
    if (before != 0 && before != LoggedInUserId()) f.dropPreviousUsersWork();
    f.LoginSucceeded();
  });
}

void TMainForm::dropPreviousUsersWork() {
  if (ui::Session* s = ui::Session::current()) {
    for (ui::Form* f : s->forms()) {
      if (f != this && !f->closed()) {
        f->ModalResult = ui::mrCancel;
        // What the previous user typed goes with the screens: no question holds them open.
        const TClosingUnasked unasked;
        f->Close();
      }
    }
  }
  if (TUniMainModule* m = UniMainModule()) {
    m->CurStore_id = 0;
    m->CartList.reset();
  }
}

void TMainForm::LoginSucceeded() {
  ensureWorkArea();
  const std::string name = LoggedInUserName();
  xLogedin->setCaption("تم دخول الموظف  :" + name, "Employee logged in :" + name);
  ApplyLanguage();
  Timer1->TimerEnabled = true;
  SyncMainStockMenus();
  PF1->Visible = true;
  btnCurrStore->setCaption("المستودع", "Select Store");
  btnCurrStore->Visible = true;
  if (const auto& afterLogin = MainFormServices().AfterLogin) afterLogin();
  // The keys start on the row's first button, never on the top bar's language switch (a
  // change of user has hidden the button that asked for the login).
  if (ui::Component* first = findComponent(MainPanels().front().ShowButton)) first->SetFocus();
  SelectStore();
}

void TMainForm::SelectStore() {
  const int user = LoggedInUserId();
  if (user <= 0 || LoggedInIsCustomer()) return;
  // An empty list would only say "No records.": a new administrator learns instead what
  // is missing and where it is set up. The rest of the form stays usable meanwhile.
  if (const std::string missing = MissingStoreText(user); !missing.empty()) {
    ui::ShowMessage(ui::MsgKind::Info, missing);
    return;
  }
  ShowSelectStore(
      [](int result, const TSelectedStore& store) {
        if (result != ui::mrOk) return;
        TUniMainModule* m = UniMainModule();
        if (!m) return;
        m->CurStore_id = store.SelStore_id;
        TMainForm& f = MainForm();
        f.btnCurrStore->Caption = ui::BiStr(store.SelStore_name, store.SelStore_nameE);
        f.btnCurrStore->Visible = true;
      },
      kAllowedStores, {db::Value(static_cast<std::int64_t>(user))});
}

void TMainForm::logOut() {
  // Every other screen of the session goes: they were opened under the old user's rights.
  dropPreviousUsersWork();
  ClearLoggedInUser();
  Timer1->TimerEnabled = false;
  ShowPanel("");
  if (PF1) PF1->Visible = false;
  btnCurrStore->Visible = false;
  btnCurrStore->setCaption("المستودع", "Select Store");
  xLogedin->Caption = ui::BiStr("");
}

void TMainForm::ChangeCurrentUser() {
  logOut();
  loginClick();
}

// ---------------------------------------------------------------------------------------
// Panels, tools and menus

void TMainForm::PanelButtonClick(const std::string& buttonName) {
  const TMainPanel* panel = PanelOfButton(buttonName);
  if (!panel || LoggedInUserId() == 0) return;
  // The panel stays open: when the window this button opens closes, the keys go back to the
  // button, wherever it is, and never to a button of the top bar (the language switch
  // starts the session again).
  auto* btn = dynamic_cast<TMainActionButton*>(findComponent(buttonName));
  if (!btn || btn->Tag != 100 || btn->HelpKeyword.empty()) return;
  // An action no screen has registered says so in an error box instead of doing nothing.
  CallProc(btn->HelpKeyword);
}

void TMainForm::SyncMainStockMenus() {
  TUniMainModule* m = UniMainModule();
  const bool linked = m && m->SetupData && m->SetupData->LinktoMainStock;
  if (!ImportFromServer || !ExportToServer) return;  // no one has logged in yet
  for (ui::MenuItem* group : {ImportFromServer, ExportToServer}) {
    group->Visible = linked;
    for (auto& item : group->Items) item->Visible = linked;
  }
}

void TMainForm::ShowOperationResult(bool ok) {
  if (ok) {
    ui::ShowMessage(ui::MsgKind::Info, LangText("تمت العملية بنجاح", "Operation done Successfully"));
  } else {
    // With the reason the link command kept, when it kept one.
    const TUniMainModule* m = UniMainModule();
    const std::string why = m ? m->LastLinkError : std::string();
    ui::ShowMessage(ui::MsgKind::Info,
                    LangText("فشل في إتمام العملية.", "Operation failed.") + (why.empty() ? "" : "\r\n" + why));
  }
}

void TMainForm::runImport(int command, bool local) {
  // The menus are never drawn, so their entries answer whatever the panels show: only a
  // logged-in user exchanges data with the main stock.
  if (LoggedInUserId() == 0) return;
  const auto& run = MainFormServices().MainStockCommand;
  if (!run) {
    ShowOperationResult(false);
    return;
  }
  // A command from a file finishes in the later event that brings the file.
  run(static_cast<TMainStockCommand>(command), local, [this](bool ok) { ShowOperationResult(ok); });
}

namespace {

// The recalculation among the long tasks' marks.
const char* const kRecalcTask = "Recalculation";

bool MayRecalc() {
  return UserHasPermission(kRecalcKey, "Open") && UserHasPermission(kRecalcKey, "Edit") &&
         UserHasPermission(kRecalcKey, "Add");
}

// An answer counts only while the user who was asked is still the one logged in: the
// questions outlive a change of user, the screens do not.
bool StillAsked(int user) { return user != 0 && LoggedInUserId() == user && MayRecalc(); }

}  // namespace

void TMainForm::recalcClick() {
  if (!UserHasPermission(kRecalcKey, "Open")) return;
  if (!UserHasPermission(kRecalcKey, "Edit") || !UserHasPermission(kRecalcKey, "Add")) {
    RaiseError(LangText(kNoPermissionA, kNoPermissionE), this);
  }
  const int user = LoggedInUserId();
  std::string question = LangText("اعادة حساب ارصدة الاصناف", "Recalc Stock Items");
  // A recalculation cut short (the server stopped) left half the items rebuilt: say so.
  Tx11AdoConnection* conn = SessionConn();
  if (conn && conn->Db() && !CutTasks(*conn->Db(), kRecalcTask).empty())
    question = RecalcStoppedText() + "\r\n" + question;
  ui::Confirm(question, [user](int answer) {
    if (answer != ui::mrYes || !StillAsked(user)) return;
    ui::Confirm(LangText("حل المشاكل  فقط", "fix problem only "), [user](int onlyProblems) {
      if (!StillAsked(user)) return;
      const auto& recalc = MainFormServices().RecalcItemStockAndLedger;
      Tx11AdoConnection* conn = SessionConn();
      if (!recalc || !conn || !conn->Db()) return;
      // The rebuild says how it ended (an information box or a refusal, both ending the
      // event); only a run cut short leaves its mark.
      TTaskRun run(*conn->Db(), kRecalcTask);
      try {
        recalc(onlyProblems == ui::mrYes);
      } catch (...) {
        run.Ended();
        throw;
      }
      run.Ended();
    });
  });
}

void TMainForm::languageButtonClick() {
  TUniMainModule* m = UniMainModule();
  if (!m) return;
  const bool arabic = !m->RTL;
  m->RTL = arabic;
  ApplyLanguage();
  // Only this browser's session starts again, in the other language.
  m->SetLanguage(arabic);
}

void TMainForm::toolsLanguageClick() {
  const std::string question = Fx.GetItem(5);
  ui::Confirm(question, [](int answer) {
    if (answer != ui::mrYes) return;
    TUniMainModule* m = UniMainModule();
    if (!m) return;
    // The server and every other session go on: this session alone restarts.
    m->SetLanguage(!m->RTL);
  });
}

void TMainForm::exitPictureClick() {
  ui::Session* s = ui::Session::current();
  if (!s) return;
  const std::string text = LangText("انتهت الجلسة.", "The session has ended.");
  s->emit([&](ui::Writer& w) {
    w.prop("op", "session.end");
    w.prop("text", text);
  });
  s->end();
}

void TMainForm::themeChange() {
  // The browser client has one look; the chosen name is kept with the session's form only.
  auto* visible = dynamic_cast<ui::ComboBox*>(findComponent("UniComboBox1"));
  if (visible && ThemeComboBox && visible->ItemIndex >= 0) ThemeComboBox->ItemIndex = visible->ItemIndex;
}

// ---------------------------------------------------------------------------------------

TMainForm& MainForm() { return ui::FormInstance<TMainForm>(); }
