#pragma once
// The stock voucher screens (receiving, outlay, adjustment): a header in Trans_a and lines
// in Trans_b of one store, over the document frame. What they share lives here: the item
// entry of a line (item number, barcode, "$"-joined batch label), the unit entry and its
// picker, the grid keys, the current-stock label, a header date change that every line
// follows, and the Delete button of a screen that answers a missing right with silence.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engines/stock/ItemFacts.h"
#include "engines/stock/LineValue.h"
#include "frame/documents/DocumentScreen.h"
#include "frame/documents/SavedLine.h"
#include "platform/db/Money.h"
#include "stock/StockVoucherTexts.h"

namespace ui {
class Label;
class Panel;
struct BiStr;
}

// The unit picker of an item: opens, and later hands the chosen unit to the answer (not
// at all when nothing was chosen). Installed by the master-data screens at start-up;
// without one, Space in a unit column steps to the item's next unit.
using TStockUnitPicker = std::function<void(const std::string& Item_id, std::function<void(int Unit_id)> answer)>;
void SetStockUnitPicker(TStockUnitPicker picker);

class TStockVoucher : public TDocumentScreen {
 public:
  explicit TStockVoucher(TDocumentDecl decl);
  ~TStockVoucher() override;

  // ---- grid keys (Space in a column) ----
  void ItemColumnSpace();  // a batch label fills the line and starts the next; else the item picker
  void UnitColumnSpace();  // the unit picker of the line's item
  // The line's unit: written as a typed unit is (its factor follows).
  virtual void UnitPicked(int Unit_id);
  // The current stock of the line's store, item, batch and expiry as shown.
  std::string CurrentStockText() const;

 protected:
  // What a new item fills in the line after its unit (the unit's or batch's prices).
  virtual void ItemFilled(db::Dataset& line, const std::string& item, int unit) = 0;
  // Space in the item column on a typed item number (not a batch label): the outlay
  // voucher goes on to the batch choice; the others stop there.
  virtual void ItemNumberSpace() {}
  // Whether Space in the item column opens the picker on simple items only.
  virtual bool SimpleItemsOnly() const { return false; }
  // The condition on Items of the item picker that Space in the item column opens.
  virtual std::string ItemPickerFilter() const { return SimpleItemsOnly() ? "Items.Is_asm = 0" : ""; }
  // Whether the line's unit factor follows a typed unit (the adjustment keeps 1).
  virtual bool UnitSetsFactor() const { return true; }
  // After an accepted unit change (and its factor): what else the unit sets in the line.
  virtual void UnitFilled(db::Dataset& line) { (void)line; }
  // After the item picker wrote its choice into the line (and the item's rules ran).
  virtual void ItemPicked(db::Dataset& line) { (void)line; }

