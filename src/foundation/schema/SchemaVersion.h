#pragma once
// Schema versions ("3.0.23") and the Settings rows that carry them.
#include <string>
#include <string_view>

namespace db {
class Connection;
class Value;
}

namespace schema {

// The schema version this program makes and upgrades to.
inline constexpr const char* kSchemaVersion = "3.0.23";
// Setting 1 holds the version of a database.
inline constexpr int kVersionSettingId = 1;
// Setting 7 holds how far the rows of a database have been through the once-only moves of
// data of this version (1: barcodes in 0-9 and purchase returns naming their invoice by
// store and type; 2: kit lines recording what their parts moved; 3: those recorded parts
// costed as their lines were sold, never at 0; 4: every stocktaking line keeping what its
// count is worth, also the lines a move from a database without those values brought; 5: the
// costing of 3 once more, for the parts an upgrade to 3 or 4 left at 0 where their line's
// other rows were costed as they moved). The
// upgrade reads this number, never the rows, to know they are done;
// a new database holds no older rows and starts at the current one.
inline constexpr int kDataVersionSettingId = 7;
inline constexpr const char* kDataVersionSettingName = "DataVersion";
inline constexpr int kDataVersion = 5;

// Compares dotted versions component by component as numbers ("3.0.3" < "3.0.23");
// a missing component counts as 0 and a component that is not a number as -1, so
// anything unreadable sorts first. -1, 0 or 1.
int CompareVersions(std::string_view a, std::string_view b);
// True for a version made of dot-separated decimal numbers.
bool IsWellFormedVersion(std::string_view v);

// The data version of a database: 0 when it has none or an unreadable one.
int ReadDataVersion(db::Connection& conn);

// The Settings table by number: the first row with that Setting_id. ReadSettingText
// answers `fallback` for a missing row or an empty value; `found` tells a missing row.
std::string ReadSettingText(db::Connection& conn, int settingId, const std::string& fallback,
                            bool* found = nullptr);
// Updates the row of that number (naming it when it has no name yet) or inserts it with
// Dept_ID 0 and User_ID 0. False with the connection's error text on failure.
bool SaveSettingText(db::Connection& conn, int settingId, const std::string& name, const std::string& value);

}  // namespace schema
