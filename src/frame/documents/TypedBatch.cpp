/*
 * Turns a batch number typed in a line into the batch, its expiry and, where the rule asks, its
 * sales price. The text is first judged as a number, then looked up among the stock rows of the
 * rule's store and the line's item, and the expiries found decide whether it is taken or refused.
 * The refusals raise an error and do not return, and they all come before the first write, so a
 * refused number leaves the line as it was.
 */
#include "frame/documents/TypedBatch.h"

#include <algorithm>
#include <vector>

#include "engines/stock/ItemFacts.h"
#include "engines/stock/ItemPrices.h"
#include "engines/stock/SessionStock.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/db/ReadFailure.h"

namespace documents {

namespace {

// One batch number can come back with several expiries. A null quantity counts as 0, so a row with
// neither quantity above 0 is left out.
constexpr const char* kExpiriesSql =
    "SELECT Exp_date FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? "
    "AND (COALESCE(Qty_in, 0) > 0 OR COALESCE(Qty_out, 0) > 0) ORDER BY Exp_date";

bool batchesInUse() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData && m->SetupData->UseExpireDate;
}

[[noreturn]] void refuseUnknown(int batch, const std::string& item, ui::Form* form) {
  const std::string b = std::to_string(batch);
  RaiseError(LangText("لا توجد التشغيلة " + b + " للصنف " + item +
                          " في هذا المخزن. اكتب رقم تشغيلة موجودة للصنف أو اضغط المسافة في خانة التشغيلة للاختيار.",
                      "There is no batch " + b + " of item " + item +
                          " in this store. Type a batch the item has here, or press Space in the batch cell to choose one."),
             form);
}

[[noreturn]] void refuseShared(int batch, const std::string& item, ui::Form* form) {
  const std::string b = std::to_string(batch);
  RaiseError(LangText("للتشغيلة " + b + " من الصنف " + item +
                          " أكثر من تاريخ صلاحية في هذا المخزن. اضغط المسافة في خانة التشغيلة لاختيار إحداها.",
                      "Batch " + b + " of item " + item +
                          " has more than one expiry date in this store. Press Space in the batch cell to choose one."),
             form);
}

// A kit holds no batch of its own: each part leaves the part's own batches.
[[noreturn]] void refuseKit(const std::string& item, ui::Form* form) {
  RaiseError(LangText("الطقم " + item +
                          " يأخذ كل مكوّن من تشغيلات المكوّن نفسه، الأقرب انتهاءً أولاً، فلا يأخذ سطره تشغيلة. اترك "
                          "خانة التشغيلة فارغة.",
                      "Kit " + item +
                          " takes each part from the part's own batches, sooner to expire first, so its line takes "
                          "no batch. Leave the batch cell empty."),
             form);
}

}  // namespace

void TakeTypedBatch(db::Field& batch, const std::string& typed, const TTypedBatchRule& rule, ui::Form* form) {
  db::Dataset& line = batch.DataSet();
  // Only spaces are trimmed. A blank text gives npos for both ends, hence the test before the
  // length is computed.
  const std::size_t from = typed.find_first_not_of(' '), to = typed.find_last_not_of(' ');
  const std::string text = from == std::string::npos ? std::string() : typed.substr(from, to - from + 1);
  // At most nine digits, so stoi below cannot overflow an int: 999999999 fits. "12a" or "-5" is no
  // number here and goes into the cell as typed.
  const bool number = !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
  const std::string item = line.FieldByName(rule.ItemField).AsString();
  db::Connection* c = SessionDb();
  // Nothing to look the number up by (no batches in use, no item yet, no number): the cell
  // takes the typing as any cell does, and the line's checks judge it when it is saved.
  if (!batchesInUse() || item.empty() || !number || !c) {
    batch.setAsString(typed);
    return;
  }
  // Asked before the stock is read, so a kit gets its own message and not the one for an unknown
  // batch.
  if (SessionItemFacts(item).IsKit) refuseKit(item, form);
  const int id = std::stoi(text);
  // The batches of that number as the picker lists them: rows that ever received or issued.
  const auto r = c->query(kExpiriesSql, {rule.Store_id, item, id});
  // Answered raises a failed read, so an empty list here means that the store has no such batch of
  // the item.
  std::vector<int> expiries;
  for (const auto& row : db::Answered(r, kExpiriesSql).rows) expiries.push_back(static_cast<int>(row[0].AsInteger()));
  if (expiries.empty()) refuseUnknown(id, item, form);
  db::Field& exp = line.FieldByName(rule.ExpField);
  const int current = FieldInt(exp);
  // With expiries 100 and 200, a line already at 200 keeps it, while a line at 0 is refused as
  // ambiguous. With 100 alone, a line at 0 or 200 moves to 100.
  const bool named = std::find(expiries.begin(), expiries.end(), current) != expiries.end();
  if (expiries.size() > 1 && !named) refuseShared(id, item, form);
  batch.setAsString(typed);
  const int expiry = named ? current : expiries.front();
  // An expiry that already matches is not written again; a null one is written even when it reads
  // as the same number.
  if (current != expiry || exp.IsNull()) exp.setAsInteger(expiry);
  if (!rule.TakePrice) return;
  // Without a unit there is no price to look up, and the batch and expiry already taken stay.
  const int unit = FieldInt(line.FieldByName("Unit_id"));
  if (unit <= 0) return;
  Currency purch, sales;
  GetItemPrices(item, unit, id, expiry, purch, sales);
  if (sales > Currency{}) line.FieldByName("Price").setAsCurrency(sales);
}

}  // namespace documents
