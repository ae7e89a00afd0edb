// Dates as every box and grid column takes and shows them: the options' format in either
// language, typed with the separators a person types in the format's order or year first,
// in both calendars or as the stored form, and the shared check (years 1900-2099, or
// 1300-1499 in the Hijri calendar, and a real day).
#include "foundation/routines/SessionDates.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetError.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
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
      // Typed on an Arabic keyboard: Arabic-Indic (and Eastern Arabic-Indic) digits, in both
      // calendars.
      {"١٣/١٢/٢٠٢٦", "٢٠٢٦/١٢/١٣", 20261213},
      {"۱/۹/۱۴۴۱", "۱۴۴۱/۹/۱", 20200423},
      {"٣١/٠٢/٢٠٢٧", "٢٠٢٧/٠٢/٣١", 0},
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
    // A day its month lacks is named as such.
    EXPECT_EQ(e.named("Expiry", false),
              "Expiry: Day 31 does not exist in month 2 of 2027: that month has 28 days. ('31/02/2027')");
    EXPECT_EQ(e.named("الصلاحية", true),
              "الصلاحية: اليوم 31 غير موجود في الشهر 2 من سنة 2027 م، فهذا الشهر 28 يوماً. ('31/02/2027')");
  }
}

// Lines with an expiry, a day typed in a column of its own and a quantity, as a grid shows
// them: the expiry is found a date by its name, the day column is declared one.
class TDatedLines : public ui::Form {
 public:
  TDatedLines() {
    setName("DatedLines");
    lines.AddField("Exp_date", db::FieldType::Integer);
    lines.AddField("Valid_end", db::FieldType::Integer);
    lines.AddField("Qty", db::FieldType::Integer);
    lines.CreateDataSet();
    lines.AppendRecord({20280630, 20261212, 20261212});
    auto& g = add<ui::DBGrid>("grid");
    g.setDataSource(&lines);
    g.addColumn("Exp_date", ui::BiStr("الصلاحية", "Expiry"));
    g.addColumn("Valid_end", ui::BiStr("ينتهي", "Valid to")).Kind = ui::ColumnKind::Date;
    g.addColumn("Qty", ui::BiStr("الكمية", "Qty"));
  }
  db::Dataset lines;
};

// Every grid's date columns show and take the session's format and calendar: the options'
// order and separator, any separator a person types, year first, the stored form, and the
// shared check, in both languages; a refused date stays in its cell with a message naming
// the column, and a whole number beside it is still a number.
TEST(SessionDates, GridDateColumnsInEveryFormatCalendarAndLanguage) {
  std::shared_ptr<TAppSetupDataRec> setup = std::make_shared<TAppSetupDataRec>();
  ui::testing::TestSession t([setup](ui::Session& s) {
    auto m = std::make_shared<TUniMainModule>(&s);
    m->SetupData = setup;
    return std::shared_ptr<void>(m);
  });
  auto& f = t.open<TDatedLines>();
  struct Case {
    const char* format;
    const char* separator;
    bool hijri;
    const char* expiry;   // 20280630 as the cell shows it
    const char* typed;    // 20271231 typed with other separators or order
    const char* refused;  // no such day in this format
  } cases[] = {
      {"dd/mm/yyyy", "/", false, "30/06/2028", "31-12-2027", "31/02/2027"},
      {"dd/mm/yyyy", "-", false, "30-06-2028", "31.12.2027", "30-02-2028"},
      {"mm/dd/yyyy", ".", false, "06.30.2028", "12/31/2027", "02.31.2027"},
      {"yyyy/mm/dd", "-", false, "2028-06-30", "2027/12/31", "2027-02-31"},
      {"dd/mm/yy", "/", false, "30/06/28", "31.12.27", "31/02/27"},
      {"dd/mm/yyyy", "/", true, "08/02/1450", "03-08-1449", "30/02/1445"},
      {"yyyy/mm/dd", ".", true, "1450.02.08", "1449-08-03", "1445.02.30"},
  };
  auto cells = [&] {
    const auto rows = t.ops("grid.rows");
    return nlohmann::json::parse(rows.back())["rows"][0]["c"];
  };
  for (bool arabic : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.format) + " " + c.separator + (c.hijri ? " hijri" : "") + (arabic ? " arabic" : ""));
      setup->DateFormat = c.format;
      setup->DateSeparator = c.separator;
      setup->UseHijri = c.hijri;
      t.session().setRtl(arabic);
      t.run([&] {
        f.lines.First();
        f.lines.Edit();
        f.lines.FieldByName("Exp_date").setAsInteger(20280630);
        f.lines.Post();
      });
      EXPECT_EQ(cells()[0], c.expiry);
      EXPECT_EQ(cells()[2], "20261212") << "a quantity is no date";
      ASSERT_TRUE(t.event(f, "grid", "gridedit", std::string(R"({"row":0,"field":"Exp_date","value":")") + c.typed + "\"}").ok());
      EXPECT_EQ(f.lines.FieldByName("Exp_date").AsInteger(), 20271231);
      ASSERT_TRUE(t.event(f, "grid", "gridedit", R"({"row":0,"field":"Valid_end","value":"2029.1.15"})").ok());
      EXPECT_EQ(f.lines.FieldByName("Valid_end").AsInteger(), 20290115) << "year first";
      ASSERT_TRUE(t.event(f, "grid", "gridedit", R"({"row":0,"field":"Valid_end","value":"20261212"})").ok());
      EXPECT_EQ(f.lines.FieldByName("Valid_end").AsInteger(), 20261212) << "the stored form";
      // A day that does not exist: refused naming the column, the date unchanged, and the
      // typing left in the cell to be mended.
      t.clearMessages();
      t.event(f, "grid", "gridedit", std::string(R"({"row":0,"field":"Exp_date","value":")") + c.refused + "\"}");
      const std::string column = arabic ? "الصلاحية" : "Expiry";
      ASSERT_EQ(t.messages().size(), 1u);
      EXPECT_EQ(t.messages()[0].rfind(column + ": ", 0), 0u) << t.messages()[0];
      EXPECT_NE(t.messages()[0].find(arabic ? "التاريخ غير صحيح." : "Incorrect date."), std::string::npos);
      t.answerLast(ui::mrOk);
      EXPECT_EQ(f.lines.FieldByName("Exp_date").AsInteger(), 20271231);
      EXPECT_EQ(cells()[0], c.refused);
      // A blank cell clears the date.
      ASSERT_TRUE(t.event(f, "grid", "gridedit", R"({"row":0,"field":"Valid_end","value":" "})").ok());
      EXPECT_TRUE(f.lines.FieldByName("Valid_end").IsNull());
      t.run([&] { f.lines.Cancel(); });
      EXPECT_EQ(cells()[0], c.expiry) << "cancelled, the cell shows the record again";
    }
}

}  // namespace
