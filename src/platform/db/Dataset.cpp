// Cursor, states, fields and events of db::Dataset. Writing to the database lives in
// DatasetWrite.cpp, the unit-of-work snapshot in DatasetSnapshot.cpp.
#include "platform/db/Dataset.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/DatasetInternal.h"
#include "platform/db/DatasetSql.h"

namespace db {

const char* DatasetStateName(DatasetState s) {
  switch (s) {
    case DatasetState::Inactive: return "Inactive";
    case DatasetState::Browse: return "Browse";
    case DatasetState::Edit: return "Edit";
    case DatasetState::Insert: return "Insert";
  }
  return "?";
}

// ---------------------------------------------------------------------------------------
// Observers

DatasetObserver::~DatasetObserver() {
  // Copy: removeObserver edits observed_.
  std::vector<Dataset*> watched = observed_;
  // Each call takes one entry out of both lists, so no dataset is left pointing at the observer
  // being destroyed.
  for (Dataset* ds : watched) ds->removeObserver(this);
}

// The link is kept on both sides: observers_ here and observed_ in the observer. Null and an
// observer already listed are ignored, so a pair is entered once and a single removeObserver
// undoes it.
void Dataset::addObserver(DatasetObserver* o) {
  if (!o || std::find(observers_.begin(), observers_.end(), o) != observers_.end()) return;
  observers_.push_back(o);
  o->observed_.push_back(this);
}

void Dataset::removeObserver(DatasetObserver* o) {
  auto it = std::find(observers_.begin(), observers_.end(), o);
  if (it == observers_.end()) return;
  observers_.erase(it);
  auto& w = o->observed_;
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
}

// While controls are disabled the event itself is dropped and only a flag remembers that something
// happened. The kind of event and its field are lost, and EnableControls later sends one
// DatasetChanged in their place.
void Dataset::notify(DataEvent ev, const Field* f) {
  if (disableCount_ > 0) {
    pendingChange_ = true;
    return;
  }
  // An observer may remove itself or others (or be freed) while being told.
  std::vector<DatasetObserver*> list = observers_;
  for (DatasetObserver* o : list) {
    // The loop runs over a copy, so an observer removed by an earlier one is still in list. It is
    // looked up in observers_ by address before the call, since it may have been freed.
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end()) continue;
    o->dataEvent(*this, ev, f);
  }
}

void Dataset::DisableControls() { ++disableCount_; }

// Calls nest: after two DisableControls the first EnableControls only brings the count to 1 and
// tells nobody, the second brings it to 0 and sends the held change. A surplus call is ignored, so
// the count does not go below zero.
void Dataset::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0 && pendingChange_) {
    pendingChange_ = false;
    notify(DataEvent::DatasetChanged);
  }
}

// ---------------------------------------------------------------------------------------
// Life

Dataset::Dataset(Connection* conn) : tx_(std::make_unique<TxLink>(*this)) { setConnection(conn); }

// Unlinks from its own master first, then tells its observers while the members are still alive,
// and leaves the connection last. Destroyed is sent directly rather than through notify.
Dataset::~Dataset() {
  setMaster(nullptr, {});
  disableCount_ = 0;
  std::vector<DatasetObserver*> list = observers_;
  for (DatasetObserver* o : list) {
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end()) continue;
    o->dataEvent(*this, DataEvent::Destroyed, nullptr);
  }
  // Read again because observers may have removed themselves on Destroyed, as a DetailLink does by
  // freeing itself. Those still listed are taken off here so their observed_ does not keep this
  // address.
  list = observers_;
  for (DatasetObserver* o : list) removeObserver(o);
  if (conn_) {
    conn_->delist(tx_.get());
    conn_->detach(tx_.get());
  }
}

// Setting the connection already in use does nothing and leaves the dataset open. Otherwise the
// dataset is closed while the old connection is still set, then unhooked from it. Clearing
// inMemory_ makes the next Open consider the query again instead of creating an empty dataset.
void Dataset::setConnection(Connection* c) {
  if (c == conn_) return;
  Close();
  if (conn_) {
    conn_->delist(tx_.get());
    conn_->detach(tx_.get());
  }
  snapshot_.reset();
  conn_ = c;
  inMemory_ = false;
  tableResolved_ = false;
  if (conn_) conn_->attach(tx_.get());
}

// Rows read over a connection that is going away are closed rather than kept: a later
// Post would otherwise change only the cache and report success. An in-memory dataset
// keeps its rows.
void Dataset::connectionGone() {
  conn_ = nullptr;
  snapshot_.reset();
  tableResolved_ = false;
  if (!inMemory_) Close();
}

// The same text leaves an open dataset as it is. New text closes it, discarding a pending edit,
// and the table behind it has to be resolved again.
void Dataset::setCommandText(std::string sql) {
  if (sql == sql_) return;
  Close();
  sql_ = std::move(sql);
  inMemory_ = false;
  tableResolved_ = false;
}

// Only marks the table as unresolved. The next caller that needs the table, its keys or the right
// to write goes through resolveTable, so the dataset may stay open meanwhile.
void Dataset::setBaseTable(std::string table) {
  baseTableSet_ = std::move(table);
  tableResolved_ = false;
}

const std::string& Dataset::BaseTable() const {
  resolveTable();
  return baseTable_;
}

const std::vector<std::string>& Dataset::KeyFields() const {
  resolveTable();
  return keyFields_;
}

// Answers the same questions as checkCanModify but returns false where that one throws with the
// reason.
bool Dataset::CanModify() const {
  if (ReadOnly || !Active()) return false;
  if (inMemory_) return true;
  resolveTable();
  return writable_;
}

void Dataset::checkActive() const {
  if (state_ == DatasetState::Inactive)
    throw DatasetError("لا يمكن تنفيذ هذه العملية والبيانات مغلقة.",
                       "Cannot perform this operation on a closed dataset.");
}

void Dataset::checkCanModify() const {
  checkActive();
  if (ReadOnly)
    throw DatasetError("لا يمكن تعديل هذه البيانات لأنها للقراءة فقط.",
                       "This data cannot be changed: it is read-only.");
  // Rows of an in-memory dataset have no table to resolve, so ReadOnly alone decides for them.
  if (inMemory_) return;
  resolveTable();
  if (!writable_) throw DatasetError(readOnlyWhyA_, readOnlyWhyE_);
}

// The new state is stored before anyone is told, so handlers and observers read it as current.
// OnStateChange runs before the observers, and setting the same state again is silent.
void Dataset::setState(DatasetState s) {
  if (s == state_) return;
  state_ = s;
  fire(OnStateChange);
  notify(DataEvent::StateChanged);
}

