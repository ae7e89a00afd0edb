/*
 * Answers whether an item and its unit may stand on a line, looks items up by barcode, and carries
 * a line's prices into the stored ones. The item checks end in Refuse, which can show a text and
 * gives false; a session without an engine or connection is refused like a bad value. Prices run
 * from Check_Item_Prices_Change through CheckOnePrice, which reads what is stored, to
 * CompareItemPrice, which writes at once, asks first or leaves things alone. The item picker is
 * one handler shared by the whole process, and must be installed before a shared barcode can open
 * it.
 */
#include "engines/stock/ItemChecks.h"

#include <utility>

#include "engines/stock/ItemPrices.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/StockInternal.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "platform/db/Field.h"
#include "platform/db/ReadFailure.h"
#include "platform/ui/controls/Edit.h"

namespace {

// Built on the first call and empty until SetItemPicker fills it. It is assigned without a lock,
// so installing belongs before events start to use it.
TItemPicker& Picker() {
  static TItemPicker picker;
  return picker;
}

// The result is false even when nothing is shown, which lets a check be written as "passed ||
// NoItem(ShowMsg)".
bool Refuse(bool show, const char* arabic, const char* english) {
  if (show) ShowErrorMsg(nullptr, LangText(arabic, english));
  return false;
}

bool NoItem(bool show) { return Refuse(show, "رقم الصنف غير صحيح.", "Incorrect item number."); }
bool NotToSell(bool show) {
  return Refuse(show, "هذا الصنف غير متاح للبيع.", "The specified item is not allowed to sell.");
}
bool NotToBuy(bool show) {
  return Refuse(show, "هذا الصنف غير متاح للشراء.", "The specified item is not allowed to buy.");
}
bool NoUnit(bool show) { return Refuse(show, "رقم الوحدة غير صحيح.", "Incorrect unit no."); }
bool NotItsUnit(bool show) {
  return Refuse(show, "الوحدة المختارة غير معرفة للصنف.", "The chosen unit is not defined for this item.");
}

// The unit field as a number; false when it is not one.
bool UnitNumber(const db::Field& Unit_id, long long& unit) {
  const std::string u = FieldAsTrimStr(Unit_id);
  // The length limit keeps std::stoll in range: 9999999999 still fits a long long, and eleven
  // characters are refused before conversion, leading zeros included.
  if (!IsIntegerText(u) || u.size() > 10) return false;
  unit = std::stoll(u);
  return true;
}

// Whether the unit exists (LUnit holds it) and whether the item has it.
constexpr const char* kUnitCounts =
    "(SELECT COUNT(*) FROM LUnit WHERE Item_id = ?), (SELECT COUNT(*) FROM Items_units WHERE Item_id = ? AND "
    "Unit_id = ?)";

}  // namespace

bool CheckItemId(const std::string& Item_id, bool ShowMsg) {
  TTStock* e = SessionStock();
  // Without a session engine the item counts as not found, with the same text.
  return (e && e->ItemExists(Item_id)) || NoItem(ShowMsg);
}

bool CheckItemIdField(const db::Field& Item_id, bool ShowMsg) { return CheckItemId(Item_id.AsString(), ShowMsg); }

bool CheckItemUnit(const db::Field& Item_id, const db::Field& Unit_id, bool ShowMsg) {
  long long u = 0;
  if (!UnitNumber(Unit_id, u)) return NoUnit(ShowMsg);
  // Both checks in one statement: the unit exists, and the item has it.
  db::Connection* c = SessionDb();
  const std::string sql = std::string("SELECT ") + kUnitCounts;
  if (!c) return NoUnit(ShowMsg);
  const auto r = c->query(sql, {u, Item_id.AsString(), u});
  const bool found = !db::Answered(r, sql).empty();
  // Column 0 counts the unit anywhere, column 1 counts it for this item. Testing column 0 first
  // makes an unknown unit an incorrect number rather than one not defined for the item.
  if (!found || r.rows[0][0].AsInteger() == 0) return NoUnit(ShowMsg);
  return r.rows[0][1].AsInteger() != 0 || NotItsUnit(ShowMsg);
}

bool CheckCanBuy(const db::Field& Item_id, bool ShowMsg) {
  TTStock* e = SessionStock();
  return (e && e->CanBuyItem(Item_id.AsString())) || NotToBuy(ShowMsg);
}

bool CheckCanSell(const db::Field& Item_id, bool ShowMsg) {
  TTStock* e = SessionStock();
  return (e && e->CanSellItem(Item_id.AsString())) || NotToSell(ShowMsg);
}

