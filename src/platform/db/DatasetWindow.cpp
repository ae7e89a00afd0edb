// A list read a window at a time (FetchOnDemand over "SELECT * FROM <table> [WHERE ...]
// ORDER BY ..."): the dataset holds the keys of a run of consecutive rows of the list and
// reads the rows before or after it, or a run from a located row, by the values of the
// order, each read one bounded range of an index however long the list is.
#include <algorithm>
#include <unordered_set>

#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetInternal.h"
#include "platform/db/ListStatement.h"
#include "platform/db/ListWindow.h"
#include <atomic>
#include <mutex>

namespace db {

namespace {

bool Holds(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); });
}

// An empty list counts as null, so callers can pass {} for "no row to start from".
bool AnyNull(const std::vector<Value>& values) {
  return values.empty() || std::any_of(values.begin(), values.end(), [](const Value& v) { return v.isNull(); });
}

// Zero means no size was set, and ListWindowRows then gives 40.
std::atomic<size_t> windowRows{0};
// Guards watch, which read() calls while holding this lock; a watcher must therefore not call
// WatchListReads itself.
std::mutex watchMutex;
ListReadWatch watch;

}  // namespace

size_t ListWindowRows() {
  const size_t n = windowRows.load();
  return n ? n : 40;
}

void SetListWindowRows(size_t rows) { windowRows.store(rows); }

void WatchListReads(ListReadWatch w) {
  const std::lock_guard<std::mutex> lock(watchMutex);
  watch = std::move(w);
}

// Returns false with no window open when the statement is not a simple list over this table, when
// its parameters do not add up, or when an order column is missing or calculated. The window is
// built aside in w and installed only once all these checks have passed.
bool Dataset::TxLink::openWindow(const std::string& table, const std::vector<std::string>& keys) {
  window.reset();
  const auto parts = ParseListStatement(d_.sql_);
  if (!parts || !SameName(parts->table, table)) return false;
  auto w = std::make_unique<ListWindow>();
  w->table = table;
  w->size = ListWindowRows();
  std::vector<std::string> fixed;
  size_t param = 0;
  for (const ListCondition& c : parts->conditions) {
    // Conditions take their parameters from params_ in the order they are written, so param marks
    // where the next one's values begin.
    if (param + c.values > d_.params_.size()) return false;
    if (!c.fixes.empty()) fixed.push_back(c.fixes);
    if (w->split.empty() && !c.inColumn.empty()) {
      // Each number is an index range of its own, read in the order and merged; the
      // column still orders rows that tie on everything else.
      w->split = c.inColumn;
      w->numbers = c.inNumbers;
      continue;
    }
    w->conditions.push_back(c.text);
    w->params.insert(w->params.end(), d_.params_.begin() + static_cast<std::ptrdiff_t>(param),
                     d_.params_.begin() + static_cast<std::ptrdiff_t>(param + c.values));
    param += c.values;
  }
  // A parameter no condition claimed would be lost from every later read, so the statement is
  // refused.
  if (param != d_.params_.size()) return false;
  // The order completed by the key's other columns, so that no two rows tie; a column an
  // equality fixes orders nothing.
  w->order = parts->order;
  // With key (Branch_Id, Trans_Id), a condition fixing Branch_Id and ORDER BY Trans_Date, the
  // order becomes Trans_Date, Trans_Id. Without a unique order, a read past a row could skip or
  // repeat rows that tie with it.
  for (const std::string& k : keys)
    if (!Holds(w->order, k) && !Holds(fixed, k)) w->order.push_back(k);
  std::vector<int> extraSlots;
  for (const std::string& k : keys) w->select += (w->select.empty() ? "" : ", ") + d_.quotedName(k);
  for (const std::string& o : w->order) {
    const Field* f = d_.FindField(o);
    if (!f || f->IsCalculated()) return false;
    w->orderSlots.push_back(f->column_);
    // Key columns are already in the select list; other order columns join it here, and their
    // slots are collected in the same order.
    if (Holds(keys, o)) continue;
    w->select += ", " + o;
    extraSlots.push_back(f->column_);
  }
  // read() works from window, so it has to be installed before the first read.
  window = std::move(w);
  d_.lazyKeySlots_.insert(d_.lazyKeySlots_.end(), extraSlots.begin(), extraSlots.end());
  auto rows = read(From::Start, {});
  window->start = true;
  // A short read proves the list ended. A list of exactly 40 rows with a size of 40 leaves end
  // false; the next extend() reads nothing and sets it.
  window->end = rows.size() < window->size;
  hold(std::move(rows));
  d_.finishLoad();
  return true;
}

