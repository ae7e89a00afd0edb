// What a value of an SQLite source becomes in a column of the new database.
#include <gtest/gtest.h>

#include "foundation/migration/ValueConversion.h"

namespace {

using migration::ConvertForColumn;
using migration::DescribeColumn;

db::ColumnInfo Col(const std::string& type, bool nullable = true, const std::string& def = "") {
  db::ColumnInfo c;
  c.name = "c";
  c.declaredType = type;
  c.nullable = nullable;
  c.defaultExpr = def;
  return c;
}

struct Case {
  const char* type;
  db::Value in;
  bool ok;
  db::Value out;      // when ok
  const char* reason; // when refused
};

TEST(ValueConversion, ValuesAreMadeFitForTheTargetColumnOrRefusedWithTheReason) {
  const Case cases[] = {
      {"integer", db::Value(42), true, db::Value(42), ""},
      {"integer", db::Value(3.0), true, db::Value(3), ""},
      {"integer", db::Value(" 17 "), true, db::Value(17), ""},
      {"integer", db::Value("5.0"), true, db::Value(5), ""},
      {"integer", db::Value(2.5), false, {}, "not a whole number"},
      {"integer", db::Value("abc"), false, {}, "not a whole number"},
      {"integer", db::Value(""), false, {}, "not a whole number"},
      {"integer", db::Value(db::Blob{1, 2}), false, {}, "binary data in a number column"},
      {"numeric(19,4)", db::Value("12.5"), true, db::Value(db::Currency::fromRaw(125000)), ""},
      // Money travels as money: a floating amount would reach the column through 15
      // significant digits and lose its last decimals from 10^11 up.
      {"numeric(19,4)", db::Value(200000000000.0672), true, db::Value(db::Currency::fromRaw(2000000000000672)), ""},
      {"numeric(19,4)", db::Value(-123456789012.3456), true, db::Value(db::Currency::fromRaw(-1234567890123456)), ""},
      {"numeric(19,4)", db::Value(" 123456789012.3456 "), true,
       db::Value(db::Currency::fromRaw(1234567890123456)), ""},
      {"numeric(19,4)", db::Value(1e300), true, db::Value(1e300), ""},  // beyond money: the server decides
      {"numeric", db::Value(0.5), true, db::Value(0.5), ""},            // no fixed scale: as it is
      {"numeric(19,4)", db::Value("1e3"), true, db::Value(1000.0), ""},
      {"numeric(19,4)", db::Value(7), true, db::Value(7), ""},
      {"numeric(19,4)", db::Value("1,5"), false, {}, "not a number"},
      {"double precision", db::Value("x"), false, {}, "not a number"},
      {"character varying(5)", db::Value("abcde"), true, db::Value("abcde"), ""},
      {"character varying(5)", db::Value("عربيةن"), false, {}, "longer than 5 characters"},
      {"character varying(5)", db::Value("عربية"), true, db::Value("عربية"), ""},  // five letters, ten bytes
      {"character varying(5)", db::Value(123), true, db::Value("123"), ""},
      {"text", db::Value(std::string(5000, 'x')), true, db::Value(std::string(5000, 'x')), ""},
      {"text", db::Value(db::Blob{1}), false, {}, "binary data in a text column"},
      {"integer", db::Value(), true, db::Value(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " <- " + c.in.AsString());
    const auto r = ConvertForColumn(c.in, DescribeColumn(Col(c.type), true));
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.value.type(), c.out.type());
      EXPECT_EQ(r.value.AsString(), c.out.AsString());
    } else {
      EXPECT_EQ(r.reason, c.reason);
    }
  }
}

// PostgreSQL ends a text parameter at its first NUL: such a text would arrive cut short
// without a word, so it is refused (and logged) instead; SQLite keeps it whole.
TEST(ValueConversion, ATextWithANulIsRefusedOnlyWhereTheTargetCannotHoldIt) {
  const db::Value withNul(std::string("ab\0cd", 5));
  const auto pg = ConvertForColumn(withNul, DescribeColumn(Col("text"), true));
  EXPECT_FALSE(pg.ok);
  EXPECT_EQ(pg.reason, "a NUL character in a text");
  const auto lite = ConvertForColumn(withNul, DescribeColumn(Col("TEXT"), false));
  ASSERT_TRUE(lite.ok);
  EXPECT_EQ(lite.value.text(), std::string("ab\0cd", 5));
}

TEST(ValueConversion, TextLengthIsOnlyEnforcedWhereTheTargetEnforcesIt) {
  const auto sqliteColumn = DescribeColumn(Col("VARCHAR(3)"), false);
  EXPECT_TRUE(ConvertForColumn(db::Value("abcdef"), sqliteColumn).ok);
  const auto pgColumn = DescribeColumn(Col("character varying(3)"), true);
  EXPECT_FALSE(ConvertForColumn(db::Value("abcdef"), pgColumn).ok);
}

}  // namespace
