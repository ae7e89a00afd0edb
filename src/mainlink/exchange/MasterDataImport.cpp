// Reading the master-data package into the branch. The whole package is checked first,
// reading only, so a package refused for anything it holds changes nothing; then its rows
// are written a slice at a time, each slice a unit of its own, so the other users' saves go
// through between two slices whatever the size of the package. Every row is a master's
// current state at the main stock, matched by its key: a download that stops part way keeps
// what its slices wrote, and running it again completes it.
#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/ItemChangeSlices.h"
#include "mainlink/exchange/KitParts.h"
#include "mainlink/exchange/MasterDataTables.h"
#include "mainlink/exchange/NamedRecords.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageRemovals.h"
#include "mainlink/exchange/PackageTexts.h"
#include "mainlink/exchange/PackageXml.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/LongTask.h"
#include "platform/sys/TextCharacters.h"

using namespace exchange;

namespace {

// The Options row (user -1) of the last item change the branch holds; the item-change
// reader moves it too.
constexpr const char* kItemsLogPosition = "Items_Log_P_ID";

// Rows a slice writes: about half a second on SQLite under load, far below the limit a
// save waits within.
constexpr int kSliceRows = 10000;

// One download of all items data at a time in this server: two written slice by slice side
// by side would leave rows of the older package over rows of the newer.
std::mutex downloading;

// A record as a refusal names it: the value of its first key column, as a refusal quotes it.
std::string RecordName(pugi::xml_node row, const MasterTable& t) {
  for (const Column& c : t.columns)
    if (db::SameName(c.column, t.keys.front())) return text::Quote(row.attribute(c.attr).value());
  return {};
}

const Column* ColumnNamed(const MasterTable& t, const std::string& name) {
  for (const Column& c : t.columns)
    if (db::SameName(c.column, name)) return &c;
  return nullptr;
}

size_t ColumnIndex(const MasterTable& t, const std::string& name) {
  for (size_t i = 0; i < t.columns.size(); ++i)
    if (db::SameName(t.columns[i].column, name)) return i;
  return t.columns.size();
}

// A row's key as one text: its key columns' values in order.
std::string KeyText(const MasterTable& t, const db::Params& values) {
  std::string k;
  for (const std::string& key : t.keys) k += values[ColumnIndex(t, key)].AsString() + '\x1f';
  return k;
}

// One child of the package as it is written: its table, its rows, what its columns take and
// the key of each row.
struct Part {
  const MasterTable* table;
  pugi::xml_node child;
  std::vector<pugi::xml_node> rows;
  std::vector<ColumnRule> rules;
  std::unordered_set<std::string> keys;
  // For rows owned by a record (an item's barcodes): the records the package brings, whose
  // rows here the package replaces.
  const std::unordered_set<std::string>* owners = nullptr;
};

// Why the database would refuse the part's rows on a column that holds each value once: a
// row gives such a column the value of a record the package does not bring (one the
// database keeps beside the package's rows) or the value another row of the package gives
// too. Empty when no row does. A value that moves between records the package brings is
// free: they take the package's values; so is a value of an item the main stock deleted. Read
// on the database as it stands, outside any unit.
// A value held here by an item in `passing` (deleted at the main stock) passes to the package.
// A name held here by a group in `passingGroups` (deleted at the main stock) passes likewise.
std::string FindTaken(db::Connection& c, const Part& p, bool partWay, const std::unordered_set<std::string>& passing,
                      const std::unordered_set<std::string>& passingGroups) {
  const MasterTable& t = *p.table;
  const size_t owner = t.ownedBy ? ColumnIndex(t, t.ownedBy) : t.columns.size();
  for (const std::string& unique : t.uniques) {
    const Column* u = ColumnNamed(t, unique);
    if (!u) continue;
    std::string select;
    for (const std::string& key : t.keys) select += key + ", ";
    const db::QueryResult r = c.query("Select " + select + unique + " From " + t.tn);
    if (!r.ok) return {};
    struct Holder {
      std::string key, name;
      bool here;  // a record of this side, not of the package
    };
    std::unordered_map<std::string, Holder> holder;
    const bool items = db::SameName(t.tn, "Items") || db::SameName(t.tn, "Items_Barcode");
    std::unordered_set<std::string> kept;
    for (const auto& row : r.rows) {
      std::string key;
      for (size_t i = 0; i < t.keys.size(); ++i) key += row[i].AsString() + '\x1f';
      kept.insert(key);
      // A record the package brings again takes the package's value.
      if (t.updatesExisting && p.keys.count(key)) continue;
      // A row of a record the package brings that the package lacks is removed.
      if (p.owners && owner < t.columns.size() && !p.keys.count(key)) {
        const size_t k = static_cast<size_t>(std::find(t.keys.begin(), t.keys.end(), t.ownedBy) - t.keys.begin());
        if (k < t.keys.size() && p.owners->count(row[k].AsString())) continue;
      }
      // An item the main stock deleted gives its values up.
      if (items && passing.count(row[0].AsString())) continue;
      if (db::SameName(t.tn, "IGroups") && passingGroups.count(row[0].AsString())) continue;
      holder[row[t.keys.size()].AsString()] = {key, text::Quote(row[0].AsString()), true};
    }
    std::vector<size_t> keyColumns;
    for (const std::string& key : t.keys) keyColumns.push_back(ColumnIndex(t, key));
    db::Params values(t.columns.size());
    for (pugi::xml_node row : p.rows) {
      std::string why;
      for (size_t i : keyColumns) ReadColumn(row, t.columns[i], values[i], why);
      const std::string key = KeyText(t, values);
      // A row that exists is left alone where rows are only added.
      if (!t.updatesExisting && kept.count(key)) continue;
      const std::string value = row.attribute(u->attr).value();
      const auto it = holder.find(value);
      if (it != holder.end() && it->second.key != key)
        return text::ValueTaken(t.tn, RecordName(row, t), unique, text::Quote(value), it->second.name, partWay,
                                it->second.here ? text::Holder::HereNotSent : text::Holder::Package);
      holder[value] = {key, RecordName(row, t), false};
    }
  }
  return {};
}

// What the writing of a part does besides its rows, worked out when it starts: the rows here
// the package replaces (removed first), and for columns that hold each value once, who holds
// each value here, so a record whose value the package gives to another gives it up first.
class Moves {
 public:
  // False with the database's words in `error`.
  // The rows the package replaces go through `removals`, which keeps those rows here name.
  bool start(db::Connection& c, const Part& p, PackageRemovals& removals, std::string& error) {
    const MasterTable& t = *p.table;
    removals_.clear();
    holders_.clear();
    keyValues_.clear();
    if (p.owners && t.ownedBy) {
      std::string select;
      for (const std::string& key : t.keys) select += (select.empty() ? "" : ", ") + key;
      const db::QueryResult r = c.query("Select " + select + " From " + t.tn);
      if (!r.ok) {
        error = r.error;
        return false;
      }
      const size_t owner = static_cast<size_t>(std::find(t.keys.begin(), t.keys.end(), t.ownedBy) - t.keys.begin());
      for (const auto& row : r.rows) {
        std::string key;
        for (size_t i = 0; i < t.keys.size(); ++i) key += row[i].AsString() + '\x1f';
        if (owner < t.keys.size() && p.owners->count(row[owner].AsString()) && !p.keys.count(key)) {
          if (!removals.mayRemove(t.tn, row, error)) {
            if (!error.empty()) return false;
            continue;
          }
          removals_.push_back(row);
        }
      }
    }
    if (!t.updatesExisting || t.keys.size() != 1) return true;
    for (const std::string& unique : t.uniques) {
      const db::QueryResult r = c.query("Select " + t.keys.front() + ", " + unique + " From " + t.tn);
      if (!r.ok) {
        error = r.error;
        return false;
      }
      Holders h{ColumnIndex(t, unique), unique, {}, {}};
      for (const auto& row : r.rows) {
        const std::string key = row[0].AsString() + '\x1f', value = row[1].AsString();
        h.holderOf[value] = key;
        h.valueOf[key] = value;
        keyValues_[key] = row[0];
      }
      holders_.push_back(std::move(h));
    }
    return true;
  }

