/*
 * Fixes two rules for text keys: how the next key is counted from a given one, and which key of a
 * set is the greatest. Trailing digits are compared by value, so 9 and 10 give 10 as the greatest,
 * and counting on from it gives 11 instead of a second 10.
 */
#include <gtest/gtest.h>

#include "foundation/ado/NextKey.h"

TEST(NextTextKey, CountsTheTrailingDigitsWithCarry) {
  struct Case { const char* key; const char* next; };
  // Leading zeros take up the carry, so A09 becomes A10 at the same width, while A9 has none and
  // grows.
  const Case cases[] = {
      {"", "1"},        {"0", "1"},        {"9", "10"},       {"19", "20"},     {"199", "200"},
      {"A7", "A8"},     {"A9", "A10"},     {"A09", "A10"},    {"A0099", "A0100"}, {"Z", "Z1"},
      {"INV-999", "INV-1000"}, {"2B9", "2B10"}, {"قسم9", "قسم10"},
  };
  for (const auto& c : cases) EXPECT_EQ(NextTextKey(c.key), c.next) << c.key;
}

TEST(GreatestTextKey, ByTheValueOfTheTrailingDigits) {
  using V = std::vector<std::string>;
  struct Case { V keys; const char* greatest; };
  const Case cases[] = {
      {{}, ""},
      {{"9", "10"}, "10"},              // text order would say 9
      {{"A9", "A10", "A100", "A99"}, "A100"},
      {{"Z", "Y"}, "Z"},
      {{"Z", "A1"}, "A1"},              // digits come above no digits
      {{"A9", "B09"}, "B09"},           // equal values: the greater text
      {{"007", "7"}, "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(GreatestTextKey(c.keys), c.greatest);
}
