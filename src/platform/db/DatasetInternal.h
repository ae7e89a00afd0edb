#pragma once
// Pieces of db::Dataset shared by its .cpp files; not for use outside the dataset.
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace db {

// Declared length of a text column ("varchar(50)" -> 50); 0 when none.
int DeclaredTextSize(const std::string& declared);

// The constant a column default stands for ("0", "'abc'::character varying", "(1.5)",
// "TRUE"), converted to the field type; Null for expressions the database must evaluate.
Value ParseColumnDefault(const std::string& expr, FieldType type);

// A number read for a money field becomes Currency (4 decimals); others are left alone.
inline void NormalizeMoney(Value& v) {
  if (v.isNumber() && v.type() != ValueType::Currency) v = Value(v.AsCurrency());
}

// True while datasets are putting back what they showed before a unit of work.
bool RestoringAfterRollback();

// Links a dataset to its connection: told when the unit of work it wrote in ends, and
// asked to refresh by the connection.
class Dataset::TxLink : public TxParticipant, public AttachedDataset {
 public:
  explicit TxLink(Dataset& d) : d_(d) {}
  void unitCommitted() override { d_.dropSnapshot(); }
  void unitRolledBack() override {
    // Called from inside the connection's rollback: an event handler's throw must not
    // reach it. The dataset is restored before any handler runs.
    try {
      d_.restoreSnapshot();
    } catch (...) {
    }
  }
  void refreshIfBrowsing() override;
  void connectionGone() override { d_.connectionGone(); }

 private:
  Dataset& d_;
};

// What a dataset showed just before its first write in a unit of work: its position, state
// and edit buffer, and a journal of what happened to its rows since, undone newest first.
// Only rows that change are kept (their values before the first change, a removed row
// itself), so a write costs the same however many rows the dataset holds.
struct Dataset::Snapshot {
  struct Change {
    enum class Kind { Values, Added, Removed, Replaced, ViewRebuilt };
    Kind kind = Kind::Values;
    Row* row = nullptr;                      // Values, Added, Removed
    std::vector<Value> values;               // Values: what the row held before
    std::unique_ptr<Row> owned;              // Removed: the row, kept alive
    size_t rowIndex = 0;                     // Removed: its place among all rows
    std::ptrdiff_t viewIndex = -1;           // Removed: its place among visible rows, -1 hidden
    std::vector<std::unique_ptr<Row>> rows;  // Replaced: every row before
    std::vector<Row*> view;                  // Replaced, ViewRebuilt: the visible rows before
  };
  std::vector<Change> changes;
  std::unordered_set<const Row*> valuesKept;  // rows whose first values are in `changes`

  size_t width = 0;
  int cur = -1;
  bool bof = true, eof = true;
  DatasetState state = DatasetState::Browse;
  std::unique_ptr<Row> buffer;
  bool modified = false;
  int insertReturn = -1;
  // The master values the rows were read for (a detail's rows belong to one master record).
  std::vector<Value> params;
  std::vector<Value> lastMasterValues;
  bool masterSeen = false;
  unsigned filterChanges = 0;  // the view was built under the filter of that moment
};

}  // namespace db
