#pragma once
// The calls document screens make from a line's dataset fields when the line is posted or
// deleted: they read the field values (their values before the pending edit with
// UseOldValues), call the session's stock engine, and turn a stock refusal into an error
// box that ends the screen's event, so the post or delete does not happen.
//
// An edit of a saved line is two calls: the negated old quantities with UseOldValues, then
// the new quantities. Inside one event both run in the event's unit of work, so a refused
// second call also undoes the first when the event aborts.
#include "platform/db/Money.h"

namespace db {
class Dataset;
class Field;
}

// Posts to the month of the yyyymmdd date field. A failed posting ends the event like a
// stock refusal.
void UpdateItemLedgerFromFields(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Trans_date,
                                Currency Qty_in, Currency Qty_out, bool UseOldValues);
void UpdateItemLedgerFromFields(int Store_id, const db::Field& Item_id, const db::Field& Trans_date, Currency Qty_in,
                                Currency Qty_out, bool UseOldValues);

// True, or (refused) the engine's text is shown and the event ends.
bool OutFromStockFields(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                        const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty_out,
                        bool UseOldValues);
bool OutFromStockFields(int Store_id, const db::Field& Item_id, const db::Field& Batch_id, const db::Field& Exp_date,
                        const db::Field& Unit_id, Currency Unit_qty, Currency Qty_out, bool UseOldValues);
bool AddToStockFields(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                      const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty_in,
                      Currency Cost, bool UseOldValues);
bool AddToStockFields(int Store_id, const db::Field& Item_id, const db::Field& Batch_id, const db::Field& Exp_date,
                      const db::Field& Unit_id, Currency Unit_qty, Currency Qty_in, Currency Cost, bool UseOldValues);

// The line's movement (Qty_in added, Qty_out taken out) and its posting to the month of
// the yyyymmdd date field in one call (TTStock::DoMoveAndPostLedger). True, or (refused)
// the engine's text is shown and the event ends.
bool MoveAndPostLedgerFromFields(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                                 const db::Field& Exp_date, const db::Field& Unit_id, const db::Field& Trans_date,
                                 Currency Unit_qty, Currency Qty_in, Currency Qty_out, bool UseOldValues);

// A sale line's stock leaving in one of a save's two calls (its Store_id, Item_id, Batch_id,
// Exp_date, Unit_id, Unit_qty and Trans_date fields; Qty_out as documents::PostedChange gives
// it). With Difference (the save keeps the line's stock row) Qty_out is the change alone;
// refused so, nothing moved, the stored line goes back and the new one is taken, so the
// refusal names the balance the line may use. True, or (refused) the engine's text is shown
// and the event ends.
bool MoveLineOutFromFields(db::Dataset& Line, Currency Qty_out, bool UseOldValues, bool Difference);

// The engine's answer; nothing is shown (the caller reads the engine's ErrorMessage).
bool ReserveStockFields(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                        const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty,
                        bool UseOldValues);
bool UpdatePurchaseOrderFields(const db::Field& Store_id, const db::Field& Trans_id, const db::Field& Item_id,
                               bool UseOldValues, Currency Qty);

// The document's store changed from the field's old value to its current value: all its
// lines follow. True, or (refused) the engine's text is shown and the event ends.
bool StockTransferFields(const db::Field& Store_id, int Trans_Type, int Trans_id);
