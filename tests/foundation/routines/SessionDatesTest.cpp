// Dates as every box and grid column takes and shows them: the options' format in either
// language, typed with the separators a person types in the format's order or year first,
// in both calendars or as the stored form, and the shared check (years 1900-2099, or
// 1300-1499 in the Hijri calendar, and a real day).
#include "foundation/routines/SessionDates.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/db/Dataset.h"
#include "platform/db/DatasetError.h"
#include "platform/ui/testing/TestSession.h"

namespace {

// The options' format when none is chosen: dd/mm/yyyy, in either language.
std::string Shown(int stored) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", stored % 100, stored / 100 % 100, stored / 10000);
  return text;
}

TEST(SessionDates, EveryFormatAndSeparatorInBothLanguagesAndCalendars) {
  struct Case {
    const char* english;  // typed in the format's order (day first)
    const char* arabic;   // the same date typed year first, as Arabic sessions write it
    int stored;           // 0: refused
  } cases[] = {
      {"30/06/2028", "2028/06/30", 20280630},
      {"30-6-2028", "2028-6-30", 20280630},
      {"30.06.2028", "2028.06.30", 20280630},
      {"31-12-2027", "2027-12-31", 20271231},
      {"20280630", "20280630", 20280630},      // the stored form itself
      {"1/9/1441", "1441/9/1", 20200423},      // Hijri, stored Gregorian
      {"29.12.1499", "1499.12.29", 20761125},  // the last Hijri year of the range
      {"31/02/2027", "2027/02/31", 0},         // no such day
      {"30/2/1445", "1445/2/30", 0},           // no such Hijri day
      {"1/1/2100", "2100/1/1", 0},             // past the Gregorian range
      {"1/1/1899", "1899/1/1", 0},
      {"1/1/1500", "1500/1/1", 0},             // past the Hijri range
      {"abc", "abc", 0},
  };
  for (bool arabic : {false, true}) {
    ui::testing::TestSession t;
    t.session().setRtl(arabic);
    ui::SessionScope scope(&t.session());
    db::Dataset ds;
    db::Field& exp = ds.AddField("Exp_date", db::FieldType::Integer);
    BindSessionDateField(exp);
    ds.CreateDataSet();
    ds.Append();
    for (const Case& c : cases) {
      const std::string typed = arabic ? c.arabic : c.english;
      SCOPED_TRACE(typed);
      EXPECT_EQ(SessionDateValue(typed), c.stored);
      exp.setAsInteger(20240105);
      if (c.stored == 0) {
        EXPECT_THROW(exp.setText(typed), db::FieldValueError);
        EXPECT_EQ(exp.AsInteger(), 20240105) << "a refused text changes nothing";
        continue;
      }
      exp.setText(typed);
      EXPECT_EQ(exp.AsInteger(), c.stored);
      // Shown in the session's order, and taken back as it is shown.
      const std::string shown = exp.DisplayText();
      EXPECT_EQ(shown, Shown(c.stored));
      EXPECT_EQ(SessionDateValue(shown), c.stored);
    }
    // A blank text clears the date.
    exp.setText("  ");
    EXPECT_TRUE(exp.IsNull());
    EXPECT_EQ(exp.DisplayText(), "");
  }
}

// The refusal names the field and keeps the typed text, so the box or column can say it.
TEST(SessionDates, ARefusalCarriesTheFieldAndTheText) {
  db::Dataset ds;
  db::Field& exp = ds.AddField("Exp_date", db::FieldType::Integer);
  BindSessionDateField(exp);
  ds.CreateDataSet();
  ds.Append();
  try {
    exp.setText("31/02/2027");
    ADD_FAILURE() << "accepted";
  } catch (const db::FieldValueError& e) {
    EXPECT_EQ(e.typed(), "31/02/2027");
    EXPECT_EQ(e.named("Expiry", false), "Expiry: Incorrect date. ('31/02/2027')");
    EXPECT_EQ(e.named("الصلاحية", true), "الصلاحية: التاريخ غير صحيح. ('31/02/2027')");
  }
}

}  // namespace
