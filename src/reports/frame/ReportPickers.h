#pragma once
// The pickers report screens borrow from master data (stores, vendors, customers, items,
// units, groups, areas), installed at program start by the part that builds each picker.
// A picker shows itself modally and calls back only when the user chose a row.
#include <functional>
#include <string>

enum class TReportPicker { Store, Vendor, Customer, Item, Unit, Group, Area, Country };

struct TPickedRow {
  std::string Key;    // the row's number (an item's code for items)
  std::string Code;   // the code users know it by, where it has one
  std::string NameA;  // names in both languages
  std::string NameE;
};

using TPickedCallback = std::function<void(const TPickedRow&)>;
// Arg: what the picker narrows to (the item whose units are listed); "" for the others.
using TPickerOpener = std::function<void(const std::string& Arg, TPickedCallback)>;

void SetReportPicker(TReportPicker Kind, TPickerOpener Opener);
// Opens the installed picker; false (nothing shown) when none is installed.
bool OpenReportPicker(TReportPicker Kind, TPickedCallback OnPick, const std::string& Arg = {});
