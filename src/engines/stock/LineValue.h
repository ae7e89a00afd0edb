#pragma once
// What a line of a stock document or a stocktaking is worth at cost: Qty units of Factor
// base units at Cost a unit, valued as its batch's stock is (StockValue, BatchCost.h). When
// Cost is the unit's share of what the batch cost in the unit it was bought in, the line is
// worth its base quantity times that purchase price over that unit's factor, rounded once
// (266 capsules of boxes of 28 bought at 18.80 are 178.60, never 266 x 0.6714 = 178.59);
// any other cost (typed by hand, a batch never bought) is Qty x Cost. The screens, the
// prints and the reports of these lines all value them here.
#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/db/Money.h"
#include "platform/db/Value.h"

namespace db {
class Connection;
}

// A Factor of 0 or less is a base unit (1).
Currency LineValueAtCost(Currency Qty, Currency Factor, Currency Cost, Currency Bought, Currency BoughtFactor);

// What a batch cost in the unit it was bought in and that unit's factor (0 and 0 for a batch
// never bought), read once per batch until Clear: a grid values its lines as they show.
class TBoughtCosts {
 public:
  struct TBought {
    Currency Cost, Factor;
  };
  // A batch that cannot be read counts as never bought.
  TBought Of(db::Connection& C, const std::string& Item_id, int Batch_id, int Exp_date);
  // Every batch a report's lines name, in one statement: Batches reads them as its first
  // three columns (item, batch, expiry), each once. False with the database's words in
  // Error and the statement in Sql.
  bool ReadAll(db::Connection& C, const std::string& Batches, const db::Params& Params, std::string& Error,
               std::string& Sql);
  // A batch ReadAll read (one it did not read counts as never bought).
  TBought Known(const std::string& Item_id, int Batch_id, int Exp_date) const;
  // LineValueAtCost of a line of a batch ReadAll read.
  Currency LineValue(const std::string& Item_id, int Batch_id, int Exp_date, Currency Qty, Currency Factor,
                     Currency Cost) const;
  void Clear() { read_.clear(); }

 private:
  std::map<std::tuple<std::string, int, int>, TBought> read_;
};

// The lines of Table that Where selects (its ? bound to Params), each worth LineValueAtCost
// of the columns Qty, Factor and Cost of the line (the line's batch by its Item_id, Batch_id
// and Exp_date), summed. Where names the table's columns unqualified. Known is how many lines
// the caller knows Where selects (0: not known, read as few): from kManyLines on, what the
// batches were bought at is worked once per batch of the store's data rather than line by
// line, which keeps a whole store's sheet within the answer limit.
constexpr std::size_t kManyLines = 2000;
struct TLinesAtCost {
  bool Ok = false;
  std::size_t Lines = 0;
  Currency Sum;
  std::string Error, Sql;  // the database's words and the statement, when not Ok
};
TLinesAtCost LinesAtCost(db::Connection& C, const std::string& Table, const std::string& Qty,
                         const std::string& Factor, const std::string& Cost, const std::string& Where,
                         const db::Params& Params, std::size_t Known = 0);
