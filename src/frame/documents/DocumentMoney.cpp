#include "frame/documents/DocumentMoney.h"

#include <algorithm>
#include <numeric>

#include "frame/documents/DocumentAmounts.h"

namespace documents {

namespace {

using Wide = __int128;

// a * b / c, rounded half away from zero; c > 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  const Wide n = static_cast<Wide>(a) * b;
  const Wide q = n / c, r = n % c;
  Wide out = q;
  if (2 * (r < 0 ? -r : r) >= c) out += (n < 0 ? -1 : 1);
  return static_cast<int64_t>(out);
}

// The shown unit (one cent) in raw counts.
constexpr int64_t kCent = [] {
  int64_t s = Currency::kScale;
  for (int i = 0; i < kMoneyDecimals; ++i) s /= 10;
  return s;
}();

const Currency kHalf = Currency::fromRaw(Currency::kScale / 2);

Currency Part(Currency whole, Currency part, Currency of) {
  if (of <= Currency{}) return Currency{};
  return Shown(Currency::fromRaw(MulDiv(whole.raw(), part.raw(), of.raw())));
}

}  // namespace

Currency Shown(Currency v) { return v.rounded(kMoneyDecimals, db::Rounding::HalfAwayFromZero); }

std::string PriceText(Currency price) {
  std::string s = price.toFixed(4);
  const size_t point = s.find('.');
  while (s.size() > point + 1 + kMoneyDecimals && s.back() == '0') s.pop_back();
  return s;
}


Currency RoundTotal(Currency net, TTotalsRounding r) {
  net = Shown(net);
  if (r.NearestInt && net > Currency{}) net = net.rounded(0, db::Rounding::HalfAwayFromZero);
  if (r.UpToHalf && net > Currency{}) {
    const int64_t step = kHalf.raw();
    const int64_t rest = net.raw() % step;
    if (rest != 0) net = Currency::fromRaw(net.raw() - rest + step);
  }
  return net;
}

Currency UnitNet(const TLineMoney& l) { return l.Price - l.Disc_a - l.Disc_a_2; }

Currency LineGross(const TLineMoney& l) { return l.Price.mul(l.Qty); }
Currency LineGoods(const TLineMoney& l) { return UnitNet(l).mul(l.Qty); }

Currency LineVat(const TLineMoney& l, Currency discountShare) {
  if (l.TaxPercent.isZero()) return Shown(l.UnitTax.mul(l.Qty));
  // Straight to the cent: rounding to four decimals first could move a half cent.
  const Currency base = LineGoods(l) - discountShare;
  return Currency::fromRaw(MulDiv(base.raw(), l.TaxPercent.raw(), 100 * Currency::kScale * kCent) * kCent);
}

Currency UnitVat(const TLineMoney& l) {
  if (l.TaxPercent.isZero() && l.UnitTax.isZero()) return Currency{};
  if (l.TaxPercent.isZero() && l.Qty <= Currency{}) return l.UnitTax;
  if (l.Qty <= Currency{}) return Currency::fromRaw(MulDiv(UnitNet(l).raw(), l.TaxPercent.raw(), 100 * Currency::kScale));
  return Currency::fromRaw(MulDiv(LineVat(l).raw(), Currency::kScale, l.Qty.raw()));
}

void TLineSums::Add(const TLineMoney& l) {
  Gross += LineGross(l);
  Goods += LineGoods(l);
  Vat += LineVat(l);
  Lines.push_back(l);
  Listed = true;
}

std::vector<Currency> HeaderDiscountShares(const std::vector<TLineMoney>& lines, Currency discount) {
  std::vector<Currency> goods;
  goods.reserve(lines.size());
  for (const auto& l : lines) goods.push_back(LineGoods(l));
  return Spread(Shown(discount), goods);
}

