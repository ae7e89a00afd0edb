/*
 * Records link operations as database rows and as log lines. The insert does not commit: the
 * caller does, after any rollback, or the row is lost with it.
 */
#include "mainlink/LinkOperationLog.h"

#include <ctime>

#include "foundation/routines/Dates.h"
#include "foundation/routines/OperationLog.h"
#include "platform/db/Connection.h"

int NowIntTimeHhmm() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // 22:45 gives 22 * 100 + 45 = 2245, and 00:05 gives 5.
  return local.tm_hour * 100 + local.tm_min;
}

bool InsertOperationLogRow(db::Connection& c, int Store_Id, const std::string& UserName, TLinkOperationId Operation,
                           bool Done, std::string& error) {
  const auto r = c.exec(
      "Insert Into Operation_Log (Store_Id, Operation_date, Operation_Time, User_Name, Operation_Id, Operation_Status) "
      "Values (?, ?, ?, ?, ?, ?)",
      {Store_Id, TodayIntDate(), NowIntTimeHhmm(), UserName, static_cast<int>(Operation), Done ? -1 : 0});
  // On success error keeps what the caller had in it, so test the result instead.
  if (!r.ok) error = r.error;
  return r.ok;
}

void LinkLogLine(const std::string& filesFolder, const std::string& line) {
  if (filesFolder.empty()) return;
  try {
    WriteLogIn(filesFolder, line);
  } catch (const std::exception&) {
  }
}
