#pragma once
// What data-aware controls (edits, grids, navigators) implement to follow a
// Dataset. The link is safe both ways: an observer that is destroyed leaves
// every dataset it watched, and a dataset that is destroyed leaves its
// observers (they get DataEvent::Destroyed first). A control may therefore be
// freed at any moment, even from inside a notification.

#include <vector>

namespace db {

class Dataset;
class Field;

enum class DataEvent {
  DatasetChanged,  // the whole content may differ: open, close, requery, filter, restore after rollback, EnableControls
  Scrolled,        // the current record moved
  RecordChanged,   // values of the current record changed (post, cancel, refresh, delete)
  FieldChanged,    // one field of the current record changed; `field` says which
  StateChanged,    // Inactive/Browse/Edit/Insert changed
  Destroyed,       // the dataset is going away; do not touch it after this call
};

class DatasetObserver {
 public:
  DatasetObserver() = default;
  DatasetObserver(const DatasetObserver&) = delete;
  DatasetObserver& operator=(const DatasetObserver&) = delete;
  virtual ~DatasetObserver();

  // `field` is set for FieldChanged only.
  virtual void dataEvent(Dataset& ds, DataEvent ev, const Field* field) = 0;
  // Before the current record is written: a control that still shows a typing the record
  // refused throws, and the record stays in edit with the user's values.
  virtual void beforePost(Dataset& /*ds*/) {}

  // Datasets this observer currently watches.
  const std::vector<Dataset*>& observed() const { return observed_; }

 private:
  friend class Dataset;
  std::vector<Dataset*> observed_;
};

}  // namespace db