  // The rows to remove before the part's rows are written, taken by the caller.
  std::vector<db::Params>& removals() { return removals_; }

  // The statements that free the values the rows take from the records holding them here,
  // to run before the rows are written. The records freed are ones the package brings: they
  // take their own values when their rows come.
  std::vector<std::pair<std::string, db::Params>> freeFor(const Part& p, const std::vector<db::Params>& rows) {
    std::vector<std::pair<std::string, db::Params>> out;
    const MasterTable& t = *p.table;
    for (const db::Params& row : rows) {
      const std::string key = KeyText(t, row);
      for (Holders& h : holders_) {
        const std::string value = row[h.column].AsString();
        const auto held = h.holderOf.find(value);
        if (held != h.holderOf.end() && held->second != key && p.keys.count(held->second)) {
          const std::string other = held->second;
          // Until then it holds a value no other record has: a sign no name starts with, then its key.
          const std::string freed = "\xE2\x87\x84" + other.substr(0, other.size() - 1);
          out.push_back({"Update " + std::string(t.tn) + " Set " + h.name + " = ? Where " + t.keys.front() + " = ?",
                         {db::Value(freed), keyValues_[other]}});
          h.holderOf.erase(held);
          h.valueOf.erase(other);
        }
        // The row's record gives up the value it held here. Only values held here are kept:
        // no later row takes a value an earlier row took (the check refuses a package that
        // gives one value twice).
        if (const auto was = h.valueOf.find(key); was != h.valueOf.end()) {
          const auto by = h.holderOf.find(was->second);
          if (by != h.holderOf.end() && by->second == key) h.holderOf.erase(by);
          h.valueOf.erase(was);
        }
      }
    }
    return out;
  }

