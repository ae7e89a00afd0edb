/*
 * Tests whether a line's quantity comes to whole base units and, when it does not, stops the entry
 * with a message in the session's language. The check takes the quantity and unit factor from the
 * line's current record and returns at once if they pass. Only a refusal moves the grid's focus
 * and queries the database, for the unit names the message shows.
 */
#include "frame/documents/LineQuantity.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/LineNames.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/controls/DBGrid.h"

namespace documents {

using db::Currency;

bool QuantityCountsWhole(Currency Qty, Currency Factor) {
  // Left at 0, the factor would make every product 0 and let any quantity pass.
  if (Factor <= Currency{}) Factor = Currency::fromInt(1);
  // Both hold four decimals: the product is whole when it is a multiple of the scale squared.
  const __int128 product = static_cast<__int128>(Qty.raw()) * Factor.raw();
  // With a scale of 10000 this is 100000000: 1.5 by 10 is 15000 * 100000, remainder 0; 0.5 by 3 is
  // 5000 * 30000, remainder 50000000, so refused.
  const __int128 unit = static_cast<__int128>(Currency::kScale) * Currency::kScale;
  return product % unit == 0;
}

void CheckLineQuantityCounts(db::Dataset& Line, const std::string& QtyField, ui::Form* Screen, ui::DBGrid* Grid) {
  const Currency qty = db::FieldMoney(Line.FieldByName(QtyField));
  const db::Field* factorField = Line.FindField("Unit_qty");
  // A line table without this field is counted as already in base units.
  const Currency factor = factorField ? db::FieldMoney(*factorField) : Currency::fromInt(1);
  if (QuantityCountsWhole(qty, factor)) return;
  if (Grid) {
    Grid->SelectedField = QtyField;
    Grid->SetFocus();
  }
  const db::Field* itemField = Line.FindField("Item_id");
  const db::Field* unitField = Line.FindField("Unit_id");
  const std::string item = itemField ? itemField->AsString() : std::string();
  const int unit = unitField ? db::FieldInt(*unitField) : 0;
  TLineNames names, base;
  Tx11AdoConnection* conn = SessionConn();
  if (conn && conn->Db()) {
    names = ReadLineNames(*conn->Db(), item, unit);
    const auto r = conn->Db()->query("SELECT Unit_id FROM Items WHERE Item_id = ?", {item});
    // If there is no session connection, the query fails or the item is not found, base stays
    // empty and the line's own unit name stands in for it below.
    if (r && !r.empty()) base = ReadLineNames(*conn->Db(), item, static_cast<int>(r.scalar().AsInteger()));
  }
  const bool ar = SessionIsRTL();
  auto named = [ar](const TLineNames& n, int id) {
    // Prefers the session's language, then the other one, then the unit's number.
    const std::string& s = ar ? (n.UnitA.empty() ? n.UnitE : n.UnitA) : (n.UnitE.empty() ? n.UnitA : n.UnitE);
    return s.empty() ? std::to_string(id) : s;
  };
  const std::string unitName = named(names, unit);
  const std::string baseName = base.UnitA.empty() && base.UnitE.empty() ? unitName : named(base, 0);
  const std::string typed = qty.toString();
  // Equal names also cover a base unit that could not be read, so the message never explains a
  // unit by itself.
  const bool isBase = factor <= Currency::fromInt(1) || baseName == unitName;
  if (isBase)
    RaiseError(LangText("لا تتجزأ الوحدة «" + unitName + "»: الكمية " + typed + " ليست عدداً صحيحاً من «" + unitName +
                            "». اكتب عدداً صحيحاً.",
                        "A " + unitName + " cannot be split: " + typed + " is not a whole number of " + unitName +
                            ". Type a whole number."),
               Screen);
  // Half a box of 3 shows as 1.5 here.
  const std::string inBase = qty.mul(factor).toString();
  RaiseError(LangText("لا تتجزأ الوحدة «" + unitName + "» إلى " + typed + ": ذلك " + inBase + " «" + baseName +
                          "»، وليس عدداً صحيحاً. اكتب كمية تعطي عدداً صحيحاً من «" + baseName + "» أو اكتب السطر بوحدة «" +
                          baseName + "».",
                      "A " + unitName + " cannot be split into " + typed + ": that is " + inBase + " " + baseName +
                          ", not a whole number. Type a quantity that makes whole " + baseName +
                          ", or type the line in " + baseName + "."),
             Screen);
}

}  // namespace documents
