#pragma once
// The allowed-stores screen: the users (groups too), and for the selected user the stores
// not yet allowed and the stores allowed, with buttons to allow one, remove one or remove
// all. Registered as the action "StoresAllowed" with the screen key "Stores_Allowed".
#include <memory>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "platform/ui/Form.h"

namespace ui {
class DBGrid;
class Button;
class Label;
}  // namespace ui

class TStoresAllowed : public ui::Form {
 public:
  TStoresAllowed();
  ~TStoresAllowed() override;

  std::unique_ptr<Tx60ADODataSet> db1;  // users
  std::unique_ptr<Tx60ADODataSet> db2;  // stores not allowed to the selected user
  std::unique_ptr<Tx60ADODataSet> db3;  // stores allowed to the selected user

  ui::DBGrid* grdUsers = nullptr;
  ui::DBGrid* grdStores = nullptr;
  ui::DBGrid* grdAllowed = nullptr;
  ui::Label* lblUser = nullptr;
  ui::Button* btnAdd = nullptr;
  ui::Button* btnDel = nullptr;
  ui::Button* btnClear = nullptr;
  ui::Button* btnClose = nullptr;

  // The selected user's id (0 when none).
  int SelectedUserId() const;
  // Reloads both store lists for the selected user.
  void ReloadStores();

 private:
  void openUsers();
  void updateButtons();
  void btnAddClick();
  void btnDelClick();
  void btnClearClick();
};

// Brings an open allowed-stores screen to the front, or shows the session's instance.
void ShowStoresAllowed();
// Registers the action and the screen key (once, at program start).
void RegisterStoresAllowed();
