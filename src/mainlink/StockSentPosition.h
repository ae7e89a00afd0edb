#pragma once
// Where the stock changes this branch sent of one store stand: the last change of that store
// the main stock took. The changes of all the branch's stores are numbered in one log, so each
// store keeps its own position (an Options row of user -1): a branch whose settings name one
// store and then another sends each from where its own stood, and no store's changes pass
// unsent below the other's. The settings record's single position (Items_Stock_Log_P_ID)
// follows the store sent last.
#include <string>

class Tx11AdoConnection;

namespace db {
class Connection;
}

// Read without writing. A store without a row of its own starts where every store stood when
// the first store's row was kept (the single position a branch kept before, for whichever
// store its settings named; so a store sends no change older than that again, as before, and
// every later one), or at the settings record's position while no store has a row. False
// with the database's words in `error`.
bool ReadStockSent(db::Connection& c, int store, int single, int& position, std::string& error);

// Keeps `position` as the store's, in the caller's unit; the first store's row keeps `single`
// (the settings record's position before it) as where the stores without a row start. False
// with the database's words in `error`.
bool KeepStockSent(Tx11AdoConnection& conn, int store, int position, int single, std::string& error);
