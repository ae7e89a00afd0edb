// Dates as screens show them: the options' format and separator, in the calendar in use.
#include <gtest/gtest.h>

#include "DialogsSession.h"
#include "frame/dialogs/DateText.h"

namespace {

using dialogstest::DialogsSession;

TEST(DateText, TheOptionsFormatWithItsSeparator) {
  struct Case {
    const char* format;
    const char* separator;
    const char* text;
  } cases[] = {
      {"dd/mm/yyyy", "-", "05-03-2026"}, {"dd/mm/yy", "/", "05/03/26"},   {"mm/dd/yyyy", ".", "03.05.2026"},
      {"mm/dd/yy", "-", "03-05-26"},     {"yyyy/mm/dd", "/", "2026/03/05"}, {"yy/mm/dd", "-", "26-03-05"},
      {"", "", "05/03/2026"},  // nothing chosen yet
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateText(20260305, c.format, c.separator), c.text) << c.format;
  EXPECT_EQ(FormatDateText(0, "dd/mm/yyyy", "/"), "");
}

TEST(DateText, TheSessionsSettingsAndCalendar) {
  DialogsSession s;
  std::string plain, hijri, none;
  s.module->SetupData->DateFormat = "yyyy/mm/dd";
  s.module->SetupData->DateSeparator = "-";
  s.t->run([&] { plain = SessionDateText(20200101); });
  s.module->SetupData->UseHijri = true;
  s.t->run([&] {
    hijri = SessionDateText(20200101);
    none = SessionDateText(0);
  });
  EXPECT_EQ(plain, "2020-01-01");
  EXPECT_EQ(hijri, "1441-05-06");  // 6 Jumada al-Ula 1441
  EXPECT_EQ(none, "");
}

// Every format and separator of the options, in both calendars and languages: what a box
// shows is taken back as the same stored date, the other separators and a year-first text
// are taken too, and a day that does not exist is refused.
TEST(DateText, WhatIsShownIsTakenBackInEveryFormatCalendarAndLanguage) {
  DialogsSession s;
  const char* formats[] = {"dd/mm/yyyy", "mm/dd/yyyy", "yyyy/mm/dd", "dd/mm/yy"};
  const char* separators[] = {"/", "-", "."};
  for (bool arabic : {false, true})
    for (bool hijri : {false, true})
      for (const char* format : formats)
        for (const char* separator : separators) {
          SCOPED_TRACE(std::string(format) + " " + separator + (hijri ? " hijri" : "") + (arabic ? " arabic" : ""));
          s.t->session().setRtl(arabic);
          s.module->SetupData->DateFormat = format;
          s.module->SetupData->DateSeparator = separator;
          s.module->SetupData->UseHijri = hijri && std::string(format).find("yyyy") != std::string::npos;
          s.t->run([&] {
            for (int stored : {20280630, 20271231, 20240105}) {
              const std::string shown = SessionDateText(stored);
              EXPECT_EQ(SessionDateValue(shown), stored) << shown;
              for (const char* other : {"/", "-", "."}) {
                std::string typed = shown;
                for (char& c : typed)
                  if (c == separator[0]) c = other[0];
                EXPECT_EQ(SessionDateValue(typed), stored) << typed;
              }
            }
            EXPECT_EQ(SessionDateValue("2028-06-30"), 20280630) << "year first";
            EXPECT_EQ(SessionDateValue(FormatDateText(20270231, format, separator)), 0) << "no 31 February";
          });
        }
}

}  // namespace
