#include "foundation/library/HijriCalendar.h"

#include <cstdint>

// The divisions truncate toward zero, as the rule is written; for every date
// the calendar covers the operands are positive, so this is also floor.

void GregorianToHijri(int& year, int& month, int& day) {
  std::int64_t d = day, m = month, y = year;
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  // 365.25 * y - 365 and 30.6 * m - 32.4, truncated, in integers.
  std::int64_t n = d + (1461 * y - 1460) / 4 + (306 * m - 324) / 10 + 2 - y / 100 + y / 400 - y / 4000 - 227015;
  y = (100 * n) / 35436 + 3;  // N / 354.36, a start above the answer
  std::int64_t k = 0;
  do {
    y -= 1;
    k = ((y - 1) * 10631 + 14) / 30;
  } while (!(n > k));
  d = n - k;
  m = d / 29 + 3;
  do {
    m -= 1;
    k = (59 * (m - 1) + 1) / 2;  // 29.5 * (m - 1) + 0.5, truncated
  } while (!(d > k));
  d -= k;
  if (m > 12) {
    m -= 1;
    d += 29;
  }
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

void HijriToGregorian(int& year, int& month, int& day) {
  std::int64_t d = day, m = month - 1, y = year - 1;
  std::int64_t n = (y * 10631 + 14) / 30 + d + (59 * m + 1) / 2 + 227015;
  y = (4 * n) / 1461 + 3;
  std::int64_t r = 0;
  do {
    y -= 1;
    r = n - ((1461 * y - 1460) / 4 + 2 - y / 100 + y / 400 - y / 4000);
  } while (!(r >= 60));
  m = (10 * r) / 306 + 3;
  std::int64_t k = 0;
  do {
    m -= 1;
    k = (306 * m - 324) / 10;
    d = r - k;
  } while (!(k < r));
  if (m > 12) {
    m -= 12;
    y += 1;
  }
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

int HijriMonthDays(int year, int month) {
  // The 30th exists when converting it there and back lands on it again.
  int y = year, m = month, d = 30;
  HijriToGregorian(y, m, d);
  GregorianToHijri(y, m, d);
  return (y == year && m == month && d == 30) ? 30 : 29;
}