bool CheckLineItem(const db::Field& Item_id, const db::Field* Unit_id, TItemUse Use, bool ShowMsg) {
  long long u = 0;
  // Only noted here, not refused yet: with a missing item and the unit "abc", the item's refusal
  // must come first.
  const bool unitNumber = Unit_id && UnitNumber(*Unit_id, u);
  const std::string item = Item_id.AsString();
  db::Connection* c = SessionDb();
  std::string sql = "SELECT i.Item_id, i.Can_sell, i.Can_buy";
  db::Params p;
  if (unitNumber) {
    sql += std::string(", ") + kUnitCounts;
    // Values bind in the order of the question marks. The counts stand in the SELECT list, ahead
    // of the join, so their three values precede the item's.
    p = {u, item, u};
  }
  // The one-row table d keeps a row in the answer even when the item does not exist; its Item_id
  // is then null, which the test after the query looks for.
  sql += " FROM (SELECT 1 AS One) d LEFT JOIN Items i ON i.Item_id = ?";
  p.emplace_back(item);
  if (!c) return NoItem(ShowMsg);
  const auto r = c->query(sql, p);
  if (db::Answered(r, sql).empty() || r.rows[0][0].isNull()) return NoItem(ShowMsg);
  const auto& row = r.rows[0];
  if (Use == TItemUse::Sell && row[1].AsInteger() == 0) return NotToSell(ShowMsg);
  if (Use == TItemUse::Buy && row[2].AsInteger() == 0) return NotToBuy(ShowMsg);
  if (!Unit_id) return true;
  // Columns 3 and 4 exist only when the unit was a number, so unitNumber must be tested before
  // row[3] is read.
  if (!unitNumber || row[3].AsInteger() == 0) return NoUnit(ShowMsg);
  return row[4].AsInteger() != 0 || NotItsUnit(ShowMsg);
}

void SetItemPicker(TItemPicker P) { Picker() = std::move(P); }

bool ShowItemPicker(const std::string& Where, const std::vector<db::Value>& Params, TItemPickerAnswer Answer) {
  // On false the Answer handler is dropped without being called, so a caller waiting for a choice
  // has to look at the result.
  if (!Picker()) return false;
  Picker()(Where, Params, std::move(Answer));
  return true;
}

bool ShowBarcodeItemsPicker(const std::string& BarCode, TItemPickerAnswer Answer) {
  return ShowItemPicker("Items.Item_id IN (SELECT Items_Barcode.Item_ID FROM Items_Barcode WHERE BarCode = ?)",
                        {ui::LatinDigits(BarCode)}, std::move(Answer));
}

void FindItemByBarcode(TItemPickerAnswer Callback, const std::string& BarCode, bool Search, std::string& Item_id) {
  // Cleared first, so each early return leaves "" and not the caller's previous item.
  Item_id.clear();
  db::Connection* c = SessionDb();
  if (!c) return;
  // Barcodes are kept in 0-9: one typed on an Arabic keyboard finds what a scanner finds.
  constexpr const char* sql = "SELECT Item_ID FROM Items_Barcode WHERE BarCode = ? ORDER BY Item_ID";
  const auto r = c->query(sql, {ui::LatinDigits(BarCode)});
  if (db::Answered(r, sql).empty()) return;
  // When items A1 and A2 share a barcode, a call without Search takes A1, the first by Item_id;
  // with Search the picker opens and Item_id stays empty.
  if (!Search || r.rows.size() == 1) {
    Item_id = r.rows[0][0].AsString();
    return;
  }
  ShowBarcodeItemsPicker(BarCode, std::move(Callback));
}

void TakePurchaseCost(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency Cost) {
  if (Cost.isZero()) return;
  // Either value is enough: batch 0 with an expiry date still has its own price row to update. The
  // unit's cost is set in both cases.
  if (Batch_id != 0 || Exp_date != 0) UpdateItemCost(Item_id, Unit_id, Batch_id, Exp_date, Cost);
  SetUnitCost(Item_id, Unit_id, Cost);
}

