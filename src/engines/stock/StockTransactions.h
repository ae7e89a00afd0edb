#pragma once
// Operations on a whole saved document (header Trans_a, lines Trans_b), used when a
// postponed purchase (type 10) becomes a purchase (5) and a postponed sale (11) a sale (7).
// They work on the session's connection and stock engine. The first argument is the
// calling screen; it is not used.
namespace ui {
class Form;
}

// Renumbers header and lines of the document (OldType, OldId) of the store; the document
// of that number in other stores is not touched. False when a statement fails (then
// nothing changed).
bool ChangeTransTypeAndId(ui::Form* Sender, int OldType, int OldId, int Store_id, int NewType, int NewId,
                          bool Postponed);

// Would taking the document's lines out keep every batch at or above zero? The demand of
// all lines on one batch is added up before it is compared; a kit's parts, which leave
// their own batches, are held against all the store holds of each, less the plain lines'.
// With ShowMsg a shortfall is shown in the session's language and ends the event.
bool ValidateBeforeOut(ui::Form* Sender, int Trans_type, int Trans_id, bool ShowMsg);

// Adds every line's Qty_in of the store's document to stock and to the item ledger (Add
// false: removes it again); a line bought against a purchase order (Serial_id, the order's
// number in the line's store) also counts as delivered on that order. The same number in
// another store is another document and is left alone. All lines or none: a refused line
// shows the refusal and ends the event with nothing done.
bool AddBillToStock(ui::Form* Sender, int Trans_type, int Trans_id, int Store_id, bool Add);
// Takes every line's Qty_out from stock (Out false: gives it back); all lines or none. A
// kit's line takes its parts from their own batches and keeps what it took with the line;
// ChangeTransTypeAndId renumbers those rows with the document.
bool OutBillFromStock(ui::Form* Sender, int Trans_type, int Trans_id, bool Out);
