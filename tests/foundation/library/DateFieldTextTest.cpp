/*
 * Checks the conversion between typed date text and the stored integer, without a dataset. Parsing
 * returns a status, a value and an error text: empty input is neither a value nor an error, and a
 * refused date gives its message in the current language. Hijri years are checked in their own
 * calendar and turned into Gregorian values. Formatting goes the other way, and its text for a
 * date in range must parse back to the same integer.
 */
#include "foundation/library/DateFieldText.h"
#include "foundation/library/DateInt.h"
#include "LibraryTestHooks.h"

#include <gtest/gtest.h>

namespace {

using Status = DateFieldParse::Status;

constexpr const char* kInvalidE = "Invalid date value.";
constexpr const char* kInvalidA = "قيمة التاريخ غير صحيحة.";
constexpr const char* kHijriE = "Invalid Hijri date.";
constexpr const char* kHijriA = "قيمة التاريخ الهجري غير صحيحة.";

// An entry with errorE set expects a refusal, and its value is then not compared.
struct Case {
  const char* text;
  int value;              // stored Gregorian value when accepted
  const char* errorE;     // nullptr when accepted
  const char* errorA;
};

// Accepted Gregorian years run from 1900 to 2100. The years 1299 and 1501 fit neither calendar and
// get the general message, while 1-1-1300 is taken as Hijri but falls before 1900, hence the Hijri
// message.
const Case kCases[] = {
    {"5-1-2024", 20240105, nullptr, nullptr},
    {"5/1/2024", 20240105, nullptr, nullptr},
    {"5.1.2024", 20240105, nullptr, nullptr},
    {"5:1:2024", 20240105, nullptr, nullptr},
    {"5\\1\\2024", 20240105, nullptr, nullptr},
    {" 05-01-2024 ", 20240105, nullptr, nullptr},
    {"1/1/2100", 21000101, nullptr, nullptr},
    {"1-1-1900", 19000101, nullptr, nullptr},
    {"29-2-2024", 20240229, nullptr, nullptr},
    {"31-2-2024", 0, kInvalidE, kInvalidA},
    {"29-2-2023", 0, kInvalidE, kInvalidA},
    {"31-4-2024", 0, kInvalidE, kInvalidA},
    {"1-1", 0, kInvalidE, kInvalidA},
    {"1-1-2024-1", 0, kInvalidE, kInvalidA},
    {"0-1-2024", 0, kInvalidE, kInvalidA},
    {"32-1-2024", 0, kInvalidE, kInvalidA},
    {"1-13-2024", 0, kInvalidE, kInvalidA},
    {"1-1-1899", 0, kInvalidE, kInvalidA},
    {"1-1-2101", 0, kInvalidE, kInvalidA},
    {"1-1-1299", 0, kInvalidE, kInvalidA},
    {"1-1-1501", 0, kInvalidE, kInvalidA},
    // Full integers: 65537 must not wrap to 1, 65548 not to 12, 67436 not to 1900.
    {"65537-1-2024", 0, kInvalidE, kInvalidA},
    {"1-65548-2024", 0, kInvalidE, kInvalidA},
    {"1-1-67436", 0, kInvalidE, kInvalidA},
    {"1-1-99999999999999999999", 0, kInvalidE, kInvalidA},
    // Words that are no whole number.
    {"5--1-2024", 0, kInvalidE, kInvalidA},
    {"a-1-2024", 0, kInvalidE, kInvalidA},
    {"5-1-2024x", 0, kInvalidE, kInvalidA},
    {"+5-1-2024", 0, kInvalidE, kInvalidA},
    // Hijri years: checked against the Hijri month, stored as Gregorian.
    {"1-9-1445", 20240310, nullptr, nullptr},
    {"2/1/1445", 20230719, nullptr, nullptr},
    {"29-8-1317", 19000101, nullptr, nullptr},
    {"28-8-1317", 0, kHijriE, kHijriA},  // 31 December 1899: before any stored date
    {"1-1-1300", 0, kHijriE, kHijriA},
    {"30-1-1445", 20230816, nullptr, nullptr},
    {"30-2-1445", 0, kHijriE, kHijriA},  // Safar 1445 has 29 days
    {"31-1-1445", 0, kHijriE, kHijriA},
    {"30-12-1444", 0, kHijriE, kHijriA},
    {"30-12-1445", 20240706, nullptr, nullptr},
};

TEST(DateFieldText, ParseInBothLanguages) {
  // Accepted dates must come out the same in both languages; only the error text changes with rtl.
  for (bool rtl : {false, true}) {
    ScopedLanguage language(rtl);
    for (const auto& c : kCases) {
      DateFieldParse parsed = ParseDateFieldText(c.text);
      if (c.errorE) {
        EXPECT_EQ(parsed.status, Status::Invalid) << c.text;
        EXPECT_EQ(parsed.error, rtl ? c.errorA : c.errorE) << c.text;
      } else {
        EXPECT_EQ(parsed.status, Status::Value) << c.text << " " << parsed.error;
        EXPECT_EQ(parsed.value, c.value) << c.text;
      }
    }
  }
}

// Tries days 1 to 30 in all twelve months of 1446, so day 30 must be accepted or refused as the
// length of that month says.
TEST(DateFieldText, EveryHijriDayTypedIsStoredAsItsGregorianDate) {
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= 30; ++day) {
      std::string text = std::to_string(day) + "-" + std::to_string(month) + "-1446";
      DateFieldParse parsed = ParseDateFieldText(text);
      int hijri = EncodeDateInt(1446, month, day);
      if (day <= DaysInMonthInt(hijri)) {
        ASSERT_EQ(parsed.status, Status::Value) << text;
        EXPECT_FALSE(IsHijriDateInt(parsed.value));
        // Converting back must give the typed Hijri date, so a result one day off in either
        // direction would show.
        EXPECT_EQ(ConvertCalendarInt(parsed.value), hijri) << text;
      } else {
        EXPECT_EQ(parsed.status, Status::Invalid) << text;
      }
    }
}

TEST(DateFieldText, EmptyTextGivesNoValueAndNoError) {
  for (const char* text : {"", "   "}) {
    DateFieldParse parsed = ParseDateFieldText(text);
    EXPECT_EQ(parsed.status, Status::Empty);
    EXPECT_TRUE(parsed.error.empty());
  }
}

TEST(DateFieldText, Format) {
  EXPECT_EQ(FormatDateFieldText(20240105), "5-1-2024");
  EXPECT_EQ(FormatDateFieldText(20241231), "31-12-2024");
  // Only the year is padded: 500 becomes 0500, while day and month stay single digits.
  EXPECT_EQ(FormatDateFieldText(5000101), "1-1-0500");
  EXPECT_EQ(FormatDateFieldText(0), "");  // no date shows empty, not 0-0-0000
  // What the field shows, it reads back.
  for (int value : {20240105, 19000101, 21001231, 20240229})
    EXPECT_EQ(ParseDateFieldText(FormatDateFieldText(value)).value, value);
}

TEST(DateFieldText, IncorrectNumberText) {
  {
    ScopedLanguage english(false);
    EXPECT_EQ(IncorrectNumberText(), "Incorrect number.");
  }
  // The block above ends the English scope first, so the two language settings do not overlap.
  ScopedLanguage arabic(true);
  EXPECT_EQ(IncorrectNumberText(), "الرقم غير صحيح.");
}

}  // namespace
