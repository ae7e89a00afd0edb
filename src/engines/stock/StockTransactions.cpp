#include "engines/stock/StockTransactions.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engines/stock/FieldCalls.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/StockInternal.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "foundation/routines/DatabaseReadError.h"

namespace {

TTStock& Engine() {
  TTStock* e = SessionStock();
  if (!e) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  return *e;
}

// The document's lines in Row_id order, of one store when store is given; a failure to
// read them is shown and ends the event.
std::unique_ptr<db::Dataset> Lines(TTStock& e, int type, int id, std::optional<int> store = std::nullopt) {
  auto ds = store ? e.DBStockCon.OpenRecordSet("SELECT * FROM Trans_b WHERE Trans_type = ? AND Trans_id = ? AND "
                                               "Store_id = ? ORDER BY Row_id",
                                               true, {type, id, *store})
                  : e.DBStockCon.OpenRecordSet(
                        "SELECT * FROM Trans_b WHERE Trans_type = ? AND Trans_id = ? ORDER BY Row_id", true, {type, id});
  if (!ds) RaiseDatabaseReadError(e.DBStockCon.ErrorMessage, {});
  return ds;
}

// Runs body under one savepoint of the engine's connection: when it refuses (aborting the
// event) or fails, every line done before is undone with it.
template <class F>
bool WholeDocument(TTStock& e, F&& body) {
  TStockCall call(e);
  if (!call.begun()) RaiseError(e.ErrorMessage());
  body();
  if (!call.commit()) RaiseError(e.ErrorMessage());
  return true;
}

}  // namespace

bool ChangeTransTypeAndId(ui::Form*, int OldType, int OldId, int Store_id, int NewType, int NewId, bool Postponed) {
  TTStock* e = SessionStock();
  if (!e) return false;
  TStockCall call(*e);
  if (!call.begun()) return false;
  db::Connection& c = e->Db();
  const db::Params p{NewType, NewId, OldId, OldType, Store_id};
  if (!c.exec(std::string("UPDATE Trans_a SET Trans_type = ?, Trans_id = ?, Postponed = ") + (Postponed ? "1" : "0") +
                  " WHERE Trans_id = ? AND Trans_type = ? AND Store_id = ?",
              p) ||
      !c.exec("UPDATE Trans_b SET Trans_type = ?, Trans_id = ? WHERE Trans_id = ? AND Trans_type = ? AND Store_id = ?", p)) {
    e->ErrorMsg = c.lastError();
    return false;
  }
  return call.commit();
}

bool ValidateBeforeOut(ui::Form*, int Trans_type, int Trans_id, bool ShowMsg) {
  TTStock& e = Engine();
  auto ds = Lines(e, Trans_type, Trans_id);
  // Demand per batch row over all lines, in the order the rows are first needed. Kits
  // are taken apart into their components by the engine's own check, line by line, so
  // here each line's (kit or plain) demand is added to its own key.
  using Key = std::tuple<int, std::string, int, int>;
  struct Demand {
    int type = 0;
    Currency in, out;
  };
  std::vector<Key> order;
  std::map<Key, Demand> demand;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    const Key k{static_cast<int>(ds->FieldByName("Store_id").AsInteger()), ds->FieldByName("Item_id").AsString(),
                static_cast<int>(ds->FieldByName("Batch_id").AsInteger()),
                static_cast<int>(ds->FieldByName("Exp_date").AsInteger())};
    auto [it, fresh] = demand.try_emplace(k);
    if (fresh) {
      order.push_back(k);
      it->second.type = static_cast<int>(ds->FieldByName("Trans_type").AsInteger());
    }
    it->second.in -= ds->FieldByName("Qty_in").AsCurrency();
    it->second.out += ds->FieldByName("Qty_out").AsCurrency();
  }
  // Kit and plain lines can also draw on one component batch: add the components' demand
  // to their own keys before comparing.
  std::map<Key, Demand> total;
  std::vector<Key> totalOrder;
  std::function<void(const Key&, const Demand&, int)> spread = [&](const Key& k, const Demand& d, int depth) {
    const auto& [store, item, batch, exp] = k;
    const bool kitMoves = d.type == 2 || d.type == 3 || d.type == 6 || d.type == 7 || d.type == 11;
    if (kitMoves && depth <= TTStock::kMaxKitDepth && stockdb::IsKit(e.Db(), item)) {
      std::vector<TKitPart> parts;
      stockdb::KitParts(e.Db(), item, parts);
      for (const auto& p : parts) spread({store, p.Asm_id, batch, exp}, {d.type, d.in, d.out.mul(p.Qty)}, depth + 1);
      return;
    }
    auto [it, fresh] = total.try_emplace(k, Demand{d.type, {}, {}});
    if (fresh) totalOrder.push_back(k);
    it->second.in += d.in;
    it->second.out += d.out;
  };
  for (const Key& k : order) spread(k, demand[k], 0);
  for (const Key& k : totalOrder) {
    const auto& [store, item, batch, exp] = k;
    const Demand& d = total[k];
    if (e.ValidateItemStock(item, store, batch, exp, d.type, d.in, d.out, false)) continue;
    if (!ShowMsg) return false;
    RaiseError(TStockText::BalanceRefusal(e, item, e.GetCurrentItemAmount(item, store, batch, exp)));
  }
  return true;
}

bool AddBillToStock(ui::Form*, int Trans_type, int Trans_id, int Store_id, bool Add) {
  TTStock& e = Engine();
  auto ds = Lines(e, Trans_type, Trans_id, Store_id);
  return WholeDocument(e, [&] {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      const Currency q = Add ? ds->FieldByName("Qty_in").AsCurrency() : -ds->FieldByName("Qty_in").AsCurrency();
      AddToStockFields(ds->FieldByName("Store_id"), ds->FieldByName("Item_id"), ds->FieldByName("Batch_id"),
                       ds->FieldByName("Exp_date"), ds->FieldByName("Unit_id"),
                       ds->FieldByName("Unit_qty").AsCurrency(), q, Currency{}, false);
      UpdateItemLedgerFromFields(ds->FieldByName("Store_id"), ds->FieldByName("Item_id"),
                                 ds->FieldByName("Trans_date"), q, Currency{}, false);
      const db::Field& order = ds->FieldByName("Serial_id");
      if (!order.IsNull() && order.AsInteger() > 0 &&
          !UpdatePurchaseOrderFields(ds->FieldByName("Store_id"), order, ds->FieldByName("Item_id"), false, q))
        RaiseError(e.ErrorMessage());
    }
  });
}

bool OutBillFromStock(ui::Form*, int Trans_type, int Trans_id, bool Out) {
  TTStock& e = Engine();
  auto ds = Lines(e, Trans_type, Trans_id);
  return WholeDocument(e, [&] {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      const Currency q = Out ? ds->FieldByName("Qty_out").AsCurrency() : -ds->FieldByName("Qty_out").AsCurrency();
      OutFromStockFields(ds->FieldByName("Store_id"), ds->FieldByName("Item_id"), ds->FieldByName("Batch_id"),
                         ds->FieldByName("Exp_date"), ds->FieldByName("Unit_id"),
                         ds->FieldByName("Unit_qty").AsCurrency(), q, false);
      UpdateItemLedgerFromFields(ds->FieldByName("Store_id"), ds->FieldByName("Item_id"),
                                 ds->FieldByName("Trans_date"), Currency{}, q, false);
    }
  });
}