  // Without expiry dates in use the grid has no batch or expiry column.
  void OpenLookups() override;
  // Opens the list of a header's store drop-down (Store_id, NameA, NameE from Statement)
  // and binds the drop-down Name to the header's Field.
  void BindStoreCombo(const char* Name, std::unique_ptr<db::Dataset>& List, const char* Field,
                      const std::string& Statement);
  // The session's current store alone, as a store drop-down lists it.
  static std::string CurrentStoreStatement();
  // A new line: one unit of factor 1, no batch, expiry, quantities or prices.
  void LineDefaults(db::Dataset& line) override;
  // The stored lines' value at cost (each line as StoredLinesAtCost values it) and Qty x
  // Price of the current voucher, as shown ("0" when it has no lines).
  void StoredTotals(std::string& purch, std::string& sales) const;
  // The stored lines' Qty x Price alone, as shown ("0" when it has no lines).
  std::string StoredSalesTotal() const;
  // What the current document's stored lines are worth at cost: Qty (a column of the line
  // table) units of Unit_qty base units at the line's cost, each valued as its batch's stock
  // is (LineValue.h), as the "Total Purch." column shows them. The batches' purchase prices
  // are read afresh, for the grid too. Known: how many lines the caller knows it has (0: not
  // known), which lets a whole store's read its batches' prices at once.
  TLinesAtCost StoredLinesAtCost(const std::string& Qty = "Qty", std::size_t Known = 0) const;
  // The current store's vouchers of the screen's type by date and number (cancelled ones
  // with ShowDeletedDocument).
  void ListStatement(std::string& sql, db::Params& params) const override;
  // Posts a line that moves its base quantity one way: into stock (Qty_in) or out of it
  // (Qty_out). A save that keeps the line's store, item, batch and expiry posts only the
  // difference to stock, and to the ledger month (or moves the month when the line's date
  // changed); another batch or item gives the old quantity back and posts the new one.
  void PostOneWay(db::Dataset& line, TPosting p, bool in);
  // The checks of a receiving or outlay line, in order: the item, its unit, no kit (37),
  // batch and expiry not negative for an item with dates (40; an outlay line of an item
  // without dates keeps none; a transfer line's never), a unit (23), a quantity of at
  // least 1 (39).
  void CheckStockLine(db::Dataset& line, StockVoucherKind kind);
  // Space in the expiry column of an item with dates: the calendar, whose day becomes the
  // line's expiry.
  void PickExpiry();
  // The batch picker of the line's item in the voucher's store (with expiry dates in use,
  // for an item with dates): the chosen unit, batch and expiry fill the line, and its price
  // (only a price above 0 with PositivePriceOnly); with SaveChosen a line whose chosen batch
  // is 0 or more is saved and the next one started; AllowZero offers batches without stock.
  void PickLineBatch(bool PositivePriceOnly, bool SaveChosen, bool AllowZero = false);
  // A new item's unit prices (purchase into Cost, sales into Price), batch and expiry 0.
  void FillUnitPrices(db::Dataset& line, const std::string& item, int unit);
  // A typed batch or expiry takes that batch's prices (with expiry dates in use), then the
  // current stock follows. Bound by BindBatchPrices.
  void BindBatchPrices();
  // The line's base quantity: Qty x Unit_qty to four decimals, halves to even.
  static Currency BaseQuantity(const db::Dataset& line);

  // A header date change on a voucher with lines: every line takes the new date and its
  // ledger quantities move to the new month (stock unchanged). Call from PostHeader(Apply).
  void MoveLinesToHeaderDate(db::Dataset& header);
  // The Delete button: without the Delete right nothing happens, without a word.
  void SilentDeleteButton();
  // The band over the header that says how a long task of the shown document was left (a
  // fill or a posting cut short) and how to go on: added once, shown with a text, hidden
  // with none.
  void AddCutWorkBand();
  void SetCutWorkText(const std::string& text);
  std::string CutWorkBandText() const;
  // The grid's item and unit columns: number, name (in the session's language), and with
  // batch and expiry between them; names come from a cache filled as rows show.
  void AddItemColumns(const ui::BiStr& itemCaption, const ui::BiStr& unitCaption);
  // The label of the current stock (in the line tool bar), refreshed by ShowCurrentStock.
  void AddCurrentStockLabel();
  void ShowCurrentStock();
  // The item uses batches and expiry dates (and the settings use them).
  bool LineUsesDates(const db::Dataset& line) const;
  // The line as its checks and its after-save read see it.
  static documents::TSavedLine SavedLine(const db::Dataset& line);
  // The stored prices the line's checks read with its unit, for the comparison after its
  // save.
  documents::TKeptPrices KeptPrices;
  // A lookup on the session's connection (empty on failure).
  static db::Value Lookup(const std::string& sql, const db::Params& params);

 protected:
  // The line's "Total Purch.": its value at cost (LineValue.h).
  virtual Currency lineAtCost(const db::Dataset& line) const;

 private:
  void itemEntered(db::Field& f);
  void unitEntered(db::Field& f);
  void requeryMovedLines();

  std::string nameOf(const char* table, const char* key, const db::Value& value);
  ui::Label* lblStock_ = nullptr;
  ui::Panel* cutBand_ = nullptr;
  std::map<std::pair<std::string, std::string>, std::string> names_;  // (table, key) -> name
  void batchEntered();
  // What the batches of the shown lines were bought at, for their value at cost.
  mutable TBoughtCosts bought_;
  bool guard_ = false;       // an entry rule is writing the line's fields
  bool batchGuard_ = false;  // the line's batch is written by an entry rule, not typed
  bool linesMoved_ = false;  // a header save rewrote the stored lines
};
