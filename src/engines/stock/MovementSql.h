#pragma once
// Statements more than one of the stock engine's files run: a plain item's movement on its
// batch row, and the item ledger's posting.

// A take-out of a plain item (not a kit) with enough in the batch; a kit, or a batch
// holding too little, changes no row. Values: qty, store, item, batch, expiry, qty, item.
inline constexpr const char* kOutPlainSql =
    "UPDATE Items_stock SET Qty_out = ROUND(COALESCE(Qty_out, 0) + ?, 4) "
    "WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND Exp_date = ? "
    "AND ROUND(COALESCE(Qty_out, 0) + ?, 4) <= ROUND(COALESCE(Qty_in, 0), 4) "
    "AND NOT EXISTS (SELECT 1 FROM Items WHERE Items.Item_id = ? AND Items.Is_asm <> 0)";
// An addition and a reversal of one for a plain item, each a whole movement by itself: a
// kit, or a reversal the batch no longer holds, changes no row. Values: store, item, batch,
// expiry, qty, item for the addition; qty, store, item, batch, expiry, qty, item for the
// reversal.
inline constexpr const char* kAddPlainSql =
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) "
    "SELECT CAST(? AS INTEGER), ?, CAST(? AS INTEGER), CAST(? AS INTEGER), ?, 0 "
    "WHERE NOT EXISTS (SELECT 1 FROM Items WHERE Items.Item_id = ? AND Items.Is_asm <> 0) "
    "ON CONFLICT (Store_id, Item_id, Batch_id, Exp_date) DO UPDATE SET "
    "Qty_in = ROUND(COALESCE(Items_stock.Qty_in, 0) + excluded.Qty_in, 4)";
inline constexpr const char* kReverseAddPlainSql =
    "UPDATE Items_stock SET Qty_in = ROUND(COALESCE(Qty_in, 0) + ?, 4) "
    "WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND Exp_date = ? "
    "AND ROUND(COALESCE(Qty_in, 0) + ?, 4) >= ROUND(COALESCE(Qty_out, 0), 4) "
    "AND NOT EXISTS (SELECT 1 FROM Items WHERE Items.Item_id = ? AND Items.Is_asm <> 0)";

// A take-out of any item's batch row with enough in it, and the same held as reserved; a
// negative quantity gives back. Values: qty, store, item, batch, expiry, qty (the reservation:
// qty, qty, store, item, batch, expiry, qty).
inline constexpr const char* kOutSql =
    "UPDATE Items_stock SET Qty_out = ROUND(COALESCE(Qty_out, 0) + ?, 4) "
    "WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND Exp_date = ? "
    "AND ROUND(COALESCE(Qty_out, 0) + ?, 4) <= ROUND(COALESCE(Qty_in, 0), 4)";
inline constexpr const char* kReserveSql =
    "UPDATE Items_stock SET Qty_out = ROUND(COALESCE(Qty_out, 0) + ?, 4), "
    "Qty_book = ROUND(COALESCE(Qty_book, 0) + ?, 4) "
    "WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND Exp_date = ? "
    "AND ROUND(COALESCE(Qty_out, 0) + ?, 4) <= ROUND(COALESCE(Qty_in, 0), 4)";

// One statement posts to the month and carries the net amount into every later month.
// Values: ym, in, ym, out, ym, in, out, in - out, ym, in - out, store, item, ym (ym is
// year * 100 + month).
inline constexpr const char* kPostSql =
    "UPDATE Items_ledger SET "
    "Qty_in = CASE WHEN Year_id * 100 + Month_id = ? THEN ROUND(COALESCE(Qty_in, 0) + ?, 4) ELSE Qty_in END, "
    "Qty_out = CASE WHEN Year_id * 100 + Month_id = ? THEN ROUND(COALESCE(Qty_out, 0) + ?, 4) ELSE Qty_out END, "
    "Qty_end = CASE WHEN Year_id * 100 + Month_id = ? "
    "THEN ROUND(COALESCE(Qty_start, 0) + COALESCE(Qty_in, 0) + ? - COALESCE(Qty_out, 0) - ?, 4) "
    "ELSE ROUND(COALESCE(Qty_end, 0) + ?, 4) END, "
    "Qty_start = CASE WHEN Year_id * 100 + Month_id = ? THEN Qty_start ELSE ROUND(COALESCE(Qty_start, 0) + ?, 4) END "
    "WHERE Store_id = ? AND Item_id = ? AND Year_id * 100 + Month_id >= ?";

// The month of a posting, when it has no row yet, inserted already posted: opened at the
// closing quantity of the latest earlier month. Values: store, item, year, month, in, out,
// in, out, store, item, year * 100 + month, store, item, year, month.
inline constexpr const char* kInsertPostedMonthSql =
    "INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) "
    "SELECT ?, ?, ?, ?, p.o, ROUND(0 + ?, 4), ROUND(0 + ?, 4), ROUND(p.o + ? - ?, 4) "
    "FROM (SELECT COALESCE((SELECT Qty_end FROM Items_ledger "
    "WHERE Store_id = ? AND Item_id = ? AND Year_id * 100 + Month_id < ? "
    "ORDER BY Year_id DESC, Month_id DESC LIMIT 1), 0) AS o) p "
    "WHERE NOT EXISTS (SELECT 1 FROM Items_ledger WHERE Store_id = ? AND Item_id = ? AND Year_id = ? AND Month_id = ?)";
