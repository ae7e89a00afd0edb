/*
 * Checks how amounts are spelled out in Arabic and English, from whole amounts through cents and
 * rounding to refused input. The currency's names are shared settings that both languages read, so
 * tests that use them run in a fixture that resets them before and after. Below the two public
 * spellings, the helper for a three-digit group and the one that joins words are tested on their
 * own. Expected texts are compared exactly, blanks included.
 */
#include "frame/routines/AmountInWords.h"

#include <gtest/gtest.h>

namespace {

struct WordsCase {
  const char* amount;  // decimal text of the amount
  const char* arabic;
  const char* english;
};

// The parsed value is used without a check, so pass nothing but valid decimal text.
Currency Amount(const char* text) { return *Currency::parse(text); }

class AmountInWordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCurrNames(); }
  void TearDown() override { ResetCurrNames(); }
};

// The Arabic noun follows the number: 1 puts the unit first, 2 is the dual alone, 5 and 10 take
// the plural, 11 to 99 the accusative and 100 the singular. Teens have two blanks before the noun,
// and the comparison needs both. Rounding comes before the wording: 999.995 becomes 1000.00, so
// the words change and no fraction follows, while 16.505 becomes 16.51.
TEST_F(AmountInWordsTest, WritesBoundaryAmountsInBothLanguages) {
  const WordsCase cases[] = {
      {"0", "صفر ريال", "Zero Riyals"},
      {"1", "ريال واحد", "One Riyal"},
      {"2", "ريالان", "Two Riyals"},
      {"5", "خمسة ريالات", "Five Riyals"},
      {"10", "عشرة ريالات", "Ten Riyals"},
      {"11", "أحد عشر  ريالاً", "Eleven Riyals"},
      {"12", "إثنا عشر  ريالاً", "Twelve Riyals"},
      {"19", "تسعة عشر  ريالاً", "Nineteen Riyals"},
      {"20", "عشرون ريالاً", "Twenty Riyals"},
      {"25", "خمسة وعشرون ريالاً", "Twenty Five Riyals"},
      {"40", "أربعون ريالاً", "Forty Riyals"},
      {"99", "تسعة وتسعون ريالاً", "Ninety Nine Riyals"},
      {"100", "مائة ريال", "One Hundred Riyals"},
      {"101", "مائة وريال واحد", "One Hundred And One Riyals"},
      {"125", "مائة وخمسة وعشرون ريالاً", "One Hundred And Twenty Five Riyals"},
      {"200", "مائتان ريال", "Two Hundred Riyals"},
      {"999", "تسعمائة وتسعة وتسعون ريالاً", "Nine Hundred And Ninety Nine Riyals"},
      {"1000", "ألف ريال", "One Thousand Riyals"},
      {"1001", "ألف وريال واحد", "One Thousand And One Riyals"},
      {"1250", "ألف ومائتان وخمسون ريالاً", "One Thousand Two Hundred And Fifty Riyals"},
      {"2000", "ألفان ريال", "Two Thousand Riyals"},
      {"3000", "ثلاثة آلاف ريال", "Three Thousand Riyals"},
      {"11000", "أحد عشر  ألف ريالاً", "Eleven Thousand Riyals"},
      {"1000000", "مليون ريال", "One Million Riyals"},
      {"2500000", "مليونان وخمسمائة ألف ريال", "Two Million Five Hundred Thousand Riyals"},
      {"1234567", "مليون ومائتان وأربعة وثلاثون ألفاً وخمسمائة وسبعة وستون ريالاً",
       "One Million Two Hundred And Thirty Four Thousand Five Hundred And Sixty Seven Riyals"},
      {"1000000005", "مليار وخمسة ريالات", "One Billion And Five Riyals"},
      // The cents, after rounding to two decimals, follow as a fraction of the unit.
      {"0.05", "صفر ريال و05/100", "Zero Riyals and 05/100"},
      {"0.994", "صفر ريال و99/100", "Zero Riyals and 99/100"},
      {"1.01", "ريال واحد و01/100", "One Riyal and 01/100"},
      {"12.75", "إثنا عشر  ريالاً و75/100", "Twelve Riyals and 75/100"},
      {"16.50", "ستة عشر  ريالاً و50/100", "Sixteen Riyals and 50/100"},
      {"16.505", "ستة عشر  ريالاً و51/100", "Sixteen Riyals and 51/100"},
      {"12.994", "إثنا عشر  ريالاً و99/100", "Twelve Riyals and 99/100"},
      {"12.996", "ثلاثة عشر  ريالاً", "Thirteen Riyals"},
      {"999.995", "ألف ريال", "One Thousand Riyals"},
      {"1000000.01", "مليون ريال و01/100", "One Million Riyals and 01/100"},
      {"2000.10", "ألفان ريال و10/100", "Two Thousand Riyals and 10/100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(AmountToArabicWords(Amount(c.amount)), c.arabic);
    EXPECT_EQ(AmountToEnglishWords(Amount(c.amount)), c.english);
  }
}

// Twelve digits make four groups of three, with billions as the highest. Larger and negative
// amounts return an empty text.
TEST_F(AmountInWordsTest, LargestAmountAndOutOfRangeAmounts) {
  EXPECT_EQ(AmountToEnglishWords(Amount("999999999999.99")),
            "Nine Hundred And Ninety Nine Billion Nine Hundred And Ninety Nine Million "
            "Nine Hundred And Ninety Nine Thousand Nine Hundred And Ninety Nine Riyals and 99/100");
  // Rounding up to 10^12 no longer fits twelve digits: nothing rather than shifted groups.
  EXPECT_EQ(AmountToEnglishWords(Amount("999999999999.995")), "");
  EXPECT_EQ(AmountToArabicWords(Currency::fromInt(1000000000000)), "");
  EXPECT_EQ(AmountToEnglishWords(Amount("-5")), "");
  EXPECT_EQ(AmountToArabicWords(Amount("-5")), "");
}

// Amounts such as 1000000 and 100100 contain groups or digits of zero, which add no words and must
// not leave their separator behind.
TEST_F(AmountInWordsTest, EnglishWordsHaveNoStrayBlanks) {
  for (const char* a : {"1", "200", "3000", "1000000", "7000000000", "1234567", "100100"}) {
    const std::string w = AmountToEnglishWords(Amount(a));
    SCOPED_TRACE(a);
    // Must come first and stop the test, since front() and back() are undefined on an empty
    // string.
    ASSERT_FALSE(w.empty());
    EXPECT_NE(w.front(), ' ');
    EXPECT_NE(w.back(), ' ');
    EXPECT_EQ(w.find("  "), std::string::npos) << w;
  }
}

TEST_F(AmountInWordsTest, CurrencyNamesComeFromSettings) {
  // The order is singular, dual, plural, accusative, as used for 1, 2, 7 and 30 below.
  SetCurrNames("دينار", "ديناران", "دنانير", "ديناراً");
  EXPECT_EQ(AmountToArabicWords(Amount("1")), "دينار واحد");
  EXPECT_EQ(AmountToArabicWords(Amount("2")), "ديناران");
  EXPECT_EQ(AmountToArabicWords(Amount("7")), "سبعة دنانير");
  EXPECT_EQ(AmountToArabicWords(Amount("30")), "ثلاثون ديناراً");
  // English names the currency the Arabic words name.
  EXPECT_EQ(AmountToEnglishWords(Amount("7.25")), "Seven Dinars and 25/100");
  EXPECT_EQ(AmountToEnglishWords(Amount("1")), "One Dinar");
  // A feminine name takes the feminine "one".
  SetCurrNames("ليرة", "ليرتان", "ليرات", "ليرةً");
  EXPECT_EQ(AmountToArabicWords(Amount("1")), "ليرة واحدة");
  EXPECT_EQ(AmountToEnglishWords(Amount("3.5")), "Three Liras and 50/100");
  // A name with no English one known is written as the settings give it.
  SetCurrNames("تومان", "تومانان", "تومانات", "توماناً");
  // The singular is used here although the amount is 3.
  EXPECT_EQ(AmountToEnglishWords(Amount("3")), "Three تومان");
  // Positions count from 1, so 3 replaces the plural, the form that 4 takes.
  SetCurrName(3, "ليرات سورية");
  EXPECT_EQ(AmountToArabicWords(Amount("4")), "أربعة ليرات سورية");
}

// Level 0 is the unit itself, 1 thousands, 2 millions and 3 milliards. `twoDigits` is the group's
// last two digits: "300" gives 0 and "021" gives 21.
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
    // Both outputs start with leftovers, so the "000" row proves that they are overwritten even
    // when there is nothing to say.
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
  // Text made of blanks counts as empty: its two blanks stay and no third is added.
  EXPECT_EQ(blank, "  X");
}

}  // namespace
