#pragma once

namespace ui {

// Thrown by a handler that refused something and has already queued its message box.
// The event dispatcher rolls back the event's unit of work, delivers the queued messages
// and ends the event without any further message.
struct Abort {};

}  // namespace ui
