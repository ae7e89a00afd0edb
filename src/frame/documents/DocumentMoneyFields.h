#pragma once
// Where each document kind keeps its money: the fields of its header and lines that the one
// arithmetic (DocumentMoney.h) reads and writes, by name. A document screen declares its
// kind's fields (TDocumentDecl::Money); the frame reads its lines' money and keeps its VAT
// column through them, and the books check recomputes every stored document of every kind
// listed in MoneyKinds() from its lines through the same description.
//
// A new document kind that charges money: give its declaration a TMoneyFields (one of the
// factories below, or its own) and add a row to MoneyKinds().
#include <string>
#include <vector>

#include "frame/documents/DocumentMoney.h"
#include "platform/db/Value.h"

namespace db {
class Connection;
class Dataset;
}  // namespace db

namespace documents {

struct TMoneyFields {
  bool Declared = false;
  // Lines. A line gives either its list price (Price) or its price after its discounts
  // (NetPrice: the list price is it plus the discounts).
  std::string Qty = "Qty";
  std::string Price = "Price";
  std::string NetPrice;
  std::string Disc1 = "Disc_a";
  std::string Disc2 = "Disc_a_2";  // empty: the lines have one discount
  std::string TaxPercent = "TaxPercent";
  // A floating column holding the line's VAT over its quantity (StoredUnitVat), so that the
  // quantity times it, summed, is the lines' VAT to the cent; on a line without a percent,
  // the VAT of one unit it carries (TLineMoney::UnitTax).
  std::string UnitVat = "TaxAmount";
  // Header.
  std::string Goods = "Items_cost";
  std::string Discount = "Disc_a";
  std::string Vat = "TaxAmount";
  std::string Extra = "Extra_cost";
  std::string Net = "Net_cost";
};

TMoneyFields SaleMoneyFields();      // sales and cash invoices: list price, two discounts
TMoneyFields TillMoneyFields();      // the till: list price, one discount
TMoneyFields PurchaseMoneyFields();  // purchases: the net unit cost (Cost), two discounts

// The line columns the fields name, in the order LineMoneyOf(fields, row) reads them.
std::vector<std::string> LineMoneyColumns(const TMoneyFields& f);
// A line's money from those columns (from `first` on), or from a line record.
TLineMoney LineMoneyOf(const TMoneyFields& f, const std::vector<db::Value>& row, size_t first = 0);
TLineMoney LineMoneyOf(const TMoneyFields& f, const db::Dataset& line);

// The lines of `table` that `where` selects (with `params`), by Row_id; false with the
// database's text and the statement when the read fails.
bool ReadLineMoney(db::Connection& c, const TMoneyFields& f, const std::string& table, const std::string& where,
                   const db::Params& params, std::vector<TLineMoney>& out, std::string& error, std::string& sql);

// What the VAT column of a line holds: its VAT (LineVat, to the cent) over its quantity, as
// a floating value, so that Qty x it is the line's VAT again to far below a cent; the VAT
// of one unit where there is no quantity yet.
double StoredUnitVat(const TLineMoney& l);

// One kind of stored document whose header is its lines' arithmetic.
struct TMoneyDocument {
  std::string Name;  // "sales invoice"
  std::string HeaderTable, LineTable;
  std::vector<int> Types;
  // The columns shared by header and lines that name one document.
  std::vector<std::string> Keys;
  TMoneyFields Fields;
};
const std::vector<TMoneyDocument>& MoneyKinds();
// The kinds by their names in MoneyKinds(), where each is declared once.
const TMoneyDocument& SalesInvoiceKind();  // the sales and cash invoices
const TMoneyDocument& PurchaseInvoiceKind();
const TMoneyDocument& TillInvoiceKind();

}  // namespace documents
