/*
 * Carries deletions made at the main stock over to a receiver that may still use the records.
 * RemovedSelect and RemovedStatement pick deletions out of the change log, and ReadRemoved turns
 * those in a package into sets of numbers. PackageRemovals then works around the writing of the
 * package: prepare() loads what earlier imports kept, beforeGroups() and beforeRows() clear names
 * and barcodes the package needs, mayRemove() judges single rows, and afterRows() settles groups
 * and units. A record that rows here still name is kept and noted; otherwise it goes. Every step
 * relies on the sets prepare() filled.
 */
#include "mainlink/exchange/PackageRemovals.h"

#include <algorithm>
#include <vector>

#include "mainlink/exchange/ChangeReplay.h"
#include "mainlink/exchange/PackageTexts.h"
#include "mainlink/exchange/ReplayedRemovals.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace exchange {
namespace {

// The record's number follows the prefix in Option_name, so "MainDeleted:Items:15" notes item 15.
// The three prefixes share no beginning beyond "MainDeleted:", so each query finds its own kind.
constexpr const char* kNotePrefix = "MainDeleted:Items:";
constexpr const char* kGroupNotePrefix = "MainDeleted:IGroups:";
constexpr const char* kUnitNotePrefix = "MainDeleted:LUnit:";

bool Exec(db::Connection& c, const std::string& sql, const db::Params& params, std::string& why) {
  const db::ExecResult r = c.exec(sql, params);
  // Written only on failure, so an earlier text in `why` survives a success.
  if (!r.ok) why = r.error;
  return r.ok;
}

std::vector<std::string> Sorted(const std::unordered_set<std::string>& set) {
  // A hash set has no fixed order; sorting makes every run treat the records in the same one. The
  // order is that of text, so "10" comes before "9".
  std::vector<std::string> v(set.begin(), set.end());
  std::sort(v.begin(), v.end());
  return v;
}

// A number of a unit or group as the database takes it.
db::Value Number(const std::string& text) { return db::Value(static_cast<long long>(ParseInt(text).value_or(0))); }

// The records the main stock's deletions name, each by its number.
struct RemovedRecords {
  const char* table;
  const char* key;
  // Says which set of RemovedAtMain the table fills, so one loop serves all three tables.
  std::unordered_set<std::string> RemovedAtMain::*set;
};
constexpr RemovedRecords kRemovedRecords[] = {{"Items", "Item_id", &RemovedAtMain::items},
                                              {"LUnit", "Item_id", &RemovedAtMain::units},
                                              {"IGroups", "Group_id", &RemovedAtMain::groups}};

// The rows of an item (or kit) the main stock's deletions name, by the item and the row's own
// value, and what is said when such a row that the main stock never removed goes (the branch
// added it).
struct RemovedRows {
  const char* table;
  const char* owner;
  const char* row;
  std::set<std::pair<std::string, std::string>> RemovedAtMain::*set;
  // The Removals method that reports the row, called by mayRemove only when the row is not in the
  // set above.
  void (Removals::*dropped)(const std::string&, const std::string&);
};
constexpr RemovedRows kRemovedRows[] = {
    {"Items_Barcode", "Item_ID", "BarCode", &RemovedAtMain::barcodes, &Removals::BarcodeDropped},
    {"Items_alter", "Item_id", "Alter_id", &RemovedAtMain::standIns, &Removals::StandInDropped},
    {"Items_units", "Item_id", "Unit_id", &RemovedAtMain::itemUnits, &Removals::UnitDropped},
    {"Items_asm", "Item_id", "Asm_id", &RemovedAtMain::parts, &Removals::PartDropped}};

}  // namespace

