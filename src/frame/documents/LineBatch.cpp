/*
 * Decides whether a line's batch and expiry are enough to identify stock, asking the session's
 * settings and the item's facts only when both are zero.
 */
#include "frame/documents/LineBatch.h"

#include "engines/stock/ItemFacts.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

bool ItemUsesDates(const std::string& item) {
  const TUniMainModule* m = UniMainModule();
  if (!m || !m->SetupData || !m->SetupData->UseExpireDate || item.empty()) return false;
  // The item's facts, kept through a unit of work that asked them already.
  return SessionItemFacts(item).UseDate;
}

bool LineNamesBatch(const db::Dataset& line) {
  const int batch = FieldInt(line.FieldByName("Batch_id")), exp = FieldInt(line.FieldByName("Exp_date"));
  if (batch < 0 || exp < 0) return false;
  // Either figure alone is enough: batch 5 with expiry 0 passes, while 0 and 0 passes only for an
  // item without dates.
  return batch != 0 || exp != 0 || !ItemUsesDates(line.FieldByName("Item_id").AsString());
}
