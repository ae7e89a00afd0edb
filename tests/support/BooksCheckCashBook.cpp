#include "support/BooksCheckCashBook.h"

#include <map>
#include <string>
#include <utility>

#include "engines/ledger/CashBookVouchers.h"
#include "platform/db/Connection.h"

namespace books {
namespace {

Currency Money(const db::Value& v) { return v.isNull() ? Currency() : v.AsCurrency(); }

std::string MonthName(long long ym) {
  const std::string m = std::to_string(ym % 100);
  return "cash book month " + std::to_string(ym / 100) + "-" + (m.size() < 2 ? "0" + m : m);
}

}  // namespace

std::vector<Figure> CashBookFigures(db::Connection& conn, bool purchasesMoveTheBox) {
  // Per month: the ledger's movement (kept) and the book's rows (derived), in and out. The
  // box's ledger takes money in as its debits and money out as its credits.
  std::map<long long, std::pair<Figure, Figure>> months;
  auto month = [&](long long ym) -> std::pair<Figure, Figure>& {
    auto [it, added] = months.try_emplace(ym);
    if (added) {
      it->second.first.what = MonthName(ym) + ": money in (against the cash box ledger)";
      it->second.second.what = MonthName(ym) + ": money out (against the cash box ledger)";
    }
    return it->second;
  };
  // Each statement gives the month (or the day), money in, money out.
  const std::string book = "SELECT Vouchers.Trans_date / 100, Vouchers.Credits, Vouchers.Debits FROM Vouchers WHERE " +
                           cashbook::CashBookCondition(purchasesMoveTheBox);
  const std::string ledger = "SELECT Year_id * 100 + Month_id, Trans_debits, Trans_credits FROM Cash_ledger";
  for (const bool ofBook : {true, false}) {
    const std::string& sql = ofBook ? book : ledger;
    const auto r = conn.query(sql);
    if (!r.ok) return {{"cannot read the cash book (" + r.error + ") in: " + sql, Currency::fromInt(1), Currency()}};
    for (const auto& row : r.rows) {
      auto& m = month(row[0].AsInteger());
      (ofBook ? m.first.derived : m.first.kept) += Money(row[1]);
      (ofBook ? m.second.derived : m.second.kept) += Money(row[2]);
    }
  }
  std::vector<Figure> out;
  for (const auto& [ym, m] : months) {
    out.push_back(m.first);
    out.push_back(m.second);
  }
  return out;
}

}  // namespace books
