#pragma once
// Seeded random rows for the round-trip tests: every table of a Kestrum database filled
// with values of the kinds a real shop leaves behind (money with four decimals and large
// amounts, floating numbers at their limits, dates, flags, texts with quotes,
// backslashes, Arabic, emoji, line breaks, very long texts, empty texts and nulls), and
// a value-for-value comparison of two databases as the program reads them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/Connection.h"

namespace migrationtest {

// Fills every table of `c` with up to `rows` rows drawn from `seed` (a row the database
// refuses, say for a unique index, is drawn again), committed. Texts fit the declared
// length in characters, so a target of the same schema takes every value.
void FillRandomly(db::Connection& c, uint64_t seed, int rows);

// Every difference between the rows of `table` in `source` and in `target`, over the
// columns both have, rows paired by primary key: missing and extra rows, and values whose
// type or content differ as the data layer reads them (a money column of an SQLite source,
// REAL there, must arrive as the same amount to four decimals and read as money on
// PostgreSQL). Empty when the table arrived whole.
std::vector<std::string> RowDifferences(db::Connection& source, db::Connection& target, const std::string& table);

}  // namespace migrationtest
