#pragma once
// "Fill Grid" of a stocktaking: a line for every stock row of the store (moved items
// only) or for every item (all items), in the item's base unit, counted at its book
// quantity. Lines the stocktaking already has are kept; an item without a stock row in the
// store gets an empty one (all items).
#include <functional>
#include <string>

struct TStocktakingFill {
  bool Ok = false;
  int Added = 0;      // lines written
  std::string Error;  // the database's text when a slice failed
};

// A long task on the session's connection: what the caller's unit holds (the sheet's
// header) is committed first, then the items are filled a slice at a time in id order,
// each slice a unit of its own with its stock rows and lines whole. A fill that stops
// midway keeps the slices before; running it again adds only the lines still missing.
// Progress hears "Reset:<items>" once and "Update:<items>" after each slice.
TStocktakingFill FillStocktaking(int Store_id, int Trans_id, bool MovedOnly,
                                 const std::function<void(const std::string&)>& Progress = {});
