#pragma once
// The delivery states of a booking and the one way they change: one conditional update of
// the header from the state the caller read, then a history row (Trans_A_Action_Log)
// numbered under the next-number lock, both in the caller's unit of work. Of two changes
// made from the same state at the same moment one wins; the other changes nothing and is
// told what happened to the booking meanwhile.
#include <string>

namespace webshop {

constexpr int kCancelledByCustomer = 1;
constexpr int kCancelledByStaff = 2;
constexpr int kWaiting = 3;
constexpr int kSent = 4;
constexpr int kDelivered = 5;
constexpr int kSentBack = 6;
constexpr int kDone = 7;

struct TBookingMove {
  int store = 0, number = 0;
  int from = 0;  // the state the caller read (and showed)
  int next = 0;
  int userId = 0;  // 0 for the customer
  // The customer whose booking it must be (-1: anyone's).
  int customer = -1;
  // A cancel: the booking must not be converted to an invoice yet.
  bool cancel = false;
};

// Moves the booking; "" when this call moved it, else what happened to the booking (or why
// the database refused) in the session language, and nothing was written. A failure after
// the state moved (its history row) ends the event, so the unit of work undoes the move.
std::string MoveBookingState(const TBookingMove& move);

// What the booking is now, for one who expected it in state `expected`: cancelled,
// converted, deleted or moved on to another state, in the session language.
std::string BookingChangedText(int store, int number, int expected);

}  // namespace webshop
