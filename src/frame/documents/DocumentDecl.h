#pragma once
// What a document screen declares about itself: its tables and key columns, its types and
// their number range, its store rule, its party, its locks, its messages and its print.
// The frame (DocumentScreen.h) reads it and applies it; see README.md beside this file.
#include <string>
#include <vector>

#include "frame/documents/DocumentMoneyFields.h"
#include "frame/documents/HeaderMoneyRule.h"
#include "platform/ui/Component.h"

// How a new header takes its store.
enum class TDocumentStoreRule {
  CurrentStore,  // the session's current store
  DefaultStore,  // the settings' default store (UseDefaultStore, DStoreNo), else the current one
  Typed,         // the screen's store box fills it; new headers start with the current store
};

// How the screen is opened.
enum class TDocumentOpener {
  SingleWindow,  // an open instance comes to the front; otherwise one is made and opened
  StoreBound,    // as SingleWindow, but only once a store is chosen ("Please Select Branch")
};

// The key of one document.
struct TDocumentKey {
  int Store_id = 0;
  int Trans_type = 0;
  int Trans_id = 0;
  bool operator==(const TDocumentKey&) const = default;
};

// One sum over a document's lines: each line adds its Qty times its Plus columns less its
// Minus columns (Qty * (A + B - C - D), a null anywhere adding nothing).
struct TLineSum {
  std::vector<std::string> Plus;
  std::vector<std::string> Minus;
};

// The party a document belongs to (customer or vendor), for the new header's default and
// the go-to by party code or name. No Field: the document has no party.
struct TDocumentParty {
  std::string Field;        // column of the header: "Cust_id", "Vendor_id"
  std::string Table;        // "Customers", "Vendors"
  std::string IdColumn;     // "Cust_id", "Vendor_id"
  std::string CodeColumn;   // "Cust_Code", "Vendor_Code"
  std::string NameAColumn;  // Arabic name: "Cust_name", "Vendor_name"
  std::string NameEColumn;  // English name: "Cust_nameE", "Vendor_nameE"
  int Default = -1;         // the party of a new header (-1: none)
  ui::BiStr CodePrompt = {"رقم العميل", "Customer code"};
  ui::BiStr NamePrompt = {"اسم العميل", "Customer name"};
};

// The locks the frame applies. Deleted and Posted lock a whole document: its header is not
// edited or deleted again and no line is added, changed or deleted.
struct TDocumentLocks {
  bool Deleted = true;             // the header has a Deleted column
  bool Posted = false;             // the header has a Posted column
  bool StoreFixedOnceLines = true;  // the store of a document with lines does not change
  bool DateFixedOnceLines = false;  // nor, where set, its date
};

// Numbers of the screen's own message table (Fx) for the texts the frame shows; 0 takes the
// frame's own text. "@" in ConfirmDelete is replaced by the document's number.
struct TDocumentMessages {
  int NotFound = 0;        // "The specified record number not found."
  int AlreadyDeleted = 0;  // "This transaction is already deleted."
  int Posted = 0;          // "Editing or deleteing is not allowed because this transaction is posted to Accounts."
  int ConfirmDelete = 0;   // "Attempt to delete transaction number (@)."
  int GotoPrompt = 0;      // prompt of the go-to by number: "Transaction number"
  int BadDate = 0;         // "Incorrect date."
  int StoreFixed = 0;      // "The store can't be changed because the transaction has items."
  int DateFixed = 0;       // "The date can't be changed because the transaction has items."
  // The question before a line is deleted ("This record will be deleted "); "@" is
  // replaced by the screen's name of the line (TDocumentScreen::LineCaption).
  int ConfirmLineDelete = 0;
  // Prompt of a go-to by a typed date (yyyymmdd or the session's display form) in place
  // of the calendar; 0: the date is picked in the calendar.
  int GotoDatePrompt = 0;
};

struct TDocumentDecl {
  // Identity.
  std::string FormName;  // the form's name ("SalesInvoice")
  ui::BiStr Caption;
  // The key every right of the screen is asked under; a screen that asks no right leaves
  // it empty (a key without stored rights allows everything).
  std::string ScreenKey;
  TDocumentOpener Opener = TDocumentOpener::StoreBound;
  // Opening asks the Open right of the screen key; a screen that opens for everyone (its
  // data events still ask Add, Edit and Delete) sets it false.
  bool AskOpenRight = true;

  // Tables and key columns. Header and lines share the key columns; a table without a
  // store or type column leaves that name empty.
  std::string HeaderTable = "Trans_a";
  std::string LineTable = "Trans_b";
  std::string StoreField = "Store_id";
  std::string TypeField = "Trans_type";
  std::string NumberField = "Trans_id";
  std::string RowField = "Row_id";  // empty: lines are keyed by their own columns
  std::string DateField = "Trans_date";
  // Further header dates shown and typed like the document's date (a cheque's due date).
  std::vector<std::string> OtherDateFields;