const char* RemovedSelect() {
  // Built once from the two tables above, so a table added there is also looked for in the log.
  // Being static, it keeps the returned pointer valid.
  static const std::string select = [] {
    std::string out = "Select Seq_Id, SQL_Batch From Items_Log Where Seq_Id <= ? And (";
    const auto like = [&](const char* statement, const std::string& table, const char* next) {
      std::string escaped;
      // "_" stands for any one character in a LIKE pattern, so Items_units is written Items!_units
      // to match only itself.
      for (const char ch : table) escaped += ch == '_' ? std::string("!_") : std::string(1, ch);
      // The letter after the table's name is the start of WHERE or SET. With it, "DELETE FROM
      // Items W%" does not also match a deletion from Items_Barcode.
      out += std::string("SQL_Batch Like '") + statement + " " + escaped + " " + next + "%' Escape '!' Or ";
    };
    for (const RemovedRecords& r : kRemovedRecords) like("DELETE FROM", r.table, "W");
    for (const RemovedRows& r : kRemovedRows) like("DELETE FROM", r.table, "W");
    // A barcode changed or moved is the removal of the row it was (RemovedStatement).
    like("UPDATE", "Items_Barcode", "S");
    // Cuts the four characters of the last " Or ".
    out.resize(out.size() - 4);
    // Log order, so the deletions are read in the order they happened.
    return out + ") Order By Seq_Id";
  }();
  return select.c_str();
}

std::optional<std::string> RemovedStatement(const std::string& logged) {
  std::string why;
  ReplayStatement st;
  if (!ParseChange(logged, ChangeLog::Items, st, why)) return std::nullopt;
  // A deletion is already in the form wanted and goes out unchanged.
  if (st.kind == ReplayStatement::Kind::Delete) return logged;
  if (st.kind != ReplayStatement::Kind::Update || !db::SameName(st.table, "Items_Barcode")) return std::nullopt;
  // A barcode changed, or moved to another item: the row the update found is no longer there,
  // as if deleted. Said as the deletion of that row, found by the update's own WHERE.
  const std::vector<db::Value> before = ChangeKey(st, true), after = ChangeKey(st, false);
  // Without both parts of the key the row cannot be told, so nothing is said to be removed.
  if (before.size() != 2 || after.size() != 2) return std::nullopt;
  // An update that leaves item and barcode as they were removes no row.
  if (before[0].AsString() == after[0].AsString() && before[1].AsString() == after[1].AsString()) return std::nullopt;
  // The WHERE is the statement's last clause; a value may hold the word, so each place is tried
  // until the deletion finds the same row.
  for (size_t at = logged.find(" WHERE "); at != std::string::npos; at = logged.find(" WHERE ", at + 1)) {
    const std::string deletion = "DELETE FROM Items_Barcode" + logged.substr(at);
    ReplayStatement d;
    // A cut that began inside a quoted value either does not parse or finds another key, and the
    // next place is tried.
    if (!ParseChange(deletion, ChangeLog::Items, d, why) || d.kind != ReplayStatement::Kind::Delete) continue;
    const std::vector<db::Value> found = ChangeKey(d, true);
    if (found.size() == 2 && found[0].AsString() == before[0].AsString() && found[1].AsString() == before[1].AsString())
      return deletion;
  }
  return std::nullopt;
}

const std::vector<Column>& RemovedColumns() {
  // ReadRemoved reads the same two attributes, P and S, by name.
  static const std::vector<Column> columns = {{"P", "P_Id", AttrKind::Int, NullForm::Required},
                                              {"S", "SQL_Batch", AttrKind::Text, NullForm::Required}};
  return columns;
}

bool ReadRemoved(pugi::xml_node part, long long held, RemovedAtMain& out, std::string& why) {
  const std::vector<pugi::xml_node> rows = Elements(part);
  // RN is the row count the sender wrote. When present it must match, so RN "12" with 11 rows
  // refuses the part as incomplete; a part without RN is not counted.
  if (const pugi::xml_attribute rn = part.attribute("RN")) {
    const std::optional<int64_t> said = ParseInt(rn.value());
    if (!said || *said != static_cast<int64_t>(rows.size())) {
      why = text::PartRowCount(kRemovedPart, rn.value(), rows.size());
      return false;
    }
  }
  int n = 0;
  for (pugi::xml_node row : rows) {
    // Rows are numbered from 1 in the messages.
    ++n;
    int64_t pid = 0;
    std::string sql, error;
    if (!ReadInt(row, "P", pid, error) || !ReadText(row, "S", sql, error)) {
      why = text::InRow(kRemovedPart, n, error);
      return false;
    }
    ReplayStatement st;
    // Tested before the position below, so a statement that is no deletion refuses the part even
    // when its change was already taken.
    if (!ParseChange(sql, ChangeLog::Items, st, error) || st.kind != ReplayStatement::Kind::Delete) {
      why = text::InRow(kRemovedPart, n, text::NotReplayable(pid));
      return false;
    }
    if (pid <= held) continue;  // taken with the changes before
    // A table found in neither list adds nothing and is no error.
    for (const RemovedRecords& r : kRemovedRecords)
      if (db::SameName(st.table, r.table))
        if (const auto v = ChangeValue(st, r.key, true)) (out.*r.set).insert(v->AsString());
    for (const RemovedRows& r : kRemovedRows)
      if (db::SameName(st.table, r.table)) {
        const auto owner = ChangeValue(st, r.owner, true), value = ChangeValue(st, r.row, true);
        // Such a row is known only by the pair; a deletion that names just the item is not entered
        // here.
        if (owner && value) (out.*r.set).insert({owner->AsString(), value->AsString()});
      }
  }
  return true;
}

