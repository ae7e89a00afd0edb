#include "frame/documents/ReturnCredit.h"

#include <map>
#include <utility>
#include <vector>

#include "platform/db/FieldReads.h"

namespace documents {

TReturnCredit ReturnCreditOf(const db::QueryResult& lines, const db::QueryResult& header,
                             const db::QueryResult& returned) {
  if (header.empty()) return {};
  std::map<int64_t, std::pair<Currency, Currency>> byRow;
  for (const auto& r : returned.rows) byRow[r[0].AsInteger()] = {db::ValueMoney(r[1]), db::ValueMoney(r[2])};
  std::vector<TLineMoney> money;
  std::vector<Currency> before, after;
  TLineSums sums;
  for (const auto& r : lines.rows) {
    const TLineMoney m{db::ValueMoney(r[1]), db::ValueMoney(r[2]), db::ValueMoney(r[3]), db::ValueMoney(r[4]),
                       Currency::fromDouble(r[5].AsFloat())};
    sums.Add(m);
    money.push_back(m);
    const auto it = byRow.find(r[0].AsInteger());
    const Currency was = it == byRow.end() ? Currency{} : it->second.first;
    const Currency now = it == byRow.end() ? Currency{} : it->second.second;
    before.push_back(was);
    after.push_back(was + now);
  }
  const auto& h = header.rows[0];
  const TDocumentTotals totals = StoredTotals(sums, db::ValueMoney(h[0]), Currency::fromDouble(h[1].AsFloat()),
                                              db::ValueMoney(h[2]), db::ValueMoney(h[3]), Currency{});
  return ReturnCredit(money, totals, before, after);
}

void WriteReturnCredit(db::Dataset& h, const TReturnCredit& credit) {
  auto set = [&h](const char* f, Currency v) {
    if (h.FieldByName(f).IsNull() || FieldMoney(h.FieldByName(f)) != v) h.FieldByName(f).setAsCurrency(v);
  };
  const Currency extra = Shown(FieldMoney(h.FieldByName("Extra_cost")));
  set("Extra_cost", extra);
  set("Items_cost", credit.Goods);
  set("Disc_a", credit.Discount);
  if (h.FieldByName("TaxAmount").IsNull() || Currency::fromDouble(h.FieldByName("TaxAmount").AsFloat()) != credit.Vat)
    h.FieldByName("TaxAmount").setAsFloat(credit.Vat.toDouble());
  set("Net_cost", credit.Net + extra);
}

}  // namespace documents
