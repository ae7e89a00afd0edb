// Reading and writing setting values as text.
#include <gtest/gtest.h>

#include "foundation/settings/SettingValueText.h"

namespace {

TEST(SettingValueText, FlagsReadWordsAndNumbers) {
  const struct {
    const char* text;
    std::optional<bool> expected;
  } cases[] = {{"True", true},   {"true", true},  {"TRUE", true},  {"False", false}, {"false", false},
               {"1", true},      {"-1", true},    {"0", false},    {" 0 ", false},   {"2", true},
               {"0.0", false},   {"", std::nullopt}, {"yes", std::nullopt}, {"Tru", std::nullopt},
               {"1x", std::nullopt}};
  // Text that is neither word nor number gives no value instead of false, so a caller can apply
  // its own default. Numbers count as true unless they are zero, and surrounding blanks are
  // ignored.
  for (const auto& c : cases) EXPECT_EQ(SettingTextToFlag(c.text), c.expected) << "'" << c.text << "'";
  EXPECT_EQ(FlagToSettingText(true), "True");
  EXPECT_EQ(FlagToSettingText(false), "False");
}

TEST(SettingValueText, IntegersAreWholeNumbersWithin32Bits) {
  EXPECT_EQ(SettingTextToInt("587"), 587);
  EXPECT_EQ(SettingTextToInt(" -12 "), -12);
  EXPECT_EQ(SettingTextToInt("+7"), 7);
  EXPECT_EQ(SettingTextToInt("2147483647"), 2147483647);
  // 2147483648 is one above the largest accepted value; it is refused, not wrapped or clamped.
  for (const char* bad : {"", "abc", "12.5", "12a", "2147483648", "1e3", "--1"})
    EXPECT_EQ(SettingTextToInt(bad), std::nullopt) << bad;
}

TEST(SettingValueText, AmountsUseAPointAndReadBackExactly) {
  // The raw value counts ten-thousandths: 123456 is 12.3456. Trailing zeros are dropped, so -50000
  // is written as "-5".
  EXPECT_EQ(AmountToSettingText(Currency::fromRaw(123456)), "12.3456");
  EXPECT_EQ(AmountToSettingText(Currency::fromRaw(-50000)), "-5");
  EXPECT_EQ(SettingTextToAmount("12.3456"), Currency::fromRaw(123456));
  EXPECT_EQ(SettingTextToAmount("0.0001"), Currency::fromRaw(1));
  // Written by an older program under a locale with a decimal comma.
  EXPECT_EQ(SettingTextToAmount("12,5"), Currency::fromRaw(125000));
  // A single comma stands for the decimal point, so a comma together with a point, or two commas,
  // is refused rather than read as thousands.
  for (const char* bad : {"", "x", "1,000.5", "1,2,3", "12.5kg"})
    EXPECT_EQ(SettingTextToAmount(bad), std::nullopt) << bad;
  // Every amount survives the round trip.
  for (int64_t raw : {0LL, 1LL, -1LL, 99999999LL, 123456789012LL})
    EXPECT_EQ(SettingTextToAmount(AmountToSettingText(Currency::fromRaw(raw))), Currency::fromRaw(raw));
}

TEST(SettingValueText, LengthCountsCharactersNotBytes) {
  EXPECT_EQ(Utf8Length("abc"), 3u);
  // Ten Arabic letters of two bytes each and one space: 21 bytes, but 11 characters.
  EXPECT_EQ(Utf8Length("إسم المنشأة"), 11u);
}

}  // namespace