bool PackageRemovals::prepare(db::Connection& c, const RemovedAtMain& removed, std::string& why) {
  // Only the address is kept, so the caller's sets must live as long as this object uses them.
  removed_ = &removed;
  const db::QueryResult r = c.query("Select Option_name From Options Where User_id = -1 And Option_name Like ?",
                                    {std::string(kNotePrefix) + "%"});
  if (!r.ok) {
    why = r.error;
    return false;
  }
  // The prefix has 18 characters, so what follows from there is the item's number.
  const size_t prefix = std::string(kNotePrefix).size();
  for (const auto& row : r.rows) noted_.insert(row[0].AsString().substr(prefix));
  // Items removed now together with those kept from before: {3, 5} and {5, 9} give {3, 5, 9}.
  passing_ = removed.items;
  passing_.insert(noted_.begin(), noted_.end());
  struct Noted {
    const char* prefix;
    std::unordered_set<std::string>* into;
  };
  // Groups and units are noted in the same way as items, each kind in its own set.
  for (const Noted& n : {Noted{kGroupNotePrefix, &notedGroups_}, Noted{kUnitNotePrefix, &notedUnits_}}) {
    const db::QueryResult g = c.query("Select Option_name From Options Where User_id = -1 And Option_name Like ?",
                                      {std::string(n.prefix) + "%"});
    if (!g.ok) {
      why = g.error;
      return false;
    }
    const size_t at = std::string(n.prefix).size();
    for (const auto& row : g.rows) n.into->insert(row[0].AsString().substr(at));
  }
  // beforeGroups walks this union, since a group kept by an earlier import can hold a name the
  // package needs as well as one removed now.
  passingGroups_ = removed.groups;
  passingGroups_.insert(notedGroups_.begin(), notedGroups_.end());
  // Units of items kept earlier, which afterRows compares with what the package brings.
  if (!removals_.KeptItemUnits(notedItemUnits_)) {
    why = removals_.error();
    return false;
  }
  return true;
}

bool PackageRemovals::beforeGroups(db::Connection& c, const std::unordered_set<std::string>& broughtGroups,
                                   const std::unordered_map<std::string, std::string>& names, std::string& why) {
  for (const std::string& id : Sorted(passingGroups_)) {
    // The package writes this group itself, so its name is the package's matter.
    if (broughtGroups.count(id)) continue;
    const db::Value number = Number(id);
    const db::QueryResult here = c.query("Select Group_name From IGroups Where Group_id = ?", {number});
    if (!here.ok) {
      why = here.error;
      return false;
    }
    // Already gone, or never here.
    if (here.rows.empty()) continue;
    const auto to = names.find(here.rows[0][0].AsString());
    // `names` leads from a group's name to the package's group of that name. If group 4 here is
    // "Tools" and the package gives "Tools" to group 9, the two would clash; with no such group, 4
    // is left for afterRows.
    if (to == names.end() || to->second == id) continue;
    // Its name goes to a group of the package: it goes now, or stays and gives the name up.
    if (!notedGroups_.count(id)) {
      // A group noted earlier is already kept, so only a new one is asked about.
      const std::optional<std::string> namedBy = removals_.NamedBy("IGroups", {number});
      if (!removals_.ok()) {
        why = removals_.error();
        return false;
      }
      if (!namedBy) {
        // With the row gone the name is free, so there is nothing to give up.
        if (!Exec(c, "Delete From IGroups Where Group_id = ?", {number}, why)) return false;
        continue;
      }
      if (!removals_.Keep("IGroups", {number}, *namedBy)) {
        why = removals_.error();
        return false;
      }
    }
    // Reached by groups kept earlier and those kept just now; both free the name before the
    // package's groups are written.
    if (!removals_.GiveGroupName(id, to->second)) {
      why = removals_.error();
      return false;
    }
  }
  return true;
}

