#pragma once
// What the buying documents with item lines share (purchase order, price request, vendor
// offer): the item picker of simple items that may be bought, the entry of an item by
// number or barcode (its own unit and that unit's factor, and optionally the store's stock
// and last 30 days' sales of it), the unit's factor, the common line checks and the Add
// that starts a new document only from one with lines.
#include <functional>
#include <string>

#include "frame/documents/DocumentScreen.h"
#include "platform/db/Connection.h"

namespace ui {
class Edit;
class Label;
}  // namespace ui

// The picker of active vendors the buying screens open, installed at start-up; it calls
// back with the chosen vendor, or not at all.
std::function<void(std::function<void(int Vendor_id)>)>& ActiveVendorPicker();

class TPurchaseItemLines : public TDocumentScreen {
 public:
  // Space in the item columns: the item picker (nothing for a deleted or posted document,
  // or a line being edited whose item is already typed).
  void PickItem();
  // Add on the header bar: a new document only when the current one has lines (or the
  // list is empty).
  void AddDocument();

  // The header's vendor box (documents with a vendor): the code typed or picked, the name
  // beside it in the session's language.
  void PickVendor();         // the "..." or Space: refused on a deleted or posted document
  void ResolveVendorCode();  // the code typed; a code of no vendor leaves no vendor
  ui::Edit& VendorCodeBox() const { return *edtVendor_Code_; }

 protected:
  explicit TPurchaseItemLines(TDocumentDecl decl);
  // The typed item: a barcode of one item becomes its number; a known item takes its own
  // unit with that unit's factor and, with StockOf > 0, that store's stock and last 30
  // days' sales (CurrentItemQty, LastMonthSoldItemQty).
  void EnterItem(db::Field& Item_id, int StockOf);
  // The line's factor (Unit_qty) from the item's unit; 1 when the unit has none.
  void EnterUnit(db::Field& Unit_id);
  // Unknown item (silent, focus stays), an item that may not be bought (its own message),
  // a kit (KitMessage) and a quantity not above 0 (QtyMessage, 0: not checked here).
  void CheckBuyableItem(db::Dataset& line, int KitMessage, int QtyMessage);
  // A line partly delivered (Delivered above 0) is neither edited nor deleted, silently.
  void LockDeliveredLines();
  // The grid of an order-like list: item, its name, unit, its name, quantity, and the
  // store's stock and last month's sales captured when the item is entered (the header's
  // store); Space on the item columns opens the item picker.
  void AddOrderedItemsGrid(ui::BiStr CurrentCaption, ui::BiStr LastMonthCaption);
  // The lines' ItemName and UnitName in the session's language (once); More computes the
  // screen's own further fields of a line.
  void AddLineNames(std::function<void(db::Dataset&)> More = {});
  // The current line's item name, for the question before it is deleted.
  std::string LineCaption() const override;

  // Adds the vendor box to the header panel; the picker offers active vendors only, or all.
  void AddVendorBox(bool activeOnly);
  // Shows the current header's vendor code and name in the box.
  void ShowVendor();

  bool lineGuard_ = false;

 private:
  ui::Edit* edtVendor_Code_ = nullptr;
  ui::Label* lblVendorName_ = nullptr;
  bool activeVendors_ = false;  // the item and unit rules do not run inside one another
};

// What the purchase orders and the lacking lists declare alike: Purchase_a/Purchase_b by
// Trans_Type, one number range for types 1 and 2, the vendor as the party, the posted
// lock and their common message numbers, no stock moved and a header that keeps its own
// totals. Each screen adds its form, caption, key, type, store rule and print.
TDocumentDecl PurchaseListDeclBasics();

// Shared statement helpers of the buying screens: the session's connection, and a query or
// statement whose refusal ends the event with the bilingual "could not be saved" (the
// database's text goes to the log); BuyingExec answers the rows changed.
db::Connection& BuyingConnection();
db::QueryResult BuyingQuery(const std::string& sql, const db::Params& p);
long long BuyingExec(const std::string& sql, const db::Params& p);
