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

// Read without writing. A store without a row of its own starts from the settings record's
// position when no store has one yet (a branch that kept a single position, for the store its
// settings named), else from the first change: the main stock skips what it already holds of
// the store. False with the database's words in `error`.
bool ReadStockSent(db::Connection& c, int store, int single, int& position, std::string& error);

// Keeps `position` as the store's, in the caller's unit. False with the database's words.
bool KeepStockSent(Tx11AdoConnection& conn, int store, int position, std::string& error);
