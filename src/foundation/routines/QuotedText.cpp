/*
 * Shortens outside text for display, leaving the cut to CutText.
 */
#include "foundation/routines/QuotedText.h"

#include "platform/sys/TextCharacters.h"

std::string QuotedText(const std::string& text) { return sys::CutText(text, 300); }
