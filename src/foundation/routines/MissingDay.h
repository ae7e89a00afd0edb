#pragma once
// A typed date that names a day its month lacks, said in words rather than as "no date".
#include <string>

#include "platform/ui/Component.h"

// The words that refuse a typed date naming a day its month lacks ("30/12/1448" when that
// Hijri month has 29 days) in both languages; empty for any other text, a date or not. The
// text is read as SessionDateValue reads it (the session's order, either digit set).
ui::BiStr MissingDay(const std::string& Text);
