/*
 * Settles a line's VAT percent first and then derives its VAT amount from it, both written into
 * the dataset being saved.
 */
#include "sales/SaleLineVat.h"

#include "engines/stock/ItemFacts.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/documents/LineMoney.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "sales/SalesDocParts.h"

namespace sales {

double SaleVatPercent(const std::string& Item_id) {
  const TAppSetupDataRec* s = Setup();
  return s && SessionItemFacts(Item_id).HasVat ? s->SalesTax.toDouble() : 0.0;
}

void PriceSaleLineVat(db::Dataset& l) {
  // A line without a percent counts as priced now, so lines stored without one get a rate at their
  // next save.
  const bool priced = l.State() == db::DatasetState::Insert ||
                      l.FieldByName("Item_id").OldValue() != l.FieldByName("Item_id").AsValue() ||
                      l.FieldByName("Unit_id").OldValue() != l.FieldByName("Unit_id").AsValue() ||
                      l.FieldByName("TaxPercent").IsNull();
  if (priced) {
    const double percent = SaleVatPercent(l.FieldByName("Item_id").AsString());
    // Null is tested by itself so that an untaxed item's line stores 0 instead of staying null.
    if (l.FieldByName("TaxPercent").IsNull() || l.FieldByName("TaxPercent").AsFloat() != percent)
      l.FieldByName("TaxPercent").setAsFloat(percent);
  }
  documents::WriteLineVat(documents::SaleMoneyFields(), l);
}

}  // namespace sales
