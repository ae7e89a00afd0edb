#pragma once
// The next-key rule for text keys.
#include <string>
#include <string_view>
#include <vector>

// The key after `key`: its trailing run of digits counted up by one with carry, keeping
// the run's width unless it overflows ("19" -> "20", "A09" -> "A10", "A9" -> "A10",
// "99" -> "100"); a key without trailing digits gets "1" appended ("Z" -> "Z1", "" -> "1").
std::string NextTextKey(std::string_view key);

// Of a set of keys, the one NextTextKey must follow so the result is new: the greatest
// numeric value of the trailing digit run (keys without digits come below any with
// digits); among equal values the greatest text. "" for an empty set.
std::string GreatestTextKey(const std::vector<std::string>& keys);
