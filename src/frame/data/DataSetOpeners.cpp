/*
 * Opens, reopens and closes datasets on the session's connection, or on a given one in
 * OpenRecordset. The openers share prepare, which reuses an existing dataset object, and turn
 * exceptions into a message and an empty or null result. They differ in what a failed open leaves
 * behind: openFreeingOnFailure empties the caller's variable, while OpenADODataSet keeps the
 * closed object and returns null.
 */
#include "frame/data/DataSetOpeners.h"

#include <exception>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "frame/data/FailureText.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"

namespace {

void showError(const std::string& text) { ui::ShowMessage(ui::MsgKind::Error, text); }

// The user reads that the data could not be opened, in the session's language; the
// database's text and the statement go to the log.
void showOpenFailure(const std::exception& e, const std::string& SQL) {
  showError(FailureText(e, SQL, TDataAccess::Reading));
}

// Creates the dataset when the variable is empty, else closes it; then the common setup.
template <class D>
void prepare(std::unique_ptr<D>& ds, db::Connection* conn, const std::string& SQL, bool ReadOnly) {
  if (!ds)
    ds = std::make_unique<D>(conn);
  else
    ds->Close();
  // Set on each use, since a reused dataset may carry another connection and statement. Reusing
  // the object also keeps pointers to it valid across a reopen.
  ds->setConnection(conn);
  ds->setCommandText(SQL);
  ds->ReadOnly = ReadOnly;
}

template <class D>
void openFreeingOnFailure(std::unique_ptr<D>& DataSet, const std::string& Name, bool ReadOnly,
                          const std::string& SQL) {
  Tx11AdoConnection* c = SessionConn();
  // Returns silently and leaves DataSet as it was, possibly still open with earlier rows.
  if (!c || !c->Connected()) return;
  try {
    prepare(DataSet, c->Db(), SQL, ReadOnly);
    if (!Name.empty()) DataSet->Name = Name;
  } catch (const std::exception& e) {
    showOpenFailure(e, SQL);
    return;
  }
  try {
    DataSet->Open();
  } catch (const std::exception& e) {
    showOpenFailure(e, SQL);
    // Callers can test the variable itself to learn whether the open worked.
    DataSet.reset();
  }
}

}  // namespace

void OpenDataSet(ui::Form*, std::unique_ptr<Tx60ADODataSet>& DataSet, const std::string& Name, bool ReadOnly,
                 const std::string&, const std::string& SQL) {
  openFreeingOnFailure(DataSet, Name, ReadOnly, SQL);
}

void OpenDataSetServer(ui::Form*, std::unique_ptr<db::Dataset>& DataSet, const std::string& Name, bool ReadOnly,
                       const std::string&, const std::string& SQL) {
  openFreeingOnFailure(DataSet, Name, ReadOnly, SQL);
}

db::Dataset* OpenADODataSet(ui::Form*, std::unique_ptr<db::Dataset>& DataSet, const std::string& SQL,
                            bool ShowError, bool ReadOnly) {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Connected()) return nullptr;
  try {
    prepare(DataSet, c->Db(), SQL, ReadOnly);
    DataSet->Open();
    return DataSet.get();
  } catch (const std::exception& e) {
    // With ShowError false, the null result is the only sign of failure.
    if (ShowError) showOpenFailure(e, SQL);
  }
  return nullptr;
}

Tx60ADODataSet* OpenX60DataSet(ui::Form*, std::unique_ptr<Tx60ADODataSet>& DataSet, const std::string& SQL,
                               bool ReadOnly) {
  Tx11AdoConnection* c = SessionConn();
  // Tested here as well because the helper would leave an already open dataset untouched, and the
  // Active test below would then pass off its old rows as the new result.
  if (!c || !c->Connected()) return nullptr;
  openFreeingOnFailure(DataSet, {}, ReadOnly, SQL);
  return DataSet && DataSet->Active() ? DataSet.get() : nullptr;
}

std::unique_ptr<db::Dataset> OpenRecordset(Tx11AdoConnection& Conn, const std::string& SQL, bool ReadOnly,
                                           bool ShowError) {
  if (!Conn.Connected()) {
    if (ShowError) showError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."));
    return nullptr;
  }
  std::unique_ptr<db::Dataset> ds;
  try {
    prepare(ds, Conn.Db(), SQL, ReadOnly);
    ds->Open();
    return ds;
  } catch (const db::DatasetError& e) {
    // Recorded even when ShowError is false, so a silent caller can still read the reason. This
    // handler must precede the std::exception one, which would otherwise catch the error first and
    // lose the English text.
    Conn.ErrorMessage = e.english();
    if (ShowError) showOpenFailure(e, SQL);
  } catch (const std::exception& e) {
    Conn.ErrorMessage = e.what();
    if (ShowError) showOpenFailure(e, SQL);
  }
  return nullptr;
}

// Accepts null, and shows a failing close instead of letting it reach the caller. The three
// strings are not used.
void CloseDataSetSafe(db::Dataset* DataSet, const std::string&, const std::string&, const std::string&) {
  if (!DataSet) return;
  try {
    DataSet->Close();
  } catch (const std::exception& e) {
    showOpenFailure(e, std::string());
  }
}

// Reads none of its arguments, so a null dataset also gives true.
bool AlwaysTrue(db::Dataset*, const std::string&, bool) { return true; }
