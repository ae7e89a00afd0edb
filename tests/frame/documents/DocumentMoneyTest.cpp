// A document's money: each line's VAT on its discounted price rounded to the cent once, the
// header discount taking its VAT with it line by line, figures rounded where they are computed so they add up as shown, the exact spread
// of header amounts over lines, and returns crediting what was charged.
#include "frame/documents/DocumentMoney.h"

#include <gtest/gtest.h>

#include <random>

#include "PropertySeed.h"

namespace {

using namespace documents;

Currency C(const char* text) { return *Currency::parse(text); }

TLineMoney Line(const char* qty, const char* price, const char* disc, const char* disc2, const char* vat) {
  return {C(qty), C(price), C(disc), C(disc2), C(vat)};
}

TDocumentTotals Totals(const std::vector<TLineMoney>& lines, const char* disc, const char* extra = "0",
                       const char* paid = "0", TTotalsRounding r = {}) {
  TLineSums s;
  for (const auto& l : lines) s.Add(l);
  return DocumentTotals(s, {C(disc), C(extra), C(paid), r});
}

TEST(DocumentMoney, LineFigures) {
  struct Case {
    TLineMoney line;
    const char *unitVat, *gross, *goods, *vat;
  } cases[] = {
      // A strip of a 15 % VAT item costs 3.45 wherever it is sold.
      {Line("1", "3", "0", "0", "15"), "0.45", "3", "3", "0.45"},
      // VAT on the price less both discounts.
      {Line("2", "10", "1", "0.5", "15"), "1.275", "20", "17", "2.55"},
      // An item without VAT.
      {Line("3", "2.5", "0.25", "0", "0"), "0", "7.5", "6.75", "0"},
      // A fraction of a unit (a part of a box): 5 % of 3.825 is 0.19125, charged 0.19; one
      // unit's VAT is shown from it (0.19 / 1.5), never the other way round.
      {Line("1.5", "2.55", "0", "0", "5"), "0.1267", "3.825", "3.825", "0.19"},
      // 5 % of 2,487.50 is 124.375: 124.38. A unit's VAT at four decimals times the
      // quantity would make it 0.1244 x 1,000 = 124.40.
      {Line("1000", "2.4875", "0", "0", "5"), "0.1244", "2487.5", "2487.5", "124.38"},
      // 5 % of 8 x 5.2031 = 41.6248 is 2.08124: 2.08.
      {Line("8", "5.2031", "0", "0", "5"), "0.26", "41.6248", "41.6248", "2.08"},
      // A half cent is rounded once, away from zero: 5 % of 0.9 is 0.045, charged 0.05,
      // which is then the VAT of its one unit too.
      {Line("1", "0.9", "0", "0", "5"), "0.05", "0.9", "0.9", "0.05"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnitVat(c.line), C(c.unitVat)) << c.gross;
    EXPECT_EQ(LineGross(c.line), C(c.gross));
    EXPECT_EQ(LineGoods(c.line), C(c.goods));
    EXPECT_EQ(LineVat(c.line), C(c.vat)) << c.gross;
  }
}

TEST(DocumentMoney, DocumentTotalsTable) {
  struct Case {
    const char* what;
    std::vector<TLineMoney> lines;
    const char *disc, *extra, *paid;
    TTotalsRounding rounding;
    const char *gross, *lineDisc, *goods, *vat, *rounded, *net, *due;
  } cases[] = {
      {"one VAT strip", {Line("1", "3", "0", "0", "15")}, "0", "0", "0", {}, "3", "0", "3", "0.45", "0", "3.45", "3.45"},
      // 10 % off goods of 37.00 takes the VAT from 5.55 down to 4.995, shown and charged as 5.00.
      {"header discount takes its VAT",
       {Line("10", "3.7", "0", "0", "15")}, "3.70", "0", "0", {}, "37", "0", "37", "5.00", "0", "38.30", "38.30"},
      {"VAT and non-VAT lines with a header discount",
       {Line("2", "10", "1", "0", "15"), Line("4", "5", "0", "0.5", "0")}, "3.60", "2", "10", {},
       "40", "4", "36", "2.43", "0", "36.83", "26.83"},
      // Figures rounded where computed: 4.945 of goods less nothing, plus VAT, paid in part.
      // A discount of 4.945 is charged as the 4.95 shown, so the net is 44.50, not 44.51.
      {"half cents", {Line("1", "49.45", "0", "0", "0")}, "4.945", "0", "44.50", {}, "49.45", "0", "49.45", "0", "0", "44.50", "0"},
      {"nearest whole net", {Line("1", "12.3", "0", "0", "0")}, "0", "0", "0", {true, false}, "12.3", "0", "12.3", "0", "-0.30", "12", "12"},
      {"up to the half", {Line("1", "10.2", "0", "0", "0")}, "0", "0", "0", {false, true}, "10.2", "0", "10.2", "0", "0.30", "10.50", "10.50"},
      {"empty document", {}, "0", "0", "0", {true, true}, "0", "0", "0", "0", "0", "0", "0"},
      // 1,000 strips at 2.4875 with 5 % VAT: 2,487.50 + 124.38.
      {"VAT of a long line to the cent", {Line("1000", "2.4875", "0", "0", "5")}, "0", "0", "0", {},
       "2487.5", "0", "2487.50", "124.38", "0", "2611.88", "2611.88"},
      // 41.625 and 3.555 are charged 41.63 and 3.56: the header's VAT is 45.19, where the
      // unrounded sum 45.18 would not be what the lines charge.
      {"header VAT is the sum of the lines' VAT",
       {Line("1", "832.5", "0", "0", "5"), Line("1", "71.1", "0", "0", "5")}, "0", "0", "0", {},
       "903.6", "0", "903.60", "45.19", "0", "948.79", "948.79"},
      // A header discount of 10.00 spread over goods of 832.50 and 71.10 by their weight:
      // 9.2131 and 0.7869, to the cent 9.21 and 0.79 (the cent left goes to the larger
      // remainder). VAT: 5 % of 823.29 = 41.1645 -> 41.16 and 5 % of 70.31 = 3.5155 -> 3.52.
      {"each line's VAT after its share of the header discount",
       {Line("1", "832.5", "0", "0", "5"), Line("1", "71.1", "0", "0", "5")}, "10", "0", "0", {},
       "903.6", "0", "903.60", "44.68", "0", "938.28", "938.28"},
  };
  for (const auto& c : cases) {
    const TDocumentTotals t = Totals(c.lines, c.disc, c.extra, c.paid, c.rounding);
    EXPECT_EQ(t.Gross, C(c.gross)) << c.what;
    EXPECT_EQ(t.LineDiscount, C(c.lineDisc)) << c.what;
    EXPECT_EQ(t.Goods, C(c.goods)) << c.what;
    EXPECT_EQ(t.Vat, C(c.vat)) << c.what;
    EXPECT_EQ(t.Rounding, C(c.rounded)) << c.what;
    EXPECT_EQ(t.Net, C(c.net)) << c.what;
    EXPECT_EQ(t.Due, C(c.due)) << c.what;
    // The figures read as a sum, exactly as shown.
    EXPECT_EQ(t.Gross - t.AllDiscounts() + t.Vat + t.Extra + t.Rounding, t.Net) << c.what;
    EXPECT_EQ(MoneyText(t.Net), C(c.net).toFixed(2)) << c.what;
  }
}

TEST(DocumentMoney, DiscountCouplingAndText) {
  EXPECT_EQ(DiscountForPercent(C("10"), C("44.95")), C("4.50"));  // 4.495 shown as it is charged
  EXPECT_EQ(PercentForDiscount(C("1"), C("3.45")), C("28.9855"));
  EXPECT_EQ(DiscountForPercent(C("10"), Currency{}), Currency{});
  EXPECT_EQ(PercentForDiscount(C("1"), C("-2")), Currency{});
  struct Case {
    const char *value, *text;
  } texts[] = {{"5.550000", "5.55"}, {"44.505", "44.51"}, {"160", "160.00"}, {"12.5", "12.50"}, {"-2.005", "-2.01"},
               {"0", "0.00"}};
  for (const auto& t : texts) EXPECT_EQ(MoneyText(C(t.value)), t.text) << t.value;
}

TEST(DocumentMoney, SpreadAddsUpExactly) {
  struct Case {
    const char* total;
    std::vector<const char*> weights;
    std::vector<const char*> shares;
  } cases[] = {
      {"10", {"1", "1", "1"}, {"3.34", "3.33", "3.33"}},
      {"0.01", {"1", "2"}, {"0", "0.01"}},
      {"1", {"0", "0"}, {"0.50", "0.50"}},
      {"-1", {"1", "1", "1"}, {"-0.33", "-0.33", "-0.34"}},
      {"5", {"3", "0", "1"}, {"3.75", "0", "1.25"}},
  };
  for (const auto& c : cases) {
    std::vector<Currency> w;
    for (auto x : c.weights) w.push_back(C(x));
    const auto s = Spread(C(c.total), w);
    ASSERT_EQ(s.size(), c.shares.size());
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i], C(c.shares[i])) << c.total << " share " << i;
  }
}

