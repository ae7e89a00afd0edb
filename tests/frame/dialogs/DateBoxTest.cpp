// A date box that holds no dataset field (a search's or a list's date): typed in the
// session's format with any separator a person types, in either calendar; shown back the
// session's way; picked in the calendar, which opens on the box's day in the session's
// calendar; a text that is no date in range refused in the session's language, the text
// left in the box; and the day it stands for always the stored Gregorian one.
#include <gtest/gtest.h>

#include "DialogsSession.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "frame/dialogs/CalendarForm.h"
#include "frame/dialogs/DateBox.h"
#include "frame/dialogs/DateText.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"

namespace {

using dialogstest::DialogsSession;
using dialogstest::OpenForm;

class DateBoxForm : public ui::Form {
 public:
  DateBoxForm() {
    setName("DateBoxForm");
    box = &add<ui::Edit>("xTrans_date");
    BindDateBox(*box, [this](int date) { days.push_back(date); });
  }
  ui::Edit* box = nullptr;
  std::vector<int> days;  // each day the box reported
};

// The same day (5 March 2026, or 5 Ramadan 1447 when the session shows Hijri) written in
// the format's order with each separator.
std::string Written(const char* format, int day, int month, int year, const std::string& separator) {
  const std::string d = std::to_string(day), m = std::to_string(month), y = std::to_string(year);
  if (format[0] == 'y') return y + separator + m + separator + d;
  if (format[0] == 'm') return m + separator + d + separator + y;
  return d + separator + m + separator + y;
}

TEST(DateBox, TypedInEveryFormatSeparatorCalendarAndLanguage) {
  const char* formats[] = {"dd/mm/yyyy", "mm/dd/yyyy", "yyyy/mm/dd"};
  for (const bool arabic : {false, true})
    for (const bool hijri : {false, true})
      for (const char* format : formats)
        for (const char* shownSeparator : {"/", "-", "."}) {
          SCOPED_TRACE(std::string(format) + " " + shownSeparator + (hijri ? " hijri" : "") + (arabic ? " arabic" : ""));
          DialogsSession s({.arabic = arabic});
          s.module->SetupData->DateFormat = format;
          s.module->SetupData->DateSeparator = shownSeparator;
          s.module->SetupData->UseHijri = hijri;
          auto& f = s.t->open<DateBoxForm>();
          const int stored = 20260305;
          int y = 2026, m = 3, d = 5;
          if (hijri) {
            const int h = ConvertCalendarInt(stored);
            y = h / 10000, m = h / 100 % 100, d = h % 100;
          }
          std::string shown;
          s.t->run([&] { shown = SessionDateText(stored); });
          for (const char* typedSeparator : {"/", "-", "."}) {
            ASSERT_TRUE(s.t->setText(f, "xTrans_date", "").ok());
            ASSERT_TRUE(s.t->setText(f, "xTrans_date", Written(format, d, m, y, typedSeparator)).ok());
            EXPECT_EQ(f.days.back(), stored) << typedSeparator;
            EXPECT_EQ(f.box->Text, shown) << typedSeparator;
          }
          // The other calendar's day is the same day; the stored form is taken as it is.
          ASSERT_TRUE(s.t->setText(f, "xTrans_date", "").ok());
          const int other = hijri ? stored : ConvertCalendarInt(stored);
          ASSERT_TRUE(s.t->setText(f, "xTrans_date", Written(format, other % 100, other / 100 % 100, other / 10000, "/")).ok());
          EXPECT_EQ(f.days.back(), stored);
          ASSERT_TRUE(s.t->setText(f, "xTrans_date", "").ok());
          EXPECT_EQ(f.days.back(), 0);
          ASSERT_TRUE(s.t->setText(f, "xTrans_date", "20260305").ok());
          EXPECT_EQ(f.days.back(), stored);
          EXPECT_TRUE(s.t->messages().empty());
        }
}

// No such day, outside the shared range, or no date at all: refused in the session's
// language naming the format, the text left to be mended and the box's day unchanged.
TEST(DateBox, ATextThatIsNoDateIsRefusedAndKept) {
  for (const bool arabic : {false, true}) {
    DialogsSession s({.arabic = arabic});
    s.module->SetupData->DateFormat = "dd/mm/yyyy";
    s.module->SetupData->DateSeparator = "-";
    auto& f = s.t->open<DateBoxForm>();
    ASSERT_TRUE(s.t->setText(f, "xTrans_date", "1-2-2026").ok());
    for (const char* bad : {"31-02-2026", "30-02-1445", "1-1-2100", "1-1-1899", "1-1-1500", "5/3", "abc"}) {
      SCOPED_TRACE(bad);
      s.t->clearMessages();
      s.t->setText(f, "xTrans_date", bad);
      ASSERT_EQ(s.t->messages().size(), 1u);
      const std::string message = s.t->messages()[0];
      s.t->answerLast(ui::mrOk);
      EXPECT_NE(message.find(bad), std::string::npos) << message;
      // A day its month lacks is said so, in words; any other text names the format.
      const bool missing = std::string(bad) == "31-02-2026" || std::string(bad) == "30-02-1445";
      const char* words = missing ? (arabic ? "غير موجود في الشهر 2" : "does not exist in month 2") : "dd-mm-yyyy";
      EXPECT_NE(message.find(words), std::string::npos) << message;
      EXPECT_EQ(message.find(arabic ? "Incorrect" : "التاريخ"), std::string::npos) << message;
      EXPECT_EQ(f.box->Text, bad);
      EXPECT_EQ(f.days.back(), 20260201);
    }
  }
}

class CriteriaDateForm : public ui::Form {
 public:
  CriteriaDateForm() {
    setName("CriteriaDateForm");
    box = &add<ui::Edit>("xDateFrom");
    BindDateBox(*box, {}, {.RefuseOnLeave = false});
  }
  ui::Edit* box = nullptr;
};

// A box that keeps what is typed until it is used (a report's criteria) still refuses, as
// it is left, a day its month lacks, saying so in words: the last day of Dhu al-Hijjah
// 1448 is the 29th, and 31 April does not exist in any year. Unfinished typing is kept.
TEST(DateBox, ADayItsMonthLacksIsRefusedAsTheBoxIsLeftInWords) {
  const struct {
    const char* typed;
    const char* english;
    const char* arabic;
  } cases[] = {
      {"30/12/1448", "Day 30 does not exist in month 12 of 1448 AH: that month has 29 days.",
       "اليوم 30 غير موجود في الشهر 12 من سنة 1448 هـ، فهذا الشهر 29 يوماً."},
      {"٣١/٠٤/٢٠٢٦", "Day 31 does not exist in month 4 of 2026: that month has 30 days.",
       "اليوم 31 غير موجود في الشهر 4 من سنة 2026 م، فهذا الشهر 30 يوماً."},
  };
  for (const bool arabic : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.typed) + (arabic ? " (Arabic)" : ""));
      DialogsSession s({.arabic = arabic});
      s.module->SetupData->DateFormat = "dd/mm/yyyy";
      s.module->SetupData->UseHijri = true;
      auto& f = s.t->open<CriteriaDateForm>();
      s.t->setText(f, "xDateFrom", c.typed);
      ASSERT_EQ(s.t->messages().size(), 1u);
      EXPECT_NE(s.t->messages()[0].find(arabic ? c.arabic : c.english), std::string::npos) << s.t->messages()[0];
      EXPECT_EQ(f.box->Text, c.typed);
      s.t->answerLast(ui::mrOk);
      s.t->clearMessages();
      EXPECT_TRUE(s.t->setText(f, "xDateFrom", "29/12/14").ok());
      EXPECT_TRUE(s.t->messages().empty()) << "unfinished typing waits until it is used";
    }
}

