#include "frame/documents/NamedHolds.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace documents {

void HoldNamedRecords(const db::Dataset& row, const std::string& table, schema::NamedRecordsHold& hold,
                      ui::Form* owner) {
  hold.Clear();
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  const bool inserting = row.State() == db::DatasetState::Insert;
  // A column that keeps its stored value names a record the stored row already holds: a
  // deletion finds that row.
  std::vector<schema::NamedRecord> records =
      schema::RecordsNamedBy(table, [&](const std::string& column) -> std::optional<db::Value> {
        const db::Field* f = row.FindField(column);
        if (!f) return std::nullopt;
        if (!inserting && f->OldValue() == f->AsValue()) return std::nullopt;
        return f->AsValue();
      });
  // Held here, to be refused naming the record's number: the items, stores, customers and
  // vendors a row names. The user a row names is the one saving it, who is logged in; the
  // units and terminals it names are held by the database's own checks of every row naming
  // a record (foundation/schema/NamedRecordChecks.h): a row naming a deleted one is refused,
  // a number that never had a record (as rows from older databases carry) passes.
  std::erase_if(records, [](const schema::NamedRecord& r) {
    return db::SameName(r.master, "secUsers") || db::SameName(r.master, "LUnit") || db::SameName(r.master, "POS");
  });
  std::string error;
  if (!hold.Hold(*conn->Db(), std::move(records), error)) RaiseDbError(error, owner);
}

void RefuseIfNamedGone(schema::NamedRecordsHold& hold, ui::Form* owner) {
  std::string error;
  const std::optional<schema::NamedRecord> gone = hold.Missing(error);
  if (!error.empty()) RaiseDbError(error, owner);
  if (!gone) return;
  const schema::TableTitle says = schema::GoneSentence(*gone);
  RaiseError(LangText(says.arabic, says.english), owner);
}

}  // namespace documents
