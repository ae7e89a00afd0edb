#pragma once
// What a stocktaking sheet's lines are worth. A line's count (Qty) is in the unit it was
// counted in, as are its cost and price; its book quantity and difference are in base units,
// valued at a base unit's share of that cost and price (Unit_qty base units a counting unit).
// At cost every quantity is worth what its batch paid (LineValue.h, StockValue). The print's
// columns, the spreadsheet's and the screen's totals are all worked here, line by line, so
// the three agree to the cent.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/db/Money.h"

namespace db {
class Connection;
}

struct TSheetLine {
  Currency Qty, Factor, Cost, Price, QtyStock, Difference;
};

struct TSheetLineValues {
  Currency CurPrice, CurCost;      // the count
  Currency StockPrice, StockCost;  // the book quantity
  Currency DiffPrice, DiffCost;    // the difference
};

// Bought and BoughtFactor: what the line's batch cost in the unit it was bought in and that
// unit's factor (BatchCost.h; 0 and 0 for a batch never bought).
TSheetLineValues SheetLineValues(const TSheetLine& Line, Currency Bought, Currency BoughtFactor);

// A line's values as the totals value it, what its batch was bought at read for that batch
// alone: a line saved moves the totals by its values after less its values before, with no
// read of the whole sheet. False from Ok, with the database's words, when a read failed.
struct TSheetLineRead {
  bool Ok = false;
  TSheetLineValues Values;
  std::string Error, Sql;
};
TSheetLineRead ReadSheetLineValues(db::Connection& C, const std::string& Item_id, int Batch_id, int Exp_date,
                                   const TSheetLine& Line);

// The count of sheet (Store_id, Trans_id) at cost and at price: the sums of every line's
// CurCost and CurPrice, as its print adds them up.
struct TSheetTotals {
  bool Ok = false;
  std::size_t Lines = 0;
  Currency AtCost, AtPrice;
  std::size_t Readers = 0;  // the connections that valued its runs
  std::string Error, Sql;   // the database's words and the statement, when not Ok
};
// The sheet is read a run of its items at a time, in the order of its key's index, and what
// those items' batches were bought at is read once per batch by the price table's own key
// (BoughtPairs): no statement sorts or numbers the database's prices, and memory holds a run
// a connection however large the sheet. The runs are valued on several connections at once,
// each on a core of its own, unless the caller's connection is in a unit of work (its rows
// are its own until it ends): a whole store's sheet is valued well within a key press's
// answer limit, on either engine.
TSheetTotals ReadSheetTotals(db::Connection& C, int Store_id, int Trans_id);

// Runs at the start of every ReadSheetTotals (tests count the whole sheet's reads).
// Process-wide; empty for none.
void SetSheetTotalsReadHook(std::function<void()> Hook);
