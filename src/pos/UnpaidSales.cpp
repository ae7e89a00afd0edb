/*
 * Lists a terminal's sales that still owe money and words them for the user. UnpaidSalesOf reads
 * up to a limit of rows and stamps each with totals that cover the sales beyond that limit. The
 * text functions depend on those stamps: one adds how many sales went unnamed, the other picks
 * advice according to how many have closed lines. Both take the totals from the first element, so
 * they need the list as UnpaidSalesOf returned it, not a filtered copy.
 */
#include "pos/UnpaidSales.h"

#include <cstdint>

#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/SqlOrFail.h"
#include "frame/documents/LineMoney.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "pos/SaleDue.h"

namespace pos {

std::vector<TUnpaidSale> UnpaidSalesOf(db::Connection& c, int POS_id, int Store_id, int Limit) {
  // The conditions are those of the index that holds such sales alone (Trans_pos_a_Key_15),
  // so that a terminal's years of settled sales are never read for them. A sale is stored
  // with no goods and follows its lines, but a header whose lines are gone (an older
  // version's row) may still hold goods: it charges nothing and is neither named nor
  // counted, so the list and its count ask for lines alike.
  const std::string linesOf = " FROM Trans_pos_b WHERE Trans_pos_b.Trans_id = Trans_pos_a.Trans_id AND "
                              "Trans_pos_b.Store_id = Trans_pos_a.Store_id AND Trans_pos_b.Trans_type = "
                              "Trans_pos_a.Trans_type AND Trans_pos_b.Cashier_id = Trans_pos_a.Cashier_id";
  // The rows are read by position below: 3 is the net, 4 the line count, 5 the due and 6 to 9 the
  // amounts SaleLinesClosed needs. A column added in the middle shifts them.
  std::string sql = "SELECT Store_id, Trans_id, Trans_date, Net_cost, (SELECT COUNT(*)" + linesOf + "), " +
                    SaleDueSql() + ", Items_cost, Amount_Cash, Amount_Credit, AmountRejected FROM Trans_pos_a";
  // The list and the count share this condition and its parameters, so the terminal must stay the
  // first placeholder and the store the second.
  std::string where = " WHERE Cashier_id = ? AND Trans_type = 7 AND " + SaleOwesSql() +
                      " AND Deleted = 0 AND EXISTS (SELECT 1" + linesOf + ")";
  db::Params params{POS_id};
  if (Store_id > 0) {
    where += " AND Store_id = ?";
    params.emplace_back(Store_id);
  }
  const auto r = c.query(sql + where + " ORDER BY Trans_id DESC" + c.dialect().limitClause(Limit), params);
  ReadOrFail(r, "Trans_pos_a unpaid sales of the terminal");
  std::vector<TUnpaidSale> out;
  int closed = 0;
  for (const auto& row : r.rows) {
    TUnpaidSale s{static_cast<int>(ValueInt(row[0])), static_cast<int>(ValueInt(row[1])),
                  static_cast<int>(ValueInt(row[2])), static_cast<int>(ValueInt(row[4])), ValueMoney(row[3]),
                  ValueMoney(row[5])};
    s.LinesClosed = SaleLinesClosed({ValueMoney(row[6]), ValueMoney(row[3]), ValueMoney(row[7]), ValueMoney(row[8]),
                                     ValueMoney(row[9])});
    closed += s.LinesClosed ? 1 : 0;
    out.push_back(s);
  }
  int total = static_cast<int>(out.size());
  // Fewer rows than the limit means the list is complete and its own counts are right. Only a full
  // list, say 20 rows at a limit of 20, costs a second query.
  if (Limit > 0 && total >= Limit) {
    const auto n = c.query("SELECT COUNT(*), COALESCE(SUM(CASE WHEN " + OwedSaleLinesClosedSql() +
                               " THEN 1 ELSE 0 END), 0) FROM Trans_pos_a" + where,
                           params);
    ReadOrFail(n, "Trans_pos_a unpaid sales of the terminal counted");
    // Totals are replaced only when the count is higher. If sales were settled between the two
    // queries, the total never falls below the number of rows returned.
    if (!n.empty() && ValueInt(n.rows[0][0]) > total) {
      total = static_cast<int>(ValueInt(n.rows[0][0]));
      closed = static_cast<int>(ValueInt(n.rows[0][1]));
    }
  }
  // The totals are known only after the loop and the count, so they are written to the finished
  // rows. An empty list therefore carries no totals.
  for (TUnpaidSale& s : out) {
    s.Total = total;
    s.ClosedTotal = closed;
  }
  return out;
}

std::string UnpaidSalesText(const std::vector<TUnpaidSale>& sales) {
  std::string out;
  for (const TUnpaidSale& s : sales) {
    // The due is mentioned only where it differs from the net; in the shorter text the @5
    // replacement finds nothing to replace.
    std::string one = s.Due == s.Net ? LangText("الفاتورة @1 بتاريخ @4: عدد الأصناف @2، الصافي @3",
                                                "invoice @1 of @4: lines @2, net @3")
                                     : LangText("الفاتورة @1 بتاريخ @4: عدد الأصناف @2، الصافي @3، المطلوب @5",
                                                "invoice @1 of @4: lines @2, net @3, due @5");
    one = ReplaceStr(one, "@5", documents::MoneyText(s.Due), 0);
    one = ReplaceStr(one, "@1", std::to_string(s.Trans_id), 0);
    one = ReplaceStr(one, "@2", std::to_string(s.Lines), 0);
    one = ReplaceStr(one, "@3", documents::MoneyText(s.Net), 0);
    one = ReplaceStr(one, "@4", SessionDateText(s.Trans_date), 0);
    out += (out.empty() ? "" : LangText("؛ ", "; ")) + one;
  }
  return out;
}

std::string UnpaidSalesText(const std::vector<TUnpaidSale>& sales, const std::vector<TUnpaidSale>& read) {
  std::string out = UnpaidSalesText(sales);
  // With 23 unpaid sales and 20 read, this gives 3. The number read counts here, not the size of
  // sales, which may be a different selection.
  const int more = read.empty() ? 0 : read.front().Total - static_cast<int>(read.size());
  if (more > 0)
    out += ReplaceStr(LangText("؛ و@ فواتير أخرى غير مسددة", "; and @ more not paid"), "@", std::to_string(more), 0);
  return out;
}

std::string UnpaidSalesCure(const std::vector<TUnpaidSale>& read) {
  if (read.empty()) return {};
  const TUnpaidSale& s = read.front();
  // With no closed lines both remedies apply; with all closed only payment does. A mix, such as 2
  // closed of 5, gets the sentence that tells them apart.
  if (s.ClosedTotal == 0)
    return LangText("سددها في شاشة البيع أو احذف أصنافها.", "Pay them at the till or delete their lines.");
  if (s.ClosedTotal >= s.Total)
    return LangText("سدد المطلوب منها في شاشة البيع (دفع نقدي كامل [F11]): دُفع أو أُرجع جزء من كل منها فلا تتغير أصنافها.",
                    "Pay what is due of them at the till (Full Cash Payment [F11]): part of each was paid or "
                    "returned, so their lines do not change.");
  return LangText("سددها في شاشة البيع؛ أما ما لم يُدفع منه شيء ولم يُرجع منه شيء فيمكن حذف أصنافه بدلاً من ذلك.",
                  "Pay them at the till; the lines of one nothing was paid for or returned from may be deleted "
                  "instead.");
}

}  // namespace pos
