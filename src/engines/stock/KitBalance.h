#pragma once
// What a kit's parts in a store make of it. A kit holds no stock of its own and its parts
// leave their own batches whatever the kit line names (KitLine.h), so a part counts with
// everything it holds in the store: the batch rows holding stock, as a kit line takes them.
#include <string>

#include "platform/db/Money.h"

namespace db {
class Connection;
}

// Kits: the whole kits of Kit_id the parts in store Store_id make, the fewest any part
// allows (each part as often as the kit takes it, through kits inside kits). A kit without
// parts, or nested deeper than the engine follows, makes none. False when a read failed.
bool ReadKitsHeld(db::Connection& C, int Store_id, const std::string& Kit_id, Currency& Kits);