// Reads one run of rows, which it returns in list order without touching the rows held. Start and
// End read from either end of the list, After and Before go past the row whose order values are in
// at, and At includes that row. A limit of 0 means the window's size, and match narrows the read
// further for locate().
std::vector<std::unique_ptr<Dataset::Row>> Dataset::TxLink::read(From from, const std::vector<Value>& at,
                                                                 const std::string& match,
                                                                 const std::vector<Value>& matchParams, size_t limit) {
  const ListWindow& w = *window;
  if (limit == 0) limit = w.size;
  const bool backwards = from == From::End || from == From::Before;
  std::string orderBy, columns, marks;
  for (const std::string& o : w.order) {
    // Going backwards, the nearest rows must come first for the limit to keep them, so the order
    // is reversed here and the result turned round again at the end.
    orderBy += (orderBy.empty() ? "" : ", ") + o + (backwards ? " DESC" : "");
    columns += (columns.empty() ? "" : ", ") + o;
    marks += marks.empty() ? "?" : ", ?";
  }
  // Past a row: "(a, b) > (?, ?)", led by "a >= ?" for a planner that ranges on one column.
  std::string bound;
  std::vector<Value> boundParams;
  if (from == From::After || from == From::Before || from == From::At) {
    const char* op = from == From::After ? ">" : from == From::Before ? "<" : ">=";
    if (w.order.size() == 1) {
      bound = w.order[0] + " " + op + " ?";
    } else {
      bound = w.order[0] + (from == From::Before ? " <= ?" : " >= ?") + " AND (" + columns + ") " + op + " (" +
              marks + ")";
      // The leading column's value is bound twice, once for its own range and once in the row
      // comparison. After (5, 9) on a, b the text is "a >= ? AND (a, b) > (?, ?)" with 5, 5, 9.
      boundParams.push_back(at[0]);
    }
    boundParams.insert(boundParams.end(), at.begin(), at.end());
  }
  const std::string limitText = d_.conn_->dialect().limitClause(static_cast<long long>(limit));
  std::vector<Value> params;
  // Each call appends its own copy of the parameters in the order its marks appear in the text,
  // because a UNION repeats the marks in each branch. Changing the order of the conditions means
  // changing the order of these inserts too.
  auto branch = [&](const std::string* number) {
    std::string where;
    auto add = [&where](const std::string& c) { where += (where.empty() ? "" : " AND ") + c; };
    for (const std::string& c : w.conditions) add(c);
    params.insert(params.end(), w.params.begin(), w.params.end());
    if (number) add(w.split + " = " + *number);
    if (!match.empty()) add("(" + match + ")");
    params.insert(params.end(), matchParams.begin(), matchParams.end());
    if (!bound.empty()) add(bound);
    params.insert(params.end(), boundParams.begin(), boundParams.end());
    return "SELECT " + w.select + " FROM " + d_.quotedName(w.table) + (where.empty() ? "" : " WHERE " + where) +
           " ORDER BY " + orderBy + limitText;
  };
  std::string sql;
  if (w.numbers.size() < 2) {
    sql = branch(w.numbers.empty() ? nullptr : &w.numbers[0]);
  } else {
    // Each branch carries the full limit because all the rows wanted may come from one number.
    // With numbers 3 and 7 and a size of 40, up to 80 rows are merged and the outer limit keeps
    // 40. The sub-select around each branch lets it have an ORDER BY and limit of its own inside
    // the UNION.
    for (size_t i = 0; i < w.numbers.size(); ++i)
      sql += (i ? " UNION ALL " : "") + std::string("SELECT * FROM (") + branch(&w.numbers[i]) + ") AS w" +
             std::to_string(i);
    sql += " ORDER BY " + orderBy + limitText;
  }
  {
    const std::lock_guard<std::mutex> lock(watchMutex);
    if (watch) watch(sql, params);
  }
  QueryResult r = d_.conn_->query(sql, params);
  if (!r.ok) throw DatasetError::Database(r.error, sql);
  std::vector<std::unique_ptr<Row>> rows;
  rows.reserve(r.rows.size());
  for (auto& src : r.rows) {
    auto row = std::make_unique<Row>();
    // Only the selected key and order values arrive, and they go into keys; v is not filled here.
    row->keys = std::move(src);
    row->id = d_.nextId_++;
    rows.push_back(std::move(row));
  }
  if (backwards) std::reverse(rows.begin(), rows.end());
  return rows;
}

