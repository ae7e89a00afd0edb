/*
 * Passes screen calls on to the stock engine: two deletes that read their keys from dataset
 * fields, and a price check that adds a dialog for the engine's questions. The deletes return the
 * engine's answer directly, while a price answer arrives through a callback.
 */
#include "frame/stockcalls/StockCalls.h"

#include <utility>

#include "engines/stock/ItemChecks.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/routines/Converters.h"
#include "platform/ui/MessageBox.h"

TPriceQuestion PriceQuestionByConfirm() {
  return [](const std::string& question, std::function<void()> apply) {
    // The callback takes ownership of apply because the answer comes after this function has
    // returned. A result other than mrYes drops it uncalled.
    ui::Confirm(question, [apply = std::move(apply)](int result) {
      if (result == ui::mrYes) apply();
    });
  };
}

void Check_Item_Prices_Change(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency PurchPrice,
                              Currency SalesPrice, bool CheckPurch, bool AutoFix) {
  // The extra ninth argument selects the engine's overload, so this does not call itself.
  Check_Item_Prices_Change(Item_id, Unit_id, Batch_id, Exp_date, PurchPrice, SalesPrice, CheckPurch, AutoFix,
                           PriceQuestionByConfirm());
}

bool DelTransactionF(const db::Field& StoreField, const db::Field& TypeField, const db::Field& IdField) {
  TTStock* stock = SessionStock();
  if (!stock) return false;
  return stock->DelTransaction(FieldAsInt(StoreField, false), FieldAsInt(TypeField, false), FieldAsInt(IdField, false));
}

bool DelTransaction4F(const db::Field& StoreField, const db::Field& TargetStoreField, const db::Field& TypeField,
                      const db::Field& IdField) {
  TTStock* stock = SessionStock();
  if (!stock) return false;
  return stock->DelTransaction4(FieldAsInt(StoreField, false), FieldAsInt(TargetStoreField, false),
                                FieldAsInt(TypeField, false), FieldAsInt(IdField, false));
}
