#pragma once
// Opening the datasets behind grids and edit forms on the current session's connection
// (or a connection passed in). A dataset that cannot be opened is reported in an error box
// in the session's language (FailureText.h: the database's text and the SQL go to the log
// only); the caller carries on and must test what it gets back. Nothing here throws for a
// database error.
//
// The dataset variables of the screens are std::unique_ptr: an opener creates the dataset
// when the variable is empty, else closes and reuses it.
#include <memory>
#include <string>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "platform/db/Dataset.h"

class Tx11AdoConnection;
namespace ui {
class Form;
}

// Connection closed: nothing happens (an existing dataset stays as it was). Opened:
// DataSet holds the open dataset. Failed: the box is shown and DataSet becomes empty.
// Name names the dataset; Extra takes no part. Owner only says where it was called from.
void OpenDataSet(ui::Form* Owner, std::unique_ptr<Tx60ADODataSet>& DataSet, const std::string& Name, bool ReadOnly,
                 const std::string& Extra, const std::string& SQL);
// The same with a plain dataset.
void OpenDataSetServer(ui::Form* Owner, std::unique_ptr<db::Dataset>& DataSet, const std::string& Name,
                       bool ReadOnly, const std::string& Extra, const std::string& SQL);
// The open dataset, or null (connection closed, or the open failed: shown only with
// ShowError; the unopened dataset stays in DataSet).
db::Dataset* OpenADODataSet(ui::Form* Owner, std::unique_ptr<db::Dataset>& DataSet, const std::string& SQL,
                            bool ShowError, bool ReadOnly);
// The open dataset, or null (a failure is shown and DataSet becomes empty).
Tx60ADODataSet* OpenX60DataSet(ui::Form* Owner, std::unique_ptr<Tx60ADODataSet>& DataSet, const std::string& SQL,
                               bool ReadOnly);
// A new open dataset on Conn, or null; with ShowError the failure is shown as above. The
// database's text stays in Conn.ErrorMessage for the caller's log.
std::unique_ptr<db::Dataset> OpenRecordset(Tx11AdoConnection& Conn, const std::string& SQL, bool ReadOnly,
                                           bool ShowError);
// Closes the dataset; an error is shown as above. Name, SQL and Extra take no part.
void CloseDataSetSafe(db::Dataset* DataSet, const std::string& Name, const std::string& SQL,
                      const std::string& Extra);
// Always true; document screens call it where a dataset check once stood.
bool AlwaysTrue(db::Dataset* DataSet, const std::string& Name, bool Flag);
