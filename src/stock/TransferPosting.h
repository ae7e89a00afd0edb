#pragma once
// What one line of a transfer voucher (type 4) moves: its base quantity leaves a batch of
// the source store and enters the same batch of the destination store, in stock and in
// both stores' item-ledger months of the voucher's date. The transfer voucher screen posts
// its lines through PostTransferLine, and so does any code that writes transfer lines
// itself (a purchase invoice exported into transfer vouchers).
#include <string>

#include "platform/db/Money.h"

class TTStock;

// A transfer line as far as stock is concerned; Qty_out is its base quantity
// (Qty x Unit_qty).
struct TTransferLine {
  std::string Item_id;
  int Batch_id = 0;
  int Exp_date = 0;
  int Unit_id = 0;
  Currency Unit_qty;
  Currency Qty_out;
};

// Posts a line's change between stores From and To in the month of Trans_date (yyyymmdd):
// Before is the line as it was posted (null for a new line), Now as it is to be (null for a
// deleted line). The rows of both stores are locked first in the engine's order, inside
// the caller's unit of work (begun when none is open). The steps go in the order that lets
// a refusal come before anything that depends on it: a lowered quantity leaves the
// destination first (refused when the destination has issued the goods), a raised one
// leaves the source first; another item, batch or expiry gives the old batch back and moves
// the new. False, with the engine's reason in its ErrorMsg, on a refusal: the caller rolls
// back its unit of work, which takes back every step already done.
bool PostTransferLine(TTStock& Stock, int From, int To, int Trans_date, const TTransferLine* Before,
                      const TTransferLine* Now);