// ---------------------------------------------------------------------------------------
// Fields

Field* Dataset::addFieldInternal(const std::string& name, FieldType type, FieldKind kind, int size) {
  if (FindField(name))
    throw DatasetError("اسم الحقل مكرر: " + name, "Duplicate field name '" + name + "'.");
  fields_.push_back(std::unique_ptr<Field>(new Field(this, name, type, kind, size)));
  reindexFields();
  return fields_.back().get();
}

// Must run after every change to fields_: column_ is the field's slot in Row::v, and byName_ and
// hasCalc_ are derived from the list. A stale column_ would read another field's value.
void Dataset::reindexFields() {
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->index_ = static_cast<int>(i);
    fields_[i]->column_ = static_cast<int>(i);
  }
  hasCalc_ = std::any_of(fields_.begin(), fields_.end(), [](const auto& f) { return f->IsCalculated(); });
  byName_.clear();
  for (const auto& f : fields_) byName_.emplace(f->Name(), f.get());
}

// Names that NameEqual takes as equal must also hash alike, so A to Z are folded before mixing:
// "ID" and "id" give the same hash. Other bytes are hashed unchanged.
size_t Dataset::NameHash::operator()(std::string_view s) const {
  size_t h = 14695981039346656037ull;  // FNV-1a over the lower-case bytes
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return h;
}

bool Dataset::NameEqual::operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }

Field& Dataset::AddField(const std::string& name, FieldType type, int size) {
  // Rows are sized to the fields that exist when they are made, so a field added to an open
  // dataset would have no slot in them.
  if (Active())
    throw DatasetError("لا يمكن إضافة حقل والبيانات مفتوحة.", "Cannot add a field to an open dataset.");
  return *addFieldInternal(name, type, FieldKind::Data, size);
}

// The field may be added in any order: when a query is loaded, defineFields places calculated
// fields behind the query's columns.
Field& Dataset::AddCalcField(const std::string& name, FieldType type, int size) {
  if (Active())
    throw DatasetError("لا يمكن إضافة حقل والبيانات مفتوحة.", "Cannot add a field to an open dataset.");
  return *addFieldInternal(name, type, FieldKind::Calculated, size);
}

