#pragma once
// What the stock engine and the line editors ask of an item (does it exist, may it be
// sold or bought, is it a kit, does it carry VAT or batches, its names), read in one
// statement. A read is kept for as long as it cannot have gone stale: on the connection it
// was read on, while no other connection can have committed since (on PostgreSQL, within
// one unit of work) and this connection wrote nothing to Items. So a unit of work asks the
// database about an item once, however many checks and postings ask about it.
#include <string>

namespace db {
class Connection;
}

struct TItemFacts {
  bool Exists = false;
  bool CanSell = false;
  bool CanBuy = false;
  bool IsKit = false;
  bool HasVat = false;
  bool UseDate = false;
  std::string Name_a, Name_e;
};

// The item's facts; false (and Facts as of a missing item) when they cannot be read.
bool ReadItemFacts(db::Connection& c, const std::string& Item_id, TItemFacts& Facts);

// The item's facts as this thread keeps them from a read that still holds on c, without a
// statement; false when none is kept (the caller asks, or does without them).
bool KeptItemFacts(db::Connection& c, const std::string& Item_id, TItemFacts& Facts);

// The same for a caller that acts on the answer: facts that cannot be read throw the failed
// read (db::DatasetError), never read as a missing item.
TItemFacts ItemFactsRead(db::Connection& c, const std::string& Item_id);

// ItemFactsRead on the session's connection; as of a missing item when there is none.
TItemFacts SessionItemFacts(const std::string& Item_id);
