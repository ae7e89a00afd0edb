#include "mainlink/exchange/ReplayedRemovals.h"

#include "foundation/schema/ChangeLogTriggers.h"
#include "foundation/schema/MasterReferences.h"
#include "mainlink/exchange/KitParts.h"
#include "mainlink/exchange/PackageTexts.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace exchange {
namespace {

// The tables of an item's own rows that the change log carries, each with the column naming
// its item.
const char* OwnerColumn(const std::string& table) {
  for (const char* t : {"Items_units", "Items_prices", "Items_asm", "Items_alter"})
    if (db::SameName(table, t)) return "Item_id";
  if (db::SameName(table, "Items_Barcode")) return "Item_ID";
  return nullptr;
}

// A row as one text: its table and its keys' values, in the log's order.
std::string RowKey(const std::string& table, const std::vector<db::Value>& row) {
  std::string key = db::AsciiLower(table);
  for (const auto& v : row) key += '\x1f' + v.AsString();
  return key;
}
// A change's row: the values it finds it by.
std::string RowKey(const ReplayStatement& st) {
  return RowKey(st.table, ChangeKey(st, st.kind != ReplayStatement::Kind::Insert));
}
// The values it leaves the row with.
std::string NewRowKey(const ReplayStatement& st) { return RowKey(st.table, ChangeKey(st, false)); }

// The tables of an item's own rows that the main stock gives an item anew, with their keys
// in the log's order (prices stay, as a full download leaves a branch's batch prices).
struct OwnRows {
  const char* table;
  const char* keys;
  void (Removals::*dropped)(const std::string&, const std::string&);  // said when one goes
};
constexpr OwnRows kGivenAnew[] = {{"Items_Barcode", "Item_ID, BarCode", &Removals::BarcodeDropped},
                                  {"Items_units", "Item_id, Unit_id", &Removals::UnitDropped},
                                  {"Items_asm", "Item_id, Asm_id", &Removals::PartDropped},
                                  {"Items_alter", "Item_id, Alter_id", &Removals::StandInDropped}};

}  // namespace

std::optional<db::Value> ChangeValue(const ReplayStatement& st, const std::string& column, bool where) {
  std::optional<db::Value> found;
  for (size_t i = 0; i < st.columns.size() && i < st.params.size(); ++i)
    if (db::SameName(st.columns[i], column)) {
      found = st.params[i];
      if (!where) break;
    }
  return found;
}

std::vector<db::Value> ChangeKey(const ReplayStatement& st, bool where) {
  std::vector<db::Value> key;
  for (const auto& t : schema::ChangeLogTables())
    if (db::SameName(t.table, st.table))
      for (const std::string& k : t.keys)
        if (auto v = ChangeValue(st, k, where)) key.push_back(std::move(*v));
  return key;
}

bool ReplayedRemovals::run(const ReplayStatement& st, std::string& why) {
  const db::ExecResult r = c_.exec(st.sql, st.params);
  if (!r.ok) why = r.error;
  return r.ok;
}

std::string ReplayedRemovals::waitsFor(const ReplayStatement& st, long long pid) const {
  const char* owner = OwnerColumn(st.table);
  if (!owner || st.kind != ReplayStatement::Kind::Delete) return {};
  const auto item = ChangeValue(st, owner, true);
  if (!item) return {};
  const auto d = deletedItems_.find(item->AsString());
  return d != deletedItems_.end() && !d->second.empty() && d->second.back() > pid ? item->AsString() : std::string();
}

bool ReplayedRemovals::madeAgain(const ReplayStatement& st, bool runIt, std::string& why) {
  const char* owner = OwnerColumn(st.table);
  if (!owner || st.kind != ReplayStatement::Kind::Insert) return true;
  const auto item = ChangeValue(st, owner);
  if (!item) return true;
  auto w = waiting_.find(item->AsString());
  if (w == waiting_.end()) return true;
  const std::string key = RowKey(st);
  for (auto it = w->second.begin(); it != w->second.end(); ++it)
    if (RowKey(it->st) == key) {
      if (runIt && !run(it->st, why)) return false;
      w->second.erase(it);
      break;
    }
  return true;
}

