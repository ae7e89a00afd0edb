#pragma once
// "Fill Grid" of a stocktaking: a line for every stock row of the store (moved items
// only) or for every item (all items), in the item's base unit, counted at its book
// quantity. Lines the stocktaking already has are kept; an item, batch and expiry without
// a stock row in the store gets an empty one.
#include <functional>
#include <string>

// Runs on the session's connection inside the caller's unit of work; false with the
// reason in Error when a statement fails (the caller rolls back). Progress hears
// "Reset:<rows>" once and "Update:1" per row.
bool FillStocktaking(int Store_id, int Trans_id, bool MovedOnly, std::string& Error,
                     const std::function<void(const std::string&)>& Progress = {});