TEST(DocumentMoney, PricesPrintAsHeldAndPrintedLinesAddUpToTheirTotal) {
  const struct {
    const char* price;
    const char* text;
  } prices[] = {{"2.335", "2.335"}, {"3", "3.00"}, {"1.1115", "1.1115"}, {"0.5", "0.50"}, {"-2.3", "-2.30"}};
  for (const auto& p : prices) EXPECT_EQ(PriceText(C(p.price)), p.text) << p.price;
  // Each line rounded alone would print 7.01 + 7.78 + 0.01 = 14.80 under 14.79.
  const TPrintedColumn c = PrintedColumn({C("7.005"), C("7.777"), C("0.005")});
  EXPECT_EQ(c.Total, C("14.79"));
  ASSERT_EQ(c.Lines.size(), 3u);
  EXPECT_EQ(c.Lines[0] + c.Lines[1] + c.Lines[2], c.Total);
  for (size_t i = 0; i < c.Lines.size(); ++i) EXPECT_EQ(c.Lines[i], Shown(c.Lines[i])) << i;
  EXPECT_EQ(PrintedColumn({}).Total, Currency{});
}

TEST(DocumentMoney, ReturnCreditsWhatWasCharged) {
  // A strip charged 3.00 less its 10 % share of the header discount plus VAT on the rest.
  const std::vector<TLineMoney> lines = {Line("10", "3", "0", "0", "15")};
  const TDocumentTotals t = Totals(lines, "3");
  EXPECT_EQ(t.Net, C("31.05"));
  const auto one = ReturnCredit(lines, t, {C("0")}, {C("1")});
  EXPECT_EQ(one.Goods, C("3"));
  EXPECT_EQ(one.Discount, C("0.30"));
  EXPECT_EQ(one.Vat, C("0.41"));  // 0.405
  EXPECT_EQ(one.Net, C("3.11"));
  // The rest of the line credits what is left to the cent.
  const auto rest = ReturnCredit(lines, t, {C("1")}, {C("10")});
  EXPECT_EQ(one.Net + rest.Net, t.Net);
  EXPECT_EQ(one.Vat + rest.Vat, t.Vat);
}