bool ReplayedRemovals::barcodeGiven(const std::string& holder, const std::string& barcode, bool runIt, bool& ran,
                                    std::string& why) {
  ran = false;
  auto w = waiting_.find(holder);
  if (w == waiting_.end()) return true;
  for (auto it = w->second.begin(); it != w->second.end(); ++it) {
    const auto bc = ChangeValue(it->st, "BarCode", true);
    if (db::SameName(it->st.table, "Items_Barcode") && bc && bc->AsString() == barcode) {
      if (runIt && !run(it->st, why)) return false;
      w->second.erase(it);
      ran = true;
      break;
    }
  }
  return true;
}

void ReplayedRemovals::given(const ReplayStatement& st) {
  // A row of an item made again under a code kept here, which the main stock gives it anew.
  // (Most packages make none again: their changes are not read for it.)
  if (const char* owner = OwnerColumn(st.table);
      owner && !madeAgain_.empty() && st.kind != ReplayStatement::Kind::Delete)
    if (const auto item = ChangeValue(st, owner))
      if (const auto made = madeAgain_.find(item->AsString()); made != madeAgain_.end())
        made->second.insert(NewRowKey(st));
}

bool ReplayedRemovals::notMadeAgain(const std::string& item) {
  madeAgain_.erase(item);
  if (madeAgainAt_.erase(item) && !removals_.Settled(item)) return false;
  return true;
}

ReplayedRemovals::Step ReplayedRemovals::before(const ReplayStatement& st, long long pid, std::string& why) {
  given(st);
  if (st.kind == ReplayStatement::Kind::Delete) return deletion(st, pid, why);
  // A row made again that waits for its deletion: the deletion goes first, as at the main stock.
  if (!madeAgain(st, true, why)) return Step::Failed;
  return values(st, why);
}

bool ReplayedRemovals::replayed(const ReplayStatement& st, long long pid, std::string& why) {
  std::string unused;
  if (st.kind == ReplayStatement::Kind::Delete) {
    if (const std::string item = waitsFor(st, pid); !item.empty())
      waiting_[item].push_back({pid, st});
    else if (db::SameName(st.table, "Items"))
      if (const auto id = ChangeValue(st, "Item_id", true)) {
        waiting_.erase(id->AsString());
        madeAgain_.erase(id->AsString());
        madeAgainAt_.erase(id->AsString());
      }
    return true;
  }
  // An item an earlier run made again, its rows kept here not settled yet: made again here
  // too, and said again (the run cut short said it to nobody).
  if (st.kind == ReplayStatement::Kind::Insert && db::SameName(st.table, "Items"))
    if (const auto id = ChangeValue(st, "Item_id")) {
      const bool pending = removals_.MadeAgainPending(id->AsString());
      if (!removals_.ok()) {
        why = removals_.error();
        return false;
      }
      if (pending) {
        madeAgain_[id->AsString()].clear();
        madeAgainAt_[id->AsString()] = pid;
        removals_.SayMadeAgain("Items", id->AsString());
      }
    }
  given(st);
  madeAgain(st, false, unused);
  // A barcode the change gives was given up by the item deleted later that held it.
  if (!db::SameName(st.table, "Items_Barcode")) return true;
  const auto barcode = ChangeValue(st, "BarCode"), record = ChangeValue(st, "Item_ID", st.kind == ReplayStatement::Kind::Update);
  if (!barcode || barcode->isNull()) return true;
  std::vector<std::string> holders;
  for (const auto& [item, rows] : waiting_)
    if (!record || item != record->AsString()) holders.push_back(item);
  for (const std::string& holder : holders) {
    bool ran = false;
    barcodeGiven(holder, barcode->AsString(), false, ran, unused);
  }
  return true;
}

std::optional<long long> ReplayedRemovals::firstWaiting() const {
  std::optional<long long> first;
  for (const auto& [item, rows] : waiting_)
    for (const Waiting& w : rows)
      if (!first || w.pid < *first) first = w.pid;
  for (const auto& [item, pid] : madeAgainAt_)
    if (!first || pid < *first) first = pid;
  return first;
}

