#pragma once
// The stores each staff user may work in (table Stores_user): what the store choice after
// login offers, and what the allowed-stores screen maintains. Answers never throw: a
// failed statement gives false or an empty list, with the reason in the connection's
// ErrorMessage.
#include <string>
#include <vector>

class Tx11AdoConnection;

struct TAllowedStore {
  int Store_id = 0;
  std::string Store_name;   // Arabic
  std::string Store_nameE;  // English
  bool operator==(const TAllowedStore&) const = default;
};

// The stores allowed to the user, by Store_id.
std::vector<TAllowedStore> AllowedStores(Tx11AdoConnection& Conn, int User_id);
// The stores not allowed to the user, by Store_id.
std::vector<TAllowedStore> StoresNotAllowed(Tx11AdoConnection& Conn, int User_id);
bool IsStoreAllowed(Tx11AdoConnection& Conn, int User_id, int Store_id);
// Allowing a store twice is refused by the table's key (false).
bool AllowStore(Tx11AdoConnection& Conn, int User_id, int Store_id);
bool RemoveAllowedStore(Tx11AdoConnection& Conn, int User_id, int Store_id);
bool ClearAllowedStores(Tx11AdoConnection& Conn, int User_id);

// The same on the current session's connection (empty / false without one).
std::vector<TAllowedStore> SessionAllowedStores(int User_id);