// The side button (the browser sends it for Alt+Down too) opens the calendar on the box's
// day in the session's calendar; the day chosen there is shown the session's way and
// reported as the stored Gregorian day.
TEST(DateBox, TheCalendarOpensOnTheBoxsDayInTheSessionsCalendar) {
  for (const bool hijri : {false, true}) {
    SCOPED_TRACE(hijri ? "hijri" : "gregorian");
    DialogsSession s;
    s.module->SetupData->DateFormat = "yyyy/mm/dd";
    s.module->SetupData->DateSeparator = ".";
    s.module->SetupData->UseHijri = hijri;
    auto& f = s.t->open<DateBoxForm>();
    const int shownDay = hijri ? ConvertCalendarInt(20240302) : 20240302;
    ASSERT_TRUE(s.t->setText(f, "xTrans_date", std::to_string(shownDay / 10000) + "." + std::to_string(shownDay / 100 % 100) +
                                                   "." + std::to_string(shownDay % 100))
                    .ok());
    ASSERT_TRUE(s.t->event(f, "xTrans_date", "button").ok());
    auto* cal = OpenForm<TTUniFormCalendar>(*s.t);
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->Hijri, hijri);
    EXPECT_EQ(cal->SelDate, shownDay);
    // The next day, chosen in the calendar.
    const int next = hijri ? ConvertCalendarInt(20240303) : 20240303;
    ASSERT_TRUE(s.t->run([&] {
                     cal->SelDate = next;
                     cal->DrawCalendar();
                   }).empty());
    ASSERT_TRUE(s.t->click(*cal, "btnOk").ok());
    EXPECT_EQ(f.days.back(), 20240303);
    std::string want;
    s.t->run([&] { want = SessionDateText(20240303); });
    EXPECT_EQ(f.box->Text, want);
    EXPECT_EQ(OpenForm<TTUniFormCalendar>(*s.t), nullptr);
  }
}