  // Types: Type is given to new headers; the list and the go-to show ListTypes (empty:
  // Type alone); numbers are drawn over NumberTypes (empty: Type alone), so that types
  // sharing one range (a sale and a postponed sale) never share a number.
  int Type = 0;
  std::vector<int> ListTypes;
  std::vector<int> NumberTypes;

  TDocumentStoreRule Store = TDocumentStoreRule::CurrentStore;
  TDocumentParty Party;
  TDocumentLocks Locks;
  TDocumentMessages Messages;

  // The line columns naming the stock row a line moves (for the row locks taken before a
  // line posts). No item column: the lines move no stock.
  std::string LineItemField = "Item_id";
  std::string LineBatchField = "Batch_id";
  std::string LineExpField = "Exp_date";
  // The line takes its stock out of one of its item's batches in the document's store: a
  // batch number typed into its batch cell names one of them and fills the line's expiry
  // as the batch picker's choice does (with TypedBatchPrice its price too, when above 0);
  // a number the store holds no batch of for the item is refused naming it, the typing
  // kept (TypedBatch.h). Off: the cell takes what is typed (a receipt names a new batch).
  bool LineBatchFromStock = false;
  bool TypedBatchPrice = false;

  // The header's amount of the lines and its discount pair: when the lines' amount
  // recomputed after a line change is 0 or less, the discount becomes 0 before the header
  // is saved again, so the header's discount check never refuses the last line's delete.
  // Empty names: the header has no such discount.
  std::string ItemsCostField = "Items_cost";
  std::string DiscAField = "Disc_a";
  std::string DiscBField = "Disc_b";

  // The header boxes held to the money rule of every header (HeaderMoneyRule.h): a
  // discount from 0 up to the goods (0 to 100 %), an extra cost and a net not below 0. A
  // value typed against it is refused at its box; a save that breaks it names the box.
  documents::THeaderMoneyRule HeaderRule;

  // The money of the header and of the lines: shown with the money decimals
  // (DocumentMoney.h) and typed as a number (a decimal point, the Arabic-Indic digits and
  // the Arabic decimal separator). Quantities and percents that take a fraction are typed
  // as numbers too, and shown as stored.
  std::vector<std::string> MoneyFields, LineMoneyFields;
  std::vector<std::string> NumberFields, LineNumberFields;

  // The line's quantities typed in the line's unit (Unit_qty base units each; a line
  // without Unit_qty counts in the base unit). After CheckLine, before anything posts, a
  // quantity that does not make whole base units (1.5 strips, half a box of 3 strips) is
  // refused naming the unit, the typing kept in its cell; none is ever rounded. A column
  // the line does not have is passed over.
  std::vector<std::string> LineQuantityFields = {"Qty", "Bonus_Qty"};

  // The sums over the lines that the screen shows or stores in its header, in the order
  // LineTotals() gives them. The frame reads them once per document and then moves them
  // by what each line save or delete changed, rather than reading every line again.
  std::vector<TLineSum> LineSums;

  // Where the document keeps its money (DocumentMoneyFields.h), for a document that charges
  // any: the frame writes each saved line's VAT column from the line, and MoneySums() gives
  // the arithmetic its lines. The money sums (MoneyLineSums(Money), LineMoney.h) are among
  // LineSums from index MoneySumsAt.
  documents::TMoneyFields Money;
  size_t MoneySumsAt = 0;

  // The print routine (PrintRegistry.h) and the header columns handed to it as its keys.
  std::string PrintName;
  std::vector<std::string> PrintKeys = {"Store_id", "Trans_id"};

  // The header is saved again after every line change (its totals recomputed, its postings
  // redone). A header that holds nothing drawn from its lines (a stock voucher) sets it false.
  bool HeaderFollowsLines = true;

  // A list that becomes empty closes the screen.
  bool CloseWhenEmpty = true;

  // A document of one row without lines (an account voucher): the lines' bar and grid are
  // hidden, a delete always goes through CancelDocument and the header is never removed.
  bool Lines = true;
  // The Add right for a new header and the Edit right for typing into a stored one; a
  // screen whose rules ask neither turns them off (Open and Delete are always asked).
  bool AskAddRight = true;
  bool AskEditRight = true;
  // Closing the screen on a stored header without lines removes it. A screen whose empty
  // documents are taken up again later (the till's reuse of its empty invoice) keeps them.
  bool RemoveLinelessOnClose = true;
  // A list that is empty when the screen opens (or again after a new document was left
  // unsaved) keeps it open, so that a first document can be started; only a delete that
  // empties the list closes it. Needs CloseWhenEmpty.
  bool OpenWhenEmpty = false;
};
