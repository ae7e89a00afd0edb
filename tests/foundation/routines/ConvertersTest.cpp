/*
 * Pins down the value, text, batch-code and URL routines with tables of inputs and exact expected
 * results. Much of it is about input that cannot be converted: the number converters fall back to
 * zero, a column search gives -1, and the batch-code parser returns false and leaves its outputs
 * as they were. The tests need no browser session; the one that creates files works inside a
 * TempFolder. The URL test closes the loop by decoding what it has just encoded.
 */
#include "foundation/routines/Converters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "foundation/routines/TempFolder.h"
#include "platform/ui/controls/DBGrid.h"

namespace {

// The parse result is dereferenced without a check, so text has to be a valid amount.
Currency Money(const char* text) { return *Currency::parse(text); }

TEST(ValueConvertersTest, NeutralValuesForNullAndUnconvertible) {
  // str and strDef0 differ just for null and blank values: two spaces stay two spaces in str but
  // become "0" in strDef0. Other text, such as "abc", passes through both unchanged even though
  // its integer is 0.
  struct Case { db::Value v; int asInt; const char* intStr; const char* str; const char* strDef0; };
  const Case cases[] = {
      {db::Value(), 0, "0", "", "0"},
      {db::Value(12), 12, "12", "12", "12"},
      {db::Value("12"), 12, "12", "12", "12"},
      {db::Value(" 12 "), 12, "12", " 12 ", " 12 "},
      {db::Value(12.5), 0, "0", "12.5", "12.5"},   // a fraction is no whole number
      {db::Value("abc"), 0, "0", "abc", "abc"},
      {db::Value("  "), 0, "0", "  ", "0"},
      {db::Value("99999999999"), 0, "0", "99999999999", "99999999999"},  // beyond Integer
      {db::Value(Money("7")), 7, "7", "7", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v.AsString());
    EXPECT_EQ(VarToIntDef(c.v), c.asInt);
    EXPECT_EQ(VarToIntStr(c.v), c.intStr);
    EXPECT_EQ(VarToStrSafe(c.v), c.str);
    EXPECT_EQ(VarToStrDef0(c.v), c.strDef0);
  }
}

TEST(ValueConvertersTest, FlagsAndMoney) {
  EXPECT_TRUE(VarIsTrue(db::Value(1)));
  EXPECT_TRUE(VarIsTrue(db::Value(-1)));  // older rows hold -1
  EXPECT_TRUE(VarIsTrue(db::Value("True")));
  EXPECT_TRUE(VarIsTrue(db::Value("TRUE")));
  EXPECT_FALSE(VarIsTrue(db::Value(0)));
  EXPECT_FALSE(VarIsTrue(db::Value()));
  EXPECT_FALSE(VarIsTrue(db::Value("False")));
  EXPECT_FALSE(VarIsTrue(db::Value("yes please")));

  EXPECT_EQ(VarToCurr(db::Value("12.5")), Money("12.5"));
  // In doubles 0.1 + 0.2 is slightly more than 0.3, so this holds only because the conversion
  // rounds. The next two lines show rounding at the fourth decimal: 1.23456 becomes 1.2346, not
  // 1.2345.
  EXPECT_EQ(VarToCurr(db::Value(0.1 + 0.2)), Money("0.3"));
  EXPECT_EQ(VarToCurr(db::Value(2.00005)), Money("2.0001"));
  EXPECT_EQ(VarToCurr(db::Value("1.23456")), Money("1.2346"));
  EXPECT_EQ(VarToCurr(db::Value("x")), Money("0"));
  EXPECT_EQ(VarToCurr(db::Value()), Money("0"));
  EXPECT_EQ(VarToCurr(db::Value(Money("-3.25"))), Money("-3.25"));

  // The surrounding spaces and single quotes are part of the returned text.
  EXPECT_EQ(CurrToStrSafe(Money("12.5")), " '12.5' ");
  EXPECT_EQ(CurrToStrSafe(Money("-1234567.8")), " '-1234567.8' ");  // "." and no grouping
}

TEST(TextRoutinesTest, PaddingAndIntegerText) {
  EXPECT_EQ(IntToStrPad(4, 7), "0007");
  // The width is a minimum: 123 keeps its three digits at width 2.
  EXPECT_EQ(IntToStrPad(2, 123), "123");
  EXPECT_EQ(IntToStrPad(0, 7), "7");
  for (const char* yes : {"7", "-3", "0", "2147483647"}) EXPECT_TRUE(IsIntegerText(yes)) << yes;
  // Text passes only in the form an integer is printed in, so "07", "+7" and "-0" fail although
  // they denote numbers.
  for (const char* no : {"07", "+7", " 7", "7 ", "7.0", "", "-", "x", "-0"}) EXPECT_FALSE(IsIntegerText(no)) << no;
}

TEST(TextRoutinesTest, GuidNamesAreUniqueHex) {
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = NewGuidName(".pdf");
    ASSERT_EQ(n.size(), 36u);
    EXPECT_EQ(n.substr(32), ".pdf");
    // The first character outside the uppercase hex digits is the dot at index 32, which leaves 32
    // digits before the four characters of ".pdf".
    EXPECT_EQ(n.find_first_not_of("0123456789ABCDEF"), 32u);
    names.insert(n);
  }
  EXPECT_EQ(names.size(), 1000u);
}