// The values follow the order of window->order, which is what read() expects in at.
std::vector<Value> Dataset::TxLink::orderValues(const Row& r) const {
  std::vector<Value> out;
  for (int slot : window->orderSlots) out.push_back(d_.slotValue(r, slot));
  return out;
}

std::string Dataset::TxLink::rowKey(const Row& r) const {
  std::string key;
  // lazyKeySlots_ also carries the extra order columns after the key's, so the loop stops at the
  // number of key names. An edited order value then does not change which row this is.
  for (size_t k = 0; k < d_.lazyKeyNames_.size() && k < d_.lazyKeySlots_.size(); ++k)
    AppendKeyText(key, d_.slotValue(r, d_.lazyKeySlots_[k]));
  return key;
}

// Builds "a = ? AND b IS NULL" from the fields and values. False means a value cannot be converted
// to its field's type; where and params may then be partly filled and must not be used.
bool Dataset::TxLink::matchCondition(const std::vector<Field*>& fs, const std::vector<Value>& values,
                                     std::string& where, std::vector<Value>& params) const {
  for (size_t i = 0; i < fs.size(); ++i) {
    const Field& f = *fs[i];
    where += (where.empty() ? "" : " AND ") + d_.quotedName(f.Name());
    if (values[i].isNull()) {
      where += " IS NULL";
      continue;
    }
    Value w;
    if (f.DataType() == FieldType::Text) w = Value(values[i].AsString());
    else if (!ConvertToFieldType(f.DataType(), values[i], w)) return false;
    where += " = ?";
    params.push_back(std::move(w));
  }
  return true;
}

// Without a snapshot the old rows are destroyed here, so values needed from them must be copied
// first. The cursor is left alone, and each caller sets it afterwards.
void Dataset::TxLink::hold(std::vector<std::unique_ptr<Row>> rows) {
  d_.replaceAllRows();
  d_.rows_ = std::move(rows);
  d_.rebuildView();
}

void Dataset::TxLink::go(std::vector<std::unique_ptr<Row>> rows, int index, bool start, bool end) {
  d_.fire(d_.BeforeScroll);  // a throw leaves the rows and the cursor as they were
  window->start = start;
  window->end = end;
  hold(std::move(rows));
  // last() passes -1 for an empty list, and a filter can leave fewer rows in view than were read:
  // index 39 with 35 rows in view becomes 34. The empty case is split off because clamp needs a
  // valid range.
  d_.cur_ = d_.view_.empty() ? -1 : std::clamp(index, 0, static_cast<int>(d_.view_.size()) - 1);
  d_.notify(DataEvent::DatasetChanged);
  d_.afterScrollNotify();
}

