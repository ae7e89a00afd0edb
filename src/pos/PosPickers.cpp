/*
 * Keeps one picker for the whole program and passes requests on to it, answering false while none
 * is installed.
 */
#include "pos/PosPickers.h"

#include <utility>

namespace {

TPosUnitPicker& unitPicker() {
  static TPosUnitPicker picker;
  return picker;
}

}  // namespace

void SetPosUnitPicker(TPosUnitPicker picker) { unitPicker() = std::move(picker); }

bool ShowPosUnitPicker(const std::string& Item_id, std::function<void(int Unit_id)> answer) {
  if (!unitPicker()) return false;
  unitPicker()(Item_id, std::move(answer));
  return true;
}