TEST(TextRoutinesTest, NewFileNameInFolderCreatesTheFolder) {
  TempFolder temp("files");
  const auto& root = temp.path();
  const std::string files = temp.slashed();
  const std::string name = NewFileNameInFolder(files, "items", ".jpg");
  EXPECT_TRUE(std::filesystem::is_directory(root / "items"));
  // rfind with position 0 tests for a prefix.
  EXPECT_EQ(name.rfind(files + "items/", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
  EXPECT_EQ(std::filesystem::path(name).filename().string().size(), 36u);
}

TEST(TextRoutinesTest, GridColumnIndexMatchesFieldNamesExactly) {
  ui::DBGrid grid;
  grid.addColumn("Item_id");
  grid.addColumn("Qty");
  grid.addColumn("Item_idE");
  EXPECT_EQ(GridColumnIndex(grid, "Item_id"), 0);
  // "Item_id" is a prefix of "Item_idE", so matching on the start of a name would give 0 here
  // instead of 2.
  EXPECT_EQ(GridColumnIndex(grid, "Item_idE"), 2);
  EXPECT_EQ(GridColumnIndex(grid, "Qty"), 1);
  EXPECT_EQ(GridColumnIndex(grid, "item_id"), -1);
  EXPECT_EQ(GridColumnIndex(grid, "Price"), -1);
  EXPECT_EQ(GridColumnIndex(ui::DBGrid{}, "Qty"), -1);
}

TEST(ParseBatchCodeTest, ReadsItemBatchAndExpiry) {
  std::string item = "keep";
  int batch = -1, expiry = -1;
  ASSERT_TRUE(ParseBatchCode("A100$15$251231", item, batch, expiry));
  EXPECT_EQ(item, "A100");
  EXPECT_EQ(batch, 15);
  EXPECT_EQ(expiry, 20251231);
  // Blanks around the batch number are accepted, and 240229 passes because 2024 is a leap year.
  // The century is added: 240229 becomes 20240229.
  ASSERT_TRUE(ParseBatchCode("X-1$ 7 $240229", item, batch, expiry));
  EXPECT_EQ(item, "X-1");
  EXPECT_EQ(batch, 7);
  EXPECT_EQ(expiry, 20240229);

  // Among the refusals are a missing, empty or fourth part, a batch that is no whole number, and
  // expiries that are no date: 250230 is 30 February and 251301 has month 13.
  for (const char* bad : {"A100$15", "A100$$251231", "A100$x$251231", "$15$251231", "A100$15$",
                          "A$1$2$251231", "A100$15$250230", "A100$15$251301", "A100$15$5", "A100$15$25123x",
                          "A100$1.5$251231", ""}) {
    SCOPED_TRACE(bad);
    std::string i = "keep";
    int b = -1, e = -1;
    EXPECT_FALSE(ParseBatchCode(bad, i, b, e));
    EXPECT_EQ(i, "keep");
    EXPECT_EQ(b, -1);
    EXPECT_EQ(e, -1);
  }
}

TEST(UrlCodingTest, EncodesAndDecodesEveryByte) {
  EXPECT_EQ(URLEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(URLEncode("Az09-_.~"), "Az09-_.~");
  // Decoding takes more than encoding writes: "+" also means a space, and lowercase hex digits
  // work. Incomplete or invalid escapes stay as typed.
  EXPECT_EQ(URLDecode("a%20b+c%2f"), "a b c/");
  EXPECT_EQ(URLDecode("100%"), "100%");
  EXPECT_EQ(URLDecode("%G1%4"), "%G1%4");
  std::string all;
  // Appending one char at a time keeps the zero byte, which would end a string literal.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::string texts[] = {all, "Select * From Items Where Name_a = 'دواء' And Qty > 0; --", "a+b"};
  for (const auto& t : texts) {
    const std::string encoded = URLEncode(t);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~%"),
              std::string::npos);
    // "a+b" survives because the plus is escaped; left bare, it would decode to a space.
    EXPECT_EQ(URLDecode(encoded), t);
  }
}

}  // namespace