TEST(DocumentMoney, ARoundedDownNetIsSharedByTheLinesItRoundedDown) {
  // 35.30 and 0.10 charged 35.00 with the totals rounded to a whole number: the 0.40 the
  // rounding took off is the lines' in proportion (0.40 and 0.00 to the cent), so the
  // 35.30 line returned alone credits 34.90, never more than the invoice charged, and the
  // rest credits what is left, not a negative 0.30.
  const std::vector<TLineMoney> lines = {Line("1", "35.30", "0", "0", "0"), Line("1", "0.10", "0", "0", "0")};
  const TDocumentTotals t = Totals(lines, "0", "0", "0", {true, false});
  ASSERT_EQ(t.Net, C("35"));
  const auto big = ReturnCredit(lines, t, {C("0"), C("0")}, {C("1"), C("0")});
  EXPECT_EQ(big.Net, C("34.90"));
  EXPECT_EQ(big.Goods, C("35.30"));
  EXPECT_EQ(big.Rounding, C("-0.40"));
  const auto rest = ReturnCredit(lines, t, {C("1"), C("0")}, {C("1"), C("1")});
  EXPECT_EQ(rest.Net, C("0.10"));
  EXPECT_EQ(rest.Rounding, C("0"));
  // Returned whole at once: the goods less the 0.40 the rounding took off.
  const auto all = ReturnCredit(lines, t, {C("0"), C("0")}, {C("1"), C("1")});
  EXPECT_EQ(all.Goods, C("35.40"));
  EXPECT_EQ(all.Rounding, C("-0.40"));
  EXPECT_EQ(all.Net, C("35"));
  // Rounded up to the next half: the 0.10 added is shared the same way.
  const TDocumentTotals up = Totals(lines, "0", "0", "0", {false, true});
  ASSERT_EQ(up.Net, C("35.50"));
  EXPECT_EQ(ReturnCredit(lines, up, {C("0"), C("0")}, {C("1"), C("0")}).Net, C("35.40"));
}

