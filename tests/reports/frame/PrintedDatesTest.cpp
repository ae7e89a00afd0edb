// Printed reports write their dates as the session shows dates: the period line of the
// criteria, each row's date and the day the report was printed, in the options' format and
// separator and in the Hijri calendar when the options use it, whatever the template's own
// pattern and in either language.
#include <gtest/gtest.h>

#include <string>

#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/settings/AppSetupData.h"
#include "reports/kit/ReportKit.h"
#include "reports/purchases/Rep402.h"

namespace {

using reportkit::ReportSession;

// A stored day written by hand in a format's order with a separator, in the calendar asked.
std::string Written(int stored, bool yearFirst, const std::string& separator, bool hijri) {
  const int d = hijri ? ConvertCalendarInt(stored) : stored;
  auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  const std::string y = std::to_string(d / 10000), m = two(d / 100 % 100), day = two(d % 100);
  return yearFirst ? y + separator + m + separator + day : day + separator + m + separator + y;
}

TEST(PrintedDates, PeriodRowsAndPrintDayFollowTheSessionsFormatAndCalendar) {
  struct Case {
    const char* format;
    const char* separator;
    bool hijri;
    bool arabic;
  } cases[] = {
      {"dd/mm/yyyy", "-", false, false},
      {"yyyy/mm/dd", ".", false, true},
      {"dd/mm/yyyy", "/", true, false},
      {"yyyy/mm/dd", "-", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.separator + (c.hijri ? " hijri" : "") + (c.arabic ? " arabic" : ""));
    ReportSession s({.arabic = c.arabic});
    s.setup().DateFormat = c.format;
    s.setup().DateSeparator = c.separator;
    s.setup().UseHijri = c.hijri;
    const bool yearFirst = c.format[0] == 'y';
    TRep402& rep = s.open<TRep402>();
    ASSERT_TRUE(s.t().change(rep, "C3", "true").ok());
    // The period typed the session's way, in its calendar.
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", Written(20240125, yearFirst, c.separator, c.hijri)).ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_b", Written(20240205, yearFirst, c.separator, c.hijri)).ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    int today = 0;
    s.t().run([&] { today = TodayIntDate(); });
    for (int day : {20240125, 20240205,  // the period
                    20240128,            // a rejection's row
                    today})              // printed on
      EXPECT_NE(run.text.find(Written(day, yearFirst, c.separator, c.hijri)), std::string::npos)
          << Written(day, yearFirst, c.separator, c.hijri) << "\n" << run.text;
    // Not the template's own pattern, nor the other calendar.
    EXPECT_EQ(run.text.find(Written(20240128, !yearFirst, "/", !c.hijri)), std::string::npos) << run.text;
  }
}

}  // namespace