void CompareItemPrice(bool Purchase, const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date,
                      Currency Price, const TStoredPrices& Stored, bool AutoFix, const TPriceQuestion& Ask) {
  if (Price.isZero()) return;
  const bool hasBatch = Batch_id != 0 || Exp_date != 0;
  // The line is compared with one stored price only; for a batch line the unit's price plays no
  // part in this choice.
  const Currency stored = hasBatch ? (Purchase ? Stored.BatchCost : Stored.BatchPrice)
                                   : (Purchase ? Stored.UnitCost : Stored.UnitPrice);
  if (stored == Price) return;
  // With AutoFix a new batch skips this branch, because apply below writes the batch and the unit
  // together without a question.
  if (hasBatch && stored.isZero() && !AutoFix) {
    // A new batch takes the line's price as its own. Its purchase price is the item's last
    // cost, so every unit's stored cost follows it at once by the units' factors (the next
    // purchase line and the profit of a sale start from it), even where the unit bought
    // already stood at it; the unit's sales price is another matter, compared (and asked
    // about) on its own.
    if (Purchase) {
      TakePurchaseCost(Item_id, Unit_id, Batch_id, Exp_date, Price);
      return;
    }
    UpdateItemSalesPrice(Item_id, Unit_id, Batch_id, Exp_date, Price);
    // Batch and expiry go in as 0, so this second pass compares with the unit's price and cannot
    // recurse again. A new batch sold at 12 with a unit price of 10 stores 12 for the batch, then
    // asks about the unit.
    CompareItemPrice(Purchase, Item_id, Unit_id, 0, 0, Price, Stored, AutoFix, Ask);
    return;
  }
  // Captures by copy, the Item_id string included, because Ask may run it after this function has
  // returned.
  auto apply = [=] {
    if (Purchase) {
      TakePurchaseCost(Item_id, Unit_id, Batch_id, Exp_date, Price);
    } else {
      if (hasBatch) UpdateItemSalesPrice(Item_id, Unit_id, Batch_id, Exp_date, Price);
      SetUnitPrice(Item_id, Unit_id, Price);
    }
  };
  // A stored price that differs and is not 0 stays as it is when there is neither AutoFix nor an
  // Ask handler.
  if (stored.isZero() || AutoFix || !Ask) {
    if (stored.isZero() || AutoFix) apply();
    return;
  }
  Ask((Purchase ? LangText("تثبيت سعر الشراء", "Fix purchase price") : LangText("تثبيت سعر البيع", "Fix sales price")) +
          "(" + Item_id + ")",
      apply);
}

namespace {

// One side (purchase or sales) of the price comparison: the stored prices read, then
// compared. A read that fails is said as one: it never compares as stored prices of 0.
void CheckOnePrice(bool purchase, const std::string& item, int unit, int batch, int exp, Currency price, bool autoFix,
                   const TPriceQuestion& ask) {
  db::Connection* c = SessionDb();
  if (!c || price.isZero()) return;
  // Two scalar subqueries always make one row, with NULL where no price is stored; money below
  // turns that NULL into 0, which CompareItemPrice treats as nothing stored.
  const std::string sql = std::string("SELECT (SELECT ") + (purchase ? "Purch_Price" : "Sales_Price") +
                          " FROM Items_prices WHERE Item_id = ? AND Unit_id = ? AND Batch_ID = ? AND "
                          "Exp_Date = ?), (SELECT " + (purchase ? "Cost" : "Price") +
                          " FROM Items_units WHERE Item_id = ? AND Unit_id = ?)";
  const auto r = c->query(sql, {item, unit, batch, exp, item, unit});
  db::Answered(r, sql);
  const auto money = [&](std::size_t i) {
    return !r.rows.empty() && !r.rows[0][i].isNull() ? r.rows[0][i].AsCurrency() : Currency{};
  };
  // Only the side being checked is filled. CompareItemPrice gets the same purchase flag and so
  // does not look at the other side's zeros.
  TStoredPrices stored;
  (purchase ? stored.BatchCost : stored.BatchPrice) = money(0);
  (purchase ? stored.UnitCost : stored.UnitPrice) = money(1);
  CompareItemPrice(purchase, item, unit, batch, exp, price, stored, autoFix, ask);
}

}  // namespace

void Check_Item_Prices_Change(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency PurchPrice,
                              Currency SalesPrice, bool CheckPurch, bool AutoFix, const TPriceQuestion& Ask) {
  if (CheckPurch) CheckOnePrice(true, Item_id, Unit_id, Batch_id, Exp_date, PurchPrice, AutoFix, Ask);
  // The sales side runs whatever CheckPurch says, and after the purchase side, so one line can
  // raise two separate questions.
  CheckOnePrice(false, Item_id, Unit_id, Batch_id, Exp_date, SalesPrice, AutoFix, Ask);
}

bool StubFalse(const db::Field& Store_id, int Trans_type, int Trans_id) {
  const int oldStore = FieldAsInt(Store_id, true), newStore = FieldAsInt(Store_id, false);
  // With equal stores, or no old store to move from, there is nothing to transfer and the change
  // is accepted without calling the engine.
  if (oldStore == newStore || Store_id.OldValue().isNull()) return true;
  TTStock* e = SessionStock();
  // A missing engine refuses the change like a failed transfer; no message is shown from here.
  return e && e->OStockTransferTrans(oldStore, newStore, Trans_type, Trans_id);
}
