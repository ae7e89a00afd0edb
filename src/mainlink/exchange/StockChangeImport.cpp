// The stock changes of a branch store taken in at the main stock. Every change is read and
// checked first, reading alone (its grammar, its values against their columns, its store,
// the records it names), so a package refused for what it holds changes nothing and the
// database is not held meanwhile; then the changes are replayed in one short unit of their
// own, under the store's position lock, as bound statements prepared once: the store's stock
// is as it was or has them all.
#include <functional>
#include <map>
#include <memory>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/LanguageScope.h"
#include "foundation/routines/Messages.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/ChangeReplay.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/NamedRecords.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageTexts.h"
#include "mainlink/exchange/PackageXml.h"
#include "mainlink/exchange/StoreStockSwap.h"
#include "platform/db/LongTask.h"
#include "platform/db/MissingRecord.h"

using namespace exchange;

namespace {

constexpr const char* kRoot = "Item_Stock_Log_Changes_Export";
constexpr const char* kLogPrefix = "Items_Stock_Log_Changes_Import (";

struct Change {
  long long pid = 0;
  int row = 0;
  std::string text;
  ReplayStatement st;
};

// A refusal said in both languages.
text::TTextPair InBoth(const std::function<std::string()>& say) {
  text::TTextPair pair;
  {
    TLanguageScope arabic(true);
    pair.arabic = say();
  }
  {
    TLanguageScope english(false);
    pair.english = say();
  }
  return pair;
}

}  // namespace

