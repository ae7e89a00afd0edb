// The change-log packages: item master changes (Items_Log) and one store's stock changes
// (Items_Stock_Log).
#include "foundation/ado/Tx11AdoConnection.h"
#include "mainlink/exchange/ChangeLogOrder.h"
#include "mainlink/exchange/ChangeReplay.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageTexts.h"
#include "mainlink/exchange/PackageXml.h"
#include "mainlink/exchange/ItemChangeSlices.h"
#include "mainlink/exchange/ReceivedChanges.h"
#include "mainlink/exchange/ReplayedRemovals.h"
#include "platform/db/AsciiCase.h"

#include <map>

using namespace exchange;

namespace {

struct LogShape {
  const char* root;
  const char* pidAttr;
  ChangeLogTable log;
};
constexpr LogShape kItemsShape{"Item_Log_Changes_Export", "R_P_ID", kItemsLog};
constexpr LogShape kStockShape{"Item_Stock_Log_Changes_Export", "P_ID", kStockLog};
constexpr const char* kItemsLogPrefix = "Item_Log_Changes_Import (";

// The changes after P_ID in the order they were numbered (of one store for the stock log):
// the committed changes are numbered first, so a save still open when the package is made
// comes in a later one (ChangeLogOrder.h).
std::string WriteChanges(Tx11AdoConnection& Conn, const LogShape& shape, std::optional<int> store, int& P_ID,
                         std::string& error) {
  db::Connection* c = OpenDb(Conn, error);
  if (!c) return {};
  long long last = 0;
  if (!NumberChangesNow(*c, shape.log, last, error)) return {};
  std::string sql = std::string("Select Seq_Id, SQL_Batch From ") + shape.log.table + " Where Seq_Id > ?";
  db::Params params = {P_ID};
  if (store) {
    sql += " And Store_Id = ?";
    params.emplace_back(*store);
  }
  const auto r = c->query(sql + " Order By Seq_Id", params);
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

// The item changes after the branch's position, each parsed and held to its column's rule,
// writing nothing; false with the user's words in `why` (logged by the caller with `batch`).
// deletedItems receives the items whose own row the package deletes.
bool CheckItemChanges(db::Connection& c, pugi::xml_node root, long long position, std::vector<ReceivedChange>& changes,
                      ItemDeletions& deletedItems, std::string& batch, std::string& why) {
  const LogShape& shape = kItemsShape;
  long long previous = 0;
  int n = 0;
  std::map<std::string, std::optional<ColumnRule>> rules;
  for (pugi::xml_node row : Elements(root)) {
    ++n;
    int64_t pid = 0;
    batch.clear();
    if (!ReadInt(row, shape.pidAttr, pid, why) || !ReadText(row, "SQL_Batch", batch, why)) {
      why = text::InRow(shape.root, n, why);
      return false;
    }
    if (n > 1 && pid <= previous) {
      why = text::ChangesOutOfOrder(pid);
      return false;
    }
    previous = pid;
    if (pid <= position) continue;  // received before
    ReceivedChange ch{pid, n, batch, {}};
    ReplayStatement& st = ch.st;
    if (!ParseChange(batch, ChangeLog::Items, st, why)) {
      // The statement and the parser's words go to the log; the user reads which change.
      LogLine(std::string(kItemsLogPrefix) + text::Excerpt(batch) + ")Error:" + why);
      why = text::NotReplayable(pid);
      return false;
    }
    // Every value meets the rule of the column it fills or finds, as a package's would.
    for (size_t i = 0; i < st.params.size(); ++i) {
      const std::string key = st.table + "." + st.columns[i];
      auto rule = rules.find(key);
      if (rule == rules.end()) rule = rules.emplace(key, DeclaredRule(c, st.table, st.columns[i])).first;
      if (rule->second && !FitsRule(*rule->second, st.params[i], why)) {
        why = text::InRow(st.table, n, why);
        return false;
      }
    }
    if (st.kind == ReplayStatement::Kind::Delete && db::SameName(st.table, "Items"))
      if (const auto id = ChangeValue(st, "Item_id", true)) deletedItems[id->AsString()].push_back(pid);
    changes.push_back(std::move(ch));
  }
  batch.clear();
  return true;
}

// Replays the item changes of a package; see TImportVoucher. Checked whole by reading
// alone, then written a slice at a time (ItemChangeSlices.h); what the caller did before is
// kept, as the slices would keep it. (A store's stock changes: StockChangeImport.cpp.)
bool ReadItemChanges(Tx11AdoConnection& Conn, const std::string& XmlStr, std::string& ErrorMsg, std::string& Notice) {
  std::string batch;
  auto failed = [&](const std::string& why) {
    ErrorMsg = why;
    LogLine(kItemsLogPrefix + text::Excerpt(batch) + ")Error:" + why);
    return false;
  };
  // The database's own words go to the log; the user reads what they mean for the package.
  auto refusedByDb = [&](const std::string& dbText) {
    LogLine(kItemsLogPrefix + text::Excerpt(batch) + ")Error:" + text::Excerpt(dbText));
    return failed(text::DatabaseRefused(kItemsShape.root));
  };
  pugi::xml_document doc;
  const Loaded loaded = LoadPackage(XmlStr, doc, ErrorMsg, kItemsShape.root);
  if (loaded == Loaded::Empty) return true;
  if (loaded == Loaded::Failed) return failed(ErrorMsg);
  const pugi::xml_node root = doc.document_element();
  std::string why;
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return failed(ErrorMsg);
  std::vector<ReceivedChange> changes;
  ItemDeletions deletedItems;
  if (c->inUnitOfWork() && !c->commit()) return refusedByDb(c->lastError());
  ItemsLogHeld held;
  if (!ReadItemsLogHeld(*c, held, why)) return refusedByDb(why);
  if (!CheckItemChanges(*c, root, held.whole, changes, deletedItems, batch, why)) return failed(why);
  const ItemChangesWritten w = WriteItemChanges(Conn, *c, changes, std::move(deletedItems), held);
  if (!w.ok) {
    batch = w.stoppedAt ? w.stoppedAt->batch : std::string();
    if (!w.dbWords.empty()) LogLine(kItemsLogPrefix + text::Excerpt(batch) + ")Error:" + text::Excerpt(w.dbWords));
    // What the changes taken before it kept is said with the refusal.
    Notice = w.notice;
    return failed(Notice.empty() ? w.error : w.error + "\r\n" + Notice);
  }
  Notice = w.notice;
  if (!Notice.empty()) LogLine(kItemsLogPrefix + std::string(")") + Notice);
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
  return ReadItemChanges(Conn, XmlStr, ErrorMsg, Notice);
}

// The stock changes' reader: StockChangeImport.cpp.
