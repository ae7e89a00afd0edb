#pragma once
// Item prices, rounding of totals and the sales tax rate, for the session of the calling
// request: its settings record (UseTotalsAproxNearstInt, UseTotalsAproxHieghtHalf,
// SalesTax), its stock engine and its connection. Without a session these answer 0 and
// change nothing. What VAT a price carries is the documents' arithmetic, never worked here.
#include <string>

#include "platform/db/Money.h"

// Totals above zero go to the nearest whole number (halves up) and/or up to the next half,
// as the settings ask; zero and negative amounts are never changed.
Currency RoundTotal(Currency Amount);
// The same with the two settings given.
Currency RoundTotal(Currency Amount, bool NearestInt, bool UpToHalf);
// The VAT rate in force for the item: the settings' sales tax when the item carries VAT,
// else 0 (the rate every sales screen charges it at).
Currency SalesVatPercent(const std::string& Item_id);

// The sales price of the item in Unit_id, where Price is the price of the main unit
// MainUnit_id (0 when unknown); UnitQty receives the unit's factor (1 for the main unit).
// Falls back to the unit's own price, then to the highest price it was ever sold at.
Currency GetUnitSalesPrice(const std::string& Item_id, int Unit_id, Currency& UnitQty, int MainUnit_id,
                           Currency Price);

// The session engine's price operations.
void GetItemPrices(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency& PurchPrice,
                   Currency& SalesPrice);
void GetUnitPrices(const std::string& Item_id, int Unit_id, Currency& PurchPrice, Currency& SalesPrice);
void UpdateItemSalesPrice(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency Price);
void UpdateItemCost(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency Cost);

// The unit's sales price and last cost (Items_units); a last cost moves every unit of
// the item by the units' factors.
void SetUnitPrice(const std::string& Item_id, int Unit_id, Currency Price);
void SetUnitCost(const std::string& Item_id, int Unit_id, Currency Cost);
