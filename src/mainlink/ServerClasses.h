#pragma once
// The four client proxies of the main stock's server classes.
#include "mainlink/CashLedgerClient.h"
#include "mainlink/MethodAdminClient.h"
#include "mainlink/TStockClient.h"
#include "mainlink/UserSecurityClient.h"
