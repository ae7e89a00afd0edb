// Converters that look into grid controls.
#include "foundation/routines/Converters.h"
#include "platform/ui/controls/DBGrid.h"

// The first match wins when columns share a field name; -1 means that none has it.
int GridColumnIndex(const ui::DBGrid& Grid, const std::string& FieldName) {
  for (std::size_t i = 0; i < Grid.Columns.size(); ++i)
    if (Grid.Columns[i].FieldName == FieldName) return static_cast<int>(i);
  return -1;
}