namespace {

// The header's figures once the lines' VAT is known.
TDocumentTotals Finish(const TLineSums& lines, Currency vat, const THeaderMoney& header) {
  TDocumentTotals t;
  t.Gross = Shown(lines.Gross);
  t.Goods = Shown(lines.Goods);
  t.LineDiscount = t.Gross - t.Goods;
  t.Discount = Shown(header.Discount);
  t.Vat = Shown(vat);
  t.Extra = Shown(header.Extra);
  const Currency before = t.Goods - t.Discount + t.Vat + t.Extra;
  t.Net = RoundTotal(before, header.Rounding);
  t.Rounding = t.Net - before;
  t.Paid = Shown(header.Paid);
  t.Due = t.Net - t.Paid;
  return t;
}

// Σ each line's VAT on its goods less its share of the header discount.
Currency VatAfterDiscount(const std::vector<TLineMoney>& lines, Currency discount) {
  const std::vector<Currency> shares = HeaderDiscountShares(lines, discount);
  Currency vat;
  for (size_t i = 0; i < lines.size(); ++i) vat += LineVat(lines[i], shares[i]);
  return vat;
}

}  // namespace

TDocumentTotals DocumentTotals(const TLineSums& lines, const THeaderMoney& header) {
  const Currency discount = Shown(header.Discount);
  if (discount.isZero() || lines.Vat.isZero()) return Finish(lines, lines.Vat, header);
  if (lines.Listed) return Finish(lines, VatAfterDiscount(lines.Lines, discount), header);
  // Sums alone: the lines' VAT scaled by what the discount leaves of their goods.
  Currency vat = lines.Vat;
  if (lines.Goods > Currency{}) {
    const Currency left = std::max(Currency{}, lines.Goods - discount);
    vat = Currency::fromRaw(MulDiv(lines.Vat.raw(), left.raw(), lines.Goods.raw()));
  }
  return Finish(lines, vat, header);
}

TDocumentTotals DocumentTotals(const std::vector<TLineMoney>& lines, const THeaderMoney& header) {
  TLineSums sums;
  for (const auto& l : lines) sums.Add(l);
  return DocumentTotals(sums, header);
}

TDocumentTotals StoredTotals(const TLineSums& lines, Currency discount, Currency vat, Currency extra, Currency net,
                             Currency paid) {
  TDocumentTotals t;
  t.Gross = Shown(lines.Gross);
  t.Goods = Shown(lines.Goods);
  t.LineDiscount = t.Gross - t.Goods;
  t.Discount = Shown(discount);
  t.Vat = Shown(vat);
  t.Extra = Shown(extra);
  t.Net = Shown(net);
  t.Rounding = t.Net - (t.Goods - t.Discount + t.Vat + t.Extra);
  t.Paid = Shown(paid);
  t.Due = t.Net - t.Paid;
  return t;
}

Currency DiscountForPercent(Currency percent, Currency goods) {
  if (goods <= Currency{}) return Currency{};
  return Shown(Currency::fromRaw(MulDiv(goods.raw(), percent.raw(), 100 * Currency::kScale)));
}

Currency PercentForDiscount(Currency amount, Currency goods) {
  if (goods <= Currency{}) return Currency{};
  return Currency::fromRaw(MulDiv(amount.raw(), 100 * Currency::kScale, goods.raw()));
}

std::vector<Currency> Spread(Currency total, const std::vector<Currency>& weights) {
  const size_t n = weights.size();
  std::vector<Currency> out(n);
  if (n == 0) return out;
  const int64_t cents = Shown(total).raw() / kCent;
  std::vector<Wide> w(n);
  Wide sum = 0;
  for (size_t i = 0; i < n; ++i) sum += (w[i] = weights[i].raw());
  if (sum == 0) {
    std::fill(w.begin(), w.end(), 1);
    sum = static_cast<Wide>(n);
  }
  if (sum < 0) {
    for (auto& x : w) x = -x;
    sum = -sum;
  }
  std::vector<int64_t> share(n);
  std::vector<Wide> rest(n);
  int64_t given = 0;
  for (size_t i = 0; i < n; ++i) {
    const Wide num = static_cast<Wide>(cents) * w[i];
    Wide q = num / sum, r = num % sum;
    if (r < 0) {  // floor, not truncation
      q -= 1;
      r += sum;
    }
    share[i] = static_cast<int64_t>(q);
    rest[i] = r;
    given += share[i];
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rest[a] > rest[b]; });
  for (int64_t left = cents - given, k = 0; left > 0; --left, ++k) share[order[static_cast<size_t>(k) % n]] += 1;
  for (size_t i = 0; i < n; ++i) out[i] = Currency::fromRaw(share[i] * kCent);
  return out;
}

