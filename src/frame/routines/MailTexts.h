#pragma once
// What a user reads about a mail: an address typed that is not one, and why a message did
// not go, in the session's language. The library's and the server's own words stay in the
// log (TMailResult::detail).
#include <string>

#include "platform/sys/SmtpMail.h"

// The refusal of an e-mail box whose text is not an address.
std::string BadMailAddressText();

// Why the mail did not go; "" when it went.
std::string MailFailureText(sys::MailFailure failure);
