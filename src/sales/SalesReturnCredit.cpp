/*
 * Gathers the stored figures from which one return's credit is worked out: the invoice's sold
 * lines, its header amounts, and the quantities returned per sold line. ReturnCreditOf gets the
 * three results as read, so their column order must stay in step with it.
 */
#include "sales/SalesReturnCredit.h"

#include "frame/documents/ReturnCredit.h"
#include "sales/SalesRejectData.h"

namespace sales {

// Later returns are left out by the Trans_id limit. If returns 5, 8 and 9 take 2, 3 and 1 of a
// line, return 8 sees 2 before it and 3 of its own. Cancelled returns drop out through the joined
// header.
documents::TReturnCredit SalesReturnCredit(int Store_id, int Invoice, int Return_id) {
  using salesreject::QueryOrRaise;
  const auto lines = QueryOrRaise(
      "SELECT Row_id, Qty, Price, COALESCE(Disc_a, 0), COALESCE(Disc_a_2, 0), COALESCE(TaxPercent, 0) FROM Trans_b "
      "WHERE Store_id = ? AND Trans_type = 7 AND Trans_id = ? AND Deleted = 0 ORDER BY Row_id",
      {Store_id, Invoice});
  const auto head = QueryOrRaise(
      "SELECT COALESCE(Disc_a, 0), COALESCE(TaxAmount, 0), COALESCE(Extra_cost, 0), COALESCE(Net_cost, 0) FROM Trans_a "
      "WHERE Store_id = ? AND Trans_type = 7 AND Trans_ID = ?",
      {Store_id, Invoice});
  // Quantities returned per sold line by the returns before this one, and by this one.
  const auto returned = QueryOrRaise(
      "SELECT b.Return_id, COALESCE(SUM(CASE WHEN b.Trans_id < ? THEN b.Qty ELSE 0 END), 0), "
      "COALESCE(SUM(CASE WHEN b.Trans_id = ? THEN b.Qty ELSE 0 END), 0) FROM Trans_b b "
      "JOIN Trans_a a ON a.Store_id = b.Store_id AND a.Trans_type = b.Trans_type AND a.Trans_ID = b.Trans_id "
      "WHERE b.Trans_type = 8 AND b.Store_id = ? AND b.Deleted = 0 AND a.Deleted = 0 AND a.Sales_Trans_ID = ? "
      "AND a.Sales_Store_id = ? AND b.Trans_id <= ? GROUP BY b.Return_id",
      {Return_id, Return_id, Store_id, Invoice, Store_id, Return_id});
  return documents::ReturnCreditOf(lines, head, returned);
}

}  // namespace sales
