// The routines that read dataset fields, on a small in-memory dataset.
#include <gtest/gtest.h>

#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "frame/routines/Criteria.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Abort.h"
#include "platform/ui/testing/TestSession.h"

namespace {

// Runs the field converters, date parts and criteria builders against three records in memory: a
// filled one, one of nulls and one of awkward values. SetUp rebuilds the dataset before each test
// and leaves it on the first record, so tests reach the others with Next, in the order they were
// appended. Two tests edit the current record to compare a field's old value with its new one, and
// cancel at the end.
class FieldFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds.AddField("Store_id", db::FieldType::Integer);
    ds.AddField("Trans_type", db::FieldType::Integer);
    ds.AddField("Trans_id", db::FieldType::Integer);
    ds.AddField("Item_id", db::FieldType::Text, 30);
    ds.AddField("Price", db::FieldType::Currency);
    ds.AddField("Rate", db::FieldType::Float);
    ds.AddField("Done", db::FieldType::Boolean);
    ds.AddField("Trans_date", db::FieldType::Integer);
    ds.CreateDataSet();
    // The trailing blank and the apostrophe in the item tell trimmed from untrimmed reads and test
    // SQL quoting. The date is an integer of year, month and day: 20240229 gives year 2024 and
    // month 2.
    ds.AppendRecord({1, 2, 15, "O'Neil ", *Currency::parse("12.5"), 2.5, true, 20240229});
    // Not every field is null here: the item is two blanks and the date is 0, which the converters
    // must also treat as empty.
    ds.AppendRecord({nullptr, nullptr, nullptr, "  ", nullptr, nullptr, nullptr, 0});
    // 99999999999 exceeds the largest 32-bit Integer, 2147483647, so FieldAsInt has to fall back
    // to 0 instead of cutting off bits.
    ds.AppendRecord({3, 4, 99999999999LL, " 5", *Currency::parse("-0.0001"), 1e300, false, 20210231});
    ds.First();
  }
  db::Field& F(const char* name) { return ds.FieldByName(name); }
  db::Dataset ds;
};

TEST_F(FieldFormsTest, ConvertersOnFilledAndNullFields) {
  EXPECT_EQ(FieldAsInt(F("Trans_id")), 15);
  EXPECT_EQ(FieldAsIntStr(F("Trans_id")), "15");
  EXPECT_EQ(FieldAsTrimStr(F("Item_id")), "O'Neil");
  EXPECT_EQ(FieldAsStrDef0(F("Item_id")), "O'Neil ");
  EXPECT_TRUE(FieldAsBool(F("Done")));
  EXPECT_EQ(FieldAsCurr(F("Price")), *Currency::parse("12.5"));
  EXPECT_EQ(FieldAsCurrStr(F("Price")), "12.5");

  ds.Next();  // the record of nulls
  EXPECT_EQ(FieldAsInt(F("Trans_id")), 0);
  EXPECT_EQ(FieldAsInt(F("Trans_id"), true), 0);
  EXPECT_EQ(FieldAsIntStr(F("Trans_id")), "0");
  EXPECT_EQ(FieldAsTrimStr(F("Price")), "");
  EXPECT_EQ(FieldAsStrDef0(F("Item_id")), "0");  // two blanks
  EXPECT_FALSE(FieldAsBool(F("Done")));
  EXPECT_EQ(FieldAsCurr(F("Price")), Currency{});
  EXPECT_EQ(FieldAsCurr(F("Price"), true), Currency{});
  EXPECT_EQ(FieldAsCurrStr(F("Price")), "0");

  ds.Next();
  EXPECT_EQ(FieldAsStrDef0(F("Item_id")), " 5");  // untrimmed
  EXPECT_EQ(FieldAsInt(F("Trans_id")), 0);       // does not fit an Integer
  EXPECT_EQ(FieldAsCurrStr(F("Price")), "-0.0001");
  EXPECT_FALSE(FieldAsBool(F("Done")));

  // The converters also accept a pointer, and for a field the dataset lacks they give the same
  // defaults as for a null one.
  const db::Field* none = ds.FindField("NoSuchField");
  EXPECT_EQ(FieldAsInt(none), 0);
  EXPECT_EQ(FieldAsIntStr(none), "0");
  EXPECT_EQ(FieldAsTrimStr(none), "");
  EXPECT_EQ(FieldAsStrDef0(none), "0");
  EXPECT_FALSE(FieldAsBool(none));
  EXPECT_EQ(FieldAsCurrStr(none), "0");
}