bool TImportVoucher::Items_Stock_Log_Changes_Import(Tx11AdoConnection& Conn, const std::string& XmlStr) {
  ErrorMsg.clear();
  TakeError.reset();
  Notice.clear();
  std::string batch;
  auto failed = [&](const std::string& why) {
    ErrorMsg = why;
    LogLine(kLogPrefix + text::Excerpt(batch) + ")Error:" + why);
    return false;
  };
  // The database's own words go to the log; the user reads what they mean for the package.
  auto refusedByDb = [&](const std::string& dbText) {
    LogLine(kLogPrefix + text::Excerpt(batch) + ")Error:" + text::Excerpt(dbText));
    return failed(text::DatabaseRefused(kRoot));
  };
  pugi::xml_document doc;
  const Loaded loaded = LoadPackage(XmlStr, doc, ErrorMsg, kRoot);
  if (loaded == Loaded::Empty) return true;
  if (loaded == Loaded::Failed) return failed(ErrorMsg);
  const pugi::xml_node root = doc.document_element();
  std::string why;
  int64_t store = 0;
  if (!ReadInt(root, "Store_Id", store, why)) return failed(why);
  if (store <= 0) return failed(text::StoreNotAbove0(root.attribute("Store_Id").value()));
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return failed(ErrorMsg);
  const std::string positionName = StockLogPosition(store);

  // Checked whole, reading alone. The records a stock change names (items, stores) are not
  // made by stock changes, so they are read once.
  const HeldPosition held = HeldStockPosition(*c, store);
  if (!held.ok) return refusedByDb(held.error);
  const long long position = held.value;
  std::vector<Change> changes;
  std::map<std::string, std::optional<ColumnRule>> rules;
  std::map<std::string, std::unique_ptr<NamedRecords>> named;  // by the columns a change names
  long long previous = 0;
  int n = 0;
  for (pugi::xml_node row : Elements(root)) {
    ++n;
    int64_t pid = 0;
    batch.clear();
    if (!ReadInt(row, "P_ID", pid, why) || !ReadText(row, "SQL_Batch", batch, why))
      return failed(text::InRow(kRoot, n, why));
    if (n > 1 && pid <= previous) return failed(text::ChangesOutOfOrder(pid));
    previous = pid;
    if (pid <= position) continue;  // received before
    Change ch{pid, n, batch, {}};
    ReplayStatement& st = ch.st;
    if (!ParseChange(batch, ChangeLog::Stock, st, why)) {
      // The statement and the parser's words go to the log; the user reads which change.
      LogLine(kLogPrefix + text::Excerpt(batch) + ")Error:" + why);
      return failed(text::NotReplayable(pid));
    }
    // Every value meets the rule of the column it fills or finds, as a package's would.
    for (size_t i = 0; i < st.params.size(); ++i) {
      const std::string key = st.table + "." + st.columns[i];
      auto rule = rules.find(key);
      if (rule == rules.end()) rule = rules.emplace(key, DeclaredRule(*c, st.table, st.columns[i])).first;
      if (rule->second && !FitsRule(*rule->second, st.params[i], why)) return failed(text::InRow(st.table, n, why));
    }
    if (st.storeBefore != store || st.storeAfter != store) return failed(text::OtherStore(pid, static_cast<int>(store)));
    // A row naming a record this side lacks is not taken: the user reads which record.
    if (st.kind != ReplayStatement::Kind::Delete) {
      std::string shape = st.table;
      for (const std::string& col : st.columns) shape += "," + col;
      auto& check = named[shape];
      if (!check) check = std::make_unique<NamedRecords>(*c, st.table, st.columns, true);
      if (const auto lacking = check->missing(st.params))
        return failed(text::InRow(st.table, n, MissingRecordText(*lacking, false, true)));
      if (!check->ok()) return refusedByDb(check->error());
    }
    changes.push_back(std::move(ch));
  }
  batch.clear();
  if (changes.empty()) return true;

  // Replayed in one unit. A change the database refuses undoes them all.
  const Change* refused = nullptr;
  bool swapUnderWay = false;
  std::string dbText;
  const db::SliceEnd end = db::RunSlices(
      *c,
      [&] {
        // One import of the store's stock at a time, so two sessions never both apply a change.
        if (!c->lockNextKey("Options", positionName)) {
          dbText = c->lastError();
          return db::SliceEnd::Failed;
        }
        const HeldPosition now = HeldStockPosition(*c, store);
        if (!now.ok) {
          dbText = now.error;
          return db::SliceEnd::Failed;
        }
        // The store's whole stock is being taken (or was left partly taken): its changes
        // follow it.
        const SwapUnderWay swap = StoreStockSwapUnderWay(*c, store);
        if (!swap.ok) {
          dbText = swap.error;
          return db::SliceEnd::Failed;
        }
        if (swap.made) {
          swapUnderWay = true;
          return db::SliceEnd::Failed;
        }
        // PostgreSQL sets a savepoint per statement unless in a level undone whole; SQLite sets
        // none, and a savepoint there would journal every page the changes touch. Either way a
        // change refused rolls the unit back.
        const bool whole = c->kind() == db::Kind::Postgres;
        if (whole && !c->BeginWholeTrans()) {
          dbText = c->lastError();
          return db::SliceEnd::Failed;
        }
        long long applied = 0;
        for (const Change& ch : changes) {
          if (ch.pid <= now.value) continue;  // taken meanwhile by another upload of the store
          if (const auto r = c->exec(ch.st.sql, ch.st.params); !r.ok) {
            refused = &ch;
            dbText = r.error;
            return db::SliceEnd::Failed;
          }
          applied = ch.pid;
        }
        if (applied > 0 && !WriteOption(Conn, positionName, db::Value(std::to_string(applied)), -1)) {
          dbText = Conn.ErrorMessage;
          return db::SliceEnd::Failed;
        }
        if (whole && !c->CommitTrans()) {
          dbText = c->lastError();
          return db::SliceEnd::Failed;
        }
        return db::SliceEnd::Done;
      },
      dbText);
  if (end == db::SliceEnd::Done) return true;
  if (swapUnderWay) {
    TakeError = text::StockBeingTakenPair(store);
    return failed(text::Pick(*TakeError));
  }
  if (refused) {
    batch = refused->text;
    LogLine(kLogPrefix + text::Excerpt(batch) + ")Error:" + text::Excerpt(dbText));
    // A change the database itself refuses: said by the record it names when that is why.
    const auto words = db::MissingRecordOf(dbText);
    const std::string table = refused->st.table;
    const int row = refused->row;
    TakeError = InBoth([&] {
      return words ? text::InRow(table, row, LangText(words->arabic, words->english)) : text::DatabaseRefused(kRoot);
    });
  } else {
    LogLine(std::string(kLogPrefix) + ")Error:" + text::Excerpt(dbText));
    TakeError = text::StockNotTakenPair(store);
  }
  return failed(text::Pick(*TakeError));
}
