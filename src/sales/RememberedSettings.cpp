/*
 * Keeps one user and value pair for each setting.
 */
#include "sales/RememberedSettings.h"

TRememberedSettings::~TRememberedSettings() {
  if (unit_) unit_->delist(this);
}

bool TRememberedSettings::Holds(int Setting_id, int User_id, int Value) const {
  const auto it = values_.find(Setting_id);
  return it != values_.end() && it->second == std::make_pair(User_id, Value);
}

void TRememberedSettings::Written(db::Connection& c, int Setting_id, int User_id, int Value) {
  values_[Setting_id] = {User_id, Value};
  // A write outside a unit of work cannot be rolled back later, so there is no unit to join.
  if (!c.inUnitOfWork()) return;
  c.enlist(this);
  unit_ = &c;
}
