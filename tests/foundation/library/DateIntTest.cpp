/*
 * Pins down dates held as integers such as 20240310 and times such as 1230, and their conversion
 * to day numbers and long text. Both calendars share the integer form, and the year tells them
 * apart. Shifts work through real dates and leave the input unchanged when the result would fall
 * outside the years 1 to 9999. Bad input to the conversions gives 0 or an empty text, not an
 * exception.
 */
#include "foundation/library/DateInt.h"
#include "LibraryTestHooks.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(DateInt, DateTimeConversions) {
  EXPECT_EQ(DateToInt(0), 0);
  EXPECT_EQ(DateToInt(-3.5), 0);
  // Day numbers count from 30 December 1899, so day 1 is the 31st; 0 and negative numbers give 0,
  // meaning no date.
  EXPECT_EQ(DateToInt(1), 18991231);
  EXPECT_EQ(DateToInt(45361.75), 20240310);
  EXPECT_EQ(IntToDate(20240310), 45361);
  EXPECT_EQ(IntToDate(20240229), 45351);
  for (int bad : {0, 20240230, 20231301, 20240100, -20240101}) EXPECT_EQ(IntToDate(bad), 0) << bad;
  EXPECT_EQ(TimeToInt(0.5), 1200);
  EXPECT_EQ(TimeToInt(45361.75), 1800);
  // 1439/1440 has no exact binary value, so plainly cutting off the fraction of a minute could
  // give 2358.
  EXPECT_EQ(TimeToInt(45361 + (23 * 60 + 59) / 1440.0), 2359);
  EXPECT_DOUBLE_EQ(IntToTime(1230), 750 / 1440.0);
  for (int bad : {2400, 1260, -5}) EXPECT_EQ(IntToTime(bad), 0) << bad;
}

TEST(DateInt, EncodeDecodeAndParts) {
  EXPECT_EQ(EncodeDateInt(2024, 1, 5), 20240105);
  int y, m, d;
  DecodeDateInt(14450902, y, m, d);
  EXPECT_EQ(y, 1445);
  EXPECT_EQ(m, 9);
  EXPECT_EQ(d, 2);
  EXPECT_EQ(DayOfDateInt(20241231), 31);
  EXPECT_EQ(MonthOfDateInt(20241231), 12);
  int date = 20240215;
  SetDayOfDateInt(date, 1);
  EXPECT_EQ(date, 20240201);
}

// Only the shape is read: 31.2.2024 becomes 20240231, and a word that is no number counts as 0, so
// x/1/2024 is 20240100. A year too long for a number also reads 0, which leaves 1 * 100 + 5 = 105.
TEST(DateInt, StrToDateIntReadsDayMonthYearUnchecked) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"5/1/2024", 20240105}, {"5-1-2024", 20240105}, {"31.2.2024", 20240231},
               {"x/1/2024", 20240100}, {"5:y:2024", 20240005}, {"", 0},
               // A part too large for its digits is no date: it would spill into the
               // next part (100/1/2024 read as 20240200) or past an int.
               {"100/1/2024", 0}, {"5/100/2024", 0}, {"5/1/10000", 0},
               {"5/1/99999999999", 0}, {"99/99/9999", 99999999},
               {"5/1/99999999999999999999", 105}};  // too long for a number: reads 0
  for (const auto& c : cases) EXPECT_EQ(StrToDateInt(c.text), c.value) << c.text;
}