Field* Dataset::FindField(std::string_view name) const {
  const auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// For callers that need the field to exist. FindField returns null for a missing one; this throws,
// putting the dataset's Name in front of the message when it has one.
Field& Dataset::FieldByName(std::string_view name) const {
  if (Field* f = FindField(name)) return *f;
  std::string n(name);
  std::string where = Name.empty() ? std::string() : Name + ": ";
  throw DatasetError(where + "الحقل غير موجود: " + n, where + "Field '" + n + "' not found.");
}

std::vector<std::string> Dataset::FieldNames() const {
  std::vector<std::string> out;
  for (const auto& f : fields_) out.push_back(f->Name());
  return out;
}

// Goes through FieldByName, so one unknown name throws and the list returned holds no null.
std::vector<Field*> Dataset::fieldList(const std::string& names) const {
  std::vector<Field*> out;
  for (const std::string& n : SplitFieldNames(names)) out.push_back(&FieldByName(n));
  return out;
}

// ---------------------------------------------------------------------------------------
// Record access

Dataset::Row* Dataset::currentRow() const {
  // cur_ is -1 when there is no current record, so callers must be ready for null.
  if (cur_ < 0 || cur_ >= static_cast<int>(view_.size())) return nullptr;
  return fetched(view_[static_cast<size_t>(cur_)]);
}

Dataset::Row* Dataset::rowAt(int i) const {
  if (i < 0 || i >= static_cast<int>(view_.size())) return nullptr;
  return fetched(view_[static_cast<size_t>(i)]);
}

// The record whose values fields read: the one being calculated or filtered, else the
// edit buffer while editing, else the current record.
const Dataset::Row* Dataset::readRow() const {
  if (ctxRow_) return fetched(const_cast<Row*>(ctxRow_));
  if (IsEditing()) return buffer_.get();
  return currentRow();
}

// Lets the handler use the ordinary field calls on row r: ctxRow_ turns reads to r, and inCalc_
// lets setFieldValue write calculated fields into it without an edit under way.
void Dataset::computeCalc(Row& r) const {
  // Set before the handler runs, so that a read of the same row through ValueAt inside it does not
  // start the calculation again.
  r.calcDone = true;
  // Calculated slots start empty each time, as a fresh record would.
  for (const auto& f : fields_)
    if (f->IsCalculated()) r.v[static_cast<size_t>(f->column_)] = Value();
  if (!OnCalcFields) return;
  // Calculations can start inside another context, as when a filter predicate reads a calculated
  // field. The outer row is put back on both the normal and the throwing path, or later reads
  // would go to the wrong record.
  const Row* savedCtx = ctxRow_;
  bool savedCalc = inCalc_;
  ctxRow_ = &r;
  inCalc_ = true;
  try {
    OnCalcFields(const_cast<Dataset&>(*this));
  } catch (...) {
    ctxRow_ = savedCtx;
    inCalc_ = savedCalc;
    throw;
  }
  ctxRow_ = savedCtx;
  inCalc_ = savedCalc;
}

void Dataset::ensureCalc(const Row& r) const {
  // Calculation is put off until a calculated field is read. Whoever changes a row's values clears
  // calcDone, and the next read then computes it afresh.
  if (hasCalc_ && !r.calcDone) computeCalc(const_cast<Row&>(r));
}

// fieldValue returns a reference, so it needs a null value that outlives the call when there is no
// record or the field has no column.
static const Value kNull;

const Value& Dataset::fieldValue(const Field& f) const {
  const Row* r = readRow();
  if (!r || f.column_ < 0) return kNull;
  // Inside OnCalcFields a calculated field is read as it stands, empty until the handler has set
  // it, instead of starting a second calculation.
  if (f.IsCalculated() && !inCalc_) ensureCalc(*r);
  return r->v[static_cast<size_t>(f.column_)];
}

// While editing, typed values go to buffer_ and the row in the cache keeps those from before the
// edit, which is what this reads. A record being inserted has no earlier values, so the answer is
// null.
Value Dataset::fieldOldValue(const Field& f) const {
  if (state_ == DatasetState::Insert && !ctxRow_) return Value();
  const Row* r = ctxRow_ ? ctxRow_ : currentRow();
  if (!r || f.column_ < 0) return Value();
  return r->v[static_cast<size_t>(f.column_)];
}

namespace {

// A number typed into a whole-number field that the database's INTEGER cannot take (a
// barcode scanned into a store's number, a twenty-digit number).
bool IntegerPastLimit(const Value& typed, const Value& converted) {
  // Only text is checked: an Integer value passed in by code goes through whatever its size. Typed
  // 2147483647 is accepted and 2147483648 is past the limit.
  if (!typed.isText() || converted.type() != ValueType::Integer) return false;
  const int64_t i = converted.AsInteger();
  return i > 2'147'483'647LL || i < -2'147'483'648LL;
}

// The message a field's value is refused with when it passes what the field holds.
FieldPastLimit PastLimit(const Field& f, const Value& v) {
  if (f.DataType() == FieldType::Currency)
    return FieldPastLimit(f.Label(), v.AsString(), "المبلغ غير صحيح.", "Incorrect amount of money.");
  return FieldPastLimit(f.Label(), v.AsString(), "الرقم أكبر مما يمكن حفظه.", "The number is too large to be kept.");
}

}  // namespace

// Checks, converts and cuts the value, stores it in the edit buffer, then runs OnValidate,
// OnChange and the observers, and last tries the calculated fields. Handlers may call back into
// this function for other fields; setDepth_ tells the outer call from those.
void Dataset::setFieldValue(Field& f, Value v) {
  if (f.column_ < 0)
    throw DatasetError("الحقل غير موجود: " + f.Name(), "Field '" + f.Name() + "' not found.");
  // A calculated field written during its calculation goes straight to the row being calculated.
  // It needs no edit state, fires no handlers and does not mark the record as modified.
  bool calcWrite = inCalc_ && f.IsCalculated();
  if (!calcWrite) {
    if (!IsEditing())
      throw DatasetError("البيانات ليست في وضع التعديل أو الإضافة.", "Dataset not in edit or insert mode.");
    // Refused as a value of the field, so the box or column it was typed into names it by
    // its caption.
    if (f.ReadOnly || f.IsCalculated())
      throw FieldValueError(f.Label(), v.AsString(), "لا يمكن تعديله هنا.", "It cannot be changed here.");
  }
  // Money holds its range; a floating column (money and quantities on SQLite) holds the same
  // range for what is typed into it or given as money. A double a program computed (a
  // figure of a report) is kept as it is.
  const bool moneyRange = f.DataType() == FieldType::Currency ||
                          (f.DataType() == FieldType::Float && (v.isText() || v.type() == ValueType::Currency));
  if (moneyRange && MoneyOutOfRange(v)) throw PastLimit(f, v);
  Value converted;
  if (!ConvertToFieldType(f.DataType(), v, converted)) {
    throw FieldValueError(f.Label(), v.AsString(), {}, {});
  }
  if (f.DataType() == FieldType::Integer && IntegerPastLimit(v, converted)) throw PastLimit(f, v);
  if (f.Size() > 0 && converted.isText() && f.DataType() == FieldType::Text) {
    // Cut at the declared length in characters, never inside a UTF-8 sequence.
    const std::string& s = converted.text();
    int chars = 0;
    size_t i = 0;
    // Steps by the lead byte of each character. With Size 2 and the text "éab", é takes i to 2 and
    // a takes it to 3; 3 is less than the 4 bytes held, so "éa" is kept.
    while (i < s.size() && chars < f.Size()) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      ++chars;
    }
    if (i < s.size()) converted = Value(s.substr(0, i));
  }
  Row* target = calcWrite ? const_cast<Row*>(ctxRow_) : buffer_.get();
  Value& slot = target->v[static_cast<size_t>(f.column_)];
  if (calcWrite) {
    slot = std::move(converted);
    return;
  }
  Value previous = slot;
  // Stored before OnValidate is called, so a handler that reads the field sees the new value.
  // modified_ is not touched yet, so a refusal has only this slot to put back.
  slot = converted;
  if (f.OnValidate) {
    try {
      f.OnValidate(f, converted);
    } catch (...) {
      // A refused value leaves the previous one in place.
      buffer_->v[static_cast<size_t>(f.column_)] = previous;
      throw;
    }
  }
  // The value given first, not one its handlers set in turn, answers for what the record
  // then holds: when a figure it makes (a line's total, a derived amount) passes what its
  // field holds, the record goes back to what it was and this value is refused, naming it.
  const bool first = setDepth_ == 0;
  std::vector<Value> before;
  const bool wasModified = modified_;
  if (first) {
    before = buffer_->v;
    // The slot already holds the new value, so the copy is corrected to what the record held
    // before this call.
    before[static_cast<size_t>(f.column_)] = previous;
  }
  // A handler may post or cancel the record, which frees the buffer. The address is kept to notice
  // that: restore and the trial calculation then leave the record alone.
  Row* const edited = buffer_.get();
  // The destructor lowers the count on every way out, including a throw from a handler. Without
  // that a later value would no longer count as the first.
  struct Depth {
    int& d;
    explicit Depth(int& depth) : d(depth) { ++d; }
    ~Depth() { --d; }
  } depth(setDepth_);
  // Puts back all values of the record, those set by handlers included, along with modified_, and
  // has observers redraw. It moves from before, so it can do its work only once.
  auto restore = [&] {
    if (!first || buffer_.get() != edited || !IsEditing()) return;
    buffer_->v = std::move(before);
    buffer_->calcDone = false;
    modified_ = wasModified;
    notify(DataEvent::RecordChanged);
  };
  bool calculating = false;
  try {
    modified_ = true;
    buffer_->calcDone = false;
    if (f.OnChange) f.OnChange(f);
    notify(DataEvent::FieldChanged, &f);
    // Calculated now rather than at the next redraw, so that a figure past its limit is
    // refused here, with the value that made it. Only the figures count here: the record is
    // calculated in full when it is next read, by then perhaps inside the unit of work that
    // saves it, where what the calculation reads may be known already.
    if (first && hasCalc_ && buffer_.get() == edited && IsEditing() && !buffer_->calcDone) {
      calculating = true;
      // Raised just for this trial run and lowered on both ways out, so that the later full
      // calculation does not find it set.
      calcChecksOnly_ = true;
      try {
        computeCalc(*buffer_);
      } catch (...) {
        calcChecksOnly_ = false;
        throw;
      }
      calcChecksOnly_ = false;
      buffer_->calcDone = false;
    }
  } catch (const FieldPastLimit& e) {
    // Inner calls pass the exception up untouched. If a total overflows in the OnChange of a
    // quantity, the call for the total rethrows, and the call for the quantity restores the record
    // and throws Derived with the quantity's caption and typed text. A refusal that already names
    // this field and text goes on as it is.
    if (!first) throw;
    restore();
    if (e.field() == f.Label() && e.typed() == v.AsString()) throw;
    throw FieldPastLimit::Derived(f.Label(), v.AsString());
  } catch (const AmountOverflow&) {
    if (!first) throw;
    restore();
    throw FieldPastLimit::Derived(f.Label(), v.AsString());
  } catch (...) {
    // A calculation that fails for another reason leaves no value behind it either.
    if (calculating) restore();
    throw;
  }
}

