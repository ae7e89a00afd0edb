#pragma once
// Every stored setting of the record, each with its number, name, scope and default, in
// the order the loader reads them. The loader and the writers walk this one list, so a
// field is read from exactly the row it is written to.
#include <string>

#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/SettingsContext.h"

// Which rows of Settings (User_ID) hold a setting.
enum class SettingScope {
  Shared,   // User_ID 0: system-wide values
  Company,  // User_ID -1: company-wide switches, receipt and label layout
  User      // User_ID = the user the record is loaded for
};

inline constexpr int kDefaultPrinterSettingId = 272;

class SettingsVisitor {
 public:
  virtual ~SettingsVisitor() = default;
  virtual void Text(int id, const char* name, SettingScope scope, std::string& field, const std::string& def) = 0;
  virtual void Flag(int id, const char* name, SettingScope scope, bool& field, bool def) = 0;
  virtual void Integer(int id, const char* name, SettingScope scope, int& field, int def) = 0;
  virtual void Amount(int id, const char* name, SettingScope scope, Currency& field, Currency def) = 0;
  // Before the three printer settings; false skips them. printerDefault: their default.
  virtual bool BeginPrinters(int& printerDefault) = 0;
};

// Stored values that are not fields of the record.
struct TSettingsExtras {
  TCurrencyNameList CurrNames{};  // the process-wide currency names
  std::string DataPath;           // the data folder the record's Photos is made of
};

// The built-in currency names (riyal).
TCurrencyNameList DefaultCurrencyNames();

// The settings of the session loader and writer, in reading order. programDir ends in "/".
void VisitStoredSettings(TAppSetupDataRec& r, TSettingsExtras& x, const TSettingsContext& ctx,
                         const std::string& programDir, SettingsVisitor& v);

// The sixteen label positions under their older numbers (188-203), read by the loader
// of the cash-box check.
void VisitLegacyLabelSettings(TAppSetupDataRec& r, SettingsVisitor& v);
