/*
 * Fills a line's item either from a picker's answer, through a deferred callback, or from a typed
 * batch code.
 */
#include "frame/documents/ItemColumn.h"

#include <utility>

#include "foundation/routines/Converters.h"
#include "platform/db/Dataset.h"

namespace documents {

std::function<void(const std::string&)> ItemPicked(TLaterRun later) {
  return [later = std::move(later)](const std::string& item) {
    if (item.empty()) return;
    // The item is captured by value because the picker's string may be gone when this runs.
    later([item](TDocumentScreen& s) {
      db::Dataset& lines = s.Lines();
      if (!lines.IsEditing()) lines.Edit();
      lines.FieldByName("Item_id").setAsString(item);
    });
  };
}

bool TakeBatchCode(db::Dataset& lines, const std::string& text) {
  std::string item;
  int batch = 0, exp = 0;
  // Parsing comes first, so other text leaves the line untouched.
  if (!ParseBatchCode(text, item, batch, exp)) return false;
  lines.FieldByName("Item_id").setAsString(item);
  lines.FieldByName("Batch_id").setAsInteger(batch);
  lines.FieldByName("Exp_date").setAsInteger(exp);
  lines.Post();
  lines.Append();
  return true;
}

}  // namespace documents
