/*
 * Covers small helpers for text, numbers and colours, mostly with tables of inputs and expected
 * results. The conversions share one rule: input that is not valid as a whole gives a fixed
 * fallback such as 0 or false, not an exception. ExtractToken differs from the others in that it
 * shortens the text passed to it, so its results depend on the order of calls. Unequal lists in
 * ReplaceMany are reported through the dialog hooks and abort.
 */
#include "foundation/library/StringRoutines.h"
#include "LibraryTestHooks.h"

#include <gtest/gtest.h>

#include <limits>

#include <optional>

namespace {

TEST(StringRoutines, IIfReturnsTheChosenValueUnchanged) {
  std::optional<int> null;
  EXPECT_EQ(IIf(false, std::optional<int>(5), null), std::nullopt);
  EXPECT_EQ(IIf(true, std::optional<int>(5), null), 5);
  EXPECT_EQ(IIf(false, "a", "b"), "b");
}

TEST(StringRoutines, VarToStringAndTextIsTrue) {
  EXPECT_EQ(VarToString(true), "TRUE");
  EXPECT_EQ(VarToString(false), "FALSE");
  EXPECT_EQ(VarToString(12), "12");
  EXPECT_EQ(VarToString(2.5), "2.5");
  EXPECT_EQ(VarToString("نص"), "نص");
  for (const char* t : {"TRUE", "true", "True", "tRuE"}) EXPECT_TRUE(TextIsTrue(t)) << t;
  // Letter case is ignored but blanks are not trimmed, and other words for yes, such as "1", do
  // not count.
  for (const char* t : {"", "1", "yes", " true", "TRUE "}) EXPECT_FALSE(TextIsTrue(t)) << t;
}

TEST(StringRoutines, IsEmptyStrTrimsBlanksAndControls) {
  EXPECT_TRUE(IsEmptyStr(""));
  EXPECT_TRUE(IsEmptyStr(" \t\r\n "));
  EXPECT_FALSE(IsEmptyStr(" a "));
  EXPECT_FALSE(IsEmptyStr("ب"));
}

TEST(StringRoutines, NumberConversionsNeverFail) {
  struct Case {
    const char* text;
    long long asInt;
    double asFloat;
  } cases[] = {
      {"", 0, 0},       {"12a", 0, 0},  {"42", 42, 42},   {" -7 ", -7, -7},
      {"+3", 3, 3},     {"1.5", 0, 1.5}, {"1,5", 0, 0},   {"99999999999999999999", 0, 1e20},
      {"abc", 0, 0},    {"nan", 0, 0},   {"inf", 0, 0},
      {"+-5", 0, 0},    {"+-1.5", 0, 0}, {"+", 0, 0},     {"++3", 0, 0},  // one sign at most
  };
  for (const auto& c : cases) {
    // The whole text must parse, apart from blanks around it: "12a" gives 0, not 12. Twenty nines
    // do not fit a 64-bit integer and give 0 rather than the largest value, while the
    // floating-point result is 1e20.
    EXPECT_EQ(StrToIntDef0(c.text), c.asInt) << c.text;
    EXPECT_DOUBLE_EQ(StrToFloatDef0(c.text), c.asFloat) << c.text;
  }
}

TEST(StringRoutines, IntToStrPadded) {
  struct Case {
    int width;
    long long value;
    const char* text;
  } cases[] = {{4, 7, "0007"}, {2, 123, "123"}, {0, 5, "5"}, {-3, 5, "5"}, {18, 5, "05"}, {16, 5, "5"}};
  // Widths wrap at 16: 18 pads like 2 and gives "05", and 16 pads like 0. A negative width adds no
  // zeros, and a value longer than the width is never cut.
  for (const auto& c : cases) EXPECT_EQ(IntToStrPadded(c.width, c.value), c.text) << c.width << " " << c.value;
}

TEST(StringRoutines, ExtractTokenKeepsEmptyTokensBetweenDoubledSeparators) {
  std::string text = "a;;b";
  // Each call removes the token from text but leaves the separator behind it, which the next call
  // steps over. After "a" the text is ";;b", then ";b", which is how the empty token between the
  // two separators shows up.
  EXPECT_EQ(ExtractToken(text, ";"), "a");
  EXPECT_EQ(ExtractToken(text, ";"), "");
  EXPECT_EQ(ExtractToken(text, ";"), "b");
  EXPECT_TRUE(IsEmptyStr(text));

  std::string values = "12,TRUE,x,";
  EXPECT_EQ(ExtractTokenInt(values, ","), 12);
  EXPECT_TRUE(ExtractTokenBool(values, ","));
  EXPECT_EQ(ExtractTokenInt(values, ","), 0);
  // The comma after "x" is still there, although the token itself was taken and read as 0.
  EXPECT_EQ(values, ",");
}

TEST(StringRoutines, SeparatorsNeverSplitArabicLetters) {
  // The bytes of a multi-byte character (0x80 and up) are never separators,
  // even when a caller's set holds them: "ص" is D8 B5.
  std::string text = "صيدلية-دواء";
  EXPECT_EQ(WordCount(text, "-\xB5\xD8"), 2);
  EXPECT_EQ(ExtractToken(text, "-\xB5\xD8"), "صيدلية");
}

TEST(StringRoutines, WordCountCountsWordsNotGaps) {
  struct Case {
    const char* text;
    int words;
  } cases[] = {{"", 0}, {"--", 0}, {"a", 1}, {"a--b", 2}, {"-a-b-", 2}, {"5-1-2024", 3}, {"a b", 1}};
  for (const auto& c : cases) EXPECT_EQ(WordCount(c.text, "-"), c.words) << c.text;
}

TEST(StringRoutines, ReplaceStrAndReplaceMany) {
  EXPECT_EQ(ReplaceStr("aXbxc", "x", "-", 0), "aXb-c");
  // Without rfReplaceAll the first match alone changes; ignoring case moves that match from the
  // small x to the capital X.
  EXPECT_EQ(ReplaceStr("aXbxc", "x", "-", rfIgnoreCase), "a-bxc");
  EXPECT_EQ(ReplaceStr("aXbxc", "x", "-", rfIgnoreCase | rfReplaceAll), "a-b-c");
  // Inserted text is not searched again; otherwise a replacement that contains its own pattern
  // would never end.
  EXPECT_EQ(ReplaceStr("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
  EXPECT_EQ(ReplaceStr("abc", "", "z", rfReplaceAll), "abc");
  // Each pair works on the previous result.
  EXPECT_EQ(ReplaceMany("a", {"a", "b"}, {"b", "c"}, rfReplaceAll), "c");
}

TEST(StringRoutines, ReplaceManyWithUnequalListsReportsAndAborts) {
  CapturedDialogs dialogs;
  ScopedLanguage english(false);
  // One pattern against no replacements: the lengths must match before any pair is applied.
  EXPECT_THROW(ReplaceMany("a", {"a"}, {}, 0), LibraryAbort);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Replace: number of patterns doesn't match number of data elements.");
}

TEST(StringRoutines, LightenColor) {
  struct Case {
    TColor color;
    int amount;
    TColor expected;
  } cases[] = {
      {0xFFFFFF, 40, 0xFFFFFF},
      {0x000000, 40, 0x282828},
      {0x10F020, 32, 0x30FF40},
      {0x102030, -0x20, 0x000010},
      {static_cast<TColor>(0x80000005), 10, 0xFFFFFF},  // the window colour is white
      {0x102030, std::numeric_limits<int>::max(), 0xFFFFFF},  // any amount clamps
      {0x102030, std::numeric_limits<int>::min(), 0x000000},
  };
  // The amount is added to each colour channel separately and clamped to 0..255. For 0x10F020 plus
  // 32, 0x10 becomes 0x30, 0xF0 stops at 0xFF and 0x20 becomes 0x40. The largest and smallest int
  // must clamp as well, so the sum may not overflow on the way.
  for (const auto& c : cases) EXPECT_EQ(LightenColor(c.color, c.amount), c.expected) << std::hex << c.color;
}

}  // namespace
