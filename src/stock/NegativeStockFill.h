#pragma once
// The batches of a store whose balance computed from the documents is negative while the
// stored batch row says otherwise, and the IN lines that fill them on an adjustment voucher.
#include <string>
#include <vector>

#include "platform/db/Money.h"

namespace db {
class Connection;
}

struct TNegativeBatch {
  std::string Item_id;
  int Batch_id = 0;
  int Exp_date = 0;
  Currency Balance;  // from the documents: below 0
  int Unit_id = 0;   // the item's base unit
};

// The candidate batches of the store, by item, batch and expiry: its batch rows, and the
// batches its lines take out of that have no row (read as holding nothing). The balance
// counts, for the batch's store, item, batch and expiry, what came in (receiving, adjustment and
// purchase lines, goods transferred into the store, sales returns where the batch was ever
// brought in, point-of-sale returns) less what went out (outlay, adjustment, transfer and
// sales lines, purchase returns where the batch ever went out, point-of-sale sales), of
// lines not cancelled. Only real batches: a kit holds no stock of its own (its lines move
// its parts), so its row is never one. False, with the database's reason, when the query
// fails.
bool NegativeStockCandidates(db::Connection& c, int Store_id, std::vector<TNegativeBatch>& Out, std::string& Error);
// The same, of the listed items only.
bool NegativeStockCandidates(db::Connection& c, int Store_id, const std::vector<std::string>& Items,
                             std::vector<TNegativeBatch>& Out, std::string& Error);

// The statement behind NegativeStockCandidates. Each of its parts binds the store and then,
// with `items` above 0, that many item ids.
std::string NegativeStockStatement(std::size_t items = 0);
