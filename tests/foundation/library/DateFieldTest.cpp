/*
 * Tests a dataset field that keeps a date as an integer such as 20240105 and shows it as 5-1-2024.
 * Typed text may be in either calendar, but the stored value is Gregorian; refused text raises
 * FieldValueError and leaves the value and the edit state alone. Access as date-time or plain text
 * goes through static functions that take the field.
 */
#include "foundation/library/DateField.h"
#include "foundation/library/FieldIsEmpty.h"
#include "LibraryTestHooks.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetError.h"

#include <gtest/gtest.h>

namespace {

class DateFieldTest : public ::testing::Test {
 protected:
  // The field is defined before the dataset is created, and Append puts the record into Insert so
  // that the tests can set values at once.
  void SetUp() override {
    trans = &Tx11DateField::Add(ds, "Trans_date");
    ds.CreateDataSet();
    ds.Append();
  }
  db::Dataset ds;
  db::Field* trans = nullptr;
};

TEST_F(DateFieldTest, TypedGregorianAndHijriDatesAreStoredGregorian) {
  trans->setText("5/1/2024");
  EXPECT_EQ(trans->AsInteger(), 20240105);
  EXPECT_EQ(trans->DisplayText(), "5-1-2024");
  // The year 1445 marks the text as Hijri: 1 Ramadan 1445 is 10 March 2024, which is what the
  // field keeps and shows.
  trans->setText("1-9-1445");
  EXPECT_EQ(trans->AsInteger(), 20240310);
  EXPECT_EQ(trans->DisplayText(), "10-3-2024");
  ds.Post();
  EXPECT_EQ(trans->AsInteger(), 20240310);
}

TEST_F(DateFieldTest, RefusedTextKeepsTheOldValueAndTheEditState) {
  trans->setAsInteger(20240105);
  struct Case {
    const char* text;
    const char* english;
    const char* arabic;
  } cases[] = {
      {"31-2-2024", "Invalid date value.", "قيمة التاريخ غير صحيحة."},
      {"65537-1-2024", "Invalid date value.", "قيمة التاريخ غير صحيحة."},
      {"30-2-1445", "Invalid Hijri date.", "قيمة التاريخ الهجري غير صحيحة."},
  };
  for (const auto& c : cases) {
    try {
      trans->setText(c.text);
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const db::FieldValueError& e) {
      // The reason, the field and the text as typed, so the screen can name its box.
      EXPECT_EQ(e.english(), std::string("Trans_date: ") + c.english + " ('" + c.text + "')");
      EXPECT_EQ(e.arabic(), std::string("Trans_date: ") + c.arabic + " ('" + c.text + "')");
      // Only the name in front changes; the reason and the typed text stay.
      EXPECT_EQ(e.named("Expiry", false), std::string("Expiry: ") + c.english + " ('" + c.text + "')");
      EXPECT_EQ(e.typed(), c.text);
    }
    EXPECT_EQ(trans->AsInteger(), 20240105) << c.text;
    EXPECT_EQ(ds.State(), db::DatasetState::Insert);
  }
}

TEST_F(DateFieldTest, EmptyAndZeroValues) {
  EXPECT_EQ(trans->DisplayText(), "");  // Null
  trans->setAsInteger(0);
  EXPECT_EQ(trans->DisplayText(), "");  // no date: empty, not 0-0-0000
  trans->setAsInteger(20240105);
  CapturedDialogs dialogs;
  ScopedLanguage english(false);
  // Typing nothing does clear the field, yet one error box is shown as well.
  trans->setText("");
  EXPECT_TRUE(trans->IsNull());
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Incorrect number.");
  trans->setAsInteger(20240105);
  Tx11DateField::SetAsText(*trans, "");  // writing as text clears without a message
  EXPECT_TRUE(trans->IsNull());
  EXPECT_EQ(dialogs.errors.size(), 1u);
}

TEST_F(DateFieldTest, DateTimeAccess) {
  EXPECT_EQ(Tx11DateField::AsDateTime(*trans), 0);
  // Day 45361 is 10 March 2024; the half day is noon and is dropped, so reading back gives 45361.
  Tx11DateField::SetAsDateTime(*trans, 45361.5);
  EXPECT_EQ(trans->AsInteger(), 20240310);
  EXPECT_EQ(Tx11DateField::AsDateTime(*trans), 45361);
  Tx11DateField::SetAsText(*trans, "29.2.2024");
  EXPECT_EQ(trans->AsInteger(), 20240229);
  EXPECT_THROW(Tx11DateField::SetAsText(*trans, "1-1"), db::DatasetError);
}

TEST_F(DateFieldTest, FieldIsEmptyReadsTheShownText) {
  db::Field& note = *ds.FindField("Trans_date");
  EXPECT_TRUE(FieldIsEmpty(note));  // Null
  trans->setAsInteger(0);
  EXPECT_TRUE(FieldIsEmpty(note));  // no date shows nothing
  trans->setAsInteger(20240105);
  EXPECT_FALSE(FieldIsEmpty(note));
}

}  // namespace
