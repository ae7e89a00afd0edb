#pragma once
// The branch's user at the main stock, as stored in the main settings file: the user name
// in section "Login", key "User name" (the name the link records in its operation log),
// the password in section "MainstockConnection", key "Password", letter-coded like the
// database server's credentials.
#include "mainlink/LinkConnection.h"

TLinkLogin ReadMainStockLogin();
