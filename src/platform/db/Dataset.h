#pragma once
// db::Dataset: rows of a query (or of memory) cached on the client side, a
// cursor over them, typed fields, and editing that writes back to the base
// table by primary key.
//
// Life of a query dataset:
//   db::Dataset ds(&conn);
//   ds.setCommandText("SELECT * FROM Items WHERE Item_type = ?");  // ':' is plain text, '?' binds
//   ds.setParams({db::Value(3)});
//   ds.Open();                       // throws DatasetError with the database's text and the SQL
//   for (ds.First(); !ds.Eof(); ds.Next()) total += ds.FieldByName("price").AsCurrency();
//   ds.Edit(); ds.FieldByName("Item_name").setAsString("x"); ds.Post();
//
// In-memory dataset (grids without SQL):
//   db::Dataset m;  m.AddField("Qty", db::FieldType::Integer);  m.CreateDataSet();
//
// Editing and writing
//   Edit/Insert/Append put the dataset in Edit/Insert with an edit buffer; field
//   setters write the buffer; Post writes it (INSERT or UPDATE of the base
//   table) and then keeps it in the cache; Cancel drops it. Moving the cursor
//   (First/Next/Locate/...) while editing posts first. Delete deletes at once.
//   The base table is found from a plain "SELECT ... FROM <table> [WHERE ...]
//   [ORDER BY ...]" (no join, aggregate, GROUP BY, DISTINCT, UNION) or given by
//   setBaseTable; anything else is read-only (CanModify() false).
//   UPDATE and DELETE name the row by its primary key and also compare the
//   values the changed columns had when read: if someone else changed the row
//   meanwhile, nothing is written and DatasetConflict is thrown (the record
//   stays in Edit with the user's values). After an INSERT the row is read back
//   so identity and defaulted columns show their values.
//
// Units of work
//   On its first write inside a unit of work of its connection, a dataset
//   enlists with the connection and keeps its position, state and edit buffer
//   as they were just before that write; from then on each row that changes is
//   kept as it was before its first change (a removed row is kept whole), so a
//   write costs the same however many rows are cached. If the unit rolls back,
//   the dataset shows exactly what it showed before the write again (a save
//   refused later in the same event leaves the dataset as the user left it,
//   typically in Edit with the user's values); if it commits, what was kept is
//   dropped.
//
// Events
//   Before-events may throw (any exception, typically the UI's abort): the
//   operation is cancelled, the record stays in its state, the exception goes
//   on to the caller. Events may open, edit and post other datasets.
//
// Master/detail: setMaster(); the detail requeries with the master's key values.
// Controls: addObserver() with a DatasetObserver (DatasetObserver.h); grids read
// windows of rows with ValueAt/DisplayTextAt/Window without moving the cursor.
//
// Lifetime: either may go first. A dataset leaves its connection's lists when
// destroyed; a connection destroyed first rolls back its open unit (datasets show
// their snapshots) and then closes its datasets, which are left with no connection
// (Open throws until setConnection gives another). Field objects live as long as
// the dataset.
// Threads: a dataset belongs to one session and is used by one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/DatasetError.h"
#include "platform/db/DatasetObserver.h"
#include "platform/db/Field.h"
#include "platform/db/Money.h"
#include "platform/db/Value.h"

namespace db {

class Connection;
struct QueryResult;

enum class DatasetState { Inactive, Browse, Edit, Insert };

const char* DatasetStateName(DatasetState s);  // "Inactive", "Browse", "Edit", "Insert"

struct LocateOptions {
  bool caseInsensitive = false;  // text compared without regard to (ASCII) case
  bool partialKey = false;       // text matches when it starts with the searched text
};

// An opaque position that survives scrolling, filtering, inserts and deletes of
// other records (not Requery/Refresh: re-read rows get new bookmarks). 0 = none.
using Bookmark = std::uint64_t;

class Dataset {
 public:
  using Event = std::function<void(Dataset&)>;
  // Client-side filter: called with the dataset positioned on the candidate
  // record (fields read that record); return false to hide it.
  using FilterPredicate = std::function<bool(Dataset&)>;

  explicit Dataset(Connection* conn = nullptr);
  virtual ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  // --- identity -------------------------------------------------------------
  std::string Name;  // component name (data buttons, messages); free text

