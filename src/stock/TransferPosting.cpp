// A transfer line's two-sided posting.
#include "stock/TransferPosting.h"

#include <vector>

#include "engines/stock/Stock.h"
#include "foundation/routines/Dates.h"

namespace {

class TTransferSteps {
 public:
  TTransferSteps(TTStock& stock, int from, int to, int date)
      : stock_(stock), from_(std::to_string(from)), to_(std::to_string(to)), year_(IntDateYear(date)),
        month_(IntDateMonth(date)) {}

  // Out of the source (a negative quantity gives back), then its month's Qty_out.
  bool out(const TTransferLine& l, Currency q) {
    if (q.isZero()) return true;
    return stock_.DoOuTfrxomStock(from_, l.Item_id, l.Batch_id, l.Exp_date, l.Unit_id, l.Unit_qty, q) &&
           stock_.DoUpdateItemLedger(from_, l.Item_id, year_, month_, Currency{}, q);
  }
  // Into the destination (a negative quantity takes away), then its month's Qty_in.
  bool in(const TTransferLine& l, Currency q) {
    if (q.isZero()) return true;
    return stock_.DoAddToStock(to_, l.Item_id, l.Batch_id, l.Exp_date, l.Unit_id, l.Unit_qty, q, Currency{}) &&
           stock_.DoUpdateItemLedger(to_, l.Item_id, year_, month_, q, Currency{});
  }

 private:
  TTStock& stock_;
  std::string from_, to_;
  int year_, month_;
};

bool SameRow(const TTransferLine& a, const TTransferLine& b) {
  return a.Item_id == b.Item_id && a.Batch_id == b.Batch_id && a.Exp_date == b.Exp_date;
}

}  // namespace

bool PostTransferLine(TTStock& stock, int from, int to, int date, const TTransferLine* before,
                      const TTransferLine* now) {
  std::vector<TTStock::TRowKey> keys;
  for (const TTransferLine* l : {before, now})
    if (l)
      for (int store : {from, to}) keys.push_back({store, l->Item_id, l->Batch_id, l->Exp_date});
  if (!stock.LockStockRows(std::move(keys))) return false;

  TTransferSteps steps(stock, from, to, date);
  const Currency q0 = before && before->Qty_out > Currency{} ? before->Qty_out : Currency{};
  if (!now) return !before || (steps.in(*before, -q0) && steps.out(*before, -q0));
  const Currency q = now->Qty_out;
  if (!before || q0.isZero()) return steps.out(*now, q) && steps.in(*now, q);
  if (SameRow(*before, *now)) {
    const Currency d = q - q0;
    if (q <= q0) return steps.in(*now, d) && steps.out(*now, d);
    return steps.out(*now, d) && steps.in(*now, d);
  }
  // Another item, batch or expiry: the destination gives the old quantity up, the source
  // gives the new one, the old batch takes its goods back and the destination the new.
  return steps.in(*before, -q0) && steps.out(*now, q) && steps.out(*before, -q0) && steps.in(*now, q);
}
