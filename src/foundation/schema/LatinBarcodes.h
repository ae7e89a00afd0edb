#pragma once
// Barcodes are kept in the digits 0-9: a barcode saved with the Arabic-Indic (U+0660..)
// or Eastern Arabic-Indic (U+06F0..) digits of an Arabic keyboard would never meet the
// scanner's reading. The upgrade rewrites the rows an older version kept as typed, once,
// and records it in the database's data version.
#include <string>

namespace db {
class Connection;
}

namespace schema {

// Each such barcode in 0-9. A barcode names one item: a row whose barcode in 0-9 is
// already kept (by its item, or by another item, the one a scanner has always found) is
// dropped. False with Error set when a statement fails.
bool MakeBarcodesLatin(db::Connection& conn, std::string& Error);

}  // namespace schema
