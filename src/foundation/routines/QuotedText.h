#pragma once
// What a box quotes of a text that came from outside (a main stock's answer, a line of a
// collector's file), which may be any length.
#include <string>

// Its first 300 characters, then "…" when it held more (cut between characters).
std::string QuotedText(const std::string& Text);
