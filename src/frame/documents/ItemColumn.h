#pragma once
// What Space in a document's item column does on every screen that keeps item lines: an
// empty item opens an item picker whose answer goes into the line; a typed batch code
// fills the line from it.
#include <functional>
#include <string>

#include "frame/documents/SourcePicks.h"

namespace documents {

// The item picker's answer: a chosen item goes into the current line (into edit first),
// later on the screen as an event of its own; an empty answer does nothing.
std::function<void(const std::string&)> ItemPicked(TLaterRun later);

// A batch code item$batch$yymmdd typed into the line: the line takes the item, batch and
// expiry, is saved and the next one starts. Any other text is left alone (false).
bool TakeBatchCode(db::Dataset& lines, const std::string& text);

}  // namespace documents