// ---------------------------------------------------------------------------------------
// Open and close

void Dataset::CreateDataSet() {
  if (Active()) Close();
  if (fields_.empty())
    throw DatasetError("لا توجد حقول لإنشاء البيانات.", "Cannot create a dataset without fields.");
  // Stays set after Close, so a later Open creates an empty dataset again, until setConnection
  // with another connection or setCommandText with another text clears it.
  inMemory_ = true;
  rows_.clear();
  view_.clear();
  cur_ = -1;
  // Both flags set together mean there is no record to stand on.
  bof_ = eof_ = true;
  setState(DatasetState::Browse);
  notify(DataEvent::DatasetChanged);
  fire(AfterScroll);
}

// Without a connection and without a query the fields defined by hand make an in-memory dataset; a
// query without a connection is an error. The state changes only after loadResult returns, so a
// failed load leaves the dataset inactive.
void Dataset::Open() {
  if (Active()) return;
  if (inMemory_ || (!conn_ && sql_.empty())) {
    CreateDataSet();
    return;
  }
  if (!conn_)
    throw DatasetError("لا يوجد اتصال بقاعدة البيانات.", "The dataset has no database connection.", sql_);
  loadResult();
  setState(DatasetState::Browse);
  notify(DataEvent::DatasetChanged);
  afterScrollNotify();
}

// Drops a pending edit without posting it and without the cancel events; callers that want it
// saved must post first. The Field objects stay. Rows are cleared before the state changes, so
// observers told of it find the dataset empty already.
void Dataset::Close() {
  if (!Active()) return;
  buffer_.reset();
  modified_ = false;
  rows_.clear();
  view_.clear();
  cur_ = -1;
  bof_ = eof_ = true;
  snapshot_.reset();
  tx_->window.reset();
  setState(DatasetState::Inactive);
  notify(DataEvent::DatasetChanged);
}

void Dataset::loadResult() {
  tx_->window.reset();
  // When loadKeys returns true it has done the loading and nothing more is needed. Otherwise the
  // whole result is read below.
  if (FetchOnDemand && loadKeys()) return;
  QueryResult r = conn_->query(sql_, params_);
  // Thrown before the fields and rows are replaced below.
  if (!r.ok) throw DatasetError::Database(r.error, sql_);
  defineFields(r);
  lazyKeySlots_.clear();
  size_t width = fields_.size();
  replaceAllRows();
  rows_.reserve(r.rows.size());
  // Money columns hold Currency values whatever the engine handed back (PostgreSQL
  // gives whole amounts as integers), so readers see one type per field.
  std::vector<size_t> moneyCols;
  // defineFields puts the result's columns first and in order, so c is both the column of the
  // result and the index of its field.
  for (size_t c = 0; c < r.columns.size(); ++c)
    if (fields_[c]->DataType() == FieldType::Currency) moneyCols.push_back(c);
  for (auto& src : r.rows) {
    auto row = std::make_unique<Row>();
    row->v = std::move(src);
    for (size_t c : moneyCols) NormalizeMoney(row->v[c]);
    // Adds the slots of calculated fields behind the data. With three columns and one calculated
    // field, a row arrives with 3 values and leaves with 4, the last one null.
    row->v.resize(width);
    // Numbering goes on from earlier loads, so a bookmark taken before a reload does not match a
    // different new row.
    row->id = nextId_++;
    rows_.push_back(std::move(row));
  }
  finishLoad();
}

// Puts the cursor on the first visible record without firing anything. The callers tell handlers
// and observers once the state is consistent.
void Dataset::finishLoad() {
  buffer_.reset();
  modified_ = false;
  rebuildView();
  cur_ = view_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = view_.empty();
}

// Matches the new columns to the existing fields by name and reuses those objects, so pointers to
// them and the handlers set on them outlive a reload. Type and size are taken from the new result.
void Dataset::defineFields(const QueryResult& r) {
  // Keep field objects whose names survive; calculated fields always stay (after the data).
  std::vector<std::unique_ptr<Field>> old = std::move(fields_);
  fields_.clear();
  for (size_t c = 0; c < r.columns.size(); ++c) {
    const std::string& name = r.columns[c];
    FieldType type = FieldTypeFromDeclared(c < r.types.size() ? r.types[c] : std::string());
    if (type == FieldType::Unknown) {
      // An expression column: take the type of its first value.
      for (const auto& row : r.rows) {
        const Value& v = row[c];
        if (v.isNull()) continue;
        switch (v.type()) {
          case ValueType::Integer: type = FieldType::Integer; break;
          case ValueType::Float: type = FieldType::Float; break;
          case ValueType::Currency: type = FieldType::Currency; break;
          case ValueType::Text: type = FieldType::Text; break;
          case ValueType::Blob: type = FieldType::Blob; break;
          case ValueType::Null: break;
        }
        // Leaves the loop over the rows: the first value that is not null decides the type. If all
        // are null, the type stays Unknown.
        break;
      }
    }
    int size = c < r.types.size() ? DeclaredTextSize(r.types[c]) : 0;
    std::unique_ptr<Field> f;
    for (auto& o : old) {
      // A field already reused has been moved out of old and is null there, so a second column of
      // the same name gets a Field of its own.
      if (o && !o->IsCalculated() && SameName(o->Name(), name)) {
        f = std::move(o);
        break;
      }
    }
    if (f) {
      f->name_ = name;
      f->type_ = type;
      f->size_ = size;
    } else {
      f.reset(new Field(this, name, type, FieldKind::Data, size));
    }
    fields_.push_back(std::move(f));
  }
  for (auto& o : old) {
    if (!o) continue;
    if (o->IsCalculated()) {
      fields_.push_back(std::move(o));
    } else {
      // The query no longer returns this column, but the object is kept in retired_ because others
      // may hold a pointer to it. With column_ at -1 a read gives null and a write is refused as
      // field not found.
      o->column_ = -1;
      o->index_ = -1;
      retired_.push_back(std::move(o));
    }
  }
  reindexFields();
  tableResolved_ = false;
}

