#pragma once
// The record of the link's operations, on both sides of the link: one Operation_Log row per
// outcome of a download or an upload (its store, date, time, the link's user name, the
// operation and whether it was done), and the operation log lines around each operation.
#include <string>

namespace db {
class Connection;
}

// What a row records as its operation.
enum class TLinkOperationId : int {
  LackingRequest = 1,
  AllItemsData = 4,
  ItemsDataChanges = 5,
  StoresData = 6,
  AllItemsStock = 7,
  ItemsStockChanges = 8,
};

// The time of day now as hhmm.
int NowIntTimeHhmm();

// Inserts the row: Store_Id, today, now, UserName, the operation and its status (-1 when
// Done, 0 when it failed). False with the database's reason in error.
bool InsertOperationLogRow(db::Connection& c, int Store_Id, const std::string& UserName, TLinkOperationId Operation,
                           bool Done, std::string& error);

// Appends a line to the operation log of a files folder; a log that cannot be written never
// stops an operation. An empty folder writes nothing.
void LinkLogLine(const std::string& filesFolder, const std::string& line);
