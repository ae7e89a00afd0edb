#pragma once
// The order notice a customer receives for a new web booking. Built here; once the booking
// is committed it is kept with the order and sent off the session's thread (OrderMailState):
// a failure never touches the order, and a mail that did not go is tried again.
#include <string>
#include <vector>

#include "platform/sys/SmtpMail.h"

namespace webshop {

// Subject and body of booking `number` with the lines booked ("name: quantity unit"), in
// the session language.
std::string OrderMailSubject();
std::string OrderMailBody(int number, const std::vector<std::string>& lines);
// The booked lines of booking (store, 9, number) as the mail lists them.
std::vector<std::string> BookedLines(int store, int number);

// The message for the customer's booking (recipient, name, subject and text), or nothing
// to send (no e-mail address, mail sending off in the settings): `to` is then empty.
sys::TMailMessage OrderMail(int customerId, int store, int number);

}  // namespace webshop
