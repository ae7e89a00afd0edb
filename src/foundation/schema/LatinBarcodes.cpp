#include "foundation/schema/LatinBarcodes.h"

#include "platform/db/Connection.h"
#include "platform/ui/controls/Edit.h"

namespace schema {
namespace {

// The rows of Items_Barcode whose barcode holds a digit of either Arabic set. The digits
// are two bytes each in UTF-8 on both engines: a LIKE per digit finds them.
std::string ArabicDigitRows() {
  std::string where;
  for (const char32_t first : {U'\u0660', U'\u06F0'})
    for (int k = 0; k < 10; ++k) {
      const char32_t cp = first + static_cast<char32_t>(k);
      const char digit[] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0};
      where += std::string(where.empty() ? "" : " OR ") + "BarCode LIKE '%" + digit + "%'";
    }
  return "FROM Items_Barcode WHERE " + where;
}

}  // namespace

bool MakeBarcodesLatin(db::Connection& conn, std::string& Error) {
  const std::string select = "SELECT Item_ID, BarCode " + ArabicDigitRows() + " ORDER BY Item_ID, BarCode";
  const auto rows = conn.query(select);
  if (!rows.ok) {
    Error = rows.error + "\n" + select;
    return false;
  }
  auto exec = [&](const std::string& sql, const db::Params& params) {
    const auto r = conn.exec(sql, params);
    if (!r.ok) Error = (r.error.empty() ? conn.lastError() : r.error) + "\n" + sql;
    return r.ok;
  };
  for (const auto& row : rows.rows) {
    const std::string item = row[0].AsString(), typed = row[1].AsString(), latin = ui::LatinDigits(typed);
    // A barcode names one item: the one kept in 0-9 already is the one a scanner finds.
    const auto same = conn.query("SELECT COUNT(*) FROM Items_Barcode WHERE BarCode = ?", {latin});
    if (!same.ok) {
      Error = same.error;
      return false;
    }
    const bool twice = same.scalar().AsInteger() > 0;
    if (!exec(twice ? "DELETE FROM Items_Barcode WHERE Item_ID = ? AND BarCode = ?"
                    : "UPDATE Items_Barcode SET BarCode = ? WHERE Item_ID = ? AND BarCode = ?",
              twice ? db::Params{item, typed} : db::Params{latin, item, typed}))
      return false;
  }
  return true;
}

}  // namespace schema