// Adds the next run after or before the rows in view and keeps the cursor on the same row. Returns
// true only when new rows were added.
bool Dataset::TxLink::extend(bool forward) {
  ListWindow& w = *window;
  auto& view = d_.view_;
  if (view.empty()) return false;
  const std::vector<Value> at = orderValues(*(forward ? view.back() : view.front()));
  if (AnyNull(at)) {
    // A row without its order's values (one being inserted) ends the list on its side.
    (forward ? w.end : w.start) = true;
    return false;
  }
  auto rows = read(forward ? From::After : From::Before, at);
  (forward ? w.end : w.start) = rows.size() < w.size;
  // A row held already (saved here with other order values since) is not held twice.
  std::unordered_set<std::string> held;
  for (const auto& r : d_.rows_) held.insert(rowKey(*r));
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const auto& r) { return held.count(rowKey(*r)) > 0; }),
             rows.end());
  if (rows.empty()) return false;
  // Remembered by pointer, since rows added in front shift each index. The Row objects stay where
  // they are when rows_ grows, because it holds them through unique_ptr.
  Row* current = d_.cur_ >= 0 ? view[static_cast<size_t>(d_.cur_)] : nullptr;
  std::vector<Row*> added;
  // The addresses are taken before the unique_ptrs are moved into rows_.
  for (auto& r : rows) added.push_back(r.get());
  if (forward) {
    for (auto& r : rows) d_.rows_.push_back(std::move(r));
  } else {
    d_.rows_.insert(d_.rows_.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }
  for (Row* r : added) d_.keepAdded(r);
  // Must come before rebuildView so that it records the old view. A rollback undoes changes last
  // first: the old view returns, then the added rows are erased.
  d_.keepView();
  d_.rebuildView();
  const auto it = std::find(view.begin(), view.end(), current);
  d_.cur_ = it == view.end() ? (view.empty() ? -1 : 0) : static_cast<int>(it - view.begin());
  return true;
}

void Dataset::TxLink::first() {
  auto rows = read(From::Start, {});
  // Measured before the call, because rows is moved into go().
  const bool end = rows.size() < window->size;
  go(std::move(rows), 0, true, end);
}

void Dataset::TxLink::last() {
  auto rows = read(From::End, {});
  const bool start = rows.size() < window->size;
  const int index = static_cast<int>(rows.size()) - 1;
  go(std::move(rows), index, start, true);
}

bool Dataset::TxLink::locate(const std::vector<Field*>& fs, const std::vector<Value>& values, LocateOptions opt) {
  // The whole key names one row: when it is held, it is the one. Otherwise the first
  // matching row of the list is asked for; text matched loosely is looked for in the rows
  // held only.
  const auto keyEnd = d_.lazyKeySlots_.begin() +
                      static_cast<std::ptrdiff_t>(std::min(d_.lazyKeyNames_.size(), d_.lazyKeySlots_.size()));
  bool wholeKey = fs.size() == d_.lazyKeyNames_.size();
  // keyEnd shuts out the extra order columns, so a search by one of those is not taken for a
  // search by key.
  for (const Field* f : fs) wholeKey = wholeKey && std::find(d_.lazyKeySlots_.begin(), keyEnd, f->column_) != keyEnd;
  const bool loose = opt.caseInsensitive || opt.partialKey;
  if (wholeKey || loose) {
    std::vector<std::optional<Value>> typed(fs.size());
    for (size_t i = 0; i < fs.size(); ++i) {
      Value v;
      // A null or unconvertible value leaves its entry empty, and rowMatches gets both the given
      // and the typed values.
      if (!values[i].isNull() && ConvertToFieldType(fs[i]->DataType(), values[i], v)) typed[i] = std::move(v);
    }
    for (size_t i = 0; i < d_.view_.size(); ++i) {
      if (!d_.rowMatches(*d_.view_[i], fs, values, typed, opt)) continue;
      d_.moveTo(static_cast<int>(i));
      return true;
    }
    if (loose) return false;
  }
  std::string where;
  std::vector<Value> params;
  if (!matchCondition(fs, values, where, params)) return false;  // no row can hold it
  // This read keeps the window's own conditions, so a row outside the list is not found even if
  // the table has it.
  auto found = read(From::Start, {}, where, params, 1);
  if (found.empty()) return false;
  // The row found may already be held; moving to it then keeps the rows loaded so far instead of
  // replacing them.
  const std::string key = rowKey(*found[0]);
  for (size_t i = 0; i < d_.view_.size(); ++i) {
    if (rowKey(*d_.view_[i]) != key) continue;
    d_.moveTo(static_cast<int>(i));
    return true;
  }
  auto rows = read(From::At, orderValues(*found[0]));
  const bool end = rows.size() < window->size;
  // At includes the row found, so it comes first at index 0. Nothing was read before it, so start
  // stays false and extend() can look there.
  go(std::move(rows), 0, false, end);
  return true;
}

