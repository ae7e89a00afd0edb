#pragma once
// The per-user settings a screen wrote last (the customer of the user's last saved invoice),
// so a save that would write the same value again leaves the row alone. What it holds is
// forgotten when the unit of work that wrote it rolls back. Another session of the same user
// writing the row meanwhile is not seen: the value this session chose last stays until it
// chooses another.
#include <map>
#include <utility>

#include "platform/db/Connection.h"

class TRememberedSettings : public db::TxParticipant {
 public:
  TRememberedSettings() = default;
  TRememberedSettings(const TRememberedSettings&) = delete;
  TRememberedSettings& operator=(const TRememberedSettings&) = delete;
  // Leaves the unit of work it heard of last.
  ~TRememberedSettings() override;

  // The setting holds this value for this user, as this screen wrote it.
  bool Holds(int Setting_id, int User_id, int Value) const;
  // The setting was written on c (inside c's unit of work, when one is open).
  void Written(db::Connection& c, int Setting_id, int User_id, int Value);

  void unitCommitted() override { unit_ = nullptr; }
  void unitRolledBack() override {
    unit_ = nullptr;
    values_.clear();
  }

 private:
  std::map<int, std::pair<int, int>> values_;  // setting: user, value
  db::Connection* unit_ = nullptr;             // the connection whose open unit it joined
};
