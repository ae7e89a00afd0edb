#pragma once
// A kit taken apart inside one statement, for work over many lines at once (the stock
// rebuild, the items' stock report): the same parts and quantities TKitSpread gives a
// single movement.
#include <string>
#include <vector>

// A SELECT of the rows of `rows` with every kit taken apart: a kit's row becomes one row per
// part (a part that is a kit taken apart in its turn, as deep as the engine follows kits),
// its quantities times the part's quantity per kit; a kit itself keeps no row. `rows` is a
// SELECT whose columns are named Item_id, each of `carried` and each of `quantities`; the
// result has the same columns in that order.
std::string PlainItemsSql(const std::string& rows, const std::vector<std::string>& carried,
                          const std::vector<std::string>& quantities);
