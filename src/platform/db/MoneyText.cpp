/*
 * Hangs a display callback on each listed field found; it captures nothing, so it can outlive the
 * call.
 */
#include "platform/db/MoneyText.h"

#include "platform/db/Dataset.h"

namespace db {

void ShowAsMoney(Dataset& ds, const std::vector<std::string>& fields) {
  for (const std::string& name : fields)
    if (Field* f = ds.FindField(name))
      f->OnGetText = [](const Field& v) { return v.IsNull() ? std::string() : MoneyText(v.AsCurrency()); };
}

}  // namespace db
