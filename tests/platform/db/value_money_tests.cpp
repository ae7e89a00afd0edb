/*
 * Pins down money as a signed 64-bit count of ten-thousandths, and the conversions and equality of
 * the general Value that can hold it. Most money checks compare raw counts, so neither formatting
 * nor floating point can hide a difference of one unit. Amounts out of range are met in three ways
 * that must stay distinct: parsing typed text returns no value, arithmetic throws DatasetError,
 * and conversion from a double or a Value saturates at the ends of the count. Ties round away from
 * zero unless HalfEven is passed. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

#include "platform/db/DatasetError.h"
#include "platform/db/Money.h"
#include "platform/db/Value.h"

using db::Rounding;
using db::Value;

TEST(Currency, ParseTable) {
  // raw counts ten-thousandths, so 12.5 is 125000; it is not looked at when ok is false.
  struct Case { const char* text; Rounding r; bool ok; int64_t raw; };
  // Rounding looks at every digit after the fourth decimal. Under HalfEven 0.00005 is half a unit
  // and goes to 0, 0.00015 is one and a half and goes to 2, while a single nonzero digit far
  // behind the half lifts the result to 1. The range check comes after rounding, which is why
  // 999999999999.99995 is refused and 999999999999.99994 is kept.
  const Case cases[] = {
      {"12.5", Rounding::HalfAwayFromZero, true, 125000},
      {"-3", Rounding::HalfAwayFromZero, true, -30000},
      {".25", Rounding::HalfAwayFromZero, true, 2500},
      {" 7.0001 ", Rounding::HalfAwayFromZero, true, 70001},
      {"+1.", Rounding::HalfAwayFromZero, true, 10000},
      {"0.00005", Rounding::HalfAwayFromZero, true, 1},
      {"-0.00005", Rounding::HalfAwayFromZero, true, -1},
      {"0.00005", Rounding::HalfEven, true, 0},
      {"0.00015", Rounding::HalfEven, true, 2},
      {"0.000050000000000000000001", Rounding::HalfEven, true, 1},  // past the half by a hair
      {"1.23449999", Rounding::HalfAwayFromZero, true, 12345},
      {"", Rounding::HalfAwayFromZero, false, 0},
      {"  ", Rounding::HalfAwayFromZero, false, 0},
      {"1,5", Rounding::HalfAwayFromZero, false, 0},  // never a comma, whatever the language
      {"1e3", Rounding::HalfAwayFromZero, false, 0},
      {"-", Rounding::HalfAwayFromZero, false, 0},
      {"99999999999999999999", Rounding::HalfAwayFromZero, false, 0},
      // The ends of the amounts a user may type are kept exactly; one step past them is
      // refused, as is anything typed far beyond (never clipped to the largest count).
      {"999999999999.9999", Rounding::HalfAwayFromZero, true, 9999999999999999},
      {"-999999999999.9999", Rounding::HalfAwayFromZero, true, -9999999999999999},
      {"1000000000000", Rounding::HalfAwayFromZero, false, 0},
      {"-1000000000000", Rounding::HalfAwayFromZero, false, 0},
      {"999999999999.99995", Rounding::HalfAwayFromZero, false, 0},  // rounds up past the end
      {"999999999999.99994", Rounding::HalfAwayFromZero, true, 9999999999999999},
      {"1000000000000000", Rounding::HalfAwayFromZero, false, 0},
      {"1e15", Rounding::HalfAwayFromZero, false, 0},
      {"99999999999999999999999", Rounding::HalfAwayFromZero, false, 0},
      {"-99999999999999999999999", Rounding::HalfAwayFromZero, false, 0},
      {"922337203685477.5807", Rounding::HalfAwayFromZero, false, 0},
      {"-922337203685477.5808", Rounding::HalfAwayFromZero, false, 0},
      {"922337203685478", Rounding::HalfAwayFromZero, false, 0},
      // Far past the range with many decimals: refused, not rounded in an overflowing product.
      {"9223372036854775807.000012345678901234567", Rounding::HalfAwayFromZero, false, 0},
      {"-92233720368547758070.99999999999999999999999", Rounding::HalfEven, false, 0},
  };
  for (const auto& c : cases) {
    auto v = db::Currency::parse(c.text, c.r);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    // A failed EXPECT does not stop the loop, so the optional is tested again before it is
    // dereferenced.
    if (v && c.ok) {
      EXPECT_EQ(v->raw(), c.raw) << c.text;
    }
  }
}

TEST(Currency, TextForms) {
  // toString drops trailing zeros and a bare point, whereas toFixed keeps as many decimals as
  // asked.
  EXPECT_EQ(db::Currency::fromRaw(125000).toString(), "12.5");
  EXPECT_EQ(db::Currency::fromRaw(-30000).toString(), "-3");
  EXPECT_EQ(db::Currency::fromRaw(1).toString(), "0.0001");
  EXPECT_EQ(db::Currency::fromRaw(-1).toString(), "-0.0001");
  EXPECT_EQ(db::Currency().toString(), "0");
  EXPECT_EQ(db::Currency::fromRaw(10050).toFixed(2), "1.01");                     // 1.005 half away
  EXPECT_EQ(db::Currency::fromRaw(10050).toFixed(2, Rounding::HalfEven), "1.00");  // half to even
  // Away from zero, not upwards: the negative half mirrors the positive one.
  EXPECT_EQ(db::Currency::fromRaw(-10050).toFixed(2), "-1.01");
  EXPECT_EQ(db::Currency::fromRaw(-49).toFixed(2), "0.00");  // no negative zero
  // 12345.6789 to no decimals: it rounds up and prints no point.
  EXPECT_EQ(db::Currency::fromRaw(123456789).toFixed(0), "12346");
}

TEST(Currency, FromDoubleDecidesOnTheWrittenDecimal) {
  // 1.00005 is 1.0000499999... in binary; the user wrote a half.
  EXPECT_EQ(db::Currency::fromDouble(1.00005).raw(), 10001);
  // Read as the decimal 1.00005 this is 10000.5 units, a true tie, and the even neighbour is
  // 10000.
  EXPECT_EQ(db::Currency::fromDouble(1.00005, Rounding::HalfEven).raw(), 10000);
  EXPECT_EQ(db::Currency::fromDouble(-2.5).raw(), -25000);
  // The sum is 0.30000000000000004 as a double; the stray tail vanishes at four decimals.
  EXPECT_EQ(db::Currency::fromDouble(0.1 + 0.2).raw(), 3000);
  // Neither NaN nor a huge double throws here: the first becomes zero, the second the largest
  // count.
  EXPECT_EQ(db::Currency::fromDouble(std::numeric_limits<double>::quiet_NaN()).raw(), 0);
  EXPECT_EQ(db::Currency::fromDouble(1e300).raw(), std::numeric_limits<int64_t>::max());
  // Large amounts near a half of the fourth decimal keep all four decimals (fifteen
  // digits would have cut them to three).
  EXPECT_EQ(db::Currency::fromDouble(156842099844.51764).raw(), 1568420998445176);
  // In units this is 1234567890123456.6, so it goes up to ...457, and its negative goes down by
  // the same step.
  EXPECT_EQ(db::Currency::fromDouble(123456789012.34566).raw(), 1234567890123457);
  EXPECT_EQ(db::Currency::fromDouble(-123456789012.34566).raw(), -1234567890123457);
  // Past 2^53 units of 10^-4 the product v * 10000 is itself rounded: the value's own
  // digits decide (85936596054890.96875 is exact in binary).
  EXPECT_EQ(db::Currency::fromDouble(85936596054890.96875).raw(), 859365960548909688);
  // In units the value is 859365960548909687.5, an exact tie, so both signs move away from zero to
  // ...688.
  EXPECT_EQ(db::Currency::fromDouble(-85936596054890.96875).raw(), -859365960548909688);
  // This is 2^53 - 1 units, the last count before doubles stop holding every integer.
  EXPECT_EQ(db::Currency::fromDouble(900719925474.0991).toString(), "900719925474.0991");
}

TEST(Currency, Arithmetic) {
  auto price = *db::Currency::parse("2.3333");
  auto qty = *db::Currency::parse("3");
  // 2.3333 x 3 = 6.9999. The product of two raw counts carries the scale twice, so one factor of
  // 10000 must be divided out again.
  EXPECT_EQ(price.mul(qty).raw(), 69999);
  // 0.0005 * 0.5 = 0.00025 -> 0.0003 half away, 0.0002 half even
  EXPECT_EQ(db::Currency::fromRaw(5).mul(*db::Currency::parse("0.5")).raw(), 3);
  // The exact product is 2.5 units, and 2 is the even neighbour.
  EXPECT_EQ(db::Currency::fromRaw(5).mul(*db::Currency::parse("0.5"), Rounding::HalfEven).raw(), 2);
  // A double factor is a plain rate, not an amount: 100 x 0.15 = 15.
  EXPECT_EQ(db::Currency::fromInt(100).mul(0.15).raw(), 150000);
  EXPECT_EQ(db::Currency::fromInt(3).mul(0.12345).raw(), 3704);  // 0.37035 -> 0.3704
  EXPECT_EQ(db::Currency::fromInt(10).div(db::Currency::fromInt(3)).raw(), 33333);
  EXPECT_EQ(db::Currency::fromInt(-10).div(db::Currency::fromInt(3)).raw(), -33333);
  // Dividing by zero yields zero and does not throw, unlike a result out of range; mulDiv below
  // keeps the same rule.
  EXPECT_EQ(db::Currency::fromInt(10).div(db::Currency()).raw(), 0);
  // One rounding: 280 x 18.80 / 28 = 188 where 280 x (18.80 / 28 = 0.6714) is 187.992;
  // 17 x 18.80 / 28 = 11.414285... -> 11.4143; a negative divisor turns the sign.
  EXPECT_EQ(db::Currency::fromInt(280).mulDiv(*db::Currency::parse("18.80"), db::Currency::fromInt(28)).raw(), 1880000);
  EXPECT_EQ(db::Currency::fromInt(17).mulDiv(*db::Currency::parse("18.80"), db::Currency::fromInt(28)).raw(), 114143);
  // 3 x 2 / -4 = -1.5.
  EXPECT_EQ(db::Currency::fromInt(3).mulDiv(db::Currency::fromInt(2), db::Currency::fromInt(-4)).raw(), -15000);
  EXPECT_EQ(db::Currency::fromInt(3).mulDiv(db::Currency::fromInt(2), db::Currency()).raw(), 0);
  EXPECT_EQ((db::Currency::fromInt(1) - db::Currency::fromRaw(1)).raw(), 9999);
  // rounded keeps the four-decimal scale: 0.0125 becomes 0.01, count 100, and 0.0150 becomes 0.02,
  // count 200.
  EXPECT_EQ(db::Currency::fromRaw(125).rounded(2).raw(), 100);
  EXPECT_EQ(db::Currency::fromRaw(150).rounded(2).raw(), 200);
  // 0.0250 is a tie between 0.02 and 0.03; HalfEven keeps the even hundredth.
  EXPECT_EQ(db::Currency::fromRaw(250).rounded(2, Rounding::HalfEven).raw(), 200);
  EXPECT_LT(db::Currency::fromRaw(-1), db::Currency());
}

// Arithmetic past the int64 count is an error (the unit of work it happens in is rolled
// back), never a wrapped or clipped amount; right at the ends it still computes.
TEST(Currency, ArithmeticBeyondTheCountThrows) {
  using C = db::Currency;
  // This is 922337203685477.5807; its fraction is above a half, so rounding it to whole units
  // would need a count that does not fit.
  const C max = C::fromRaw(std::numeric_limits<int64_t>::max());
  // Two's complement has one more negative count than positive, so min has no positive twin:
  // negating max fits, negating min does not.
  const C min = C::fromRaw(std::numeric_limits<int64_t>::min());
  const C one = C::fromRaw(1);
  // The cases with 922 and 923 place this limit close to 10^16 counts: 922 times that is about
  // 9.22 x 10^18, just under the int64 maximum near 9.2234 x 10^18, and 923 times is over it.
  const C big = C::fromRaw(C::kLimitRaw);
  struct Case {
    const char* what;
    // The sum is wrapped in a function so that it runs inside the loop; computed while the table
    // is built, a refusal would throw outside the try.
    std::function<C()> run;
    std::optional<int64_t> raw;  // nullopt: refused
  };
  // Intermediate results count too: max - one + one works because the subtraction comes first. The
  // compound operators are run on copies, since the captured amounts are const and shared by the
  // cases.
  const Case cases[] = {
      {"max - 1 + 1", [&] { return max - one + one; }, std::numeric_limits<int64_t>::max()},
      {"max + 1", [&] { return max + one; }, std::nullopt},
      {"min - 1", [&] { return min - one; }, std::nullopt},
      {"0 - min", [&] { return C() - min; }, std::nullopt},
      {"-min", [&] { return -min; }, std::nullopt},
      {"-max", [&] { return -max; }, -std::numeric_limits<int64_t>::max()},
      {"limit - (-limit)", [&] { return big - (-big); }, 2 * C::kLimitRaw},
      {"limit * 922", [&] { return big * 922; }, C::kLimitRaw * 922},
      {"limit * 923", [&] { return big * 923; }, std::nullopt},
      {"max * -1", [&] { return max * -1; }, -std::numeric_limits<int64_t>::max()},
      {"min * -1", [&] { return min * -1; }, std::nullopt},
      {"+= past max", [&] { C c = max; c += one; return c; }, std::nullopt},
      {"-= past min", [&] { C c = min; c -= one; return c; }, std::nullopt},
      {"*= past max", [&] { C c = big; c *= 1000; return c; }, std::nullopt},
      {"fromInt past the count", [&] { return C::fromInt(922337203685478); }, std::nullopt},
      {"limit times limit", [&] { return big.mul(big); }, std::nullopt},
      {"limit times 922", [&] { return big.mul(C::fromInt(922)); }, C::kLimitRaw * 922},
      {"limit times a rate of 1e9", [&] { return big.mul(1e9); }, std::nullopt},
      {"limit times -1e7", [&] { return big.mul(-1e7); }, std::nullopt},
      {"limit / 0.0001", [&] { return big.div(one); }, std::nullopt},
      {"limit / 0.01", [&] { return big.div(C::fromRaw(100)); }, C::kLimitRaw * 100},
      {"max rounded to whole units", [&] { return max.rounded(0); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.raw) {
      EXPECT_EQ(c.run().raw(), *c.raw);
    } else {
      // Caught by hand rather than with EXPECT_THROW, so that the message can be checked as well
      // and a wrongly computed amount shown.
      try {
        const C wrong = c.run();
        ADD_FAILURE() << "computed " << wrong.toString();
      } catch (const db::DatasetError& e) {
        // The English wording is compared exactly, so a change of the message must be made here
        // too; the Arabic one need only be present.
        EXPECT_EQ(e.english(), "The resulting amount is beyond the range of money.");
        EXPECT_FALSE(e.arabic().empty());
      }
    }
  }
}

// Conversions of null or unreadable content do not throw: they give the empty or zero value of the
// type asked for.
TEST(Value, NeutralConversions) {
  Value null;
  EXPECT_TRUE(null.isNull());
  EXPECT_EQ(null.AsString(), "");
  EXPECT_EQ(null.AsInteger(), 0);
  EXPECT_EQ(null.AsFloat(), 0.0);
  EXPECT_EQ(null.AsCurrency().raw(), 0);
  EXPECT_FALSE(null.AsBoolean());
  Value junk("abc");
  EXPECT_EQ(junk.AsInteger(), 0);
  EXPECT_EQ(junk.AsFloat(), 0.0);
  EXPECT_EQ(junk.AsCurrency().raw(), 0);
  EXPECT_FALSE(junk.AsBoolean());
  EXPECT_TRUE(Value(db::Blob{}).AsBlob().empty());
  // A number is not turned into its bytes; it reads as an empty blob.
  EXPECT_TRUE(Value(5).AsBlob().empty());
}

TEST(Value, ConversionTable) {
  struct Case { Value v; const char* str; int64_t i; double f; int64_t cur; bool b; };
  // The columns are separate rules, not derived from each other. 0.1 is integer 0 yet true; the
  // text True is integer 1 yet 0 as a float and as money. Spaces around a number are ignored when
  // reading it but kept by AsString. 922337203685477 is the last whole amount whose count fits;
  // one more saturates.
  const Case cases[] = {
      {Value(42), "42", 42, 42.0, 420000, true},
      {Value(0.1), "0.1", 0, 0.1, 1000, true},
      {Value(2.5), "2.5", 2, 2.5, 25000, true},  // integer rounds half to even
      {Value(3.5), "3.5", 4, 3.5, 35000, true},
      {Value(1e20), "1e+20", std::numeric_limits<int64_t>::max(), 1e20, std::numeric_limits<int64_t>::max(), true},
      {Value(db::Currency::fromRaw(125000)), "12.5", 12, 12.5, 125000, true},
      {Value(" 17 "), " 17 ", 17, 17.0, 170000, true},
      {Value("-4.25"), "-4.25", -4, -4.25, -42500, true},
      {Value("True"), "True", 1, 0.0, 0, true},
      {Value("False"), "False", 0, 0.0, 0, false},
      {Value("0"), "0", 0, 0.0, 0, false},
      {Value(true), "1", 1, 1.0, 10000, true},
      {Value("قيمة"), "قيمة", 0, 0.0, 0, false},
      // Texts that are no number read as 0: two signs, "nan".
      {Value("+-5"), "+-5", 0, 0.0, 0, false},
      {Value("nan"), "nan", 0, 0.0, 0, false},
      {Value("+7"), "+7", 7, 7.0, 70000, true},
      // Integers past the money range saturate, as floating values do, never wrap.
      {Value(922337203685477LL), "922337203685477", 922337203685477LL, 922337203685477.0, 9223372036854770000LL, true},
      {Value(922337203685478LL), "922337203685478", 922337203685478LL, 922337203685478.0,
       std::numeric_limits<int64_t>::max(), true},
      {Value(std::numeric_limits<int64_t>::max()), "9223372036854775807", std::numeric_limits<int64_t>::max(),
       9223372036854775807.0, std::numeric_limits<int64_t>::max(), true},
      {Value(std::numeric_limits<int64_t>::min()), "-9223372036854775808", std::numeric_limits<int64_t>::min(),
       -9223372036854775808.0, std::numeric_limits<int64_t>::min(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.str);
    EXPECT_EQ(c.v.AsString(), c.str);
    EXPECT_EQ(c.v.AsInteger(), c.i);
    // Compares within a few units in the last place, since these values come through decimal text
    // or a division.
    EXPECT_DOUBLE_EQ(c.v.AsFloat(), c.f);
    EXPECT_EQ(c.v.AsCurrency().raw(), c.cur);
    EXPECT_EQ(c.v.AsBoolean(), c.b);
  }
}

TEST(Value, Equality) {
  // Two nulls are equal here, unlike in SQL, but null equals neither zero nor empty text, even
  // though it converts to both.
  EXPECT_EQ(Value(), Value(nullptr));
  EXPECT_NE(Value(), Value(0));
  EXPECT_NE(Value(""), Value());
  // Integer, money and floating values compare by amount, whatever type holds them.
  EXPECT_EQ(Value(5), Value(db::Currency::fromInt(5)));
  EXPECT_EQ(Value(5), Value(5.0));
  EXPECT_EQ(Value(db::Currency::fromRaw(5000)), Value(0.5));
  // Text is not read as a number for comparison, although AsInteger would give 5 for it.
  EXPECT_NE(Value(5), Value("5"));
  EXPECT_EQ(Value("a"), Value(std::string("a")));
  // Text compares by exact case.
  EXPECT_NE(Value("a"), Value("A"));
  EXPECT_EQ(Value(db::Blob{1, 2}), Value(db::Blob{1, 2}));
  EXPECT_NE(Value(db::Blob{1, 2}), Value(db::Blob{1}));
}
