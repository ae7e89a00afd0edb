/*
 * Turns a money amount into receipt words: it is rounded to cents, its whole part is written as
 * twelve digits, and those are worded in four groups of three. WritableCents runs first because
 * its bound keeps the number within twelve digits; an amount it refuses gives an empty text.
 * English joins the groups from billions down, while Arabic builds from units up, since the
 * wording of a higher group depends on what already follows it. The currency names are
 * process-wide state behind a mutex, and the wording code works on copies.
 */
#include "frame/routines/AmountInWords.h"

#include <cstdio>
#include <mutex>

namespace {

// Guards currNames. It is not recursive, so code that holds it must not call the accessors below.
std::mutex currNamesMutex;
CurrencyNames currNames{"", "ريال", "ريالان", "ريالات", "ريالاً"};

const char* const kArabicUnits[10] = {"",     "واحد", "إثنان", "ثلاثة", "أربعة",
                                      "خمسة", "ستة",  "سبعة",  "ثمانية", "تسعة"};
const char* const kArabicTens[10] = {"",       "عشرة",  "عشرون", "ثلاثون", "أربعون",
                                     "خمسون", "ستون", "سبعون", "ثمانون", "تسعون"};
const char* const kArabicHundreds[10] = {"",         "مائة",    "مائتان",  "ثلاثمائة", "أربعمائة",
                                         "خمسمائة", "ستمائة", "سبعمائة", "ثمانمائة", "تسعمائة"};
// Scale words by level (1 thousands, 2 millions, 3 billions).
const char* const kScaleSingular[4] = {"", "ألف", "مليون", "مليار"};
const char* const kScaleDual[4] = {"", "ألفان", "مليونان", "ملياران"};
const char* const kScalePlural[4] = {"", "آلاف", "ملايين", "مليارات"};
const char* const kScaleAccusative[4] = {"", "ألفاً", "مليوناً", "ملياراً"};
const char* const kAnd = "و";

const char* const kEnglishOnes[20] = {
    "",        "One",     "Two",       "Three",    "Four",     "Five",    "Six",
    "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
const char* const kEnglishTens[10] = {"",      "",      "Twenty",  "Thirty", "Forty",
                                      "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
const char* const kEnglishScale[4] = {"", "Thousand", "Million", "Billion"};

constexpr std::int64_t kUpperBound = 100000000000000;  // 10^12 whole units, in cents

// The amount rounded to cents half away from zero, or -1 when it cannot be written
// (negative, or 10^12 and more).
std::int64_t WritableCents(std::int64_t amountScaled) {
  // Negatives leave first, so -1 can only mean refusal and the remainder below is never negative.
  if (amountScaled < 0) return -1;
  // The raw value carries four decimals: 12.3450 is 123450, giving 1234 plus 1 for the remainder
  // 50, so 1235 cents.
  const std::int64_t cents = amountScaled / 100 + (amountScaled % 100 >= 50 ? 1 : 0);
  // The bound is tested after rounding, so 999,999,999,999.9950 is refused because it rounds up to
  // 10^12.
  return cents >= kUpperBound ? -1 : cents;
}

// The twelve integer digits of a writable amount in cents.
std::string TwelveDigits(std::int64_t cents) {
  char buf[16];
  // Zero padding gives every group a fixed place: 1,005 becomes "000000001005", whose last three
  // digits are the units group.
  std::snprintf(buf, sizeof buf, "%012lld", static_cast<long long>(cents / 100));
  return buf;
}

// The cents as a fraction of the whole unit: "75/100", "05/100".
std::string CentsFraction(std::int64_t cents) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02lld/100", static_cast<long long>(cents % 100));
  return buf;
}

// The English name of the currency the Arabic words name, singular or plural; a name
// not known here is written as the settings give it.
std::string EnglishCurrencyName(const std::string& arabicSingular, bool plural) {
  struct Known { const char* arabic; const char* english; };
  static const Known known[] = {{"ريال", "Riyal"},   {"دينار", "Dinar"}, {"درهم", "Dirham"}, {"جنيه", "Pound"},
                                {"ليرة", "Lira"},     {"دولار", "Dollar"}, {"يورو", "Euro"},  {"روبية", "Rupee"}};
  // The match is byte for byte, so a name in any other spelling falls through and comes back
  // without a plural ending.
  for (const Known& k : known)
    if (arabicSingular == k.arabic) return std::string(k.english) + (plural ? "s" : "");
  return arabicSingular;
}

// A missing or non-digit character counts as zero, so a group must be padded: "7" alone reads as
// seven hundreds.
int Digit(const std::string& group, std::size_t i) {
  return i < group.size() && group[i] >= '0' && group[i] <= '9' ? group[i] - '0' : 0;
}

// English words of one group's value 1..999, without scale word.
std::string EnglishBelowThousand(int value) {
  std::string w;
  const int h = value / 100;
  const int rest = value % 100;
  if (h > 0) {
    w = std::string(kEnglishOnes[h]) + " Hundred";
    if (rest > 0) w += " And";
  }
  // Below twenty the ones table holds the whole word; from twenty up two tables are combined, so
  // 345 gives "Three Hundred And Forty Five".
  if (rest >= 20) {
    std::string t = kEnglishTens[rest / 10];
    if (rest % 10) t += std::string(" ") + kEnglishOnes[rest % 10];
    w = w.empty() ? t : w + " " + t;
  } else if (rest > 0) {
    w = w.empty() ? std::string(kEnglishOnes[rest]) : w + " " + kEnglishOnes[rest];
  }
  return w;
}

}  // namespace

CurrencyNames GetCurrNames() {
  // The copy is made before the lock is released, so callers can use it without holding anything.
  std::lock_guard lock(currNamesMutex);
  return currNames;
}

void SetCurrNames(const std::string& singular, const std::string& dual, const std::string& plural,
                  const std::string& accusative) {
  std::lock_guard lock(currNamesMutex);
  currNames = {"", singular, dual, plural, accusative};
}

void SetCurrName(int index, const std::string& name) {
  if (index < 1 || index > 4) return;
  std::lock_guard lock(currNamesMutex);
  currNames[static_cast<std::size_t>(index)] = name;
}

// SetCurrNames takes the lock, so taking it here as well would deadlock.
void ResetCurrNames() { SetCurrNames("ريال", "ريالان", "ريالات", "ريالاً"); }

void AppendWord(const std::string& Word, std::string& Text) {
  // A Text of blanks only keeps them and gets no further separator.
  if (Text.find_first_not_of(' ') != std::string::npos)
    Text += " " + Word;
  else
    Text += Word;
}

// For a higher level whose last two digits exceed ten, the scale word is left out, and
// AmountToArabicWords adds it in the form the sentence needs. TwoDigits is handed back so that it
// can tell this case.
void HundredsToArabicWords(const std::string& Group, int Level, int& TwoDigits, std::string& Words) {
  const CurrencyNames names = GetCurrNames();
  const int h = Digit(Group, 0), t = Digit(Group, 1), u = Digit(Group, 2);
  // A level outside 0 to 3 is worded as units, which keeps the table indexes in range.
  const int lvl = Level < 0 || Level > 3 ? 0 : Level;
  // Set before the early return, so the caller can read it for an all-zero group too.
  TwoDigits = 10 * t + u;
  Words.clear();
  if (h == 0 && t == 0 && u == 0) return;

  std::string w;
  if (t == 0) {
    if (u == 1) {
      if (lvl == 0) {
        w = names[1] + " " + "واحد";
        // A feminine currency name takes the feminine "one".
        if (names[1].find("ة") != std::string::npos) w += "ة";
      } else {
        w = kScaleSingular[lvl];
      }
    } else if (u == 2) {
      // The dual form carries the count itself, so no word for two is written.
      w = lvl == 0 ? names[2] : std::string(kScaleDual[lvl]);
    } else if (u >= 3) {
      w = std::string(kArabicUnits[u]) + " " + (lvl == 0 ? names[3] : std::string(kScalePlural[lvl]));
    }
  } else if (u == 0 && t == 1) {
    w = std::string(kArabicTens[1]) + " " + (lvl == 0 ? names[3] : std::string(kScalePlural[lvl]));
  } else if (u == 0) {
    w = kArabicTens[t];
    if (lvl == 0) w += " " + names[4];
  } else if (TwoDigits >= 11 && TwoDigits <= 19) {
    // Eleven and twelve have their own first part; thirteen to nineteen take it from the units
    // table, so 15 uses entry 5.
    const char* first = TwoDigits == 11 ? "أحد" : TwoDigits == 12 ? "إثنا" : kArabicUnits[TwoDigits - 10];
    w = std::string(first) + " " + "عشر" + " ";
    if (lvl == 0) w += " " + names[4];
  } else {
    // Arabic puts the units before the tens, joined by "and".
    w = std::string(kArabicUnits[u]) + " " + kAnd + kArabicTens[t];
    if (lvl == 0) w += " " + names[4];
  }

  if (h != 0) {
    const std::string hw = kArabicHundreds[h];
    // An empty w here means a round hundred, which takes the singular: 300 at level 0 is the
    // hundreds word and names[1].
    if (!w.empty())
      Words = hw + " " + kAnd + w;
    else
      Words = hw + " " + (lvl == 0 ? names[1] : std::string(kScaleSingular[lvl]));
  } else {
    Words = w;
  }
}

void HundredsToEnglishWords(const std::string& Group, int Level, std::string& Words) {
  const int value = Digit(Group, 0) * 100 + Digit(Group, 1) * 10 + Digit(Group, 2);
  Words.clear();
  if (value == 0) return;
  Words = EnglishBelowThousand(value);
  if (Level > 0 && Level <= 3) Words += std::string(" ") + kEnglishScale[Level];
}

std::string AmountToArabicWords(Currency Amount) {
  const std::int64_t cents = WritableCents(Amount.raw());
  if (cents < 0) return {};
  const CurrencyNames names = GetCurrNames();
  const std::string fraction = cents % 100 ? std::string(" ") + kAnd + CentsFraction(cents) : std::string();
  // Below one whole unit every group would be empty, so zero is worded here and the code below has
  // at least one group with words.
  if (cents < 100) return "صفر " + names[1] + fraction;
  const std::string digits = TwelveDigits(cents);
  std::string w[4];
  int t[4];
  // Level 0 starts at digit 9 and level 3 at digit 0, so the index into w and t is the scale
  // level.
  for (int level = 0; level < 4; ++level)
    HundredsToArabicWords(digits.substr(static_cast<std::size_t>(9 - 3 * level), 3), level, t[level], w[level]);

  std::string r = w[0];
  const char* accusative[4] = {"", "ألفاً", "مليوناً", "ملياراً"};
  const char* singular[4] = {"", "ألف", "مليون", "مليار"};
  for (int level = 1; level <= 3; ++level) {
    if (!r.empty()) {
      // Lower words follow, so 25,005 takes the accusative scale word after "twenty five", then
      // "and" and the units text, which already names the currency.
      if (t[level] > 10)
        r = w[level] + " " + accusative[level] + " " + kAnd + r;
      else if (!w[level].empty())
        r = w[level] + " " + kAnd + r;
    } else {
      // Nothing lower was written, so the currency must be named here: 5,000 ends in names[1],
      // while 25,000 takes the singular scale word and names[4].
      if (t[level] <= 10)
        r = w[level] + " " + names[1];
      else
        r = w[level] + " " + singular[level] + " " + names[4];
    }
    // With nothing written up to this level the text so far is only a currency name;
    // it is dropped so the higher level starts afresh (the last level keeps it: zero).
    if (level < 3) {
      bool allEmpty = true;
      for (int i = 0; i <= level; ++i) allEmpty = allEmpty && w[i].empty();
      if (allEmpty) r.clear();
    }
  }
  return r + fraction;
}

std::string AmountToEnglishWords(Currency Amount) {
  const std::int64_t cents = WritableCents(Amount.raw());
  if (cents < 0) return {};
  const std::string digits = TwelveDigits(cents);
  std::string r;
  for (int level = 3; level >= 0; --level) {
    const std::string group = digits.substr(static_cast<std::size_t>(9 - 3 * level), 3);
    std::string words;
    HundredsToEnglishWords(group, level, words);
    // An all-zero group adds neither words nor scale, so 1,000,005 gives "One Million And Five".
    if (words.empty()) continue;
    // "One Thousand And Five": a last group below a hundred after higher groups is joined by "And".
    if (level == 0 && !r.empty() && group[0] == '0') r += " And";
    if (!r.empty()) r += " ";
    r += words;
  }
  if (r.empty()) r = "Zero";
  // Only exactly one whole unit is singular: 1.50 gives "One Riyal and 50/100", while 0.75 gives
  // "Zero Riyals and 75/100".
  r += " " + EnglishCurrencyName(GetCurrNames()[1], cents / 100 != 1);
  if (cents % 100) r += " and " + CentsFraction(cents);
  return r;
}
