#include "engines/stock/ItemFacts.h"

#include <cstdint>
#include <unordered_map>

#include "engines/stock/SessionStock.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadFailure.h"

namespace {

// The reads kept on this thread, with what they were read under. A session's events may
// run on any worker, and the key says whether what a thread kept still holds.
struct TKept {
  std::uint64_t conn = 0, others = 0, writes = 0;
  bool inUnit = false;
  std::unordered_map<std::string, TItemFacts> items;
};
thread_local TKept kept;

constexpr std::size_t kMaxKept = 256;

bool Flag(const db::Value& v) { return !v.isNull() && v.AsInteger() != 0; }

constexpr const char* kFactsSql =
    "SELECT Can_sell, Can_buy, Is_asm, Has_VAT, Use_date, Name_a, Name_e FROM Items WHERE Item_id = ?";

// Forgets what no longer holds on c: true when what is kept was read under what c reads now.
bool StillHolds(db::Connection& c) {
  const std::uint64_t others = c.othersVersion(), writes = c.tableWriteCount("Items");
  const bool inUnit = c.inUnitOfWork();
  if (kept.conn == c.serial() && kept.others == others && kept.writes == writes && kept.inUnit == inUnit) return true;
  kept.items.clear();
  kept.conn = c.serial();
  kept.others = others;
  kept.writes = writes;
  kept.inUnit = inUnit;
  return false;
}

}  // namespace

bool KeptItemFacts(db::Connection& c, const std::string& Item_id, TItemFacts& Facts) {
  if (!StillHolds(c)) return false;
  const auto it = kept.items.find(Item_id);
  if (it == kept.items.end()) return false;
  Facts = it->second;
  return true;
}

bool ReadItemFacts(db::Connection& c, const std::string& Item_id, TItemFacts& Facts) {
  if (KeptItemFacts(c, Item_id, Facts)) return true;
  if (kept.items.size() >= kMaxKept) kept.items.clear();
  Facts = TItemFacts{};
  const auto r = c.query(kFactsSql, {Item_id});
  if (!r.ok) return false;
  if (!r.rows.empty()) {
    const auto& row = r.rows[0];
    Facts.Exists = true;
    Facts.CanSell = Flag(row[0]);
    Facts.CanBuy = Flag(row[1]);
    Facts.IsKit = Flag(row[2]);
    Facts.HasVat = Flag(row[3]);
    Facts.UseDate = Flag(row[4]);
    Facts.Name_a = row[5].AsString();
    Facts.Name_e = row[6].AsString();
  }
  kept.items.emplace(Item_id, Facts);
  return true;
}

TItemFacts ItemFactsRead(db::Connection& c, const std::string& Item_id) {
  TItemFacts facts;
  if (!ReadItemFacts(c, Item_id, facts)) throw db::DatabaseReadError(c.lastError(), kFactsSql);
  return facts;
}

TItemFacts SessionItemFacts(const std::string& Item_id) {
  db::Connection* c = SessionDb();
  return c ? ItemFactsRead(*c, Item_id) : TItemFacts{};
}
