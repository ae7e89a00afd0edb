#pragma once
// The return form (template 451), registered as the print "PrintRep451".
#include "platform/db/Value.h"

// Keys: store and return number.
void PrintRep451(const db::Params& Keys);
