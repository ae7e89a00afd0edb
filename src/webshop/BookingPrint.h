#pragma once
// The print of one web booking (template "442_1"): its header with the customer and the
// users' names, its lines with item and unit names. Staff need the Open right of its key;
// a web customer prints only an own booking. A booking that is not there prints nothing.
void PrintWebBooking(int Store_id, int Trans_id);
