#pragma once
// The order notice a customer receives for a new web booking. Built here, sent by the
// server through its SMTP client off the session's thread once the booking is committed: a
// failure never touches the order and is written to the error log.
#include <string>

#include "platform/sys/SmtpMail.h"

namespace webshop {

// Subject and the four-line body of booking `number`, in the session language.
std::string OrderMailSubject();
std::string OrderMailBody(int number);

// The message for the customer's booking, or nothing to send (no e-mail address, mail
// sending off in the settings): `to` is then empty.
sys::TMailMessage OrderMail(int customerId, int number);

// Sends it without holding the event; the outcome is logged.
void SendOrderMail(const sys::TMailMessage& message, int number);

}  // namespace webshop
