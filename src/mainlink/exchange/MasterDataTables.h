#pragma once
// The eight tables of the master-data package, in package order, as the writer selects
// them and the reader stores them.
#include <string>
#include <vector>

#include "mainlink/exchange/PackageXml.h"

namespace exchange {

struct MasterTable {
  const char* element;  // the child element of the root
  const char* tn;       // its TN attribute: the table's name
  bool countsRows;      // RN (rows written) follows TN; RN "0" makes the reader skip it
  std::vector<Column> columns;
  std::vector<std::string> keys;  // how a row is matched (and the writer's order)
  bool updatesExisting;           // false: a row that exists is left alone (barcodes)
  // Columns that hold each value once (a unique index): an item's names, a group's name, a
  // barcode. A package that would give one record's value to another is refused by name.
  std::vector<std::string> uniques = {};
  // The column naming the record a row belongs to, when the package holds all such rows of
  // every record it brings (an item's barcodes, units, kit parts and stand-ins): a row of a
  // brought record that the package lacks is removed, unless rows here still name it (an
  // item's unit that documents name stays; see MainStockRemovals.h). Prices are not: a
  // branch's own batches keep theirs.
  const char* ownedBy = nullptr;
};

const std::vector<MasterTable>& MasterTables();
// The table of a TN; null for a name the package does not carry.
const MasterTable* MasterTableByTN(const std::string& tn);

}  // namespace exchange
