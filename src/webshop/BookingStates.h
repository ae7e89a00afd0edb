#pragma once
// The delivery states of a booking and the one way they change: the new state on the
// header and a history row (Trans_A_Action_Log) numbered under the next-number lock, both in
// the caller's unit of work.
#include <string>

namespace webshop {

constexpr int kCancelledByCustomer = 1;
constexpr int kCancelledByStaff = 2;
constexpr int kWaiting = 3;
constexpr int kSent = 4;
constexpr int kDelivered = 5;
constexpr int kSentBack = 6;
constexpr int kDone = 7;

// Moves booking (store, 9, number) to state next, recording who (0 for the customer) and
// when. "" when done, else the reason in the session language.
std::string ChangeBookingState(int store, int number, int next, int userId);

}  // namespace webshop