  // --- source -----------------------------------------------------------------
  Connection* connection() const { return conn_; }
  void setConnection(Connection* c);                 // closes the dataset first
  const std::string& CommandText() const { return sql_; }
  void setCommandText(std::string sql);              // closes the dataset first
  // Values bound to the '?' markers of the command text, in order.
  std::vector<Value>& Params() { return params_; }
  void setParams(std::vector<Value> p) { params_ = std::move(p); }
  // Refuse every change (Edit/Insert/Delete throw DatasetError).
  bool ReadOnly = false;
  // Read each row's values only when it is first read (the current record, a grid's
  // window, a Locate on other columns), by its primary key. Taken when the command is
  // "SELECT * FROM <table> ..." over a table with a primary key; any other command loads
  // every row as usual. With an ORDER BY of plain ascending columns the list is read a
  // window of rows at a time by the order's values, never whole (ListWindow.h): Open,
  // First, Last, Next, Prior and a Locate outside the rows held each read one bounded
  // range of an index, so a screen that moves through a long list one record at a time
  // (documents) costs the same however long it is. Without such an ORDER BY, Open reads
  // the keys of every row.
  bool FetchOnDemand = false;
  // Base table written by Post; empty = detect from the command text on Open.
  void setBaseTable(std::string table);
  // The table Post writes ("" when read-only); known once the dataset is open.
  const std::string& BaseTable() const;
  // Primary key columns of the base table (as named in the result); known once open.
  const std::vector<std::string>& KeyFields() const;
  // Can records be edited, inserted and deleted?
  bool CanModify() const;

  // --- open and close -------------------------------------------------------------
  void Open();     // runs the command, caches every row, goes to the first row
  void Close();    // drops rows, keeps field objects and settings
  bool Active() const { return state_ != DatasetState::Inactive; }
  void setActive(bool on) { on ? Open() : Close(); }
  // Runs the command again; the cursor goes to the first row.
  void Requery();
  // Runs the command again and stays on the same record (by key, else by number).
  void Refresh();
  // Reads the current record again from the database (base-table datasets by key,
  // others by running the command again). A record gone from the database is
  // removed from the cache.
  void RefreshRecord();

  // --- in-memory datasets ------------------------------------------------------------
  // Define fields before CreateDataSet (or calculated fields before Open).
  Field& AddField(const std::string& name, FieldType type, int size = 0);
  Field& AddCalcField(const std::string& name, FieldType type, int size = 0);
  // Activates a dataset without SQL over the fields added; starts empty.
  void CreateDataSet();
  // Removes every record of an in-memory dataset (or the cache of another).
  void EmptyDataSet();
  bool IsInMemory() const { return inMemory_; }

  // --- fields --------------------------------------------------------------------
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  Field& Fields(int i) const { return *fields_.at(static_cast<size_t>(i)); }
  // Name lookup ignores case (PostgreSQL folds unquoted names to lower case).
  Field* FindField(std::string_view name) const;
  Field& FieldByName(std::string_view name) const;  // DatasetError when missing
  std::vector<std::string> FieldNames() const;

  // --- state and cursor ---------------------------------------------------------------
  DatasetState State() const { return state_; }
  bool IsEditing() const { return state_ == DatasetState::Edit || state_ == DatasetState::Insert; }
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return view_.empty() && state_ != DatasetState::Insert; }
  int RecordCount() const;  // visible records (after the filter); 0 when inactive
  int RecNo() const;        // 1-based number of the current record; 0 when none
  void setRecNo(int n);
  void First();
  void Last();
  void Next();   // past the last record sets Eof and stays on the last
  void Prior();  // before the first sets Bof and stays on the first
  int MoveBy(int distance);  // returns how far it moved

  // Moves to the first record whose fields (names separated by ';') equal the
  // values; true when found. Leaves the cursor alone when not found.
  bool Locate(const std::string& keyFields, const std::vector<Value>& values, LocateOptions opt = {});
  bool Locate(const std::string& keyFields, const Value& value, LocateOptions opt = {});
  // The first matching record's values of resultFields (';'-separated); empty when none.
  // The cursor does not move.
  std::vector<Value> Lookup(const std::string& keyFields, const std::vector<Value>& values,
                            const std::string& resultFields) const;

  Bookmark GetBookmark() const;
  bool BookmarkValid(Bookmark b) const;
  bool GotoBookmark(Bookmark b);  // false when the record is gone or filtered out

  // --- editing ----------------------------------------------------------------------
  void Insert();  // new record before the current one
  void Append();  // new record at the end
  void Edit();    // on an empty dataset this appends; in Edit/Insert it does nothing
  void Post();    // in Browse it does nothing
  void Cancel();
  // Leaves editing as moving to another row would: a changed row is saved, a new row nobody
  // typed into is dropped, an unchanged edit ends.
  void CheckBrowseMode() { checkBrowseMode(); }
  void Delete();  // writes at once; while inserting it cancels, while editing it drops the edit first
  // Append, set the data fields in order from `values` (fewer values leave the rest
  // as they are), Post. A refused value or post cancels the new record.
  void AppendRecord(const std::vector<Value>& values);
  bool Modified() const { return modified_; }