// Runs the query again with the current parameters and ends on the first record, where Refresh
// tries to keep its place. A pending change is posted first. An in-memory dataset has no query to
// run, so only the cursor moves.
void Dataset::Requery() {
  checkActive();
  checkBrowseMode();
  if (inMemory_) {
    First();
    return;
  }
  loadResult();
  notify(DataEvent::DatasetChanged);
  afterScrollNotify();
}

void Dataset::Refresh() {
  checkActive();
  checkBrowseMode();
  if (inMemory_) return;
  if (tx_->window) {
    tx_->refresh();
    notify(DataEvent::DatasetChanged);
    afterScrollNotify();
    return;
  }
  // Remember the record by key when there is one, else by number.
  std::vector<Value> key;
  resolveTable();
  // The key values are copied out before loadResult, which replaces the rows that r points into.
  const Row* r = currentRow();
  if (r && !keySlots_.empty())
    for (int s : keySlots_) key.push_back(r->v[static_cast<size_t>(s)]);
  int recNo = RecNo();
  loadResult();
  // If no row has the key any more, the cursor stays where loadResult put it, on the first record.
  if (!key.empty()) {
    for (size_t i = 0; i < view_.size(); ++i) {
      bool same = true;
      for (size_t k = 0; k < keySlots_.size() && same; ++k)
        same = slotValue(*view_[i], keySlots_[k]) == key[k];
      if (same) {
        cur_ = static_cast<int>(i);
        break;
      }
    }
  } else if (recNo > 0 && !view_.empty()) {
    // Without a key the same position is used, held within the new rows: record 5 of a list now 3
    // long gives min(5, 3) - 1, index 2, the last one.
    cur_ = std::min(recNo, static_cast<int>(view_.size())) - 1;
  }
  bof_ = cur_ <= 0;
  eof_ = view_.empty();
  notify(DataEvent::DatasetChanged);
  afterScrollNotify();
}

// Empties the rows held here and does not call writeDelete. An edit under way is cancelled, not
// posted.
void Dataset::EmptyDataSet() {
  checkActive();
  if (IsEditing()) Cancel();
  replaceAllRows();
  cur_ = -1;
  bof_ = eof_ = true;
  notify(DataEvent::DatasetChanged);
}

// ---------------------------------------------------------------------------------------
// Filter

void Dataset::rebuildView() {
  view_.clear();
  view_.reserve(rows_.size());
  // view_ holds plain pointers into the rows owned by rows_, in the same order. It has to be
  // rebuilt or corrected whenever rows_ changes.
  if (!filtered_ || !filter_) {
    for (auto& r : rows_) view_.push_back(r.get());
    return;
  }
  const Row* saved = ctxRow_;
  try {
    for (auto& r : rows_) {
      // The predicate receives only the dataset, so ctxRow_ makes its field reads return the row
      // being tested instead of the current one.
      ctxRow_ = fetched(r.get());
      if (filter_(*this)) view_.push_back(r.get());
    }
  } catch (...) {
    ctxRow_ = saved;
    throw;
  }
  ctxRow_ = saved;
}

void Dataset::applyFilterChange() {
  if (!Active()) return;
  // Done before the bookmark is taken and the view rebuilt, as the edit buffer belongs to the
  // current row of the old view.
  checkBrowseMode();
  Bookmark keep = GetBookmark();
  ++filterChanges_;
  keepView();
  rebuildView();
  cur_ = -1;
  for (size_t i = 0; i < view_.size(); ++i)
    if (view_[i]->id == keep) cur_ = static_cast<int>(i);
  // The record was filtered out, or there was none: go to the first visible one.
  if (cur_ < 0 && !view_.empty()) cur_ = 0;
  bof_ = cur_ <= 0;
  eof_ = view_.empty();
  notify(DataEvent::DatasetChanged);
  afterScrollNotify();
}

void Dataset::setFilter(FilterPredicate p) {
  filter_ = std::move(p);
  // With filtering off the predicate is only stored, and setFiltered(true) applies it.
  if (filtered_) applyFilterChange();
}

void Dataset::setFiltered(bool on) {
  if (on == filtered_) return;
  filtered_ = on;
  applyFilterChange();
}

// ---------------------------------------------------------------------------------------
// Cursor

int Dataset::RecordCount() const {
  if (!Active()) return 0;
  int n = static_cast<int>(view_.size());
  // A record being inserted already has a row in view_ but is not counted: with 5 records and a
  // new one, view_ holds 6 and the answer is 5.
  return state_ == DatasetState::Insert ? n - 1 : n;
}

int Dataset::RecNo() const {
  if (!Active() || cur_ < 0) return 0;
  return cur_ + 1;
}

void Dataset::afterScrollNotify() {
  fire(AfterScroll);
  notify(DataEvent::Scrolled);
}

// Moves to visible record i, firing BeforeScroll/AfterScroll when the record changes.
bool Dataset::moveTo(int i) {
  if (view_.empty()) return false;
  // Callers may ask for a place past either end and get the nearest record. If that is where the
  // cursor stands, no scroll event is fired.
  i = std::clamp(i, 0, static_cast<int>(view_.size()) - 1);
  if (i == cur_) return false;
  fire(BeforeScroll);  // a throw leaves the cursor where it is
  cur_ = i;
  afterScrollNotify();
  return true;
}

void Dataset::First() {
  checkActive();
  checkBrowseMode();
  // When the rows held do not reach back to the start of the list, moving within view_ would stop
  // short, so the window object does it.
  if (tx_->window && !tx_->window->start) tx_->first();
  else moveTo(0);
  bof_ = true;
  eof_ = view_.empty();
}

void Dataset::Last() {
  checkActive();
  checkBrowseMode();
  if (tx_->window && !tx_->window->end) tx_->last();
  else moveTo(static_cast<int>(view_.size()) - 1);
  eof_ = true;
  bof_ = view_.empty();
}

// Reaching the last record does not set eof_; trying to go past it does. From the first of two
// records, one call gives index 1 with eof_ false, and the next stays on 1 and sets eof_. A loop
// that runs until the end therefore sees the last record too.
void Dataset::Next() {
  checkActive();
  checkBrowseMode();
  if (tx_->window && !tx_->window->end && cur_ + 1 >= static_cast<int>(view_.size())) tx_->extend(true);
  // Tested again, because extend may have brought in further rows.
  if (cur_ + 1 >= static_cast<int>(view_.size())) {
    eof_ = true;
    return;
  }
  moveTo(cur_ + 1);
  bof_ = false;
  eof_ = false;
}

void Dataset::Prior() {
  checkActive();
  checkBrowseMode();
  if (tx_->window && !tx_->window->start && cur_ <= 0) tx_->extend(false);
  if (cur_ <= 0) {
    bof_ = true;
    return;
  }
  moveTo(cur_ - 1);
  bof_ = false;
  eof_ = false;
}

