// Putting a dataset back as it was when the unit of work it wrote in rolls back.
#include <algorithm>
#include <cstddef>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetInternal.h"

namespace db {

namespace {
thread_local int restoring = 0;
}

bool RestoringAfterRollback() { return restoring > 0; }

void Dataset::TxLink::refreshIfBrowsing() {
  if (d_.State() != DatasetState::Browse || d_.IsInMemory()) return;
  try {
    d_.Refresh();
  } catch (const std::exception&) {
    // A dataset whose statement fails now keeps the rows it had.
  }
}

void Dataset::takeSnapshot() {
  auto snap = std::make_unique<Snapshot>();
  snap->width = fields_.size();
  snap->cur = cur_;
  snap->bof = bof_;
  snap->eof = eof_;
  snap->state = state_;
  if (buffer_) snap->buffer = std::make_unique<Row>(*buffer_);
  snap->modified = modified_;
  snap->insertReturn = insertReturn_;
  snap->params = params_;
  snap->lastMasterValues = lastMasterValues_;
  snap->masterSeen = masterSeen_;
  snap->filterChanges = filterChanges_;
  if (tx_->window) snap->window = std::make_unique<ListWindowReach>(*tx_->window);
  snapshot_ = std::move(snap);
}

void Dataset::keepValues(Row& r) {
  if (!snapshot_ || !snapshot_->valuesKept.insert(&r).second) return;
  Snapshot::Change c;
  c.kind = Snapshot::Change::Kind::Values;
  c.row = &r;
  c.values = r.v;
  snapshot_->changes.push_back(std::move(c));
}

void Dataset::keepAdded(Row* r) {
  if (!snapshot_) return;
  Snapshot::Change c;
  c.kind = Snapshot::Change::Kind::Added;
  c.row = r;
  snapshot_->changes.push_back(std::move(c));
}

void Dataset::removeRow(Row* r) {
  auto inView = std::find(view_.begin(), view_.end(), r);
  std::ptrdiff_t viewIndex = inView == view_.end() ? -1 : inView - view_.begin();
  if (inView != view_.end()) view_.erase(inView);
  auto it = std::find_if(rows_.begin(), rows_.end(), [r](const auto& p) { return p.get() == r; });
  if (it == rows_.end()) return;
  std::unique_ptr<Row> owned = std::move(*it);
  size_t rowIndex = static_cast<size_t>(it - rows_.begin());
  rows_.erase(it);
  if (!snapshot_) return;
  Snapshot::Change c;
  c.kind = Snapshot::Change::Kind::Removed;
  c.row = r;
  c.owned = std::move(owned);
  c.rowIndex = rowIndex;
  c.viewIndex = viewIndex;
  snapshot_->changes.push_back(std::move(c));
}

void Dataset::replaceAllRows() {
  if (snapshot_) {
    Snapshot::Change c;
    c.kind = Snapshot::Change::Kind::Replaced;
    c.rows = std::move(rows_);
    c.view = std::move(view_);
    snapshot_->changes.push_back(std::move(c));
  }
  rows_.clear();
  view_.clear();
}

void Dataset::keepView() {
  if (!snapshot_) return;
  Snapshot::Change c;
  c.kind = Snapshot::Change::Kind::ViewRebuilt;
  c.view = view_;
  snapshot_->changes.push_back(std::move(c));
}

void Dataset::dropSnapshot() { snapshot_.reset(); }

void Dataset::refilterRestoredView(bool inserting) {
  Row* current = currentRow();
  Row* pending = inserting ? current : nullptr;
  try {
    rebuildView();
  } catch (...) {
    // A filter that throws now hides nothing rather than leave a half-built view.
    view_.clear();
    for (auto& r : rows_) view_.push_back(r.get());
  }
  if (pending && std::find(view_.begin(), view_.end(), pending) == view_.end()) {
    // Before the first visible record that follows it among all records.
    auto at = view_.begin();
    for (const auto& r : rows_) {
      if (r.get() == pending) break;
      if (at != view_.end() && *at == r.get()) ++at;
    }
    view_.insert(at, pending);
  }
  auto it = std::find(view_.begin(), view_.end(), current);
  cur_ = it != view_.end() ? static_cast<int>(it - view_.begin()) : (view_.empty() ? -1 : 0);
  bof_ = cur_ <= 0;
  eof_ = view_.empty();
}

// While a unit of work is undone, a master and its detail are each put back as they were
// at their own first write, which may have been on different master records. A detail
// whose rows (and pending edit) belong to another record than the master now shows drops
// them and reads the master's record again: kept, the pending edit would post lines under
// a master record the user no longer sees.
void Dataset::followMasterAfterRollback() {
  if (!master_) return;
  if (Active() && master_->Active()) {
    std::vector<Value> mv = masterValues();
    bool same = masterSeen_ && mv.size() == lastMasterValues_.size() &&
                std::equal(mv.begin(), mv.end(), lastMasterValues_.begin());
    if (same) return;
  }
  if (IsEditing()) {
    if (state_ == DatasetState::Insert) dropPendingInsert();
    buffer_.reset();
    modified_ = false;
    setState(DatasetState::Browse);
  }
  followMaster(false);
}

void Dataset::restoreSnapshot() {
  std::unique_ptr<Snapshot> snap = std::move(snapshot_);
  if (!snap || !Active() || snap->width != fields_.size()) return;
  ++restoring;
  using Kind = Snapshot::Change::Kind;
  for (auto c = snap->changes.rbegin(); c != snap->changes.rend(); ++c) {
    switch (c->kind) {
      case Kind::Values:
        c->row->v = std::move(c->values);
        break;
      case Kind::Added: {
        Row* r = c->row;
        view_.erase(std::remove(view_.begin(), view_.end(), r), view_.end());
        rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [r](const auto& p) { return p.get() == r; }),
                    rows_.end());
        break;
      }
      case Kind::Removed: {
        Row* r = c->owned.get();
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(c->rowIndex, rows_.size())),
                     std::move(c->owned));
        if (c->viewIndex >= 0)
          view_.insert(view_.begin() + std::min(c->viewIndex, static_cast<std::ptrdiff_t>(view_.size())), r);
        break;
      }
      case Kind::Replaced:
        rows_ = std::move(c->rows);
        view_ = std::move(c->view);
        break;
      case Kind::ViewRebuilt:
        view_ = std::move(c->view);
        break;
    }
  }
  for (auto& r : rows_) r->calcDone = false;
  cur_ = snap->cur;
  bof_ = snap->bof;
  eof_ = snap->eof;
  buffer_ = std::move(snap->buffer);
  if (buffer_) buffer_->calcDone = false;
  modified_ = snap->modified;
  insertReturn_ = snap->insertReturn;
  if (master_) params_ = std::move(snap->params);  // a detail's parameters are its master's values
  lastMasterValues_ = std::move(snap->lastMasterValues);
  masterSeen_ = snap->masterSeen;
  if (tx_->window && snap->window) static_cast<ListWindowReach&>(*tx_->window) = std::move(*snap->window);
  try {
    // The filter changed since: the rows put back are shown through today's filter (a
    // record being inserted stays where it was, filter or not).
    if (snap->filterChanges != filterChanges_) refilterRestoredView(snap->state == DatasetState::Insert);
    setState(snap->state);
    // A master already put back may show another record than these rows belong to.
    followMasterAfterRollback();
    notify(DataEvent::DatasetChanged);
  } catch (...) {
    --restoring;
    throw;
  }
  --restoring;
}

}  // namespace db
