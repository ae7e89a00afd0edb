#include "pos/UnpaidSales.h"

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
  // The goods' amount stands for the lines: a sale is stored with 0 and follows its lines.
  // The conditions are those of the index that holds such sales alone (Trans_pos_a_Key_14),
  // so that a terminal's years of settled sales are never read for them.
  std::string sql =
      "SELECT Store_id, Trans_id, Trans_date, Net_cost, (SELECT COUNT(*) FROM Trans_pos_b WHERE "
      "Trans_pos_b.Trans_id = Trans_pos_a.Trans_id AND Trans_pos_b.Store_id = Trans_pos_a.Store_id AND "
      "Trans_pos_b.Trans_type = Trans_pos_a.Trans_type), " + SaleDueSql() +
      " FROM Trans_pos_a WHERE Cashier_id = ? AND Trans_type = 7 AND " + SaleOwesSql() + " AND Deleted = 0";
  db::Params params{POS_id};
  if (Store_id > 0) {
    sql += " AND Store_id = ?";
    params.emplace_back(Store_id);
  }
  sql += " ORDER BY Trans_id DESC" + c.dialect().limitClause(Limit);
  const auto r = c.query(sql, params);
  ReadOrFail(r, "Trans_pos_a unpaid sales of the terminal");
  std::vector<TUnpaidSale> out;
  for (const auto& row : r.rows) {
    TUnpaidSale s{static_cast<int>(ValueInt(row[0])), static_cast<int>(ValueInt(row[1])),
                  static_cast<int>(ValueInt(row[2])), static_cast<int>(ValueInt(row[4])), ValueMoney(row[3]),
                  ValueMoney(row[5])};
    if (s.Lines > 0) out.push_back(s);
  }
  return out;
}

std::string UnpaidSalesText(const std::vector<TUnpaidSale>& sales) {
  std::string out;
  for (const TUnpaidSale& s : sales) {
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

}  // namespace pos