TEST(DocumentMoney, RandomDocumentsChargeAndReturnToTheCent) {
  std::mt19937 rng(proptest::Seed(6201));
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int doc = 0; doc < 300; ++doc) {
    std::vector<TLineMoney> lines;
    const int n = pick(1, 6);
    for (int i = 0; i < n; ++i) {
      TLineMoney l;
      l.Qty = Currency::fromRaw(pick(1, 40) * (pick(0, 3) == 0 ? 2500 : 10000));  // quarters too
      l.Price = Currency::fromRaw(pick(1, 500000));
      l.Disc_a = Currency::fromRaw(l.Price.raw() * pick(0, 30) / 100);
      l.Disc_a_2 = Currency::fromRaw((l.Price - l.Disc_a).raw() * pick(0, 10) / 100);
      l.TaxPercent = pick(0, 1) ? Currency::fromInt(15) : Currency{};
      lines.push_back(l);
    }
    TLineSums s;
    for (const auto& l : lines) s.Add(l);
    const Currency disc = DiscountForPercent(Currency::fromInt(pick(0, 25)), Shown(s.Goods));
    const TDocumentTotals t =
        DocumentTotals(s, {disc, Currency::fromRaw(pick(0, 3) * 5000), Currency{}, {pick(0, 1) == 1, pick(0, 1) == 1}});
    ASSERT_EQ(t.Goods - t.Discount + t.Vat + t.Extra + t.Rounding, t.Net);
    const auto charges = LineCharges(lines, t);
    Currency g, d, v;
    for (const auto& c : charges) {
      g += c.Goods;
      d += c.Discount;
      v += c.Vat;
    }
    ASSERT_EQ(g, t.Goods);
    ASSERT_EQ(d, t.Discount);
    ASSERT_EQ(v, t.Vat);
    // Return everything in random parts, in random order: the credits add up to the net.
    std::vector<Currency> returned(lines.size());
    Currency credited;
    for (bool done = false; !done;) {
      std::vector<Currency> next = returned;
      const size_t i = static_cast<size_t>(pick(0, n - 1));
      next[i] = std::min(lines[i].Qty, next[i] + Currency::fromRaw(pick(1, 20) * 10000));
      const TReturnCredit c = ReturnCredit(lines, t, returned, next);
      // Never below nothing, never past the net.
      ASSERT_GE(c.Net, Currency{}) << "document " << doc;
      ASSERT_GE(c.Vat, Currency{}) << "document " << doc;
      // Its parts add up to it, and only the return that completes the document gives back
      // the extra cost, all of it.
      ASSERT_EQ(c.Goods - c.Discount + c.Vat + c.Extra + c.Rounding, c.Net) << "document " << doc;
      bool completes = true;
      for (size_t k = 0; k < lines.size(); ++k) completes = completes && next[k] == lines[k].Qty;
      ASSERT_EQ(c.Extra, completes ? t.Extra : Currency{}) << "document " << doc;
      credited += c.Net;
      ASSERT_LE(credited, t.Net) << "document " << doc;
      returned = next;
      done = true;
      for (size_t k = 0; k < lines.size(); ++k) done = done && returned[k] == lines[k].Qty;
    }
    ASSERT_EQ(credited, t.Net) << "document " << doc;
  }
}

}  // namespace