// Lines with an expiry and a quantity, as a document grid shows them.
class DatedLinesForm : public ui::Form {
 public:
  DatedLinesForm() {
    setName("DatedLinesForm");
    lines.AddField("Exp_date", db::FieldType::Integer);
    lines.AddField("Qty", db::FieldType::Integer);
    lines.CreateDataSet();
    lines.AppendRecord({20280630, 3});
    lines.AppendRecord({nullptr, 5});
    grid = &add<ui::DBGrid>("grid");
    grid->setDataSource(&lines);
    grid->addColumn("Exp_date", ui::BiStr("الصلاحية", "Expiry"));
    grid->addColumn("Qty", ui::BiStr("الكمية", "Qty"));
  }
  db::Dataset lines;
  ui::DBGrid* grid = nullptr;
};

// Alt+Down on a date cell: the calendar opens on the cell's day in the session's calendar
// (today on an empty cell) and the day picked is written into that row's cell as the stored
// Gregorian day; a column that holds no date has no calendar.
TEST(DateBox, AGridsDateCellOpensTheCalendarOnItsDay) {
  for (const bool hijri : {false, true}) {
    SCOPED_TRACE(hijri ? "hijri" : "gregorian");
    DialogsSession s;
    s.module->SetupData->UseHijri = hijri;
    auto& f = s.t->open<DatedLinesForm>();
    struct Case {
      int row;
      int opensOn;  // the stored day the calendar shows (0: today)
      int picked;   // the stored day picked there
    } cases[] = {{0, 20280630, 20280715}, {1, 0, 20270101}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.row);
      ASSERT_TRUE(s.t->event(f, "grid", "gridpick", R"({"row":)" + std::to_string(c.row) + R"(,"field":"Exp_date"})").ok());
      auto* cal = OpenForm<TTUniFormCalendar>(*s.t);
      ASSERT_NE(cal, nullptr);
      EXPECT_EQ(cal->Hijri, hijri);
      int today = 0;
      s.t->run([&] { today = TodayIntDate(); });
      const int opens = c.opensOn ? c.opensOn : today;
      EXPECT_EQ(cal->SelDate, hijri ? ConvertCalendarInt(opens) : opens);
      ASSERT_TRUE(s.t->run([&] {
                       cal->SelDate = hijri ? ConvertCalendarInt(c.picked) : c.picked;
                       cal->DrawCalendar();
                     }).empty());
      ASSERT_TRUE(s.t->click(*cal, "btnOk").ok());
      s.t->run([&] { f.lines.Post(); });
      int stored = 0;
      s.t->run([&] {
        f.lines.setRecNo(c.row + 1);
        stored = static_cast<int>(f.lines.FieldByName("Exp_date").AsInteger());
      });
      EXPECT_EQ(stored, c.picked);
    }
    EXPECT_TRUE(s.t->messages().empty());
    EXPECT_FALSE(s.t->event(f, "grid", "gridpick", R"({"row":0,"field":"Qty"})").ok());
    EXPECT_EQ(OpenForm<TTUniFormCalendar>(*s.t), nullptr);
  }
}

}  // namespace
