#include "frame/routines/AmountInWords.h"

#include <gtest/gtest.h>

namespace {

struct WordsCase {
  const char* amount;  // decimal text of the amount
  const char* arabic;
  const char* english;
};

Currency Amount(const char* text) { return *Currency::parse(text); }

class AmountInWordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCurrNames(); }
  void TearDown() override { ResetCurrNames(); }
};

TEST_F(AmountInWordsTest, WritesBoundaryAmountsInBothLanguages) {
  const WordsCase cases[] = {
      {"0", " ريال", "Zero"},
      {"1", "ريال واحد", "One"},
      {"2", "ريالان", "Two"},
      {"5", "خمسة ريالات", "Five"},
      {"10", "عشرة ريالات", "Ten"},
      {"11", "أحد عشر  ريالاً", "Eleven"},
      {"12", "إثنا عشر  ريالاً", "Twelve"},
      {"19", "تسعة عشر  ريالاً", "Nineteen"},
      {"20", "عشرون ريالاً", "Twenty"},
      {"25", "خمسة وعشرون ريالاً", "Twenty Five"},
      {"40", "أربعون ريالاً", "Forty"},
      {"99", "تسعة وتسعون ريالاً", "Ninety Nine"},
      {"100", "مائة ريال", "One Hundred"},
      {"101", "مائة وريال واحد", "One Hundred And One"},
      {"125", "مائة وخمسة وعشرون ريالاً", "One Hundred And Twenty Five"},
      {"200", "مائتان ريال", "Two Hundred"},
      {"999", "تسعمائة وتسعة وتسعون ريالاً", "Nine Hundred And Ninety Nine"},
      {"1000", "ألف ريال", "One Thousand"},
      {"1001", "ألف وريال واحد", "One Thousand And One"},
      {"1250", "ألف ومائتان وخمسون ريالاً", "One Thousand Two Hundred And Fifty"},
      {"2000", "ألفان ريال", "Two Thousand"},
      {"3000", "ثلاثة آلاف ريال", "Three Thousand"},
      {"11000", "أحد عشر  ألف ريالاً", "Eleven Thousand"},
      {"1000000", "مليون ريال", "One Million"},
      {"2500000", "مليونان وخمسمائة ألف ريال", "Two Million Five Hundred Thousand"},
      {"1234567", "مليون ومائتان وأربعة وثلاثون ألفاً وخمسمائة وسبعة وستون ريالاً",
       "One Million Two Hundred And Thirty Four Thousand Five Hundred And Sixty Seven"},
      {"1000000005", "مليار وخمسة ريالات", "One Billion And Five"},
      // Only the integer part is written, after rounding to two decimals.
      {"12.50", "إثنا عشر  ريالاً", "Twelve"},
      {"12.994", "إثنا عشر  ريالاً", "Twelve"},
      {"12.996", "ثلاثة عشر  ريالاً", "Thirteen"},
      {"999.995", "ألف ريال", "One Thousand"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(AmountToArabicWords(Amount(c.amount)), c.arabic);
    EXPECT_EQ(AmountToEnglishWords(Amount(c.amount)), c.english);
  }
}

TEST_F(AmountInWordsTest, LargestAmountAndOutOfRangeAmounts) {
  EXPECT_EQ(AmountToEnglishWords(Amount("999999999999.99")),
            "Nine Hundred And Ninety Nine Billion Nine Hundred And Ninety Nine Million "
            "Nine Hundred And Ninety Nine Thousand Nine Hundred And Ninety Nine");
  // Rounding up to 10^12 no longer fits twelve digits: nothing rather than shifted groups.
  EXPECT_EQ(AmountToEnglishWords(Amount("999999999999.995")), "");
  EXPECT_EQ(AmountToArabicWords(Amount("1000000000000")), "");
  EXPECT_EQ(AmountToEnglishWords(Amount("-5")), "");
  EXPECT_EQ(AmountToArabicWords(Amount("-5")), "");
}

TEST_F(AmountInWordsTest, EnglishWordsHaveNoStrayBlanks) {
  for (const char* a : {"1", "200", "3000", "1000000", "7000000000", "1234567", "100100"}) {
    const std::string w = AmountToEnglishWords(Amount(a));
    SCOPED_TRACE(a);
    ASSERT_FALSE(w.empty());
    EXPECT_NE(w.front(), ' ');
    EXPECT_NE(w.back(), ' ');
    EXPECT_EQ(w.find("  "), std::string::npos) << w;
  }
}

TEST_F(AmountInWordsTest, CurrencyNamesComeFromSettings) {
  SetCurrNames("دينار", "ديناران", "دنانير", "ديناراً");
  EXPECT_EQ(AmountToArabicWords(Amount("1")), "دينار واحد");
  EXPECT_EQ(AmountToArabicWords(Amount("2")), "ديناران");
  EXPECT_EQ(AmountToArabicWords(Amount("7")), "سبعة دنانير");
  EXPECT_EQ(AmountToArabicWords(Amount("30")), "ثلاثون ديناراً");
  // A feminine name takes the feminine "one".
  SetCurrNames("ليرة", "ليرتان", "ليرات", "ليرةً");
  EXPECT_EQ(AmountToArabicWords(Amount("1")), "ليرة واحدة");
  SetCurrName(3, "ليرات سورية");
  EXPECT_EQ(AmountToArabicWords(Amount("4")), "أربعة ليرات سورية");
}

TEST_F(AmountInWordsTest, HundredsGroupsAtHigherLevelsUseScaleWords) {
  struct GroupCase { const char* group; int level; int twoDigits; const char* words; };
  const GroupCase cases[] = {
      {"000", 1, 0, ""},
      {"001", 1, 1, "ألف"},
      {"002", 2, 2, "مليونان"},
      {"005", 3, 5, "خمسة مليارات"},
      {"010", 1, 10, "عشرة آلاف"},
      {"013", 2, 13, "ثلاثة عشر "},
      {"300", 1, 0, "ثلاثمائة ألف"},
      {"021", 0, 21, "واحد وعشرون ريالاً"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    int two = -1;
    std::string words = "stale";
    HundredsToArabicWords(c.group, c.level, two, words);
    EXPECT_EQ(two, c.twoDigits);
    EXPECT_EQ(words, c.words);
  }
}

TEST(AppendWordTest, AddsBlankOnlyAfterNonBlankText) {
  std::string t;
  AppendWord("One", t);
  EXPECT_EQ(t, "One");
  AppendWord("Two", t);
  EXPECT_EQ(t, "One Two");
  std::string blank = "  ";
  AppendWord("X", blank);
  EXPECT_EQ(blank, "  X");
}

}  // namespace
