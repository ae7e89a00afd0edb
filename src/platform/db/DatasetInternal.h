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

// The constant a column default stands for ("0", "'abc'::character varying", "(1.5)",
// "TRUE"), converted to the field type; Null for expressions the database must evaluate.
Value ParseColumnDefault(const std::string& expr, FieldType type);

// A number read for a money field becomes Currency (4 decimals); others are left alone.
inline void NormalizeMoney(Value& v) {
  if (v.isNumber() && v.type() != ValueType::Currency) v = Value(v.AsCurrency());
}

// A key value as text (an integer the same however the engine handed it back), followed by
// a separator: the values of a key appended one after another name one row.
void AppendKeyText(std::string& out, const Value& v);

// True while datasets are putting back what they showed before a unit of work.
bool RestoringAfterRollback();

// How far the rows held of a list read a window at a time reach, and the row an Append
// left (the cursor goes back to it when the new row is cancelled).
struct ListWindowReach {
  bool start = true, end = true;  // the rows held run from the list's first, to its last
  std::vector<Value> returnTo;    // the order's values of the row an Append left
  std::string returnKey;          // its key (AppendKeyText)
};

// How a list read a window at a time is read (DatasetWindow.cpp).
struct ListWindow : ListWindowReach {
  std::string table;
  std::string select;                   // the primary key's columns, then the order's others
  std::vector<std::string> conditions;  // the list's conditions, kept in every read
  std::vector<Value> params;            // their bound values, in order
  std::string split;                    // a column read one number at a time ("" none) ...
  std::vector<std::string> numbers;     // ... and its numbers
  std::vector<std::string> order;       // the whole order: the list's, then the rest of the key
  std::vector<int> orderSlots;          // their fields
  size_t size = 40;                     // rows read at a time
};

// Links a dataset to its connection: told when the unit of work it wrote in ends, and
// asked to refresh by the connection. It also keeps the dataset's list when the dataset
// reads it a window at a time, and moves that window (DatasetWindow.cpp).
class Dataset::TxLink : public TxParticipant, public AttachedDataset {
 public:
  explicit TxLink(Dataset& d) : d_(d) {}

  // ---- a list read a window at a time: null when the dataset reads its rows otherwise ----
  std::unique_ptr<ListWindow> window;
  enum class From { Start, End, After, Before, At };
  // Takes the dataset's statement as such a list when it can and holds its first rows.
  bool openWindow(const std::string& table, const std::vector<std::string>& keys);
  void first();              // holds the list's first rows and goes to the first (events fired)
  void last();               // ... its last rows, to the last
  bool extend(bool forward);  // holds the rows past the last (first) held too; false when none
  // Goes to the first row of the list matching (events fired); false when none.
  bool locate(const std::vector<Field*>& fs, const std::vector<Value>& values, LocateOptions opt);
  void refresh();                                    // holds the rows from the current one again
  void toEnd();                                      // before an Append: the last rows are held
  void refill(const std::vector<Value>& removedAt);  // after a delete emptied the rows held
  void goBack();                                     // after an Append is cancelled
  std::vector<Value> orderValues(const Row& r) const;
  std::string rowKey(const Row& r) const;  // the primary key's values as one text
  // "col = ? AND ..." over the fields; false when no row can hold the values.
  bool matchCondition(const std::vector<Field*>& fs, const std::vector<Value>& values, std::string& where,
                      std::vector<Value>& params) const;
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
  std::vector<std::unique_ptr<Row>> read(From from, const std::vector<Value>& at, const std::string& match = {},
                                         const std::vector<Value>& matchParams = {}, size_t limit = 0);
  void hold(std::vector<std::unique_ptr<Row>> rows);  // replaces the rows held
  // BeforeScroll; then the rows are held (reaching the list's start, its end) and the
  // cursor goes to index; AfterScroll.
  void go(std::vector<std::unique_ptr<Row>> rows, int index, bool start, bool end);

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
  std::unique_ptr<ListWindowReach> window;  // how far the rows held reached, when read a window at a time
};



}  // namespace db
