/*
 * Carries a report from its criteria controls to a shown document or a pair of design downloads.
 * The constructor lays out the empty screen, a derived class then adds its criteria, and the
 * creation event fills in their defaults. Each run validates the criteria, joins their conditions
 * into one statement, reads the rows, loads the template, and hands it the variables and datasets.
 * The conditions, statement and datasets stay in the screen after a run, so they can be read back
 * until the next one clears them.
 */
#include "reports/frame/ReportScreen.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/FailureText.h"
#include "frame/data/SessionConn.h"
#include "frame/forms/FormSetup.h"
#include "frame/reports/DataFrTools.h"
#include "frame/reports/FrxReport.h"
#include "frame/reports/ReportLoader.h"
#include "foundation/routines/Messages.h"
#include "frame/security/SecRecords.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Dataset.h"
#include "platform/db/LongTask.h"
#include "platform/report/DatasetRowSource.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReadingWindow.h"
#include "reports/frame/ReportDesign.h"

namespace {

bool showDesign() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData && m->SetupData->ShowDesign;
}

}  // namespace

// The setup is moved into setup_ first, so the body must read setup_ and not the emptied
// parameter.
TReportScreen::TReportScreen(TReportSetup setup) : setup_(std::move(setup)) {
  setName(setup_.FormName);
  Caption = setup_.Title;
  Border = ui::BorderStyle::Dialog;
  Width = 640;
  KeyPreview = true;
  Fx.Name = "Fx";
  Fx.OwnerName = setup_.FormName;

  // Must exist before a derived constructor declares criteria, because CriteriaRow adds their rows
  // to this panel.
  pnlCriteria = &add<ui::Panel>("pnlCriteria");
  pnlCriteria->Alignment = ui::Align::Client;
  pnlCriteria->ChildLayout = ui::Layout::Column;
  pnlCriteria->Gap = 6;
  pnlCriteria->Padding = 10;

  auto& bar = add<ui::Panel>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  bar.ChildLayout = ui::Layout::Row;
  bar.Gap = 6;
  bar.Padding = 6;
  CbDesign = &add<ui::CheckBox>("CbDesign", &bar);
  CbDesign->setCaption("تصميم", "Design");
  CbDesign->setHint("تصميم", "Design");
  CbDesign->Visible = false;
  // Takes up the free width, which keeps Design at one end of the bar and OK and Cancel at the
  // other.
  auto& spacer = add<ui::Panel>("pnlSpace", &bar);
  spacer.Flex = 1;
  btnOk = &add<ui::Button>("btnOk", &bar);
  btnOk->setCaption("موافق", "OK");
  btnOk->setHint("موافق [F12]", "OK [F12]");
  btnOk->Glyph = "ok";
  btnOk->OnClick = [this] { RunReport(); };
  btnCancel = &add<ui::Button>("btnCancel", &bar);
  btnCancel->setCaption("إهمال", "Cancel");
  btnCancel->setHint("إهمال [ESC]", "Cancel [ESC]");
  btnCancel->Glyph = "cancel";
  btnCancel->Cancel = true;
  btnCancel->OnClick = [this] { Close(); };

  OnKeyDown = [this](ui::KeyEvent& key) {
    // Combinations such as Ctrl+F12 are left unhandled; only the bare keys run or close.
    if (key.shift || key.ctrl || key.alt) return;
    if (key.code == ui::VK_F12) {
      key.handled = true;
      RunReport();
    } else if (key.code == ui::VK_ESCAPE) {
      key.handled = true;
      Close();
    }
  };
  // Defaults have to wait for this event: criteria_ is still empty here, as the derived
  // constructor adds to it later.
  OnCreate = [this] { onCreate(); };
}

TReportScreen::~TReportScreen() = default;

void TReportScreen::onCreate() {
  InitForm(*this, 2, 0, 4, {&Fx});
  if (SessionUserId() == 0) {
    Close();
    return;
  }
  for (const auto& c : criteria_) c->Defaults();
  CbDesign->Visible = showDesign();
}

ui::Panel& TReportScreen::CriteriaRow(const std::string& name) {
  auto& row = add<ui::Panel>(name, pnlCriteria);
  row.ChildLayout = ui::Layout::Row;
  row.Gap = 6;
  return row;
}

// The given pair is used only when Fx lacks the id and at least one of the two texts is filled.
// With both empty, even an unknown id goes to Fx.GetItem.
std::string TReportScreen::Message(int id, const std::string& arabic, const std::string& english) const {
  if (Fx.GetIndex(id) < 0 && !(arabic.empty() && english.empty())) return LangText(arabic, english);
  return Fx.GetItem(id);
}

void TReportScreen::Refuse(int id, const std::string& arabic, const std::string& english) {
  RaiseError(Message(id, arabic, english), this);
}

TReportAsk TReportScreen::Ask() const { return {id(), SessionUserId()}; }

// The ask carries ids instead of a pointer, so a late answer looks the screen up again and never
// touches one that is gone.
TReportScreen* TReportScreen::Asked(const TReportAsk& ask) {
  ui::Session* s = ui::Session::current();
  if (!s || SessionUserId() != ask.UserId) return nullptr;
  auto* screen = dynamic_cast<TReportScreen*>(s->formById(ask.FormId));
  return screen && !screen->closed() ? screen : nullptr;
}

