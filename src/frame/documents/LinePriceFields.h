#pragma once
// A line's price fields (DocumentAmounts.h's TLinePrice) read from the current record of an
// invoice's lines and written back to it, for the screens whose pricing rules work on them.
#include "frame/documents/DocumentAmounts.h"

namespace db {
class Dataset;
}

namespace documents {

TLinePrice ReadLinePrice(const db::Dataset& lines);
// Writes only the money fields that differ (each write starts the field's own handler);
// the tax percent and amount always.
void WriteLinePrice(db::Dataset& lines, const TLinePrice& p);

}  // namespace documents
