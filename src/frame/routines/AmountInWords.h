#pragma once
// Amounts written in words for the printed receipts: the whole amount, rounded to two
// decimals, its cents as a fraction ("Twelve Riyals and 75/100"). Arabic names the currency
// in the form the count requires; English names the same currency in English.
#include <array>
#include <cstdint>
#include <string>

#include "platform/db/Money.h"

// The four forms of the currency name used by the Arabic words: [1] singular (one, round
// hundreds, thousands ...), [2] dual, [3] plural (three to ten), [4] accusative singular
// (eleven and more). Index 0 is unused so the indices read as the settings number them.
// Process-wide: every session's settings loader replaces them; reads and writes are
// serialised so a reader never sees a half-written name.
using CurrencyNames = std::array<std::string, 5>;
CurrencyNames GetCurrNames();
void SetCurrNames(const std::string& singular, const std::string& dual,
                  const std::string& plural, const std::string& accusative);
void SetCurrName(int index, const std::string& name);  // index 1..4; others ignored
void ResetCurrNames();                                 // back to the riyal defaults

// Text := Text + " " + Word when Text is not blank, else Text + Word.
void AppendWord(const std::string& Word, std::string& Text);

// One group of three digit characters ("007") at Level 0 units, 1 thousands, 2 millions,
// 3 billions. TwoDigits receives the value of the group's last two digits.
void HundredsToArabicWords(const std::string& Group, int Level, int& TwoDigits, std::string& Words);
void HundredsToEnglishWords(const std::string& Group, int Level, std::string& Words);

// Amounts must be from 0 up to 999,999,999,999.99; anything else gives the empty text
// (it cannot be written as a count of twelve digits). No cents write no fraction.
std::string AmountToArabicWords(Currency Amount);
std::string AmountToEnglishWords(Currency Amount);
inline void AmountToArabicWords(std::string& Text, Currency Amount) { Text = AmountToArabicWords(Amount); }
inline void AmountToEnglishWords(std::string& Text, Currency Amount) { Text = AmountToEnglishWords(Amount); }
