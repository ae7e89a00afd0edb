#pragma once
// Money as it is shown, printed and rounded: always kMoneyDecimals decimals, from the fixed
// point value (never through a double). The one place the shown decimals are defined.
#include <string>
#include <vector>

#include "platform/db/Money.h"

namespace db {

class Dataset;

inline constexpr int kMoneyDecimals = 2;

inline std::string MoneyText(Currency v) { return v.toFixed(kMoneyDecimals, Rounding::HalfAwayFromZero); }

// The dataset's fields of those names (the ones it has) show as MoneyText; a null shows empty.
void ShowAsMoney(Dataset& ds, const std::vector<std::string>& fields);

}  // namespace db