ReplayedRemovals::Step ReplayedRemovals::deletion(const ReplayStatement& st, long long pid, std::string& why) {
  // An item's own row, of an item the package deletes after it: it waits for the item.
  if (const std::string item = waitsFor(st, pid); !item.empty()) {
    waiting_[item].push_back({pid, st});
    return Step::Skip;
  }
  if (!Removals::Guards(st.table)) return Step::Run;
  db::Params key;
  if (db::SameName(st.table, "Items_units")) {
    const auto item = ChangeValue(st, "Item_id", true), unit = ChangeValue(st, "Unit_id", true);
    if (!item || !unit) return Step::Run;
    key = {*item, *unit};
  } else {
    const std::optional<std::string> keyColumn = schema::KeyColumnOf(st.table);
    const auto id = keyColumn ? ChangeValue(st, *keyColumn, true) : std::nullopt;
    if (!id) return Step::Run;
    key = {*id};
  }
  const std::optional<std::string> namedBy = removals_.NamedBy(st.table, key);
  if (!removals_.ok()) {
    why = removals_.error();
    return Step::Failed;
  }
  const bool item = db::SameName(st.table, "Items");
  if (namedBy) {
    // Kept, with its own rows.
    if (item) waiting_.erase(key[0].AsString());
    if (!removals_.Keep(st.table, key, *namedBy)) {
      why = removals_.error();
      return Step::Failed;
    }
    return Step::Skip;
  }
  if (item) {
    // The item goes with every row of its own, those the main stock never had among them, and
    // with the stand-ins naming it: none is left naming nothing.
    waiting_.erase(key[0].AsString());
    if (!notMadeAgain(key[0].AsString()) || !removals_.LetItemGo(key[0].AsString())) {
      why = removals_.error();
      return Step::Failed;
    }
    return Step::Skip;
  }
  return Step::Run;
}

ReplayedRemovals::Step ReplayedRemovals::values(const ReplayStatement& st, std::string& why) {
  const bool items = db::SameName(st.table, "Items"), barcodes = db::SameName(st.table, "Items_Barcode");
  if (db::SameName(st.table, "Items_asm") && st.kind == ReplayStatement::Kind::Insert) {
    const auto kit = ChangeValue(st, "Item_id"), part = ChangeValue(st, "Asm_id");
    if (kit && part) {
      std::string refusal;
      if (!KitPartRefusal(c_, kit->AsString(), part->AsString(), {}, refusal)) {
        why = refusal;
        return Step::Failed;
      }
      if (!refusal.empty()) {
        why = refusal;
        return Step::Refused;
      }
    }
  }
  const bool groups = db::SameName(st.table, "IGroups");
  if (!items && !barcodes && !groups) return Step::Run;
  const std::string keyColumn = items ? "Item_id" : groups ? "Group_id" : "Item_ID";
  const auto record = ChangeValue(st, keyColumn, st.kind == ReplayStatement::Kind::Update);
  if (!record) return Step::Run;
  const std::vector<std::string> columns = items    ? std::vector<std::string>{"Name_a", "Name_e"}
                                           : groups ? std::vector<std::string>{"Group_name"}
                                                    : std::vector<std::string>{"BarCode"};
  for (const std::string& column : columns) {
    const auto value = ChangeValue(st, column);
    if (!value || value->isNull()) continue;
    const db::QueryResult r =
        c_.query("SELECT " + keyColumn + " FROM " + st.table + " WHERE " + column + " = ? AND " + keyColumn + " <> ?",
                 {*value, *record});
    if (!r.ok) {
      why = r.error;
      return Step::Failed;
    }
    if (r.rows.empty()) continue;
    const std::string holder = r.rows[0][0].AsString();
    // Held by a record the main stock deleted (now, or before and kept here): it passes.
    bool deletedThere =
        groups ? removals_.IsKept("IGroups", holder) : deletedItems_.count(holder) || removals_.IsKept("Items", holder);
    if (!removals_.ok()) {
      why = removals_.error();
      return Step::Failed;
    }
    // An item kept here that the main stock made again in this run holds, until the run ends,
    // the barcodes it was kept with: one the main stock did not give it anew is the main
    // stock's to give, as it was the item's before its deletion there.
    if (barcodes && !deletedThere)
      if (const auto made = madeAgain_.find(holder);
          made != madeAgain_.end() && !made->second.count(RowKey(st.table, {db::Value(holder), *value})))
        deletedThere = true;
    if (deletedThere && barcodes) {
      // The main stock took the barcode from an item it deletes later in the package: that
      // row's deletion goes now.
      bool ran = false;
      if (!barcodeGiven(holder, value->AsString(), true, ran, why)) return Step::Failed;
      if (ran) continue;
    }
    if (deletedThere) {
      const bool given = barcodes ? removals_.GiveBarcode(holder, value->AsString(), record->AsString())
                         : groups   ? removals_.GiveGroupName(holder, record->AsString())
                                    : removals_.GiveName(holder, column, record->AsString());
      if (!given) {
        why = removals_.error();
        return Step::Failed;
      }
      continue;
    }
    why = text::ValueTaken(groups ? "IGroups" : "Items", text::Quote(record->AsString()), column, text::Quote(value->AsString()),
                           text::Quote(holder), false, text::Holder::Here);
    return Step::Refused;
  }
  return Step::Run;
}

