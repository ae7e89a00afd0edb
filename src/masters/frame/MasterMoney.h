#pragma once
// The money columns of the master tables (a party's balance and credit limit, a unit's cost
// and price): every master screen and picker shows them as MoneyText.
#include "platform/db/Dataset.h"
#include "platform/db/MoneyText.h"

namespace masters {

inline void ShowMasterMoney(db::Dataset& ds) {
  db::ShowAsMoney(ds, {"Debits", "Credits", "Max_credits", "Cost", "Price"});
}

}  // namespace masters