bool PackageRemovals::beforeRows(
    db::Connection& c, const std::unordered_set<std::string>& broughtItems,
    const std::unordered_map<std::string, std::unordered_map<std::string, std::string>>& names,
    const std::unordered_map<std::string, std::string>& barcodes, std::string& why) {
  std::unordered_set<std::string> kept, madeAgain;
  // Noted items are split: those the package brings again give up only barcodes, the others names
  // as well.
  for (const std::string& id : Sorted(noted_)) (broughtItems.count(id) ? madeAgain : kept).insert(id);
  if (removed_)
    for (const std::string& id : Sorted(removed_->items)) {
      // An item deleted and then made again at the main stock comes with the package, so its
      // deletion no longer counts.
      if (broughtItems.count(id)) continue;
      const db::QueryResult here = c.query("Select Count(*) From Items Where Item_id = ?", {id});
      if (!here.ok) {
        why = here.error;
        return false;
      }
      // Nothing to remove, and no note is made for an item that is not here.
      if (here.scalar().AsInteger() == 0) continue;
      const std::optional<std::string> namedBy = removals_.NamedBy("Items", {db::Value(id)});
      // An empty answer from NamedBy can also mean the question failed, so ok() is checked before
      // the item is let go.
      if (!removals_.ok()) {
        why = removals_.error();
        return false;
      }
      if (namedBy) {
        if (!removals_.Keep("Items", {db::Value(id)}, *namedBy)) {
          why = removals_.error();
          return false;
        }
        // It joins the items kept before, so the loop below frees its names and barcodes too.
        kept.insert(id);
        continue;
      }
      if (!removals_.LetItemGo(id)) {
        why = removals_.error();
        return false;
      }
    }
  // A barcode an item kept here holds that the package gives to another of its records passes.
  auto giveBarcodes = [&](const std::string& id) {
    // All the item's barcodes are read before any is given away, so the list is not changed while
    // it is walked.
    const db::QueryResult codes = c.query("Select BarCode From Items_Barcode Where Item_ID = ?", {id});
    if (!codes.ok) {
      why = codes.error;
      return false;
    }
    for (const auto& row : codes.rows) {
      const auto to = barcodes.find(row[0].AsString());
      // A barcode the package gives to this same item is no clash and stays.
      if (to != barcodes.end() && to->second != id && !removals_.GiveBarcode(id, row[0].AsString(), to->second)) {
        why = removals_.error();
        return false;
      }
    }
    return true;
  };
  // So does one of an item kept here that the package makes again (its names are the package's).
  for (const std::string& id : Sorted(madeAgain))
    if (!giveBarcodes(id)) return false;
  // What the kept items hold that the package gives to its own records passes.
  for (const std::string& id : Sorted(kept)) {
    const db::QueryResult item = c.query("Select Name_a, Name_e From Items Where Item_id = ?", {id});
    if (!item.ok) {
      why = item.error;
      return false;
    }
    // A noted item may have no row any more; then it has no names to give.
    if (!item.rows.empty()) {
      const char* columns[] = {"Name_a", "Name_e"};
      for (size_t i = 0; i < 2; ++i) {
        // Each name column is compared only with the package's values for that column, so the same
        // text in the other column is no clash.
        const auto byValue = names.find(columns[i]);
        if (byValue == names.end()) continue;
        const auto to = byValue->second.find(item.rows[0][i].AsString());
        // GiveName gets the number of the package's record, the one that takes the name over.
        if (to != byValue->second.end() && to->second != id && !removals_.GiveName(id, columns[i], to->second)) {
          why = removals_.error();
          return false;
        }
      }
    }
    if (!giveBarcodes(id)) return false;
  }
  return true;
}