bool ReplayedRemovals::madeAgainHere(const ReplayStatement& insert, long long pid, std::string& why) {
  if (!Removals::Guards(insert.table)) return true;
  if (db::SameName(insert.table, "Items"))
    if (const auto id = ChangeValue(insert, "Item_id")) {
      // The main stock's item made again starts with none of the rows kept with it here: the
      // rows it is given come after it.
      const bool kept = removals_.IsKept("Items", id->AsString());
      if (!removals_.ok()) {
        why = removals_.error();
        return false;
      }
      if (kept) {
        madeAgain_.try_emplace(id->AsString());
        madeAgainAt_.try_emplace(id->AsString(), pid);
        if (!removals_.MarkMadeAgain(id->AsString())) {
          why = removals_.error();
          return false;
        }
      }
    }
  if (db::SameName(insert.table, "Items_units")) {
    const auto item = ChangeValue(insert, "Item_id"), unit = ChangeValue(insert, "Unit_id");
    if (item && unit && !removals_.UnitMadeAgain(item->AsString(), unit->AsString())) {
      why = removals_.error();
      return false;
    }
    return true;
  }
  const std::optional<std::string> keyColumn = schema::KeyColumnOf(insert.table);
  const auto id = keyColumn ? ChangeValue(insert, *keyColumn) : std::nullopt;
  if (!id) return true;
  if (!removals_.MadeAgain(insert.table, id->AsString())) {
    why = removals_.error();
    return false;
  }
  return true;
}

bool ReplayedRemovals::finish(std::string& why) {
  for (const auto& [item, rows] : waiting_)
    for (const Waiting& w : rows)
      if (!run(w.st, why)) return false;
  waiting_.clear();
  // An item made again has the rows the main stock gave it, as a full download leaves it: a
  // row kept with it that it was not given goes, said (a unit that rows here name stays and is
  // said).
  for (const auto& [item, made] : madeAgain_)
    for (const OwnRows& own : kGivenAnew) {
      const db::QueryResult r = c_.query(std::string("SELECT ") + own.keys + " FROM " + own.table + " WHERE " +
                                             OwnerColumn(own.table) + " = ? ORDER BY " + own.keys,
                                         {item});
      if (!r.ok) {
        why = r.error;
        return false;
      }
      for (const std::vector<db::Value>& row : r.rows) {
        if (made.count(RowKey(own.table, row))) continue;
        const bool unit = db::SameName(own.table, "Items_units");
        if (unit) {
          const db::Params key = {row[0], row[1]};
          const std::optional<std::string> namedBy = removals_.NamedBy(own.table, key);
          // Whoever made it, the main stock does not have it for the item it made again.
          if (namedBy && !removals_.KeepUnitNotAtMain(row[0].AsString(), row[1].AsString(), *namedBy)) {
            why = removals_.error();
            return false;
          }
          if (!removals_.ok()) {
            why = removals_.error();
            return false;
          }
          if (namedBy) continue;
        }
        const std::string second = std::string(own.keys).substr(std::string(own.keys).find(", ") + 2);
        const db::ExecResult d = c_.exec(std::string("DELETE FROM ") + own.table + " WHERE " +
                                             OwnerColumn(own.table) + " = ? AND " + second + " = ?",
                                         {row[0], row[1]});
        if (!d.ok) {
          why = d.error;
          return false;
        }
        (removals_.*own.dropped)(item, row[1].AsString());
      }
    }
  for (const auto& [item, pid] : madeAgainAt_)
    if (!removals_.Settled(item)) {
      why = removals_.error();
      return false;
    }
  madeAgain_.clear();
  madeAgainAt_.clear();
  return true;
}

}  // namespace exchange