TPrintedColumn PrintedColumn(const std::vector<Currency>& exact) {
  Currency sum;
  for (Currency v : exact) sum += v;
  TPrintedColumn c;
  c.Total = Shown(sum);
  c.Lines = Spread(c.Total, exact);
  return c;
}

std::vector<TLineCharge> LineCharges(const std::vector<TLineMoney>& lines, const TDocumentTotals& totals) {
  std::vector<Currency> goods, vat;
  goods.reserve(lines.size());
  vat.reserve(lines.size());
  for (const auto& l : lines) goods.push_back(LineGoods(l));
  const auto g = Spread(totals.Goods, goods), d = Spread(totals.Discount, goods);
  Currency sum;
  for (size_t i = 0; i < lines.size(); ++i) sum += vat.emplace_back(LineVat(lines[i], d[i]));
  const auto v = sum == totals.Vat ? vat : Spread(totals.Vat, vat);
  std::vector<TLineCharge> out(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) out[i] = {g[i], d[i], v[i], g[i] - d[i] + v[i]};
  return out;
}

namespace {

// What one line was charged, as a return counts it: its goods, discount share and VAT, and
// its share of the net those leave once the totals rounding is spread over the lines too,
// so the lines' nets add up to the document's net less its extra cost.
struct TReturnable {
  TLineCharge Charge;
  Currency Rounding;
};

std::vector<TReturnable> Returnables(const std::vector<TLineMoney>& lines, const TDocumentTotals& totals) {
  const auto charges = LineCharges(lines, totals);
  std::vector<Currency> nets;
  nets.reserve(charges.size());
  for (const auto& c : charges) nets.push_back(c.Net);
  const auto rounding = Spread(totals.Rounding, nets);
  std::vector<TReturnable> out(charges.size());
  for (size_t i = 0; i < charges.size(); ++i) {
    out[i].Charge = charges[i];
    out[i].Charge.Net += rounding[i];
    out[i].Rounding = rounding[i];
  }
  return out;
}

// What the returns of quantities `returned` credit together. Short of the whole document,
// each line gives back the returned share of its net, its discount share and its VAT (the
// goods are what is left of that net, so goods less discount plus VAT plus the rounding's
// share is the net to the cent); every share grows with the quantity and never passes the
// line's own net. The whole document gives back its whole net, extra cost included.
TReturnCredit CreditUpTo(const std::vector<TLineMoney>& lines, const std::vector<TReturnable>& charges,
                         const TDocumentTotals& totals, const std::vector<Currency>& returned) {
  bool whole = !lines.empty();
  for (size_t i = 0; i < lines.size(); ++i)
    if (i >= returned.size() || returned[i] < lines[i].Qty) whole = false;
  if (whole) return {totals.Goods, totals.Discount, totals.Vat, totals.Net, totals.Extra, totals.Rounding};
  TReturnCredit c;
  Currency& rounding = c.Rounding;
  for (size_t i = 0; i < lines.size() && i < returned.size(); ++i) {
    const Currency q = lines[i].Qty;
    const Currency r = std::clamp(returned[i], Currency{}, std::max(q, Currency{}));
    c.Net += Part(charges[i].Charge.Net, r, q);
    c.Discount += Part(charges[i].Charge.Discount, r, q);
    c.Vat += Part(charges[i].Charge.Vat, r, q);
    rounding += Part(charges[i].Rounding, r, q);
  }
  c.Goods = c.Net - c.Vat + c.Discount - rounding;
  return c;
}

}  // namespace

TReturnCredit ReturnCredit(const std::vector<TLineMoney>& lines, const TDocumentTotals& totals,
                           const std::vector<Currency>& before, const std::vector<Currency>& after) {
  const auto charges = Returnables(lines, totals);
  const TReturnCredit a = CreditUpTo(lines, charges, totals, after);
  const TReturnCredit b = CreditUpTo(lines, charges, totals, before);
  return {a.Goods - b.Goods, a.Discount - b.Discount, a.Vat - b.Vat,
          a.Net - b.Net,     a.Extra - b.Extra,       a.Rounding - b.Rounding};
}

}  // namespace documents