// Returns how far the cursor really went. From index 3 of 5 records a distance of 4 aims at 7,
// stops at 4 and returns 1, with eof_ set because the aim was past the end. It moves among the
// rows in view_ and does not extend a window.
int Dataset::MoveBy(int distance) {
  checkActive();
  checkBrowseMode();
  if (view_.empty() || distance == 0) return 0;
  int from = cur_;
  int target = cur_ + distance;
  moveTo(target);
  bof_ = target < 0;
  eof_ = target > static_cast<int>(view_.size()) - 1;
  return cur_ - from;
}

void Dataset::setRecNo(int n) {
  checkActive();
  checkBrowseMode();
  // A number out of range is ignored without an error, though a pending change has been posted by
  // then.
  if (n < 1 || n > static_cast<int>(view_.size())) return;
  moveTo(n - 1);
  bof_ = eof_ = false;
}

// A bookmark is the row's id, not its position, so it still finds the record after rows are
// inserted or the filter changes.
Bookmark Dataset::GetBookmark() const {
  const Row* r = currentRow();
  return r ? r->id : 0;
}

// Looks only at visible rows: the bookmark of a record that the filter hides counts as invalid.
bool Dataset::BookmarkValid(Bookmark b) const {
  if (b == 0) return false;
  return std::any_of(view_.begin(), view_.end(), [b](const Row* r) { return r->id == b; });
}

