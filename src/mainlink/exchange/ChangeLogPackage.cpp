// The change-log packages: item master changes (Items_Log) and one store's stock changes
// (Items_Stock_Log).
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/ChangeReplay.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageTexts.h"
#include "mainlink/exchange/PackageXml.h"
#include "foundation/routines/Messages.h"
#include "foundation/schema/MasterReferences.h"
#include "foundation/schema/NamedRecordChecks.h"
#include "mainlink/exchange/NamedRecords.h"
#include "mainlink/exchange/ReplayedRemovals.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/MissingRecord.h"

#include <map>
#include <unordered_set>

using namespace exchange;

namespace {

// The Options row (user -1) that keeps how far the item log has been received (the stock
// log's is StockLogPosition).
constexpr const char* kItemsLogPosition = "Items_Log_P_ID";

struct LogShape {
  const char* root;
  const char* pidAttr;
  const char* table;
};
constexpr LogShape kItemsShape{"Item_Log_Changes_Export", "R_P_ID", "Items_Log"};
constexpr LogShape kStockShape{"Item_Stock_Log_Changes_Export", "P_ID", "Items_Stock_Log"};

// The changes after P_ID in P_ID order (of one store for the stock log).
std::string WriteChanges(Tx11AdoConnection& Conn, const LogShape& shape, std::optional<int> store, int& P_ID,
                         std::string& error) {
  db::Connection* c = OpenDb(Conn, error);
  if (!c) return {};
  std::string sql = std::string("Select P_Id, SQL_Batch From ") + shape.table + " Where P_Id > ?";
  db::Params params = {P_ID};
  if (store) {
    sql += " And Store_Id = ?";
    params.emplace_back(*store);
  }
  const auto r = c->query(sql + " Order By P_Id", params);
  if (!r.ok) {
    error = r.error;
    return {};
  }
  if (r.rows.empty()) return {};
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child(shape.root);
  if (store) PutAttr(root, "Store_Id", static_cast<long long>(*store));
  for (const auto& row : r.rows) {
    pugi::xml_node e = root.append_child("R");
    PutAttr(e, shape.pidAttr, row[0].AsInteger());
    PutAttr(e, "SQL_Batch", row[1].AsString());
  }
  P_ID = static_cast<int>(r.rows.back()[0].AsInteger());
  return DocumentText(doc);
}

// The value of the key column the change finds its row by (the last one named: an update's
// WHERE follows its SET); empty when the table has no key of one column.
std::string KeyValue(const ReplayStatement& st) {
  const std::optional<std::string> key = schema::KeyColumnOf(st.table);
  if (!key) return {};
  for (size_t i = st.columns.size(); i-- > 0;)
    if (db::SameName(st.columns[i], *key)) return st.params[i].AsString();
  return {};
}

// Whether the record a change of a master table finds by its key was deleted here.
bool DeletedHere(db::Connection& c, const ReplayStatement& st) {
  const std::optional<std::string> key = schema::KeyColumnOf(st.table);
  if (!key) return false;
  for (size_t i = st.columns.size(); i-- > 0;)
    if (db::SameName(st.columns[i], *key)) {
      const db::QueryResult r = c.query(std::string("Select Count(*) From ") + schema::kDeletedRecordsTable +
                                            " Where Master = ? And Record_id = ?",
                                        {st.table, st.params[i].AsString()});
      return r.ok && r.scalar().AsInteger() != 0;
    }
  return false;
}

// Whether rows of other tables belong to a record of the table (are removed with it).
bool HasOwnRows(const std::string& table) {
  for (const schema::ColumnReference& r : schema::ColumnReferences())
    if (r.kind == schema::ReferenceKind::BelongsTo && r.setting == 0 && db::SameName(r.master, table)) return true;
  return false;
}

// One change of a package, read and checked.
struct Change {
  long long pid = 0;
  int row = 0;
  std::string batch;
  ReplayStatement st;
};

// Replays the changes of a package in one transaction; see TImportVoucher.
bool ReadChanges(Tx11AdoConnection& Conn, const std::string& XmlStr, ChangeLog log, std::string& ErrorMsg,
                 std::string& Notice) {
  const LogShape& shape = log == ChangeLog::Items ? kItemsShape : kStockShape;
  const std::string logPrefix = log == ChangeLog::Items ? "Item_Log_Changes_Import (" : "Items_Stock_Log_Changes_Import (";
  std::string batch;
  auto failed = [&](const std::string& why) {
    ErrorMsg = why;
    LogLine(logPrefix + text::Excerpt(batch) + ")Error:" + why);
    return false;
  };
  // The database's own words go to the log; the user reads what they mean for the package.
  auto refusedByDb = [&](const std::string& dbText) {
    LogLine(logPrefix + text::Excerpt(batch) + ")Error:" + text::Excerpt(dbText));
    return failed(text::DatabaseRefused(shape.root));
  };
  pugi::xml_document doc;
  const Loaded loaded = LoadPackage(XmlStr, doc, ErrorMsg, shape.root);
  if (loaded == Loaded::Empty) return true;
  if (loaded == Loaded::Failed) return failed(ErrorMsg);
  const pugi::xml_node root = doc.document_element();
  std::string why;
  long long store = 0;
  if (log == ChangeLog::Stock) {
    int64_t s = 0;
    if (!ReadInt(root, "Store_Id", s, why)) return failed(why);
    if (s <= 0) return failed(text::StoreNotAbove0(root.attribute("Store_Id").value()));
    store = s;
  }
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return failed(ErrorMsg);
  PackageTx tx(*c);
  if (!tx.begun()) return refusedByDb(tx.error());
  // One import of a log (of a store) at a time, so two sessions never both apply a change.
  const std::string positionName = log == ChangeLog::Items ? kItemsLogPosition : StockLogPosition(store);
  if (!c->lockNextKey("Options", positionName)) return refusedByDb(c->lastError());
  const db::Value stored = ReadOption(Conn, positionName, db::Value("0"), -1);
  const long long position = ParseInt(stored.AsString()).value_or(0);

  // Every change read and held to its columns' rules before any is applied.
  std::vector<Change> changes;
  std::unordered_set<std::string> deletedItems;
  {
    long long previous = 0;
    int n = 0;
    std::map<std::string, std::optional<ColumnRule>> rules;
    for (pugi::xml_node row : Elements(root)) {
      ++n;
      int64_t pid = 0;
      batch.clear();
      if (!ReadInt(row, shape.pidAttr, pid, why) || !ReadText(row, "SQL_Batch", batch, why))
        return failed(text::InRow(shape.root, n, why));
      if (n > 1 && pid <= previous) return failed(text::ChangesOutOfOrder(pid));
      previous = pid;
      if (pid <= position) continue;  // received before
      Change ch{pid, n, batch, {}};
      ReplayStatement& st = ch.st;
      if (!ParseChange(batch, log, st, why)) {
        // The statement and the parser's words go to the log; the user reads which change.
        LogLine(logPrefix + text::Excerpt(batch) + ")Error:" + why);
        return failed(text::NotReplayable(pid));
      }
      // Every value meets the rule of the column it fills or finds, as a package's would.
      for (size_t i = 0; i < st.params.size(); ++i) {
        const std::string key = st.table + "." + st.columns[i];
        auto rule = rules.find(key);
        if (rule == rules.end()) rule = rules.emplace(key, DeclaredRule(*c, st.table, st.columns[i])).first;
        if (rule->second && !FitsRule(*rule->second, st.params[i], why))
          return failed(text::InRow(st.table, n, why));
      }
      if (log == ChangeLog::Stock && (st.storeBefore != store || st.storeAfter != store))
        return failed(text::OtherStore(pid, static_cast<int>(store)));
      if (st.kind == ReplayStatement::Kind::Delete && db::SameName(st.table, "Items"))
        if (const auto id = ChangeValue(st, "Item_id", true)) deletedItems.insert(id->AsString());
      changes.push_back(std::move(ch));
    }
  }

  ReplayedRemovals removals(*c, std::move(deletedItems));
  long long applied = 0;
  for (const Change& ch : changes) {
    const ReplayStatement& st = ch.st;
    const int n = ch.row;
    batch = ch.batch;
    // What the main stock removed is removed here unless this side's rows name it; a value a
    // record of this side alone holds is refused by name.
    if (log == ChangeLog::Items) {
      const ReplayedRemovals::Step step = removals.before(st, why);
      if (step == ReplayedRemovals::Step::Failed) return refusedByDb(why);
      if (step == ReplayedRemovals::Step::Refused) return failed(text::InRow(st.table, n, why));
      if (step == ReplayedRemovals::Step::Skip) {
        applied = ch.pid;
        continue;
      }
    }
    // A row naming a record this side lacks (deleted here, or never had) is not taken: the
    // user reads which record and, for the item changes, the way out.
    if (st.kind != ReplayStatement::Kind::Delete) {
      NamedRecords named(*c, st.table, st.columns, false);
      if (const auto lacking = named.missing(st.params))
        return failed(text::InRow(st.table, n, MissingRecordText(*lacking, log == ChangeLog::Items, log == ChangeLog::Stock)));
      if (!named.ok()) return refusedByDb(named.error());
    }
    const auto r = c->exec(st.sql, st.params);
    if (!r.ok) {
      if (const auto words = db::MissingRecordOf(r.error)) {
        LogLine(logPrefix + text::Excerpt(batch) + ")Error:" + text::Excerpt(r.error));
        return failed(text::InRow(st.table, n, LangText(words->arabic, words->english)));
      }
      return refusedByDb(r.error);
    }
    // A master record deleted here that the sender still changes is made again as the
    // sender has it when its row is the whole record (the update carries every logged
    // column). A record with rows of its own elsewhere (an item's units, prices, barcodes)
    // cannot be made whole from one change: the user reads the way out.
    if (st.kind == ReplayStatement::Kind::Update && r.affected == 0 && DeletedHere(*c, st)) {
      if (HasOwnRows(st.table)) {
        const std::optional<std::string> key = schema::KeyColumnOf(st.table);
        NamedRecords::Missing m{st.table, key ? *key : std::string(), KeyValue(st), true};
        return failed(text::InRow(st.table, n, MissingRecordText(m, true)));
      }
      if (const auto remake = RemakeOf(st)) {
        if (const auto m = c->exec(remake->sql, remake->params); !m.ok) return refusedByDb(m.error);
      }
    }
    applied = ch.pid;
  }
  if (!removals.finish(why)) return refusedByDb(why);
  if (applied > 0 && !WriteOption(Conn, positionName, db::Value(std::to_string(applied)), -1))
    return refusedByDb(Conn.ErrorMessage);
  if (!tx.commit()) return refusedByDb(tx.error());
  Notice = removals.removals().Notice();
  if (!Notice.empty()) LogLine(logPrefix + ")" + Notice);
  return true;
}

}  // namespace

std::string TExpVoucher::Item_Log_Changes_Export(Tx11AdoConnection& Conn, int& P_ID) {
  ErrorMsg.clear();
  return WriteChanges(Conn, kItemsShape, std::nullopt, P_ID, ErrorMsg);
}

std::string TExpVoucher::Item_Stock_Log_Changes_Export(short Store_ID, int& P_ID) {
  ErrorMsg.clear();
  Tx11AdoConnection* conn = SessionConn(ErrorMsg);
  if (!conn) return {};
  return Item_Stock_Log_Changes_Export(*conn, Store_ID, P_ID);
}

std::string TExpVoucher::Item_Stock_Log_Changes_Export(Tx11AdoConnection& Conn, short Store_ID, int& P_ID) {
  ErrorMsg.clear();
  return WriteChanges(Conn, kStockShape, static_cast<int>(Store_ID), P_ID, ErrorMsg);
}

bool TImportVoucher::Item_Log_Changes_Import(Tx11AdoConnection& Conn, const std::string& XmlStr) {
  ErrorMsg.clear();
  Notice.clear();
  return ReadChanges(Conn, XmlStr, ChangeLog::Items, ErrorMsg, Notice);
}

// The stock changes' reader: StockChangeImport.cpp.
