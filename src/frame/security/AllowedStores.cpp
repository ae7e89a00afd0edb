/*
 * Reads and changes which stores a user may work with, held as user and store pairs in
 * Stores_user. Both listing queries go through one reader, and the changes go through ExecInUnit,
 * whose result is passed back to the caller.
 */
#include "frame/security/AllowedStores.h"

#include <memory>

#include "foundation/ado/Tx11AdoConnection.h"
#include "frame/data/SessionConn.h"
#include "frame/security/UnitExec.h"
#include "platform/db/Dataset.h"

namespace {

// The query must take the user as its only parameter and return Store_id, Store_name and
// Store_nameE.
std::vector<TAllowedStore> ReadStores(Tx11AdoConnection& Conn, const std::string& sql, int User_id) {
  std::vector<TAllowedStore> out;
  auto ds = Conn.OpenRecordSet(sql, true, {User_id});
  // A recordset that did not open gives an empty list, which the caller cannot tell from a user
  // without stores.
  if (!ds) return out;
  for (ds->First(); !ds->Eof(); ds->Next())
    out.push_back({static_cast<int>(ds->FieldByName("Store_id").AsInteger()),
                   ds->FieldByName("Store_name").AsString(), ds->FieldByName("Store_nameE").AsString()});
  return out;
}

}  // namespace

// The left join keeps a pair whose store is absent from Stores, so its id is still listed.
std::vector<TAllowedStore> AllowedStores(Tx11AdoConnection& Conn, int User_id) {
  return ReadStores(Conn,
                    "Select Stores_user.Store_id, Stores.Store_name, Stores.Store_nameE From Stores_user "
                    "Left Join Stores On Stores_user.Store_id = Stores.Store_id "
                    "Where Stores_user.User_id = ? Order By Stores_user.Store_id",
                    User_id);
}

// Starts from Stores, so it offers only stores that exist there.
std::vector<TAllowedStore> StoresNotAllowed(Tx11AdoConnection& Conn, int User_id) {
  return ReadStores(Conn,
                    "Select Store_id, Store_name, Store_nameE From Stores Where Not Exists "
                    "(Select * From Stores_user Where (Stores.Store_id = Stores_user.Store_id) And (User_id = ?)) "
                    "Order By Store_id",
                    User_id);
}

bool IsStoreAllowed(Tx11AdoConnection& Conn, int User_id, int Store_id) {
  return Conn.DCount("Stores_user", "(User_id = ?) And (Store_id = ?)", {User_id, Store_id}) > 0;
}

bool AllowStore(Tx11AdoConnection& Conn, int User_id, int Store_id) {
  return ExecInUnit(Conn, "Insert Into Stores_user (User_id, Store_id) Values (?, ?)", {User_id, Store_id});
}

bool RemoveAllowedStore(Tx11AdoConnection& Conn, int User_id, int Store_id) {
  // Both conditions are needed: without the store, every pair of the user would go, as in
  // ClearAllowedStores.
  return ExecInUnit(Conn, "Delete From Stores_user Where (User_id = ?) And (Store_id = ?)", {User_id, Store_id});
}

bool ClearAllowedStores(Tx11AdoConnection& Conn, int User_id) {
  return ExecInUnit(Conn, "Delete From Stores_user Where User_id = ?", {User_id});
}

std::vector<TAllowedStore> SessionAllowedStores(int User_id) {
  Tx11AdoConnection* c = SessionConn();
  // Without a session connection the list is empty, so no store counts as allowed.
  return c ? AllowedStores(*c, User_id) : std::vector<TAllowedStore>{};
}