bool Dataset::GotoBookmark(Bookmark b) {
  checkActive();
  checkBrowseMode();
  for (size_t i = 0; i < view_.size(); ++i) {
    if (view_[i]->id == b) {
      moveTo(static_cast<int>(i));
      bof_ = eof_ = false;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Locate and Lookup

bool Dataset::rowMatches(const Row& r, const std::vector<Field*>& fs, const std::vector<Value>& vals,
                         const std::vector<std::optional<Value>>& typed, LocateOptions opt) const {
  for (size_t i = 0; i < fs.size(); ++i) {
    const Field& f = *fs[i];
    if (f.IsCalculated()) ensureCalc(*fetched(const_cast<Row*>(&r)));
    const Value& have = slotValue(r, f.column_);
    const Value& want = vals[i];
    // Null matches only null, whatever the options.
    if (want.isNull() || have.isNull()) {
      if (want.isNull() != have.isNull()) return false;
      continue;
    }
    // If either the stored value or the field is text, both sides are compared as text. Partial
    // matching and ignoring case apply only here, and case is folded for ASCII letters alone.
    if (have.isText() || f.DataType() == FieldType::Text) {
      std::string a = have.AsString(), b = want.AsString();
      if (opt.caseInsensitive) {
        a = AsciiLower(a);
        b = AsciiLower(b);
      }
      // A partial key must match from the start: "Cai" finds "Cairo", but "iro" does not.
      if (opt.partialKey ? a.compare(0, b.size(), b) != 0 : a != b) return false;
      continue;
    }
    // An entry of typed without a value cannot match.
    if (!typed[i] || !(have == *typed[i])) return false;
  }
  return true;
}

// Posts a pending change before searching, so it can throw for reasons that have nothing to do
// with the search. When nothing matches, it returns false without calling moveTo.
bool Dataset::Locate(const std::string& keyFields, const std::vector<Value>& values, LocateOptions opt) {
  checkActive();
  checkBrowseMode();
  std::vector<Field*> fs = fieldList(keyFields);
  if (fs.empty() || fs.size() != values.size())
    throw DatasetError("عدد قيم البحث لا يطابق عدد الحقول: " + keyFields,
                       "Locate needs one value per field: " + keyFields);
  if (tx_->window) {
    if (!tx_->locate(fs, values, opt)) return false;
    bof_ = eof_ = false;
    return true;
  }
  const int i = findIndex(fs, values, opt);
  if (i < 0) return false;
  moveTo(i);
  bof_ = eof_ = false;
  return true;
}

bool Dataset::Locate(const std::string& keyFields, const Value& value, LocateOptions opt) {
  return Locate(keyFields, std::vector<Value>{value}, opt);
}

// Unlike Locate it does not move the cursor, post an edit or fire scroll events, and it reads the
// stored rows rather than the edit buffer. No match and a wrong number of values both give an
// empty list, so check the size before using it.
std::vector<Value> Dataset::Lookup(const std::string& keyFields, const std::vector<Value>& values,
                                   const std::string& resultFields) const {
  checkActive();
  std::vector<Field*> fs = fieldList(keyFields);
  std::vector<Field*> rs = fieldList(resultFields);
  if (fs.size() != values.size()) return {};
  const int i = findIndex(fs, values, {});
  if (i < 0) return {};
  const Row* r = rowAt(i);
  std::vector<Value> out;
  for (Field* f : rs) {
    if (f->IsCalculated()) ensureCalc(*r);
    out.push_back(r->v[static_cast<size_t>(f->column_)]);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Windows of rows

Value Dataset::ValueAt(int row, int field) const {
  const Row* r = rowAt(row);
  if (!r || field < 0 || field >= FieldCount()) return Value();
  // The current record shows what is being typed. StoredValueAt leaves this step out and gives the
  // value from before the edit.
  if (row == cur_ && IsEditing()) r = buffer_.get();
  const Field& f = *fields_[static_cast<size_t>(field)];
  if (f.IsCalculated()) ensureCalc(*r);
  return r->v[static_cast<size_t>(f.column_)];
}

Value Dataset::StoredValueAt(int row, int field) const {
  const Row* r = rowAt(row);
  if (!r || field < 0 || field >= FieldCount()) return Value();
  const Field& f = *fields_[static_cast<size_t>(field)];
  if (f.IsCalculated()) ensureCalc(*r);
  return r->v[static_cast<size_t>(f.column_)];
}

std::string Dataset::DisplayTextAt(int row, int field) const {
  const Row* r = rowAt(row);
  if (!r || field < 0 || field >= FieldCount()) return {};
  if (row == cur_ && IsEditing()) r = buffer_.get();
  const Field& f = *fields_[static_cast<size_t>(field)];
  if (f.IsCalculated()) ensureCalc(*r);
  const Row* saved = ctxRow_;
  // DisplayText takes no row, so ctxRow_ points at the wanted one while it runs and is put back
  // even if it throws.
  ctxRow_ = r;
  std::string out;
  try {
    out = f.DisplayText();
  } catch (...) {
    ctxRow_ = saved;
    throw;
  }
  ctxRow_ = saved;
  return out;
}

std::vector<std::vector<Value>> Dataset::Window(int first, int count) const {
  std::vector<std::vector<Value>> out;
  if (first < 0) first = 0;
  // The end is held to the rows there are: with 10 rows, first 8 and count 5 give rows 8 and 9. A
  // negative count gives an empty list.
  int end = std::min(static_cast<int>(view_.size()), first + std::max(count, 0));
  for (int i = first; i < end; ++i) {
    std::vector<Value> vals;
    vals.reserve(fields_.size());
    for (int f = 0; f < FieldCount(); ++f) vals.push_back(ValueAt(i, f));
    out.push_back(std::move(vals));
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Editing

void Dataset::checkBrowseMode() {
  // Settles an edit before the cursor or the rows change: a modified record is posted, an
  // untouched one cancelled. If Post throws, the exception stops the caller before it has moved.
  if (!IsEditing()) return;
  if (modified_ || state_ == DatasetState::Edit) {
    if (modified_) Post();
    else Cancel();
  } else {
    Cancel();
  }
}

void Dataset::startInsert(bool append) {
  checkCanModify();
  checkBrowseMode();
  // Called, like BeforeScroll, before any row is added, so a handler that throws prevents the
  // insert and leaves the rows as they were.
  DoBeforeInsert();
  fire(BeforeScroll);
  // A new row of a list read a window at a time goes after the list's last row.
  if (ListWindow* w = tx_->window.get()) {
    w->returnTo.clear();
    if (append && !w->end) tx_->toEnd();
  }
  // An empty row holds the place in rows_ and view_ while the typed values collect in buffer_.
  // Post moves them into it, and Cancel removes it.
  auto row = std::make_unique<Row>();
  row->v.resize(fields_.size());
  row->id = nextId_++;
  Row* raw = row.get();
  int pos;
  if (append || cur_ < 0) {
    rows_.push_back(std::move(row));
    view_.push_back(raw);
    pos = static_cast<int>(view_.size()) - 1;
  } else {
    pos = cur_;
    Row* before = view_[static_cast<size_t>(cur_)];
    // Under a filter a row's position in view_ differs from the one in rows_, so its place there
    // is found by address.
    auto it = std::find_if(rows_.begin(), rows_.end(), [before](const auto& p) { return p.get() == before; });
    rows_.insert(it, std::move(row));
    view_.insert(view_.begin() + pos, raw);
  }
  keepAdded(raw);
  // Where dropPendingInsert returns to. Inserting before index 2 puts the new row at 2; once it is
  // removed, the old record stands at 2 again.
  insertReturn_ = cur_;
  cur_ = pos;
  bof_ = eof_ = false;
  buffer_ = std::make_unique<Row>();
  buffer_->v.resize(fields_.size());
  buffer_->id = raw->id;
  applyDefaults(*buffer_);
  // A detail's new record takes its link values from the master.
  if (master_ && !detailFields_.empty()) {
    std::vector<Value> mv = masterValues();
    std::vector<std::string> names = SplitFieldNames(detailFields_);
    // Link names and master values are paired by position, and a name that is not a field here is
    // skipped.
    for (size_t i = 0; i < names.size() && i < mv.size(); ++i)
      if (Field* f = FindField(names[i])) buffer_->v[static_cast<size_t>(f->column_)] = mv[i];
  }
  modified_ = false;
  setState(DatasetState::Insert);
  try {
    fire(OnNewRecord);
  } catch (...) {
    // A failing handler undoes the insert: the row is removed and the state goes back to Browse
    // before the exception goes on.
    dropPendingInsert();
    setState(DatasetState::Browse);
    notify(DataEvent::DatasetChanged);
    throw;
  }
  // The defaults a screen gives a new record are not the user's changes: moving away
  // from a new record nobody typed into drops it instead of saving it.
  modified_ = false;
  fire(AfterInsert);
  afterScrollNotify();
}

// Must run while the cursor is still on the new row, because that is how the row is found. The
// caller changes the state and tells the observers.
void Dataset::dropPendingInsert() {
  Row* pending = currentRow();
  buffer_.reset();
  modified_ = false;
  if (!pending) return;
  removeRow(pending);
  int back = insertReturn_;
  // Holds the return position within what is left. A new row in an otherwise empty view leaves -1,
  // no record.
  if (back >= static_cast<int>(view_.size())) back = static_cast<int>(view_.size()) - 1;
  if (back < 0 && !view_.empty()) back = 0;
  cur_ = back;
  if (tx_->window && !tx_->window->returnTo.empty()) tx_->goBack();
  bof_ = cur_ <= 0;
  eof_ = view_.empty();
}

void Dataset::Insert() {
  checkActive();
  startInsert(false);
}

void Dataset::Append() {
  checkActive();
  startInsert(true);
}

void Dataset::Edit() {
  checkActive();
  // Also true during an insert, so calling this on a new record goes on with that record.
  if (IsEditing()) return;
  checkCanModify();
  if (view_.empty()) {
    Append();
    return;
  }
  DoBeforeEdit();
  // A copy is edited, so the row in the cache keeps its old values for Cancel, fieldOldValue and
  // writeUpdate.
  buffer_ = std::make_unique<Row>(*currentRow());
  modified_ = false;
  setState(DatasetState::Edit);
  fire(AfterEdit);
}

// Asks the observers, then the BeforePost handler, then writes to the database, and changes the
// cache only after that. An exception in any of the first three leaves buffer_ and the state
// alone, so the record stays in edit.
void Dataset::Post() {
  checkActive();
  if (!IsEditing()) {
    if (state_ == DatasetState::Browse) return;  // nothing pending
    throw DatasetError("البيانات ليست في وضع التعديل أو الإضافة.", "Dataset not in edit or insert mode.");
  }
  {
    // Called directly rather than through notify, so it also happens while controls are disabled.
    std::vector<DatasetObserver*> list = observers_;
    for (DatasetObserver* o : list)
      if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) o->beforePost(*this);
  }
  fire(BeforePost);  // a throw keeps the record in edit with the user's values
  Row* row = currentRow();
  bool inserting = state_ == DatasetState::Insert;
  if (!inMemory_ && conn_) {
    if (inserting) writeInsert(*buffer_);
    else writeUpdate(*buffer_, *row);
  }
  // Written: the cache now holds what the database holds.
  keepValues(*row);
  row->v = std::move(buffer_->v);
  row->calcDone = false;
  buffer_.reset();
  modified_ = false;
  setState(DatasetState::Browse);
  notify(DataEvent::RecordChanged);
  fire(AfterPost);
}

void Dataset::Cancel() {
  if (!IsEditing()) return;
  fire(BeforeCancel);
  bool inserting = state_ == DatasetState::Insert;
  if (inserting) {
    dropPendingInsert();
  } else {
    buffer_.reset();
    modified_ = false;
  }
  setState(DatasetState::Browse);
  // A cancelled insert takes a row out of the view, so observers must look at the whole dataset. A
  // cancelled edit concerns one record.
  notify(inserting ? DataEvent::DatasetChanged : DataEvent::RecordChanged);
  fire(AfterCancel);
  if (inserting) afterScrollNotify();
}

void Dataset::Delete() {
  checkActive();
  // The new record has not been written yet, so dropping it is enough and the delete events are
  // not fired.
  if (state_ == DatasetState::Insert) {
    Cancel();
    return;
  }
  checkCanModify();
  if (state_ == DatasetState::Edit) Cancel();
  if (view_.empty() || cur_ < 0)
    throw DatasetError("لا يمكن تنفيذ هذه العملية لعدم وجود سجلات.",
                       "Cannot perform this operation on an empty dataset.");
  DoBeforeDelete();
  fire(BeforeScroll);
  Row* row = currentRow();
  if (!inMemory_ && conn_) writeDelete(*row);
  // Taken before removeRow, after which row must not be used; refill needs to know where in the
  // order the record stood.
  const std::vector<Value> removedAt = tx_->window ? tx_->orderValues(*row) : std::vector<Value>{};
  removeRow(row);
  // The last row held is gone but the list goes on: the rows next to it are held.
  if (tx_->window && view_.empty() && !(tx_->window->start && tx_->window->end)) tx_->refill(removedAt);
  if (cur_ >= static_cast<int>(view_.size())) cur_ = static_cast<int>(view_.size()) - 1;
  bof_ = cur_ <= 0;
  eof_ = view_.empty();
  notify(DataEvent::DatasetChanged);
  fire(AfterDelete);
  afterScrollNotify();
}

// Values go to the fields in order, passing over calculated ones: for Id, a calculated Total and
// Name, the values 1 and "x" set Id and Name. Surplus values are ignored, and fields without one
// keep their defaults.
void Dataset::AppendRecord(const std::vector<Value>& values) {
  Append();
  try {
    size_t n = 0;
    for (const auto& f : fields_) {
      if (f->IsCalculated()) continue;
      if (n >= values.size()) break;
      f->setValue(values[n++]);
    }
    Post();
  } catch (...) {
    // Leave no half-filled record behind.
    if (IsEditing()) Cancel();
    throw;
  }
}

// ---------------------------------------------------------------------------------------
// Master/detail

class Dataset::DetailLink : public DatasetObserver {
 public:
  explicit DetailLink(Dataset& detail) : detail_(detail) {}
  // Turns the master's events into reloads of the detail. Moving or posting reloads only if the
  // link values differ, while DatasetChanged forces it. Typing in the master does nothing until
  // the record is posted.
  void dataEvent(Dataset& master, DataEvent ev, const Field*) override {
    // While a unit of work is being undone the master may come back to another
    // record: the detail catches up without posting (a pending edit of the record the
    // master still shows is kept), and nothing may throw into the rollback.
    if (RestoringAfterRollback() && ev != DataEvent::Destroyed) {
      try {
        detail_.followMasterAfterRollback();
      } catch (...) {
      }
      return;
    }
    switch (ev) {
      case DataEvent::Scrolled: detail_.followMaster(false); break;
      case DataEvent::DatasetChanged: detail_.followMaster(true); break;
      case DataEvent::RecordChanged: detail_.followMaster(false); break;
      case DataEvent::StateChanged:
        // Only closing is handled here, since Open sends DatasetChanged right after its change of
        // state.
        if (!master.Active()) detail_.followMaster(false);
        break;
      case DataEvent::Destroyed:
        // Cleared first, so that the detail no longer refers to the master being destroyed.
        detail_.master_ = nullptr;
        detail_.detailLink_.reset();  // frees this object: nothing may follow
        return;
      case DataEvent::FieldChanged: break;
    }
  }

 private:
  Dataset& detail_;
};

void Dataset::setMaster(Dataset* master, const std::string& masterFields, const std::string& detailFields) {
  // The old link must leave the old master before master_ is overwritten. A null master only
  // unlinks: the detail keeps its rows and state.
  if (master_ && detailLink_) master_->removeObserver(detailLink_.get());
  detailLink_.reset();
  master_ = master;
  masterFields_ = masterFields;
  detailFields_ = detailFields;
  lastMasterValues_.clear();
  // Makes the next followMaster treat the values as new even if they happen to be equal.
  masterSeen_ = false;
  if (!master_) return;
  if (master_ == this) {
    master_ = nullptr;
    throw DatasetError("لا يمكن ربط البيانات بنفسها.", "A dataset cannot be its own master.");
  }
  detailLink_ = std::make_unique<DetailLink>(*this);
  master_->addObserver(detailLink_.get());
  // A master that is already open will send no opening event, so the detail is loaded now.
  if (master_->Active()) followMaster(true);
}

std::vector<Value> Dataset::masterValues() const {
  std::vector<Value> out;
  if (!master_) return out;
  std::vector<std::string> names = SplitFieldNames(masterFields_);
  // With no master record each link name still yields a null, so the detail's query gets its full
  // number of parameters. A new record in an empty master counts as a record.
  bool empty = !master_->Active() || (master_->view_.empty() && !master_->IsEditing());
  for (const std::string& n : names) {
    Field* f = empty ? nullptr : master_->FindField(n);
    out.push_back(f ? f->AsValue() : Value());
  }
  return out;
}

void Dataset::followMaster(bool force) {
  if (!master_) return;
  if (!master_->Active()) {
    Close();
    masterSeen_ = false;
    return;
  }
  std::vector<Value> mv = masterValues();
  bool same = masterSeen_ && mv.size() == lastMasterValues_.size() &&
              std::equal(mv.begin(), mv.end(), lastMasterValues_.begin());
  // An open detail whose link values are unchanged is left alone unless forced. If master and
  // detail both show customer 7, nothing happens; moving to customer 8 sets params_ to 8 and runs
  // Requery.
  if (same && !force && Active()) return;
  lastMasterValues_ = mv;
  masterSeen_ = true;
  params_ = mv;
  if (!Active()) {
    Open();
    return;
  }
  // Both paths settle a pending change of the detail first, through checkBrowseMode.
  if (same) Refresh();  // the master's record is the same: keep our place
  else Requery();
}

}  // namespace db
