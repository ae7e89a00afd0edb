#pragma once
// The stock engine and connection of the session served by this thread (null when there is
// no session or it has not opened its database yet).
class TTStock;
namespace db {
class Connection;
}

TTStock* SessionStock();
db::Connection* SessionDb();