// Reads again from the current row's order values, so that row becomes the first one, or the next
// in order if it has gone. With no current row, or a null among its order values, it reads from
// the start of the list. Any pending edit is dropped, and no notification is sent from here.
void Dataset::TxLink::refresh() {
  const Row* r = d_.currentRow();
  const std::vector<Value> at = r ? orderValues(*r) : std::vector<Value>{};
  const bool fromStart = AnyNull(at);
  auto rows = fromStart ? read(From::Start, {}) : read(From::At, at);
  window->start = fromStart;
  window->end = rows.size() < window->size;
  hold(std::move(rows));
  d_.buffer_.reset();
  d_.modified_ = false;
  d_.cur_ = d_.view_.empty() ? -1 : 0;
  d_.bof_ = d_.cur_ <= 0;
  d_.eof_ = d_.view_.empty();
}

// Shows the last run of the list and remembers the row left behind, by order values and by key,
// for goBack().
void Dataset::TxLink::toEnd() {
  ListWindow& w = *window;
  // Cleared first, so that without a current row goBack() finds nothing to return to and does
  // nothing.
  w.returnTo.clear();
  w.returnKey.clear();
  if (const Row* r = d_.currentRow()) {
    w.returnTo = orderValues(*r);
    w.returnKey = rowKey(*r);
  }
  auto rows = read(From::End, {});
  w.start = rows.size() < w.size;
  w.end = true;
  hold(std::move(rows));
  d_.cur_ = static_cast<int>(d_.view_.size()) - 1;
}

// Picks the rows to show after a removal: those following the removed row's order values, with the
// cursor on the first. When none follow, or the values are not known, it shows the end of the list
// with the cursor on its last row.
void Dataset::TxLink::refill(const std::vector<Value>& removedAt) {
  ListWindow& w = *window;
  auto rows = AnyNull(removedAt) ? std::vector<std::unique_ptr<Row>>{} : read(From::After, removedAt);
  if (!rows.empty()) {
    // The new run begins after the removed row, so rows before it may exist that are no longer
    // held.
    w.start = false;
    w.end = rows.size() < w.size;
    hold(std::move(rows));
    d_.cur_ = 0;
    return;
  }
  rows = read(From::End, {});
  w.start = rows.size() < w.size;
  w.end = true;
  hold(std::move(rows));
  d_.cur_ = static_cast<int>(d_.view_.size()) - 1;
}

// Undoes the move made by toEnd(). The remembered place is used once: it is taken and cleared
// before anything else.
void Dataset::TxLink::goBack() {
  ListWindow& w = *window;
  const std::vector<Value> to = std::move(w.returnTo);
  const std::string key = std::move(w.returnKey);
  w.returnTo.clear();
  w.returnKey.clear();
  if (AnyNull(to)) return;
  // When the row is still held only the cursor moves, and no read is needed.
  for (size_t i = 0; i < d_.view_.size(); ++i) {
    if (rowKey(*d_.view_[i]) != key) continue;
    d_.cur_ = static_cast<int>(i);
    return;
  }
  auto rows = read(From::At, to);
  w.start = false;
  w.end = rows.size() < w.size;
  hold(std::move(rows));
  d_.cur_ = d_.view_.empty() ? -1 : 0;
}

}  // namespace db
