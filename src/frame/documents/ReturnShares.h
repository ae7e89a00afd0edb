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

// Where a kind of return and the document it returns are stored: the names its statements
// (ReturnShares.cpp) read. The returned document lies in the same tables as its returns.
// Every member has a default, so a kind's declaration names only what it sets.
struct TReturnKind {
  std::string Name{};         // names the kind in locks and messages
  std::string HeaderTable{};  // the return's header table
  std::string LineTable{};    // the return's line table
  int Type = 0;               // the return's Trans_type
  int SourceType = 0;         // the returned document's Trans_type
  bool ByCashier = false;     // keys carry Cashier_id (the till's documents)
  // The returned line's price and second discount ("0" where its lines have none); with
  // LinesHoldCost the price is the net cost (a purchase line's list price is its cost plus
  // the two discounts).
  std::string PriceColumn = "Price";
  std::string SecondDiscountColumn = "Disc_a_2";
  bool LinesHoldCost = false;
  // The return's header columns that name the returned document: its store, its number,
  // its type ("" where the return's own type says it) and its terminal ("" unless ByCashier).
  std::string SourceStoreColumn{}, SourceNumberColumn{}, SourceTypeColumn{}, SourceCashierColumn{};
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

// One live return: its share by the rule and what its header holds, its own extra cost
// (which the return adds on top of its share) taken off its extra cost and its net; the
// stored rounding is what its net holds beyond goods - discount + VAT + extra cost.
struct TReturnShare {
  TReturnKey Key;
  TReturnCredit Share;
  TReturnCredit Stored;
  Currency Own;
  // The header holds its share: goods, discount, VAT, extra cost, rounding and net.
  bool Holds() const {
    return Stored.Goods == Share.Goods && Stored.Discount == Share.Discount && Stored.Vat == Share.Vat &&
           Stored.Extra == Share.Extra && Stored.Rounding == Share.Rounding && Stored.Net == Share.Net;
  }
};

// Every live return of the document, in the order they count, with its share. False (and
// the database's text in error) when a read fails.
bool ReturnShares(db::Connection& c, const TReturnKind& kind, const TReturnSource& source,
                  std::vector<TReturnShare>& out, std::string& error);

// Every document with a live return of the kind. False (and the database's text in error)
// when the read fails.
bool ReturnedDocuments(db::Connection& c, const TReturnKind& kind, std::vector<TReturnSource>& out,
                       std::string& error);

}  // namespace documents
