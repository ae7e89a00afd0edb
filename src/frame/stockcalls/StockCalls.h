#pragma once
// The screen side of the stock engine's calls: where the engine needs an answer from the
// user, these ask through the session's dialogs.
#include <string>

#include "engines/stock/ItemChecks.h"
#include "platform/db/Money.h"

namespace db {
class Field;
}

// The price question asked through the session's Yes/No box: a Yes applies the price in
// an event of its own.
TPriceQuestion PriceQuestionByConfirm();

// After a purchase or sales line is saved: compares its prices with the item's stored
// prices and replaces them, asking "Fix purchase price(<item>)" / "Fix sales price(<item>)"
// first when a stored price differs (see the engine's Check_Item_Prices_Change). The
// questions do not wait: the routine returns at once and a Yes, when it comes, applies its
// price in an event of its own.
void Check_Item_Prices_Change(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency PurchPrice,
                              Currency SalesPrice, bool CheckPurch, bool AutoFix);

// A document screen's delete: cancels the document named by the fields' current values
// (store, type, number) through the session's stock engine. The engine's answer; on false
// the caller shows the engine's ErrorMessage. False when the session has no engine.
bool DelTransactionF(const db::Field& StoreField, const db::Field& TypeField, const db::Field& IdField);
// The same for a transfer from the store of StoreField to that of TargetStoreField.
bool DelTransaction4F(const db::Field& StoreField, const db::Field& TargetStoreField, const db::Field& TypeField,
                      const db::Field& IdField);
