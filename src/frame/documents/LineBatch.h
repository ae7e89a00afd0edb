#pragma once
// Whether a line that takes stock out names its batch. With expiry dates in use, a dated
// item's stock lies in its batches: a line with batch 0 and expiry 0 names none of them,
// and is refused as a wrong batch before the stock is asked (which would only say the
// item is out of stock).
#include <string>

namespace db {
class Dataset;
}

// The item is dated and expiry dates are in use.
bool ItemUsesDates(const std::string& item);
// False when the line's batch or expiry is negative, or its dated item names neither.
bool LineNamesBatch(const db::Dataset& line);
