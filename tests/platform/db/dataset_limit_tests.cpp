// A value whose own figures, or the figures it makes in its record, pass what a field can
// hold is refused naming the field it was given to, and the record stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/Dataset.h"

using db::Currency;
using db::Dataset;
using db::FieldType;

namespace {

Currency C(const char* s) { return *Currency::parse(s); }

// A document line as the screens build one: the quantity typed, the price, a total its
// change handler writes, and a calculated gross.
struct Line {
  Dataset ds;
  Line() {
    ds.AddField("Qty", FieldType::Float);
    ds.AddField("Price", FieldType::Currency);
    ds.AddField("Total", FieldType::Currency);
    ds.AddField("Units", FieldType::Integer);
    ds.AddCalcField("Gross", FieldType::Currency);
    ds.OnCalcFields = [](Dataset& d) {
      d.FieldByName("Gross").setAsCurrency(d.FieldByName("Price").AsCurrency().mul(d.FieldByName("Qty").AsCurrency()));
    };
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("Price").setAsString("1.45");
    ds.FieldByName("Qty").setAsString("2");
    ds.FieldByName("Units").setAsString("1");
    ds.Post();
    // The total follows the quantity, as a line's handler writes it.
    ds.FieldByName("Qty").OnChange = [](db::Field& q) {
      Dataset& d = q.DataSet();
      if (q.AsCurrency() < C("900000000000"))
        d.FieldByName("Total").setAsCurrency(d.FieldByName("Price").AsCurrency().mul(q.AsCurrency()) * 1000);
    };
    ds.Edit();
  }
};

TEST(DatasetLimits, AValuePastWhatItOrItsFiguresHoldIsRefusedNamingItAndNothingChanges) {
  struct Case {
    const char* field;
    const char* typed;
    const char* reason;  // the English reason the refusal gives
  } cases[] = {
      // A barcode, past what a quantity holds, and a number past every figure.
      {"Qty", "6291000000017", "too large to be kept"},
      {"Qty", "12345678901234567890", "too large to be kept"},
      // 1.45 x 700,000,000,000 x 1,000: the total's handler multiplies past what an int64
      // of ten-thousandths holds.
      {"Qty", "700000000000", "the amounts it makes pass what can be kept"},
      {"Price", "99999999999999999999", "Incorrect amount of money"},
      // 1.45 x 999,999,999,999 (no total written from 900,000,000,000 on): the calculated
      // gross passes every amount.
      {"Qty", "999999999999", "the amounts it makes pass what can be kept"},
      // A whole number past the database's INTEGER.
      {"Units", "6291000000017", "too large to be kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    Line l;
    Dataset& d = l.ds;
    try {
      d.FieldByName(c.field).setText(c.typed);
      ADD_FAILURE() << "taken";
    } catch (const db::FieldPastLimit& e) {
      EXPECT_EQ(e.field(), c.field);
      EXPECT_EQ(e.typed(), c.typed);
      EXPECT_NE(e.english().find(c.reason), std::string::npos) << e.english();
      EXPECT_EQ(e.english().rfind(std::string(c.field) + ": ", 0), 0u) << e.english();
    }
    // The record as it was before: 2 at 1.45, gross 2.90, its total never written.
    EXPECT_EQ(d.FieldByName("Qty").AsCurrency(), C("2"));
    EXPECT_EQ(d.FieldByName("Price").AsCurrency(), C("1.45"));
    EXPECT_TRUE(d.FieldByName("Total").IsNull());
    EXPECT_EQ(d.FieldByName("Units").AsInteger(), 1);
    EXPECT_EQ(d.FieldByName("Gross").AsCurrency(), C("2.9"));
    // And it goes on: the quantity meant is taken.
    d.FieldByName("Qty").setText("3");
    EXPECT_EQ(d.FieldByName("Gross").AsCurrency(), C("4.35"));
    EXPECT_EQ(d.FieldByName("Total").AsCurrency(), C("4350"));
    d.Post();
    EXPECT_EQ(d.FieldByName("Qty").AsCurrency(), C("3"));
  }
}

// The check of the figures a typed value makes looks nothing up: the calculation leaves out
// a name it reads from elsewhere then, a figure past its limit is refused all the same, and
// the record is calculated in full, its name read once, when it is next read.
TEST(DatasetLimits, TheCheckOfATypedValueLooksNothingUp) {
  Dataset d;
  d.AddField("Code", FieldType::Text, 10);
  d.AddField("Qty", FieldType::Float);
  d.AddField("Price", FieldType::Currency);
  d.AddCalcField("Name", FieldType::Text, 20);
  d.AddCalcField("Gross", FieldType::Currency);
  int lookups = 0;
  d.OnCalcFields = [&lookups](Dataset& r) {
    if (!r.CalcChecksOnly()) {
      ++lookups;
      r.FieldByName("Name").setAsString("Name of " + r.FieldByName("Code").AsString());
    }
    r.FieldByName("Gross").setAsCurrency(r.FieldByName("Price").AsCurrency().mul(r.FieldByName("Qty").AsCurrency()));
  };
  d.CreateDataSet();
  d.Append();
  d.FieldByName("Code").setText("A");
  d.FieldByName("Price").setText("1.45");
  d.FieldByName("Qty").setText("3");
  EXPECT_EQ(lookups, 0) << "typing looks nothing up";
  EXPECT_THROW(d.FieldByName("Qty").setText("999999999999"), db::FieldPastLimit);
  EXPECT_EQ(lookups, 0);
  EXPECT_EQ(d.FieldByName("Name").AsString(), "Name of A");
  EXPECT_EQ(d.FieldByName("Gross").AsCurrency(), C("4.35"));
  EXPECT_EQ(d.FieldByName("Name").AsString(), "Name of A");
  EXPECT_EQ(lookups, 1) << "calculated in full once when read";
  d.FieldByName("Code").setText("B");
  d.Post();
  EXPECT_EQ(d.FieldByName("Name").AsString(), "Name of B");
  EXPECT_EQ(d.FieldByName("Gross").AsCurrency(), C("4.35"));
  EXPECT_EQ(lookups, 2);
}

}  // namespace