  // --- filter -----------------------------------------------------------------------
  void setFilter(FilterPredicate p);  // takes effect at once when Filtered
  void setFiltered(bool on);
  bool Filtered() const { return filtered_; }

  // --- master/detail ------------------------------------------------------------------
  // This dataset follows `master`: whenever the master moves to another record
  // (or is posted, requeried, opened), Params() become the master's values of
  // masterFields (';'-separated, in order) and this dataset is requeried. When
  // the master values did not change the current record is kept. When the master
  // is empty its values are Null (so a "key = ?" detail shows no rows); when the
  // master is closed this dataset is closed too. Pass nullptr to stop following.
  // Either side may be freed first: the link ends with it. While the master's
  // controls are disabled the detail waits and catches up on EnableControls.
  // detailFields (';'-separated, same order) are filled from the master's values
  // when a record is inserted here.
  void setMaster(Dataset* master, const std::string& masterFields, const std::string& detailFields = {});
  Dataset* Master() const { return master_; }

  // --- windows of rows for grids (no events, the cursor does not move) ------------------
  // Visible record index is 0-based (RecNo() - 1 is the current one). The
  // current record shows its edit buffer while editing. Calculated fields are
  // computed on demand.
  Value ValueAt(int row, int field) const;
  std::string DisplayTextAt(int row, int field) const;
  // The value as stored in the cache, ignoring a pending edit (a record being inserted
  // reads Null until posted).
  Value StoredValueAt(int row, int field) const;
  // Values of records [first, first+count) clipped to the visible records.
  std::vector<std::vector<Value>> Window(int first, int count) const;

  // --- controls -----------------------------------------------------------------------
  void addObserver(DatasetObserver* o);
  void removeObserver(DatasetObserver* o);
  // Nested: observers (and details) are not told anything until the matching
  // EnableControls, which then sends one DatasetChanged.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // --- events ---------------------------------------------------------------------------
  Event BeforeInsert, AfterInsert, OnNewRecord;
  Event BeforeEdit, AfterEdit;
  Event BeforePost, AfterPost;
  Event BeforeCancel, AfterCancel;
  Event BeforeDelete, AfterDelete;
  Event BeforeScroll, AfterScroll;
  Event OnStateChange;
  Event OnCalcFields;  // set calculated fields of the record being calculated
  // True while the record is calculated only to check the figures a value just given makes
  // (see setFieldValue): a calculation may then leave out what it reads from elsewhere (a
  // name shown beside a code), since the record is calculated in full when next read.
  bool CalcChecksOnly() const { return calcChecksOnly_; }

 protected:
  // Hooks for subclasses: run before the matching public event (a throw cancels).
  virtual void DoBeforeInsert() { fire(BeforeInsert); }
  virtual void DoBeforeEdit() { fire(BeforeEdit); }
  virtual void DoBeforeDelete() { fire(BeforeDelete); }

  void fire(const Event& e) {
    if (e) e(*this);
  }

 private:
  friend class Field;
  struct Row {
    std::vector<Value> v;  // one slot per field (data and calculated); empty until fetched
    std::vector<Value> keys;  // fetched on demand: the primary key values, in lazyKeySlots_ order
    Bookmark id = 0;
    bool calcDone = false;
  };
  struct Snapshot;
  class TxLink;
  class DetailLink;
  friend class TxLink;
  friend class DetailLink;

  // record access for Field
  const Value& fieldValue(const Field& f) const;
  Value fieldOldValue(const Field& f) const;
  void setFieldValue(Field& f, Value v);

  Row* currentRow() const;
  Row* rowAt(int visibleIndex) const;
  const Row* readRow() const;
  void ensureCalc(const Row& r) const;
  void computeCalc(Row& r) const;
  void setState(DatasetState s);
  void notify(DataEvent ev, const Field* f = nullptr);
  void afterScrollNotify();
  void checkActive() const;
  void checkBrowseMode();  // posts a pending edit (cancels an untouched insert)
  void checkCanModify() const;
  bool moveTo(int visibleIndex);
  void rebuildView();
  void applyFilterChange();
  void loadResult();
  void defineFields(const QueryResult& r);
  void finishLoad();
  bool loadKeys();  // FetchOnDemand: the keys only; false when the command does not allow it
  Row* fetched(Row* r) const;  // the row with its values, fetched when not yet read
  const Value& slotValue(const Row& r, int slot) const;
  int findIndex(const std::vector<Field*>& fs, const std::vector<Value>& values, LocateOptions opt) const;
  bool findByQuery(const std::vector<Field*>& fs, const std::vector<Value>& values, int& found) const;
  void startInsert(bool append);
  void dropPendingInsert();
  Field* addFieldInternal(const std::string& name, FieldType type, FieldKind kind, int size);
  void reindexFields();
  // typed: each searched value converted to its field's type once (empty when it cannot be).
  bool rowMatches(const Row& r, const std::vector<Field*>& fs, const std::vector<Value>& vals,
                  const std::vector<std::optional<Value>>& typed, LocateOptions opt) const;
  std::vector<Field*> fieldList(const std::string& names) const;