// Says whether a row the package lacks may be deleted. False has two meanings: with `why` set
// something failed, with `why` untouched the row simply stays.
bool PackageRemovals::mayRemove(const std::string& table, const db::Params& key, std::string& why) {
  // The rows guarded here are known by owner and value; a shorter key cannot be one of them.
  if (key.size() < 2) return true;
  for (const RemovedRows& r : kRemovedRows) {
    if (!db::SameName(table, r.table)) continue;
    const std::pair<std::string, std::string> row{key[0].AsString(), key[1].AsString()};
    // Tells a row the main stock deleted from one it never had, which the branch added itself.
    const bool removedAtMain = removed_ && (removed_->*r.set).count(row);
    if (Removals::Guards(r.table)) {
      // An item's unit that rows here name stays.
      const std::optional<std::string> namedBy = removals_.NamedBy(table, key);
      if (!removals_.ok()) {
        why = removals_.error();
        return false;
      }
      if (namedBy) {
        // Remembered for afterRows, which must not announce this unit as made again.
        keptItemUnits_.insert(row);
        // Both ways the unit stays; what differs is the reason recorded, deleted at the main stock
        // or never there.
        const bool kept = removedAtMain ? removals_.Keep(table, key, *namedBy)
                                        : removals_.KeepUnitNotAtMain(row.first, row.second, *namedBy);
        if (!kept) why = removals_.error();
        return false;
      }
    }
    // Only the loss of a row added here is reported, as the main stock's own deletions are
    // expected.
    if (!removedAtMain) (removals_.*r.dropped)(row.first, row.second);
    return true;
  }
  return true;
}

bool PackageRemovals::afterRows(db::Connection& c, const std::unordered_set<std::string>& broughtItems,
                                const std::unordered_set<std::string>& broughtUnits,
                                const std::unordered_set<std::string>& broughtGroups, std::string& why) {
  struct Master {
    const char* table;
    const char* key;
    const std::unordered_set<std::string>* removed;
    const std::unordered_set<std::string>* brought;
  };
  // Groups and units wait until the rows are written, because those rows may have dropped the last
  // mention of them or brought a new one.
  if (removed_)
    for (const Master& m : {Master{"IGroups", "Group_id", &removed_->groups, &broughtGroups},
                            Master{"LUnit", "Item_id", &removed_->units, &broughtUnits}})
      for (const std::string& id : Sorted(*m.removed)) {
        // Brought by the package again, so it stays.
        if (m.brought->count(id)) continue;
        const db::Value number = Number(id);
        const db::QueryResult here =
            c.query(std::string("Select Count(*) From ") + m.table + " Where " + m.key + " = ?", {number});
        if (!here.ok) {
          why = here.error;
          return false;
        }
        // Also passes over groups that beforeGroups has already deleted.
        if (here.scalar().AsInteger() == 0) continue;
        const std::optional<std::string> namedBy = removals_.NamedBy(m.table, {number});
        if (!removals_.ok()) {
          why = removals_.error();
          return false;
        }
        // Still named by rows here: deleting it would leave them pointing at nothing, so it is
        // kept with a note.
        if (namedBy) {
          if (!removals_.Keep(m.table, {number}, *namedBy)) {
            why = removals_.error();
            return false;
          }
          continue;
        }
        if (!Exec(c, std::string("Delete From ") + m.table + " Where " + m.key + " = ?", {number}, why)) return false;
      }
  // The records the package brings are the main stock's again, no longer kept as deleted
  // there (and said).
  struct Brought {
    const char* master;
    const std::unordered_set<std::string>* noted;
    const std::unordered_set<std::string>* brought;
  };
  // Only a record both noted earlier and brought now is told to MadeAgain. With items 3 and 5
  // noted and 5 and 8 brought, that is 5 alone.
  for (const Brought& b : {Brought{"Items", &noted_, &broughtItems}, Brought{"IGroups", &notedGroups_, &broughtGroups},
                           Brought{"LUnit", &notedUnits_, &broughtUnits}})
    for (const std::string& id : Sorted(*b.noted))
      if (b.brought->count(id) && !removals_.MadeAgain(b.master, id)) {
        why = removals_.error();
        return false;
      }
  // So are the units of brought items that the package holds again: a unit the package lacks
  // was kept again by mayRemove.
  for (const auto& [item, unit] : notedItemUnits_)
    if (broughtItems.count(item) && !keptItemUnits_.count({item, unit}) && !removals_.UnitMadeAgain(item, unit)) {
      // Here the item was brought, the unit had been noted, and mayRemove did not keep it in this
      // import.
      why = removals_.error();
      return false;
    }
  return true;
}

}  // namespace exchange
