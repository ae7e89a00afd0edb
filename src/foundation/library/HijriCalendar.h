#pragma once
// The arithmetic (tabular) Hijri calendar: a 30-year cycle of 10631 days.
// All arithmetic is on integers, so every result is exact and repeatable.
// Converting a real date there and back gives the same date.

// Gregorian day/month/year to Hijri, in place.
void GregorianToHijri(int& year, int& month, int& day);
// Hijri day/month/year to Gregorian, in place. The 30th of a month that the
// arithmetic makes 29 days long gives the first of the next month.
void HijriToGregorian(int& year, int& month, int& day);
// 29 or 30: the length of a Hijri month by the same arithmetic.
int HijriMonthDays(int year, int month);