void TReportScreen::validate() {
  for (const auto& c : criteria_) c->Validate();
}

// A non-empty WhereOrder replaces the declared list entirely. With A, B and C declared and
// WhereOrder({&C, &A}), B is still validated and published but adds no condition.
BoundCriteria TReportScreen::BuildCriteria() const {
  BoundCriteria where;
  if (whereOrder_.empty()) {
    for (const auto& c : criteria_) AddCriteria(c->Condition(), where);
  } else {
    for (const TCriterion* c : whereOrder_) AddCriteria(c->Condition(), where);
  }
  return where;
}

db::Dataset& TReportScreen::OpenQuery(const std::string& name, const std::string& sql, const db::Params& params) {
  return OpenQuery(name, sql, params, {});
}

db::Dataset& TReportScreen::OpenQuery(const std::string& name, const std::string& sql, const db::Params& params,
                                      const std::function<void(db::Dataset&)>& prepare) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Connected())
    RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."), this);
  // Held locally until it has opened, so a refused statement leaves no entry in datasets_.
  auto ds = std::make_unique<db::Dataset>(conn->Db());
  ds->Name = name;
  ds->ReadOnly = true;
  ds->setCommandText(sql);
  ds->setParams(params);
  if (prepare) prepare(*ds);
  try {
    ds->Open();
  } catch (const db::DatasetError& e) {
    // The database's text and the statement go to the log, never into the box.
    RaiseError(FailureText(e, sql, TDataAccess::Reading), this);
  }
  // Moving the unique_ptr leaves the dataset where it is, so the reference stays good until the
  // next run clears datasets_.
  db::Dataset& ref = *ds;
  datasets_.emplace_back(name, std::move(ds));
  return ref;
}

// With conditions the text is Select, " Where ", the conditions, then OrderBy; without them
// OrderBy follows Select directly, which is why it has to begin with a blank.
void TReportScreen::OpenData(const BoundCriteria& where) {
  statement_.sql = setup_.Select + (where.empty() ? std::string() : " Where " + where.sql) + OrderBy();
  statement_.params = where.params;
  OpenQuery(setup_.Dataset, statement_.sql, statement_.params);
}

// Letter case is ignored, and the first match wins if two datasets share a name. The pointer is
// valid only until the next run.
db::Dataset* TReportScreen::Data(std::string_view name) const {
  for (const auto& [n, ds] : datasets_)
    if (ui::SameTextCI(n, name)) return ds.get();
  return nullptr;
}

void TReportScreen::RunReport(TReportOutput output) {
  // A report over a long period rightly takes a while, under the wait cursor.
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  // Cleared before validation, so a refused run leaves nothing of the previous one to be mistaken
  // for its result.
  lastCriteria_ = {};
  statement_ = {};
  datasets_.clear();
  validate();
  lastCriteria_ = BuildCriteria();

  // The statements of a run read one state of the database: a unit of its own that holds
  // no write lock (everyone else saves meanwhile), ended as soon as the rows are in. A run
  // never writes: what a report shows as brought up to date (a ledger's month) its
  // statements work out by reading.
  Tx11AdoConnection* conn = SessionConn();
  db::Connection* db = conn && conn->Connected() ? conn->Db() : nullptr;
  db::LongRead read;
  if (!read.Begin(db)) RaiseDbError(db->lastError(), this);
  // A run that keeps the person waiting shows its window while the database reads.
  TReadingWindow reading(setup_.Title.pick(SessionIsRTL()));
  OpenData(lastCriteria_);
  read.End();
  reading.End();

  TfrxReport rep;
  // Asked once and kept, so the design branch below names the same template that was loaded.
  const std::string templateName = TemplateName();
  if (!LoadReportFile(rep, templateName, -1)) return;
  for (const auto& c : criteria_) c->Publish(rep);
  // The functions are called after the queries, so a variable may take its value from Data().
  for (const auto& [name, value] : variables_) rep.setTextVariable(name, value());
  // Comes before the loop over datasets_, so a dataset opened in an override is still handed to
  // the template, though it is read outside the unit of work ended above.
  PrepareReport(rep);
  std::vector<std::unique_ptr<report::DatasetRowSource>> rows;
  for (const auto& [name, ds] : datasets_) {
    // Each source has its own allocation, so the ones already handed to the report stay in place
    // while the vector grows.
    rows.push_back(std::make_unique<report::DatasetRowSource>(*ds, name));
    rep.addDataset(*rows.back());
  }

  // The setting is read again at each run; a tick left on a box that is now hidden has no effect.
  CbDesign->Visible = showDesign();
  if (CbDesign->Visible && CbDesign->Checked) {
    std::vector<const db::Dataset*> data;
    for (const auto& entry : datasets_) data.push_back(entry.second.get());
    SendReportDesign(rep, ReportTemplatePath(templateName), data);
    return;
  }
  if (output == TReportOutput::Spreadsheet) DataFrTools().MyFrxShowExcel(rep);
  else DataFrTools().MyFrxShow(rep);
}
