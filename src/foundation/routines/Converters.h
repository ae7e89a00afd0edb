#pragma once
// Converters that turn a value or a dataset field into an integer, a text, a flag or money
// with a fixed neutral value (0, "0", "" or false) whenever it is null or cannot be
// converted. None of them throws. Plus a few small text routines.
#include <cstdint>
#include <string>

#include "platform/db/Money.h"
#include "platform/db/Value.h"

namespace db {
class Field;
}
namespace ui {
class DBGrid;
}

// ---- values ----------------------------------------------------------------------------
// The whole number written in the value's text ("12" gives 12; 12.5 gives 0, not 12).
int VarToIntDef(const db::Value& V);
std::string VarToIntStr(const db::Value& V);
// The value's text; null gives "".
std::string VarToStrSafe(const db::Value& V);
// The value's text; "0" when it is blank.
std::string VarToStrDef0(const db::Value& V);
// A flag: a non-zero number (older rows hold -1), or the text "True" / a non-zero number.
bool VarIsTrue(const db::Value& V);
// The value's number as money, rounded to four decimals.
Currency VarToCurr(const db::Value& V);
// The amount as a quoted SQL literal with one blank on each side: " '12.5' ". Always "."
// and no grouping.
std::string CurrToStrSafe(Currency Value);

// ---- fields (a null pointer reads as a null field) -------------------------------------
// UseOld reads the value as it was before the current edit.
int FieldAsInt(const db::Field* Field, bool UseOld = false);
std::string FieldAsIntStr(const db::Field* Field);
std::string FieldAsTrimStr(const db::Field* Field);
// The field's text untrimmed; "0" when blank.
std::string FieldAsStrDef0(const db::Field* Field);
bool FieldAsBool(const db::Field* Field);
Currency FieldAsCurr(const db::Field* Field, bool UseOld = false);
std::string FieldAsCurrStr(const db::Field* Field);
inline int FieldAsInt(const db::Field& F, bool UseOld = false) { return FieldAsInt(&F, UseOld); }
inline std::string FieldAsIntStr(const db::Field& F) { return FieldAsIntStr(&F); }
inline std::string FieldAsTrimStr(const db::Field& F) { return FieldAsTrimStr(&F); }
inline std::string FieldAsStrDef0(const db::Field& F) { return FieldAsStrDef0(&F); }
inline bool FieldAsBool(const db::Field& F) { return FieldAsBool(&F); }
inline Currency FieldAsCurr(const db::Field& F, bool UseOld = false) { return FieldAsCurr(&F, UseOld); }
inline std::string FieldAsCurrStr(const db::Field& F) { return FieldAsCurrStr(&F); }

// ---- small text routines ---------------------------------------------------------------
// Decimal text left-padded with "0" to (Width mod 16) characters; never cut.
std::string IntToStrPad(int Width, std::int64_t Value);
// True when Text is exactly the decimal text of a whole number ("7", "-3"; not "07", "+7",
// " 7" or "7.0").
bool IsIntegerText(const std::string& Text);
// Index of the first column of Grid bound to exactly FieldName (case-sensitive); -1 when none.
int GridColumnIndex(const ui::DBGrid& Grid, const std::string& FieldName);
// 32 upper-case hexadecimal digits of a new random GUID, followed by Ext.
std::string NewGuidName(const std::string& Ext);
// Creates FilesFolder + SubFolder when missing and returns a new file name in it:
// FilesFolder + SubFolder + "/" + NewGuidName(Ext). FilesFolder ends with "/".
std::string NewFileNameInFolder(const std::string& FilesFolder, const std::string& SubFolder,
                                const std::string& Ext);
// The same in the current session's files folder (AppPath); "" when no session module is
// current.
std::string NewFileNameInFolder(const std::string& SubFolder, const std::string& Ext);

// The code printed on a batch label: item$batch$yymmdd. True with the three parts read
// (the year gets the century 20: 251231 gives 20251231); false, with nothing changed, when
// the code has not exactly three non-empty parts, the batch is not a whole number or the
// expiry is not a real date.
bool ParseBatchCode(const std::string& Text, std::string& Item_id, int& Batch_id, int& Exp_date);

// Percent-encoding: letters, digits and "-_.~" stay, every other byte becomes %XX.
std::string URLEncode(const std::string& Text);
// The inverse; "+" also reads as a blank, a "%" not followed by two hex digits stays.
std::string URLDecode(const std::string& Text);
