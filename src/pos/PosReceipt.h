#pragma once
// The till receipt (template 443 on roll paper), registered as the print "PrintRep443".
#include "platform/db/Value.h"

// Keys: store, invoice number, terminal, and the Due text (the change handed back when the
// tender exceeded the net, else what remains to pay).
void PrintRep443(const db::Params& Keys);