 private:
  struct Holders {
    size_t column;
    std::string name;
    std::unordered_map<std::string, std::string> holderOf, valueOf;  // value -> key, key -> value
  };
  std::vector<db::Params> removals_;
  std::vector<Holders> holders_;
  std::unordered_map<std::string, db::Value> keyValues_;
};

// The refusal of a package older than the item data held here, or of unknown age while
// some is held; empty when it is taken.
std::string StaleRefusal(const std::optional<int64_t>& made, long long held) {
  if (made && *made < held) return text::StaleItems(*made, held);
  // A package from before packages said where they stood: taken only while nothing newer is
  // held here, as nothing tells how old it is.
  if (!made && held > 0) return text::ItemsOfUnknownAge(held);
  return {};
}

// The item position held here (0 while none is), read without writing; false with the
// database's words in `error`.
bool HeldPosition(db::Connection& c, long long& held, std::string& error) {
  const db::QueryResult r = c.query("Select Option_data From Options Where User_id = -1 And Lower(Option_name) = Lower(?)",
                                    {std::string(kItemsLogPosition)});
  if (!r.ok) {
    error = r.error;
    return false;
  }
  held = r.rows.empty() ? 0 : ParseInt(r.rows[0][0].AsString()).value_or(0);
  return true;
}

// The row's values as they are bound; false with the reason in `why`.
bool ReadRow(const Part& p, pugi::xml_node row, db::Params& values, std::string& why) {
  const MasterTable& t = *p.table;
  values.assign(t.columns.size(), db::Value());
  for (size_t i = 0; i < t.columns.size(); ++i)
    if (!ReadColumn(row, t.columns[i], values[i], why, &p.rules[i])) return false;
  return true;
}

}  // namespace