// The check refuses days that do not exist in their month, in both calendars.
TEST(DateInt, IsValidDateIntChecksTheRealMonthLength) {
  // The valid years are 1300 to 1499 and 1900 to 2099, tested on both sides of each limit. Text
  // typed into a date field may go one year further, to 2100.
  struct Case {
    int date;
    bool valid;
  } cases[] = {
      {20990231, false},  // 31 February does not exist (a plain 1..31 check would pass it)
      {20240229, true},  {20230229, false}, {20240431, false}, {21000101, false},
      {20991231, true},  {19000101, true},  {18991231, false}, {14991230, true},
      {15000101, false}, {14450130, true},  {14450230, false},  // Safar 1445 has 29 days
      {13000101, true},  {12991230, false}, {0, false},         {-20240101, false},
      {20241301, false}, {20240100, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidDateInt(c.date), c.valid) << c.date;
  EXPECT_TRUE(IsHijriDateInt(14450101));
  EXPECT_FALSE(IsHijriDateInt(15000101));
  EXPECT_FALSE(IsHijriDateInt(20240101));
}

TEST(DateInt, ConvertCalendarIntBothWays) {
  EXPECT_EQ(ConvertCalendarInt(20230719), 14450102);
  EXPECT_EQ(ConvertCalendarInt(14450901), 20240310);
  EXPECT_EQ(ConvertCalendarInt(19000101), 13170829);
}

// A day missing from the target month becomes its last day: 31 January 2024 plus one month is 29
// February. A Hijri day that does not exist moves on even with a shift of 0: 30 Safar 1445 comes
// out as 14450301.
TEST(DateInt, ShiftingDaysMonthsAndYears) {
  struct Case {
    int got, expected;
  } cases[] = {
      {IncDayInt(20240228, 1), 20240229},   {IncDayInt(20240301, -1), 20240229},
      {IncDayInt(20231231, 1), 20240101},   {IncDayInt(20240101, 366), 20250101},
      {IncMonthInt(20240131, 1), 20240229}, {IncMonthInt(20240331, -1), 20240229},
      {IncMonthInt(20240115, -13), 20221215}, {IncMonthInt(20241115, 2), 20250115},
      {IncYearInt(20240229, 1), 20250228},  {IncYearInt(20240229, -4), 20200229},
      // A Hijri date moves through its Gregorian equivalent.
      {IncDayInt(14450901, 1), 14450902},   {IncDayInt(14450230, 0), 14450301},
      {IncMonthInt(14450901, 1), ConvertCalendarInt(20240410)},
      {IncYearInt(14450901, 1), ConvertCalendarInt(20250310)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Shifts by any int: past the years 1..9999 the date stays as it is (no overflow,
// no year 0 or 10000).
TEST(DateInt, ShiftsPastTheLastYearsLeaveTheDate) {
  // 2024 + 7975 = 9999 still shifts, with 29 February becoming the 28th; 7976 would reach 10000,
  // so the date stays. Downwards, -2023 gives year 1, written 10228 because an integer has no
  // leading zeros.
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  struct Case {
    int got, expected;
  } cases[] = {
      {IncYearInt(20240101, kMax), 20240101},  {IncYearInt(20240101, kMin), 20240101},
      {IncMonthInt(20240101, kMax), 20240101}, {IncMonthInt(20240101, kMin), 20240101},
      {IncDayInt(20240101, kMax), 20240101},   {IncDayInt(20240101, kMin), 20240101},
      {IncYearInt(20240229, 7975), 99990228},  {IncYearInt(20240229, 7976), 20240229},
      {IncYearInt(20240229, -2023), 10228},    {IncYearInt(20240229, -2024), 20240229},
      {IncDayInt(99991231, 1), 99991231},      {IncDayInt(10101, -1), 10101},
      {IncMonthInt(99991215, 1), 99991215},    {IncYearInt(14450901, kMax), 14450901},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(DateInt, DaysInMonthInt) {
  // The year matters in both calendars: February has 29 days in 2000 but 28 in 2100, and the
  // twelfth Hijri month has 30 days in 1445 but 29 in 1444.
  struct Case {
    int date, days;
  } cases[] = {{20240215, 29}, {20230215, 28}, {21000201, 28}, {20000201, 29}, {20241130, 30},
               {20241201, 31}, {14450115, 30}, {14450215, 29}, {14451201, 30}, {14441201, 29}};
  for (const auto& c : cases) EXPECT_EQ(DaysInMonthInt(c.date), c.days) << c.date;
}

TEST(DateInt, LongTextInBothLanguagesAndCalendars) {
  {
    ScopedLanguage english(false);
    EXPECT_EQ(DateIntToLongStr(20240310), "Sun. 10 March, 2024");
    EXPECT_EQ(DateIntToLongStr(20240105), "Fri. 5 January, 2024");
    // This is the same day as 10 March 2024, hence the same weekday.
    EXPECT_EQ(DateIntToLongStr(14450901), "Sun. 1 Ramadan, 1445");
    EXPECT_EQ(DateIntToLongStr(14450102), "Wed. 2 Muharram, 1445");
    EXPECT_EQ(DateIntToLongStr(0), "");
  }
  ScopedLanguage arabic(true);
  EXPECT_EQ(DateIntToLongStr(20240310), "الأحد 10 مارس, 2024");
  EXPECT_TRUE(DateIntToLongStr(14451229).ends_with(" 29 ذوالحجة, 1445")) << DateIntToLongStr(14451229);
  std::string text;
  DateIntToLongStr(14450901, text);
  EXPECT_EQ(text, "الأحد 1 رمضان, 1445");
}

}  // namespace

// The shared month-name table is indexed by direction times 12 plus the month's position,
// Hijri names after the Gregorian ones.
TEST(MonthNamesTable, IndexedByCalendarDirectionAndMonth) {
  struct Case { int month; bool hijri, rtl; const char* name; };
  const Case cases[] = {
      {1, false, false, "January"}, {12, false, false, "December"}, {4, false, true, "أبريل"},
      {12, false, true, "ديسمبر"},  {1, true, false, "Muharram"},   {12, true, false, "Dul-Hija"},
      {9, true, true, "رمضان"},     {12, true, true, "ذوالحجة"},   {0, false, false, ""},
      {13, true, true, ""},
  };
  // Months 0 and 13 must give an empty text, not the name next to them in the table.
  for (const auto& c : cases) EXPECT_STREQ(MonthName(c.month, c.hijri, c.rtl), c.name) << c.month;
  EXPECT_STREQ(MonthNames[1 * 12 + 0], "يناير");
  // 24 skips the Gregorian names, 12 the left-to-right Hijri ones, and 11 is the twelfth month,
  // which makes index 47.
  EXPECT_STREQ(MonthNames[24 + 1 * 12 + 11], "ذوالحجة");
}
