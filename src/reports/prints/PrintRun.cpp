/*
 * Carries a print from the right check to the finished report. Allowed comes first, then each Open
 * adds a dataset in order and Variable stores texts, and show hands them all to the loaded
 * template. The first Open starts the shared read and the waiting window; show ends both. The
 * order of opening matters, since show judges whether there is anything to print by the first
 * dataset alone.
 */
#include "reports/prints/PrintRun.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "frame/reports/DataFrTools.h"
#include "frame/reports/FrxReport.h"
#include "frame/reports/ReportLoader.h"
#include "frame/security/Permissions.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/LongTask.h"
#include "platform/report/DatasetRowSource.h"
#include "platform/ui/Component.h"
#include "reports/frame/ReadingWindow.h"
#include "frame/data/FailureText.h"

namespace {

db::Connection* sessionDb() {
  Tx11AdoConnection* conn = SessionConn();
  return conn && conn->Connected() ? conn->Db() : nullptr;
}

}  // namespace

TPrintRun::TPrintRun() : longWork_(db::LongWorkAnswerLimit()) {}

// Defined here because the header only forward-declares Dataset and TReadingWindow, and their
// unique_ptr members need the full types to delete them.
TPrintRun::~TPrintRun() = default;

bool TPrintRun::Allowed(const std::string& ScreenKey, TPrintRight Right) {
  if (Right == TPrintRight::Message) return CheckOpenPermission(ScreenKey);
  return HasPermission(ScreenKey, "Open");
}

db::Dataset& TPrintRun::Open(const std::string& Name, const std::string& Sql, const db::Params& Params) {
  return Open(Name, Sql, Params, {});
}

db::Dataset& TPrintRun::Open(const std::string& Name, const std::string& Sql, const db::Params& Params,
                             const std::function<void(db::Dataset&)>& Prepare) {
  db::Connection* db = sessionDb();
  if (!db) RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."));
  // The statements of one print read one state of the database, holding no write lock:
  // a whole store's print never stops a till's save.
  if (!read_.Reading() && !read_.Begin(db)) RaiseDbError(db->lastError());
  // A print that keeps the person waiting shows its window while the database reads.
  if (!reading_) reading_ = std::make_unique<TReadingWindow>(LangText("طباعة", "Print"));
  auto ds = std::make_unique<db::Dataset>(db);
  ds->Name = Name;
  ds->ReadOnly = true;
  ds->setCommandText(Sql);
  ds->setParams(Params);
  // Runs after the text and values are set and before the rows are read, so calculated fields are
  // in place when the dataset opens.
  if (Prepare) Prepare(*ds);
  try {
    ds->Open();
  } catch (const db::DatasetError& e) {
    RaiseError(FailureText(e, Sql, TDataAccess::Reading));
  }
  // The reference is taken before the move and stays good as later statements are added, because
  // the vector moves only the pointers. PrintWebBooking relies on it, keeping its header dataset
  // in use.
  db::Dataset& ref = *ds;
  datasets_.emplace_back(Name, std::move(ds));
  return ref;
}

// Names match without regard to case; the first opened wins, and an unknown name gives null.
db::Dataset* TPrintRun::Data(const std::string& Name) const {
  for (const auto& [n, ds] : datasets_)
    if (ui::SameTextCI(n, Name)) return ds.get();
  return nullptr;
}

void TPrintRun::Variable(std::string Name, std::string Value) {
  variables_.emplace_back(std::move(Name), std::move(Value));
}

void TPrintRun::Show(const std::string& Template, int PrinterIndex) { show(Template, PrinterIndex, false); }

void TPrintRun::ShowSpreadsheet(const std::string& Template) { show(Template, -1, true); }

void TPrintRun::show(const std::string& Template, int PrinterIndex, bool spreadsheet) {
  read_.End();
  reading_.reset();
  // A document not saved yet, or not there (another store's number), has no header: its
  // first statement finds no row, and a blank page would read as a document without lines.
  if (!datasets_.empty() && datasets_.front().second->IsEmpty())
    RaiseInfo(LangText("لا يوجد ما يطبع: المستند فارغ أو لم يحفظ بعد.",
                       "There is nothing to print: the document is empty or not saved yet."));
  TfrxReport rep;
  if (!LoadReportFile(rep, Template, PrinterIndex)) return;
  for (const auto& [name, value] : variables_) rep.setTextVariable(name, value);
  // The report is given references to these sources, so they must live until it has been shown;
  // each is held by pointer so its address stays put while the vector grows.
  std::vector<std::unique_ptr<report::DatasetRowSource>> rows;
  for (const auto& [name, ds] : datasets_) {
    rows.push_back(std::make_unique<report::DatasetRowSource>(*ds, name));
    rep.addDataset(*rows.back());
  }
  if (spreadsheet) DataFrTools().MyFrxShowExcel(rep);
  else DataFrTools().MyFrxShow(rep);
}

long long PrintKey(const db::Params& Keys, size_t Index) {
  // The range test must come first, as reading past the end of Keys is undefined. With one key
  // given, Index 1 answers 0.
  if (Index >= Keys.size() || Keys[Index].isNull()) return 0;
  return Keys[Index].AsInteger();
}
