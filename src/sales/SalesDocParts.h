#pragma once
// The pieces the cash invoice, the offer and the booking screens share beyond the document
// frame: the session's connection with raising statements, the store and representative
// combos, the customer box (code, name, picker), the customer and representative checks,
// the line display (names and gross) and Add only from a document with lines.
#include <memory>
#include <string>

#include "platform/db/Money.h"
#include "platform/db/Value.h"
#include "platform/ui/Component.h"

class TAppSetupDataRec;
class TDocumentScreen;
namespace db {
class Connection;
class Dataset;
struct QueryResult;
}  // namespace db
namespace ui {
class Edit;
class Label;
}  // namespace ui

namespace sales {

db::Connection& SessionDb();
// A statement that must run: its failure shows the reason with the SQL and ends the event.
db::QueryResult QueryOrRaise(const std::string& sql, const db::Params& p);
// The session's settings record (null before the database is open).
const TAppSetupDataRec* Setup();

// The store combo "xStoreName_" (the current store only) and the representative combo
// "xComm_id_" (active ones) of the screen, bound to Store_id and Comm_id.
void OpenStoreAndRepCombos(TDocumentScreen& screen, std::unique_ptr<db::Dataset>& stores,
                           std::unique_ptr<db::Dataset>& comms);

// The customer's code box with its "..." and Space picker, and the name beside it.
class TCustomerBox {
 public:
  void Build(TDocumentScreen& screen);
  // The picker of active customers; a chosen customer is written into the header (only
  // while the document is open and the user may change it).
  void Pick();
  // A typed code: its customer, or none (-1) when no customer has it.
  void Typed();
  // Shows the header's customer.
  void Show();
  ui::Edit& Code() const { return *code_; }

 private:
  TDocumentScreen* screen_ = nullptr;
  ui::Edit* code_ = nullptr;
  ui::Label* name_ = nullptr;
};

// The customer's texts of a document's checks: a customer 0 or less or unknown, a
// suspended one, a suspended representative.
struct TPartyTexts {
  std::string BadCustomer, SuspendedCustomer, SuspendedRep;
};
// Refuses (RaiseError) the header's Cust_id and Comm_id with those texts.
void CheckCustomerAndRep(const db::Dataset& header, const TPartyTexts& texts, TDocumentScreen* screen);

// The header's common checks: a store that exists and a valid date; then, after the
// screen's own, no discount on a document without an amount of lines (a discount amount
// up to 1.00 passes; refused, its net and percent become 0 first, with the guard raised)
// and a percent between 0 and 100.
void CheckStoreAndDate(const db::Dataset& header, const std::string& storeText, const std::string& dateText,
                       TDocumentScreen* screen);
void CheckHeaderDiscount(db::Dataset& header, const std::string& text, TDocumentScreen* screen, bool& guard);

// The grid columns of a one-discount line: item code and name, the batch and its expiry
// (with Batches), unit, quantity, price, discount amount and percent, and the line's gross.
struct TLineCaptions {
  ui::BiStr Batch, DiscA, DiscB, Gross;
};
void AddLineColumns(TDocumentScreen& screen, bool Batches, const TLineCaptions& captions);

// The lines' shown names (item and unit, in the session's language unless ArabicNames),
// the expiry as text, and Gross = (Price - Disc_a) x Qty.
void AddLineDisplay(db::Dataset& lines, bool ArabicNames);

// Add of the header's tool bar: a new document only from one with lines (or an empty list).
void AddAfterLines(TDocumentScreen& screen);

}  // namespace sales
