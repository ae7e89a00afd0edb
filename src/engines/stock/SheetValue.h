#pragma once
// What a stocktaking sheet's lines are worth. A line's count (Qty) is in the unit it was
// counted in, as are its cost and price; its book quantity and difference are in base units,
// valued at a base unit's share of that cost and price (Unit_qty base units a counting unit).
// At cost every quantity is worth what its batch paid (LineValue.h, StockValue). The print's
// columns, the spreadsheet's and the screen's totals are all worked here, line by line, so
// the three agree to the cent; a line keeps its count's values as it is written (Count_cost,
// Count_price), which the totals sum and the print shows.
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
// CurCost and CurPrice, as its print adds them up. A line keeps them (Count_cost,
// Count_price) as it is written, and they are summed in the database in one statement, read
// along the sheet's key: a whole store's sheet shows its totals within a key press's answer
// limit on either engine, however loaded the machine.
struct TSheetTotals {
  bool Ok = false;
  std::size_t Lines = 0;
  Currency AtCost, AtPrice;
  std::size_t Unvalued = 0;  // lines without kept values, worked out as they were read
  std::size_t Readers = 0;   // the connections that worked them out
  std::string Error, Sql;    // the database's words and the statement, when not Ok
};
// A line without kept values (one an older version wrote) is worked out as it is read: its
// run of items is read in the order of the sheet's key, and what those items' batches were
// bought at is read once per batch by the price table's own key (BoughtPairs), no statement
// sorting or numbering the database's prices. Many such lines are valued on several
// connections at once, each on a core of its own, unless the caller's connection is in a unit
// of work (its rows are its own until it ends).
TSheetTotals ReadSheetTotals(db::Connection& C, int Store_id, int Trans_id);

// Works out and keeps the values of every sheet's lines that have none (lines an older
// version wrote), a run of items at a time, inside the caller's unit of work: the upgrade
// runs it once. False with the database's words in Error.
struct TSheetValuing {
  bool Ok = false;
  std::size_t Lines = 0;  // the lines given their values
  std::string Error, Sql;
};
TSheetValuing KeepUnvaluedSheetLines(db::Connection& C);

// Runs at the start of every ReadSheetTotals (tests count the whole sheet's reads).
// Process-wide; empty for none.
void SetSheetTotalsReadHook(std::function<void()> Hook);