bool TImportVoucher::Items_Data_Import_All(Tx11AdoConnection& Conn, const std::string& XmlStr) {
  ErrorMsg.clear();
  ErrorDetail.clear();
  Notice.clear();
  pugi::xml_document doc;
  std::string tn, statement;
  LogLines log;
  // What slices committed before a refusal kept is said with it (Notice).
  auto failed = [&](const std::string& why) {
    ErrorMsg = Notice.empty() ? why : why + "\r\n" + Notice;
    log.add("Import All Items (" + text::Excerpt(tn) + ")(" + text::Excerpt(statement) + ")Error:" + why);
    return false;
  };
  const Loaded loaded = LoadPackage(XmlStr, doc, ErrorMsg, "ItemsData");
  if (loaded == Loaded::Empty) return true;
  if (loaded == Loaded::Failed) return failed(ErrorMsg);
  std::optional<int64_t> made;
  if (doc.document_element().attribute("P_ID")) {
    int64_t p = 0;
    std::string why;
    if (!ReadInt(doc.document_element(), "P_ID", p, why)) return failed(why);
    made = p;
  }
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return failed(ErrorMsg);
  // The database's own words go to the log; the user reads what they mean for the package.
  bool partWay = false;
  auto refusedByDb = [&](const std::string& dbText) {
    ErrorDetail = text::Excerpt(dbText);
    log.add("Import All Items (" + text::Excerpt(tn) + ")(" + text::Excerpt(statement) + ")Error:" + ErrorDetail);
    return failed(text::DatabaseRefused(tn, partWay));
  };
  std::unique_lock<std::mutex> one(downloading);
  // What the caller did before is kept, as the slices would keep it; the checks read with no
  // lock held.
  if (c->inUnitOfWork() && !c->commit()) return refusedByDb(c->lastError());
  std::string dbText;
  long long held = 0;
  if (!HeldPosition(*c, held, dbText)) return refusedByDb(dbText);
  if (const std::string stale = StaleRefusal(made, held); !stale.empty()) return failed(stale);

  // What the main stock deleted after the item data held here, read first: the values those
  // records hold pass to the package's records.
  RemovedAtMain removedAtMain;
  for (pugi::xml_node child : Elements(doc.document_element()))
    if (std::string_view(child.attribute("TN").value()) == kRemovedPart) {
      tn = kRemovedPart;
      std::string why;
      if (!ReadRemoved(child, held, removedAtMain, why)) return failed(why);
    }
  PackageRemovals removals(*c);
  if (!removals.prepare(*c, removedAtMain, dbText)) return refusedByDb(dbText);
  // The values the package gives: who takes each name and barcode, and which items are kits.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> givenNames;
  std::unordered_map<std::string, std::string> givenBarcodes, givenGroupNames;
  std::unordered_map<std::string, bool> packageKits;

  // The whole package checked, writing nothing: every part one this download reads and
  // whole, each value as its column takes it, every record a row names here or in the
  // package, every value taken by a record the package does not bring.
  std::vector<Part> parts;
  std::unordered_set<std::string> seen;             // the tables of the parts read
  NamedRecords::Brought brought;                    // records of the package, by table
  for (pugi::xml_node child : Elements(doc.document_element())) {
    tn = child.attribute("TN").value();
    if (tn == kRemovedPart) continue;
    const MasterTable* t = MasterTableByTN(tn);
    if (!t) return failed(text::UnknownPart(child.attribute("TN") ? tn : child.name()));
    Part p{t, child, Elements(child), ColumnRules(*c, t->tn, t->columns), {}, nullptr};
    if (const pugi::xml_attribute rn = child.attribute("RN"); t->countsRows && rn) {
      const std::optional<int64_t> said = ParseInt(rn.value());
      if (!said || *said != static_cast<int64_t>(p.rows.size()))
        return failed(text::PartRowCount(tn, rn.value(), p.rows.size()));
    }
    // The owners' numbers are kept by `brought`, whose sets stay where they are.
    if (t->ownedBy && seen.count("Items")) p.owners = &brought[db::AsciiLower("Items")];
    std::vector<std::string> names;
    for (const Column& col : t->columns) names.push_back(col.column);
    NamedRecords named(*c, t->tn, names, true);
    named.alsoHeld(&brought);
    db::Params values;
    for (size_t n = 0; n < p.rows.size(); ++n) {
      std::string why;
      if (!ReadRow(p, p.rows[n], values, why))
        return failed(text::InRow(tn, static_cast<int>(n + 1), why, RecordName(p.rows[n], *t)));
      if (t->keys.size() == 1) brought[db::AsciiLower(t->tn)].insert(values[ColumnIndex(*t, t->keys.front())].AsString());
      if (const auto m = named.missing(values))
        return failed(text::InRow(tn, static_cast<int>(n + 1), MissingRecordText(*m, false), RecordName(p.rows[n], *t)));
      if (!named.ok()) return refusedByDb(named.error());
      if (t->tn == std::string_view("Items")) {
        const std::string id = values[ColumnIndex(*t, "Item_id")].AsString();
        givenNames["Name_a"][values[ColumnIndex(*t, "Name_a")].AsString()] = id;
        givenNames["Name_e"][values[ColumnIndex(*t, "Name_e")].AsString()] = id;
        const db::Value& kit = values[ColumnIndex(*t, "Is_asm")];
        packageKits[id] = !kit.isNull() && kit.AsInteger() != 0;
      } else if (t->tn == std::string_view("IGroups")) {
        givenGroupNames[values[ColumnIndex(*t, "Group_name")].AsString()] =
            values[ColumnIndex(*t, "Group_id")].AsString();
      } else if (t->tn == std::string_view("Items_Barcode")) {
        givenBarcodes[values[ColumnIndex(*t, "BarCode")].AsString()] = values[ColumnIndex(*t, "Item_ID")].AsString();
      } else if (t->tn == std::string_view("Items_asm")) {
        // A kit's parts are no kits, as the item screen keeps them.
        std::string refusal;
        const auto kitOfPackage = [&packageKits](const std::string& item) -> std::optional<bool> {
          const auto k = packageKits.find(item);
          if (k == packageKits.end()) return std::nullopt;
          return k->second;
        };
        if (!KitPartRefusal(*c, values[ColumnIndex(*t, "Item_id")].AsString(), values[ColumnIndex(*t, "Asm_id")].AsString(),
                            kitOfPackage, refusal))
          return refusedByDb(refusal);
        if (!refusal.empty())
          return failed(text::InRow(tn, static_cast<int>(n + 1), refusal, RecordName(p.rows[n], *t)));
      }
      p.keys.insert(KeyText(*t, values));
    }
    if (const std::string taken = FindTaken(*c, p, false, removals.passingItems(), removals.passingGroups()); !taken.empty())
      return failed(taken);
    seen.insert(t->tn);
    parts.push_back(std::move(p));
  }
  tn.clear();
  statement.clear();

  // Written a slice of rows at a time, in package order. Each slice holds the package lock
  // and goes on only while the item position is where the first slice found it: item data
  // taken meanwhile (a change package, another download) stops this one.
  const size_t perSlice = static_cast<size_t>(db::SliceRows(kSliceRows));
  size_t part = 0, next = 0;
  int slices = 0;
  size_t said = 0;  // what the slices committed said
  bool moved = false, sliceFailed = false, started = false;
  Moves moves;
  const Part* refused = nullptr;
  const db::SliceEnd end = db::RunSlices(
      *c,
      [&] {
        const bool first = slices++ == 0;
        said = removals.said();
        if (!c->lockNextKey("Options", kItemsLogPosition)) {
          dbText = c->lastError();
          sliceFailed = true;
          return db::SliceEnd::Failed;
        }
        long long now = 0;
        if (!HeldPosition(*c, now, dbText)) {
          sliceFailed = true;
          return db::SliceEnd::Failed;
        }
        if (first) {
          held = now;
          if (const std::string stale = StaleRefusal(made, held); !stale.empty()) {
            ErrorMsg = stale;
            sliceFailed = true;
            return db::SliceEnd::Failed;
          }
          // A download of changes cut short may have applied changes past the position, which
          // these rows take back to the package's own: every change after the position is
          // applied again by the next download.
          if (!ForgetAppliedPastPosition(Conn, *c, dbText)) {
            sliceFailed = true;
            return db::SliceEnd::Failed;
          }
          // The items the main stock deleted go (or stay, giving up their values) before any
          // row takes their names and barcodes.
          if (!removals.beforeRows(*c, brought[db::AsciiLower("Items")], givenNames, givenBarcodes, dbText) ||
              !removals.beforeGroups(*c, brought[db::AsciiLower("IGroups")], givenGroupNames, dbText)) {
            sliceFailed = true;
            return db::SliceEnd::Failed;
          }
        } else if (now != held) {
          moved = true;
          sliceFailed = true;
          return db::SliceEnd::Failed;
        }
        for (size_t room = perSlice; room > 0 && part < parts.size();) {
          const Part& p = parts[part];
          const MasterTable& t = *p.table;
          tn = t.tn;
          if (!started) {
            if (!moves.start(*c, p, removals, dbText)) {
              sliceFailed = true;
              return db::SliceEnd::Failed;
            }
            started = true;
          }
          // The rows here the package replaces go first, a slice's worth at a time.
          std::vector<db::Params>& removals = moves.removals();
          if (!removals.empty()) {
            std::string sql = std::string("Delete From ") + t.tn;
            for (size_t k = 0; k < t.keys.size(); ++k) sql += (k ? " And " : " Where ") + t.keys[k] + " = ?";
            while (room > 0 && !removals.empty()) {
              statement = RenderStatement(sql, removals.back());
              log.add(tn, statement);
              if (const db::ExecResult r = c->exec(sql, removals.back()); !r.ok) {
                dbText = r.error;
                refused = &p;
                sliceFailed = true;
                return db::SliceEnd::Failed;
              }
              removals.pop_back();
              --room;
            }
            if (room == 0) break;
          }
          const size_t last = std::min(p.rows.size(), next + room);
          std::vector<db::Params> rows;
          for (db::Params values; next + rows.size() < last;) {
            std::string why;
            if (!ReadRow(p, p.rows[next + rows.size()], values, why)) {
              dbText = why;
              refused = &p;
              sliceFailed = true;
              return db::SliceEnd::Failed;
            }
            rows.push_back(std::move(values));
          }
          // A value a row takes from another record the package brings is given up by that
          // record first; it takes its own value when its row comes.
          for (const auto& [sql, params] : moves.freeFor(p, rows)) {
            statement = RenderStatement(sql, params);
            log.add(tn, statement);
            if (const db::ExecResult r = c->exec(sql, params); !r.ok) {
              dbText = r.error;
              refused = &p;
              sliceFailed = true;
              return db::SliceEnd::Failed;
            }
          }
          std::vector<std::string> names;
          for (const auto& col : t.columns) names.push_back(col.column);
          RowWriter w(*c, t.tn, names, t.keys, t.updatesExisting ? RowWriter::Mode::Upsert : RowWriter::Mode::InsertNew,
                      [&](const std::string& s) {
                        statement = s;
                        log.add(tn, s);
                      });
          room -= last - next;
          bool written = true;
          for (size_t n = 0; written && n < rows.size(); ++n) written = w.add(std::move(rows[n]));
          next = last;
          if (!written || !w.flush()) {
            statement = w.statement();
            dbText = w.error();
            refused = &p;
            sliceFailed = true;
            return db::SliceEnd::Failed;
          }
          if (next == p.rows.size()) {
            ++part;
            next = 0;
            started = false;
          }
        }
        if (part < parts.size()) return db::SliceEnd::More;
        // The units and groups the main stock deleted go once no row of the package names them.
        if (!removals.afterRows(*c, brought[db::AsciiLower("Items")], brought[db::AsciiLower("LUnit")],
                                brought[db::AsciiLower("IGroups")], dbText)) {
          sliceFailed = true;
          return db::SliceEnd::Failed;
        }
        // The item-change reader goes on from here: changes at or below this position are in
        // the rows just taken.
        if (made && *made > held && !WriteOption(Conn, kItemsLogPosition, db::Value(std::to_string(*made)), -1)) {
          dbText = Conn.ErrorMessage;
          sliceFailed = true;
          return db::SliceEnd::Failed;
        }
        return db::SliceEnd::Done;
      },
      dbText);
  if (end == db::SliceEnd::Done) {
    Notice = removals.notice();
    if (!Notice.empty()) log.add("Import All Items: " + Notice);
    return true;
  }
  // What earlier slices wrote stays; a failure in the first slice, or of its unit's begin,
  // leaves nothing.
  partWay = slices > 1 || (slices == 1 && !sliceFailed);
  removals.takeBack(said);
  Notice = removals.notice();
  if (!Notice.empty()) log.add("Import All Items: " + Notice);
  if (!ErrorMsg.empty()) return failed(ErrorMsg);
  if (moved) return failed(text::ItemsTakenMeanwhile());
  if (refused) {
    // What the database refused is worked out on the database as the slice left it, and said
    // by name when it is a value taken.
    const std::string taken = FindTaken(*c, *refused, partWay, removals.passingItems(), removals.passingGroups());
    if (!taken.empty()) {
      ErrorDetail = text::Excerpt(dbText);
      log.add("Import All Items (" + text::Excerpt(tn) + ")(" + text::Excerpt(statement) + ")Error:" + ErrorDetail);
      return failed(taken);
    }
  }
  return refusedByDb(dbText);
}
