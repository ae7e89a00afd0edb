/*
 * Turns cart lines and stored web bookings into document lines and has DocumentTotals add up both
 * under the same ShopRounding. CartTotals works on the cart in memory, while WebBookingMoney reads
 * a booking's lines from the database and writes their VAT back before totalling.
 * WebBookingMoneyOf wraps the latter as a callback for the stock engine.
 */
#include "frame/dialogs/CartMoney.h"

#include "engines/stock/ItemPrices.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/documents/DocumentMoneyFields.h"
#include "frame/documents/HeaderMoneyWriter.h"
#include "platform/db/Connection.h"

documents::TTotalsRounding ShopRounding() {
  const TUniMainModule* m = UniMainModule();
  const TAppSetupDataRec* s = m && m->SetupData ? m->SetupData.get() : nullptr;
  if (!s) return {};
  return {s->UseTotalsAproxNearstInt, s->UseTotalsAproxHieghtHalf};
}

Currency ShopUnitVat(const std::string& Item_id, Currency price) {
  // The values go in by position: quantity 1, price, two zero discounts and the VAT rate, the same
  // order as in CartLineMoney.
  return documents::LineVat({Currency::fromInt(1), price, Currency{}, Currency{}, SalesVatPercent(Item_id)});
}

Currency ShopPriceWithVat(const std::string& Item_id, Currency price) { return price + ShopUnitVat(Item_id, price); }

documents::TLineMoney CartLineMoney(const TCart& line) {
  return {line.Qty, line.Price, line.Disc_a, Currency{}, line.TaxPercent};
}

documents::TDocumentTotals CartTotals(const TCartList& cart) {
  std::vector<documents::TLineMoney> lines;
  // Lines with quantity 0, as FillCartItem makes them for items out of stock, do not enter the
  // totals.
  for (const TCart& line : cart.Cart)
    if (line.Qty > Currency{}) lines.push_back(CartLineMoney(line));
  documents::THeaderMoney header;
  header.Rounding = ShopRounding();
  return documents::DocumentTotals(lines, header);
}

bool WebBookingMoney(db::Connection& c, int Store_id, int Trans_id, documents::TDocumentTotals& totals,
                     std::string& error) {
  const documents::TMoneyFields fields = documents::SaleMoneyFields();
  const std::string where = "Store_id = ? AND Trans_type = 9 AND Trans_id = ?";
  // The order must follow the question marks in where: store first, then booking number.
  const db::Params key{Store_id, Trans_id};
  documents::TStoredLines stored;
  std::string sql;
  // Must come first, as both the VAT writing and the totals work on the lines it reads. When
  // either statement fails, totals is left untouched.
  if (!documents::ReadStoredLines(c, fields, "Trans_b", where, key, stored, error, sql)) return false;
  // Each line's VAT column as a sale line holds it: its own VAT over its quantity.
  if (!documents::WriteChargedLineVat(c, fields, "Trans_b", where, key, stored, Currency{}, error, sql)) return false;
  documents::THeaderMoney header;
  header.Rounding = ShopRounding();
  totals = documents::DocumentTotals(stored.Lines, header);
  return true;
}

TTStock::TBookingMoneyOf WebBookingMoneyOf() {
  return [](db::Connection& c, int Store_id, int Trans_id, TTStock::TBookingMoney& money, std::string& error) {
    documents::TDocumentTotals t;
    if (!WebBookingMoney(c, Store_id, Trans_id, t, error)) return false;
    // Filled only after success, in the order goods, VAT, net.
    money = {t.Goods, t.Vat, t.Net};
    return true;
  };
}