TEST_F(FieldFormsTest, UseOldReadsTheValueBeforeTheEdit) {
  ds.Edit();
  F("Trans_id").setAsInteger(16);
  F("Price").setAsCurrency(*Currency::parse("7"));
  F("Trans_date").setAsInteger(20250101);
  EXPECT_EQ(FieldAsInt(F("Trans_id")), 16);
  // The second argument, true, asks for the value from before Edit, so one field gives both 16 and
  // 15 until the edit ends.
  EXPECT_EQ(FieldAsInt(F("Trans_id"), true), 15);
  EXPECT_EQ(FieldAsCurr(F("Price")), *Currency::parse("7"));
  EXPECT_EQ(FieldAsCurr(F("Price"), true), *Currency::parse("12.5"));
  EXPECT_EQ(FieldYear(F("Trans_date")), 2025);
  EXPECT_EQ(FieldYear(F("Trans_date"), true), 2024);
  EXPECT_EQ(FieldMonth(F("Trans_date"), true), 2);
  ds.Cancel();
}

TEST_F(FieldFormsTest, DatePartsOfFields) {
  EXPECT_EQ(FieldYear(F("Trans_date")), 2024);
  EXPECT_EQ(FieldMonth(F("Trans_date")), 2);
  ds.Next();  // 0: no date
  EXPECT_EQ(FieldYear(F("Trans_date")), 0);
  EXPECT_EQ(FieldMonth(F("Trans_date")), 0);
  ds.Next();  // 31 February: no date
  EXPECT_EQ(FieldYear(F("Trans_date")), 0);
  EXPECT_EQ(FieldMonth(F("Trans_date")), 0);
}

TEST_F(FieldFormsTest, CriteriaFromFields) {
  std::string c;
  // The same string c goes to all three calls, and each result holds its own condition alone, with
  // nothing left from the call before.
  EXPECT_EQ(StoreTransCriteriaF(F("Store_id"), F("Trans_type"), F("Trans_id"), c),
            "((Store_id=1) And (Trans_type=2) And (Trans_id=15))");
  EXPECT_EQ(TransIdCriteriaF(F("Trans_id"), c), "(Trans_id=15)");
  // The apostrophe is doubled so that it doesn't end the SQL literal, and the trailing blank stays
  // because it is part of the stored value.
  EXPECT_EQ(ItemCriteriaF(F("Item_id"), "i", c), "(i.Item_id = 'O''Neil ')");
}

TEST_F(FieldFormsTest, RaiseErrorInBeforePostKeepsTheRecordInEdit) {
  // The handler runs inside Post. Since 500 is over 100, RaiseError ends the event before the
  // record is posted.
  ds.BeforePost = [](db::Dataset& d) {
    if (d.FieldByName("Trans_id").AsInteger() > 100) RaiseError("Too large.");
  };
  ui::testing::TestSession t;
  t.run([&] {
    ds.Edit();
    F("Trans_id").setAsInteger(500);
    ds.Post();
  });
  // The record must stay in Edit with its old value of 15 still at hand, or the Cancel below could
  // not restore it.
  EXPECT_EQ(ds.State(), db::DatasetState::Edit);
  EXPECT_EQ(F("Trans_id").OldValue().AsInteger(), 15);
  ASSERT_EQ(t.messages().size(), 1u);
  EXPECT_EQ(t.messages()[0], "Too large.");
  ds.Cancel();
  EXPECT_EQ(F("Trans_id").AsInteger(), 15);
}

}  // namespace
