#include "mainlink/exchange/ReceivedChanges.h"

#include "foundation/routines/Messages.h"
#include "foundation/schema/MasterReferences.h"
#include "foundation/schema/NamedRecordChecks.h"
#include "mainlink/exchange/NamedRecords.h"
#include "mainlink/exchange/PackageTexts.h"
#include "mainlink/exchange/ReplayedRemovals.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/MissingRecord.h"

namespace exchange {
namespace {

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

ChangeOutcome Refused(const ReceivedChange& ch, const std::string& why, std::string dbWords = {}) {
  return {ChangeOutcome::Kind::Refused, text::InRow(ch.st.table, ch.row, why), std::move(dbWords)};
}

ChangeOutcome Failed(std::string dbWords) { return {ChangeOutcome::Kind::Failed, std::move(dbWords), {}}; }

}  // namespace

ChangeOutcome ApplyChange(db::Connection& c, ChangeLog log, const ReceivedChange& ch, ReplayedRemovals* removals) {
  const ReplayStatement& st = ch.st;
  std::string why;
  // What the main stock removed is removed here unless this side's rows name it; a value a
  // record of this side alone holds is refused by name.
  if (removals) {
    const ReplayedRemovals::Step step = removals->before(st, ch.pid, why);
    if (step == ReplayedRemovals::Step::Failed) return Failed(why);
    if (step == ReplayedRemovals::Step::Refused) return Refused(ch, why);
    if (step == ReplayedRemovals::Step::Skip) return {};
  }
  // A row naming a record this side lacks (deleted here, or never had) is not taken: the
  // user reads which record and, for the item changes, the way out.
  if (st.kind != ReplayStatement::Kind::Delete) {
    NamedRecords named(c, st.table, st.columns, false);
    if (const auto lacking = named.missing(st.params))
      return Refused(ch, MissingRecordText(*lacking, log == ChangeLog::Items, log == ChangeLog::Stock));
    if (!named.ok()) return Failed(named.error());
  }
  // A row the main stock makes again under keys a row here still has (a record it deleted
  // and this side kept, or one of its own rows) becomes that row, as all items data makes it.
  if (log == ChangeLog::Items && st.kind == ReplayStatement::Kind::Insert)
    if (const auto over = TakeOverOf(st)) {
      const auto found = c.query(over->find.sql, over->find.params);
      if (!found.ok) return Failed(found.error);
      if (found.scalar().AsInteger() > 0) {
        if (!over->update.sql.empty())
          if (const auto u = c.exec(over->update.sql, over->update.params); !u.ok) {
            if (const auto words = db::MissingRecordOf(u.error))
              return Refused(ch, LangText(words->arabic, words->english), u.error);
            return Failed(u.error);
          }
        if (removals && !removals->madeAgainHere(st, ch.pid, why)) return Failed(why);
        return {};
      }
    }
  const auto r = c.exec(st.sql, st.params);
  if (!r.ok) {
    if (const auto words = db::MissingRecordOf(r.error)) return Refused(ch, LangText(words->arabic, words->english), r.error);
    return Failed(r.error);
  }
  // A master record deleted here that the sender still changes is made again as the
  // sender has it when its row is the whole record (the update carries every logged
  // column). A record with rows of its own elsewhere (an item's units, prices, barcodes)
  // cannot be made whole from one change: the user reads the way out.
  if (st.kind == ReplayStatement::Kind::Update && r.affected == 0 && DeletedHere(c, st)) {
    if (HasOwnRows(st.table)) {
      const std::optional<std::string> key = schema::KeyColumnOf(st.table);
      NamedRecords::Missing m{st.table, key ? *key : std::string(), KeyValue(st), true};
      return Refused(ch, MissingRecordText(m, true));
    }
    if (const auto remake = RemakeOf(st)) {
      if (const auto made = c.exec(remake->sql, remake->params); !made.ok) return Failed(made.error);
    }
  }
  return {};
}

}  // namespace exchange
