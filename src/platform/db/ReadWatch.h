#pragma once
// Every read a connection sends, handed to a watcher before it goes: a test reads how the
// database plans the statements a screen runs (whatever the screen reads them through),
// and holds each to a bounded range of an index.
#include <functional>
#include <string_view>

#include "platform/db/Value.h"

namespace db {

using ReadWatch = std::function<void(std::string_view sql, const Params& params)>;
// Hands `watch` every SELECT any connection runs from now on (its own, or queued to go
// with or after its next statement), with its values; empty stops.
void WatchReads(ReadWatch watch);

// The connection's side: tells the watcher, when there is one, of a read about to go.
void NoteRead(std::string_view sql, const Params& params);

}  // namespace db
