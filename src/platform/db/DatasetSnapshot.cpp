// Putting a dataset back as it was when the unit of work it wrote in rolls back.
#include <unordered_map>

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
  snap->rows.reserve(rows_.size());
  std::unordered_map<const Row*, size_t> index;
  index.reserve(rows_.size());
  for (const auto& r : rows_) {
    index.emplace(r.get(), snap->rows.size());
    snap->rows.push_back(std::make_unique<Row>(*r));
  }
  snap->view.reserve(view_.size());
  for (const Row* r : view_) snap->view.push_back(index.at(r));
  snap->width = fields_.size();
  snap->cur = cur_;
  snap->bof = bof_;
  snap->eof = eof_;
  snap->state = state_;
  if (buffer_) snap->buffer = std::make_unique<Row>(*buffer_);
  snap->modified = modified_;
  snap->insertReturn = insertReturn_;
  snapshot_ = std::move(snap);
}

void Dataset::dropSnapshot() { snapshot_.reset(); }

void Dataset::restoreSnapshot() {
  std::unique_ptr<Snapshot> snap = std::move(snapshot_);
  if (!snap || !Active() || snap->width != fields_.size()) return;
  ++restoring;
  rows_ = std::move(snap->rows);
  view_.clear();
  view_.reserve(snap->view.size());
  for (size_t i : snap->view) view_.push_back(rows_[i].get());
  for (auto& r : rows_) r->calcDone = false;
  cur_ = snap->cur;
  bof_ = snap->bof;
  eof_ = snap->eof;
  buffer_ = std::move(snap->buffer);
  if (buffer_) buffer_->calcDone = false;
  modified_ = snap->modified;
  insertReturn_ = snap->insertReturn;
  try {
    setState(snap->state);
    notify(DataEvent::DatasetChanged);
  } catch (...) {
    --restoring;
    throw;
  }
  --restoring;
}

}  // namespace db
