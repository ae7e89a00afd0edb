/*
 * Connects a sale's datasets and stored lines to the shared document arithmetic. Line sums and the
 * rounding settings go into SaleTotals, whose result WriteSaleTotals puts on the header. The two
 * discount methods keep the header's amount and percent in step, each reading Items_cost, so the
 * goods must be current before either is called.
 */
#include "sales/SaleMoney.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/HeaderMoneyWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "foundation/routines/DatabaseReadError.h"

namespace sales {

// The table is a parameter because sales documents keep their lines in different tables; it is
// joined into the SQL, so pass a fixed table name. A document without lines gives empty sums.
documents::TLineSums StoredSaleSums(const std::string& lineTable, int Store_id, int Trans_type, int Trans_id) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  std::vector<documents::TLineMoney> lines;
  std::string error, sql;
  if (!documents::ReadLineMoney(*conn->Db(), documents::SaleMoneyFields(), lineTable,
                                "Store_id = ? AND Trans_type = ? AND Trans_id = ?", {Store_id, Trans_type, Trans_id},
                                lines, error, sql))
    RaiseDatabaseReadError(error, sql);
  documents::TLineSums s;
  for (const auto& l : lines) s.Add(l);
  return s;
}

documents::TTotalsRounding SettingsRounding(bool rounded) {
  const TUniMainModule* m = UniMainModule();
  const TAppSetupDataRec* s = m && m->SetupData ? m->SetupData.get() : nullptr;
  if (!rounded || !s) return {};
  return {s->UseTotalsAproxNearstInt, s->UseTotalsAproxHieghtHalf};
}

documents::TDocumentTotals SaleTotals(const db::Dataset& h, const documents::TLineSums& sums,
                                      documents::TTotalsRounding rounding, const std::string& paidField) {
  return documents::HeaderTotals(documents::SalesInvoiceKind().Fields, h, sums, rounding, paidField);
}

void WriteSaleTotals(db::Dataset& h, const documents::TDocumentTotals& t, const std::string& paidField) {
  documents::WriteHeaderMoney(documents::SalesInvoiceKind().Fields, h, t, paidField);
}

// A discount of 10 on goods of 200 gives 5 percent. Without goods above zero there is nothing to
// take a percentage of, so the percent stays as it is.
void DiscountPercentFollows(db::Dataset& h) {
  const Currency goods = db::FieldMoney(h.FieldByName("Items_cost"));
  if (goods > Currency{})
    h.FieldByName("Disc_b").setAsCurrency(documents::PercentForDiscount(db::FieldMoney(h.FieldByName("Disc_a")), goods));
}

// The reverse: 5 percent of goods of 200 gives 10. Calling both after one change would recompute
// the value just typed, so call only the one that follows.
void DiscountAmountFollows(db::Dataset& h) {
  const Currency goods = db::FieldMoney(h.FieldByName("Items_cost"));
  if (goods > Currency{})
    h.FieldByName("Disc_a").setAsCurrency(documents::DiscountForPercent(db::FieldMoney(h.FieldByName("Disc_b")), goods));
}

}  // namespace sales
