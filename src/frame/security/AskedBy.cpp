/*
 * Compares the user id captured at construction with the session's current one.
 */
#include "frame/security/AskedBy.h"

#include "frame/security/SecRecords.h"

TAskedBy::TAskedBy() : user_(SessionUserId()) {}

bool TAskedBy::StillAsked() const { return user_ != 0 && SessionUserId() == user_; }
