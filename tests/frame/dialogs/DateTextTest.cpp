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

}  // namespace
