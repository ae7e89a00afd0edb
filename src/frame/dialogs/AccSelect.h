#pragma once
// The account picker of the accounting database: the accounts of one firm and fiscal
// year as a tree (by parent account, in account-code order); OK accepts a sub-account (a
// node without children) and hands its id to the callback. Only with the accounting link
// switched on; the accounting database is ConnAccount of the session, opened on first
// use from the AccountsPath setting (an SQLite file, or a PostgreSQL conninfo).
#include <functional>
#include <memory>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/db/Money.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class Tree;
struct TreeNode;
}  // namespace ui
class Tx11AdoConnection;

class TAccSelect;
// Receives the picker and the modal result (1 OK, 2 Cancel); on 1 read SelAcc_id.
using TAccSelectCallback = std::function<void(TAccSelect& Form, int ModalResult)>;

class TAccSelect : public ui::Form {
 public:
  TAccSelect();
  ~TAccSelect() override;

  int Firm_id = 0, Year_id = 0;
  int TypeLow = 1, TypeHigh = 4;
  Currency SelAcc_id;        // 0 = none
  bool SelectMain = false;   // ask for a main account instead of a sub-account
  Tx60MsgHolder Fx;

  // The list statement of the opening.
  std::string ListSQL() const;
  // Reads the accounts on Conn and builds the tree. False when the query failed (shown).
  bool LoadAccounts(Tx11AdoConnection& Conn);
  ui::Tree& AccountsTree() const { return *tv1_; }
  // Selects the node of that account; false when it is not in the tree.
  bool SelectAccount(Currency Acc_id);

 private:
  void okClicked();
  void search();
  std::unique_ptr<db::Dataset> accounts_;
  ui::Tree* tv1_ = nullptr;
};

// The accounting database of the session: ConnAccount when it is open, else opened from
// the settings' AccountsPath (and kept in ConnAccount). Null with the reason in Why (in
// the session's language) when none is configured or it cannot be opened.
Tx11AdoConnection* SessionAccountsConnection(std::string& Why);

// Opens the picker on the accounts of Firm_id and Year_id. With the accounting link off
// it does nothing; with the link on and no accounting database it says so. Returns 0: the
// choice reaches the caller through Callback.
int ShowAccSelect(TAccSelectCallback Callback, int Firm_id, int Year_id, Currency Acc_id);
