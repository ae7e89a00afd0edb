#pragma once
// One run of a document or list print: the right check under the print's screen key, its
// statements opened with their keys bound (one read-only unit of work), the template pair
// "<Template>" / "<Template>e" in the session's language with the firm's variables and the
// print's own, and the PDF in a new "Report" page. A print reads as many rows as its
// document or list holds (a whole store's stocktaking sheet, a long list), so the run's
// statements go under the long limit for as long as the run lives, as a report's run does.
// A print is mostly its statements, its template and its variables:
//
//   TPrintRun p;
//   if (!p.Allowed("Rep420_PO", TPrintRight::Silent)) return;
//   p.Open("db1", kHeader, {storeId, transId});
//   p.Open("db2", kLines, {storeId, transId});
//   p.Show("420");
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/security/PrintRegistry.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/LongTask.h"
#include "platform/db/Value.h"

namespace db {
class Dataset;
}
class TReadingWindow;

// How a refused right ends the print: without a word, or with the permission message.
enum class TPrintRight { Silent, Message };

class TPrintRun {
 public:
  TPrintRun();
  ~TPrintRun();
  TPrintRun(const TPrintRun&) = delete;
  TPrintRun& operator=(const TPrintRun&) = delete;

  // The Open right of the screen key. Message: the refusal shows the permission message
  // and ends the event; Silent: the answer is false and nothing is shown.
  bool Allowed(const std::string& ScreenKey, TPrintRight Right);
  // Opens one statement with its bound values into a dataset the template reads as Name.
  // A statement the database refuses shows its reason and the SQL and ends the event.
  db::Dataset& Open(const std::string& Name, const std::string& Sql, const db::Params& Params);
  // The same with the dataset prepared before it opens (calculated fields and their handler).
  db::Dataset& Open(const std::string& Name, const std::string& Sql, const db::Params& Params,
                    const std::function<void(db::Dataset&)>& Prepare);
  db::Dataset* Data(const std::string& Name) const;
  // A text variable of the template (any text: it is handed over as a value).
  void Variable(std::string Name, std::string Value);
  // Loads the template pair and shows the PDF; a template that does not load ends the
  // print after its message.
  void Show(const std::string& Template, int PrinterIndex = -1);
  // The same report as a spreadsheet download.
  void ShowSpreadsheet(const std::string& Template);

 private:
  void show(const std::string& Template, int PrinterIndex, bool spreadsheet);
  // First of the members: the limit is in force before the first statement and given back
  // after the run's own unit has ended.
  db::ScopedAnswerLimit longWork_;
  std::vector<std::pair<std::string, std::unique_ptr<db::Dataset>>> datasets_;
  std::vector<std::pair<std::string, std::string>> variables_;
  // The run's statements read one state of the database without the write lock, a whole
  // store's print beside every till's save; ended (nothing written) once the rows are in.
  db::LongRead read_;
  // Shown while the run's statements keep the person waiting; gone once its rows are in.
  std::unique_ptr<TReadingWindow> reading_;
};

// The key at Index as an integer (0 when missing or null).
long long PrintKey(const db::Params& Keys, size_t Index);
