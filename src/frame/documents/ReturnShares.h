#pragma once
// The one rule of what a return credits, for every kind of return (goods back from a sales
// invoice, sent back on a purchase invoice, brought back to the till): the returns of one
// document are counted in the order of their numbers, and each credits what the document's
// charge for the returned quantities grows by once its own quantities are counted too
// (ReturnCredit, DocumentMoney.h). So every return credits its share of what the stored
// document charged, whatever the settings say today; together they never credit more than
// its net, and the return that completes it credits exactly what is left of its net.
//
// A return's share depends on the returns numbered before it: a change to one return (its
// lines, its cancel) changes the shares of the returns after it, which are restated in the
// same unit of work (ReturnCredit.h).
#include <string>
#include <vector>

#include "frame/documents/DocumentMoney.h"

namespace db {
class Connection;
}

namespace documents {

// Where a kind of return and the document it returns are stored.
struct TReturnKind {
  std::string Name;          // names the kind in locks and messages
  std::string HeaderTable;   // the return's header table
  int Type = 0;              // the return's Trans_type
  bool ByCashier = false;    // keys carry Cashier_id (the till's documents)
  // Row_id, Qty and the line's price fields of the returned document's live lines, in the
  // order of their rows: Price, Disc_a, Disc_a_2, TaxPercent; with LinesHoldCost the net
  // cost and the two discounts (a purchase line's list price is its cost plus them).
  std::string SourceLines;
  bool LinesHoldCost = false;
  // Disc_a, TaxAmount, Extra_cost and Net_cost of the returned document.
  std::string SourceHeader;
  // The live returns of the document with their live lines: Store_id, Trans_id,
  // Cashier_id, Return_id (null for a return without lines), Qty, and the return's stored
  // Items_cost, Disc_a, TaxAmount, Extra_cost, Net_cost, in the order the returns count.
  std::string Returns;
  // Every document with a live return of this kind: its store, number and terminal.
  std::string Sources;
};

TReturnKind SalesReturnKind();     // type 8 of Trans_a against a sales invoice (type 7)
TReturnKind PurchaseReturnKind();  // type 6 of Trans_a against a purchase invoice (type 5)
TReturnKind TillReturnKind();      // type 8 of Trans_pos_a against a till sale (type 7)

// The returned document: its store, number and (for the till) terminal.
struct TReturnSource {
  int Store_id = 0, Trans_id = 0, Cashier_id = 0;
};

// A return: its store, number and (for the till) terminal.
struct TReturnKey {
  int Store_id = 0, Trans_id = 0, Cashier_id = 0;
  bool operator==(const TReturnKey&) const = default;
};

// One live return: its share by the rule and what its header holds (its net less its own
// extra cost, which the return adds on top of its share).
struct TReturnShare {
  TReturnKey Key;
  TReturnCredit Share;
  TReturnCredit Stored;
  Currency Extra;
  // The header holds its share: goods, discount, VAT and net.
  bool Holds() const {
    return Stored.Goods == Share.Goods && Stored.Discount == Share.Discount && Stored.Vat == Share.Vat &&
           Stored.Net == Share.Net;
  }
};

// Every live return of the document, in the order they count, with its share. False (and
// the database's text in error) when a read fails.
bool ReturnShares(db::Connection& c, const TReturnKind& kind, const TReturnSource& source,
                  std::vector<TReturnShare>& out, std::string& error);

}  // namespace documents
