#pragma once
// Saved documents as the screens leave them: header and lines written, and their stock,
// item-ledger and party-ledger effects posted through the engine line by line.
#include <string>
#include <vector>

#include "StockFixture.h"

namespace stocktest {

struct DocLine {
  std::string item;
  int batch = 0;
  Currency in, out;
  int soldId = 0, soldRow = 0;  // a return's line: the sale (of the same kind and store) it returns
  int exp = 0;
};

struct Doc {
  int store = 1, type = 1, id = 1, date = 20240315;
  std::vector<DocLine> lines{};
  int tstore = 0;   // transfers: the receiving store
  int party = 0;    // vendor (types 5, 6) or customer (7, 8)
  Currency net{};   // the party's amount
};

// Writes and posts the document, each line posted as its own (a kit's parts recorded under
// it, KitLine.h); false (nothing kept) when the engine refuses a line. Its
// lines carry no price: its net is held as an extra cost, so the header is its own arithmetic.
bool PostDocument(StockSession& s, const Doc& d);
// A point-of-sale invoice (type 7, Qty_out) or return (8, Qty_in) of cashier 1.
bool PostPosDocument(StockSession& s, const Doc& d);

// Stock, item ledger, vendor and customer ledgers and account totals, as text.
std::string Totals(StockSession& s);
// Only batch stock and the item ledger, as text.
std::string StockAndLedger(StockSession& s);
// Deleted flags of the header and each line of the document, as "h|l1 l2 ...".
std::string Flags(StockSession& s, int store, int type, int id);

}  // namespace stocktest
