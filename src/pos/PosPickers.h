#pragma once
// The picker of an item's units the till and its invoice search use. The master-data
// screens install it at start-up; until then Space on a unit does nothing.
#include <functional>
#include <string>

// Opens, and later hands the chosen unit to the answer (not at all when nothing was chosen).
using TPosUnitPicker = std::function<void(const std::string& Item_id, std::function<void(int Unit_id)> answer)>;
void SetPosUnitPicker(TPosUnitPicker picker);
// False when no picker is installed.
bool ShowPosUnitPicker(const std::string& Item_id, std::function<void(int Unit_id)> answer);
