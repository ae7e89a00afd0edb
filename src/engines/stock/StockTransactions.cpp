#include "engines/stock/StockTransactions.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engines/stock/FieldCalls.h"
#include "engines/stock/KitCost.h"
#include "engines/stock/KitLine.h"
#include "engines/stock/KitNeed.h"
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
      !c.exec("UPDATE Trans_b SET Trans_type = ?, Trans_id = ? WHERE Trans_id = ? AND Trans_type = ? AND Store_id = ?", p) ||
      // What its kits' lines took of their parts goes with the lines.
      !c.exec("UPDATE Trans_kit_parts SET Trans_type = ?, Trans_id = ? WHERE Trans_id = ? AND Trans_type = ? AND "
              "Store_id = ? AND Till = 0",
              p)) {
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
  // A kit's parts leave their own batches, first to expire first, whatever the kit line's
  // batch: what the kits need of a part is held against all the store holds of it, less
  // what the plain lines take of it on their batches.
  struct KitNeed {
    std::string kit;  // the first kit that needs the part, named in a refusal
    Currency qty;
  };
  std::map<std::pair<int, std::string>, KitNeed> kitNeeds;
  std::vector<std::pair<int, std::string>> kitOrder;
  std::vector<Key> plain;
  for (const Key& k : order) {
    const auto& [store, item, batch, exp] = k;
    const Demand& d = demand[k];
    const bool kitMoves = d.type == 2 || d.type == 3 || d.type == 6 || d.type == 7 || d.type == 11;
    if (!kitMoves || !stockdb::IsKit(e.Db(), item)) {
      plain.push_back(k);
      continue;
    }
    if (d.out <= Currency{}) continue;
    std::vector<TPartNeed> needs;
    if (!ReadStockNeed(e, item, d.out, needs)) RaiseError(e.ErrorMessage());
    for (const TPartNeed& n : needs) {
      auto [it, fresh] = kitNeeds.try_emplace({store, n.Item_id}, KitNeed{item, {}});
      if (fresh) kitOrder.push_back({store, n.Item_id});
      it->second.qty += n.Qty;
    }
  }
  for (const Key& k : plain) {
    const auto& [store, item, batch, exp] = k;
    const Demand& d = demand[k];
    if (e.ValidateItemStock(item, store, batch, exp, d.type, d.in, d.out, false)) continue;
    if (!ShowMsg) return false;
    RaiseError(TStockText::BalanceRefusal(e, item, e.GetCurrentItemAmount(item, store, batch, exp)));
  }
  for (const auto& sp : kitOrder) {
    const auto& [store, part] = sp;
    const KitNeed& need = kitNeeds[sp];
    std::vector<TPartTake> takes;
    Currency held;
    if (!PartTakes(e.Db(), store, part, need.qty, takes, held))
      RaiseDatabaseReadError(e.Db().lastError(), "Items_stock");
    for (const Key& k : plain)
      if (std::get<0>(k) == store && std::get<1>(k) == part) held -= demand[k].out - demand[k].in;
    if (held >= need.qty) continue;
    if (!ShowMsg) return false;
    RaiseError(KitPartShortText(e, need.kit, part, need.qty, held > Currency{} ? held : Currency{}));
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
      // A kit's line takes its parts from their own batches and keeps what it took with
      // the line, its parts' months moved with them; a plain line is untouched by this.
      const TKitLineScope kitLine({false, static_cast<int>(ds->FieldByName("Store_id").AsInteger()), Trans_type, 0,
                                   Trans_id, static_cast<int>(ds->FieldByName("Row_id").AsInteger())},
                                  static_cast<int>(ds->FieldByName("Trans_date").AsInteger()));
      OutFromStockFields(ds->FieldByName("Store_id"), ds->FieldByName("Item_id"), ds->FieldByName("Batch_id"),
                         ds->FieldByName("Exp_date"), ds->FieldByName("Unit_id"),
                         ds->FieldByName("Unit_qty").AsCurrency(), q, false);
      UpdateItemLedgerFromFields(ds->FieldByName("Store_id"), ds->FieldByName("Item_id"),
                                 ds->FieldByName("Trans_date"), Currency{}, q, false);
    }
  });
}
