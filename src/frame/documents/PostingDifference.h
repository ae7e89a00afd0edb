#pragma once
// A save of a stored row runs two posting calls: TakeBack undoes what the stored values
// posted, Apply posts the current ones. When the save keeps what chooses the rows a posting
// moves (the line's batch and month, the header's party and date), the two are one posting
// of the difference: TakeBack posts nothing and Apply moves the row by the change alone, so
// an edit of a line from 10 to 6 needs 4 in the batch, not 10, and an unchanged amount
// moves nothing.
#include <initializer_list>

#include "platform/db/Money.h"

namespace db {
class Dataset;
}

namespace documents {

// The dataset is saving a stored row (Edit) whose fields all stand as stored.
bool KeepsStored(const db::Dataset& ds, std::initializer_list<const char*> fields);

// A line keeps its stock row and its month: store, item, batch, expiry and date.
bool KeepsStockRow(const db::Dataset& line);

// What one of the two calls moves of a quantity field: TakeBack the stored quantity
// negated, Apply the current one; with difference (the row is kept) nothing in TakeBack
// and the current less the stored in Apply.
Currency PostedChange(const db::Dataset& ds, const char* field, bool takeBack, bool difference);

}  // namespace documents
