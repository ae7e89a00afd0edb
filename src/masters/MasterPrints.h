#pragma once
// The prints of one master row: a vendor's details and a customer's card. Each is called
// with the row's id as its one key.
#include "platform/db/Value.h"

void PrintVendorDetails(const db::Params& keys);
void PrintRep438(const db::Params& keys);
