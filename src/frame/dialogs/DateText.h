#pragma once
// The session's date texts, for the screens that name this header.
#include "foundation/routines/SessionDates.h"
