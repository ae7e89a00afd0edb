// The methods every main stock serves to its branches.
#include "foundation/schema/SchemaVersion.h"
#include "mainlink/MainStockService.h"
#include "mainlink/ServedCall.h"
#include "platform/db/Connection.h"

namespace {

// TMethodAdmin.GetVersion: the version of this main stock's database.
void GetVersion(TServedCall& call) {
  call.SetResult(schema::ReadSettingText(call.Db(), schema::kVersionSettingId, schema::kSchemaVersion));
}

// TMethodAdmin.GetStoresList: every store with both names and its main and expiry flags
// (a flag is on when it is not 0: older rows may hold -1).
void GetStoresList(TServedCall& call) {
  auto r = call.Db().query(
      "Select Store_id, Store_name, Store_nameE, Is_Main_store, Is_Expiry_store From Stores Order By Store_id");
  if (!r.ok)
    throw EServedRefusal{500, "تعذرت قراءة المستودعات.", "The stores could not be read."};
  nlohmann::json list = nlohmann::json::array();
  for (const auto& row : r.rows)
    list.push_back({{"Store_id", row[0].AsInteger()},
                    {"Store_name", row[1].AsString()},
                    {"Store_nameE", row[2].AsString()},
                    {"Is_Main_store", row[3].AsInteger() != 0},
                    {"Is_Expiry_store", row[4].AsInteger() != 0}});
  call.SetResult(std::move(list));
}

}  // namespace

void ServeLinkMethods(TMainStockService& service) {
  service.Serve("TMethodAdmin.GetVersion", GetVersion);
  service.Serve("TMethodAdmin.GetStoresList", GetStoresList);
}