  // writing (DatasetWrite.cpp)
  void resolveTable() const;
  void applyDefaults(Row& r);
  std::string quotedName(const std::string& n) const;
  bool beginWrite();
  void endWrite(bool fresh, bool ok);
  void writeInsert(Row& buf);
  void writeUpdate(Row& buf, const Row& before);
  void writeDelete(const Row& row);
  void appendRowCheck(const Row& before, const std::vector<size_t>& compared, std::string& where,
                      std::vector<Value>& params) const;

  // unit-of-work snapshot (DatasetSnapshot.cpp)
  void takeSnapshot();
  void restoreSnapshot();
  // Journal of a unit of work: each is called by whatever changes the cached rows while a
  // snapshot is kept (and does only the change itself otherwise).
  void keepValues(Row& r);           // before the values of a cached row change
  void keepAdded(Row* r);            // after a new row joined the rows
  void removeRow(Row* r);            // takes a row out of the rows and the view
  void replaceAllRows();             // before the rows are read again or emptied: they go
  void keepView();                   // before the view is built again
  void dropSnapshot();
  void refilterRestoredView(bool inserting);
  // The connection is being destroyed (Life).
  void connectionGone();

  // master/detail
  void followMaster(bool force);
  void followMasterAfterRollback();
  std::vector<Value> masterValues() const;

  Connection* conn_ = nullptr;
  std::string sql_;
  std::vector<Value> params_;
  std::string baseTableSet_;
  bool inMemory_ = false;
  // Fetch on demand: the table, the statement that reads one row by key, and the slots of
  // the key columns (empty when every row was read whole).
  std::string lazyTable_, lazyFetchSql_;
  std::vector<std::string> lazyKeyNames_;
  std::vector<int> lazyKeySlots_;

  // what the base table allows, worked out on first need after each open
  mutable bool tableResolved_ = false;
  mutable bool writable_ = false;
  mutable std::string baseTable_;
  mutable std::vector<std::string> keyFields_;
  mutable std::vector<int> keySlots_;
  mutable std::vector<bool> tableCol_;     // per slot: a column of the base table
  mutable std::vector<Value> colDefault_;  // per slot: constant column default, Null = none
  mutable std::string readOnlyWhyA_, readOnlyWhyE_;

  std::vector<std::unique_ptr<Field>> fields_;
  // The fields by name, ignoring ASCII case (the first of a name wins), made again with the
  // field indexes: controls and screens look fields up by name many times per event.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::unordered_map<std::string, Field*, NameHash, NameEqual> byName_;
  std::vector<std::unique_ptr<Field>> retired_;  // columns gone after a reopen; kept so pointers stay valid
  bool hasCalc_ = false;

  std::vector<std::unique_ptr<Row>> rows_;  // every cached record, in result order
  std::vector<Row*> view_;                  // visible records in order
  int cur_ = -1;                            // index in view_, -1 = none
  bool eof_ = true, bof_ = true;
  DatasetState state_ = DatasetState::Inactive;
  std::unique_ptr<Row> buffer_;  // edit buffer while Edit/Insert
  bool modified_ = false;
  int insertReturn_ = -1;        // where Cancel of an insert goes back to
  Bookmark nextId_ = 1;
  mutable const Row* ctxRow_ = nullptr;  // record being calculated or filtered
  mutable bool inCalc_ = false;
  bool calcChecksOnly_ = false;
  int setDepth_ = 0;  // field writes under way: the first is the one given, the others its handlers'

  bool filtered_ = false;
  FilterPredicate filter_;
  unsigned filterChanges_ = 0;  // counts changes of the filter that rebuilt the view

  std::vector<DatasetObserver*> observers_;
  int disableCount_ = 0;
  bool pendingChange_ = false;

  Dataset* master_ = nullptr;
  std::string masterFields_, detailFields_;
  std::vector<Value> lastMasterValues_;
  bool masterSeen_ = false;
  std::unique_ptr<DetailLink> detailLink_;

  std::unique_ptr<TxLink> tx_;
  std::unique_ptr<Snapshot> snapshot_;
};

}  // namespace db
