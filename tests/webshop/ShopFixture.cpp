/*
 * Builds the state that the shop tests start from. The constructor registers the pages, resets the
 * shared registration throttle and sets the sales tax; a test then adds rows through the methods
 * that insert, and chooses who is logged in through those that replace the session's UserInfo.
 * Those put the user in place directly, without the login page and its checks.
 */
#include "ShopFixture.h"

#include "foundation/library/LetterCode.h"
#include "frame/security/PasswordHash.h"
#include "webshop/RegistrationThrottle.h"
#include "webshop/WebShopScreens.h"

namespace shoptest {

namespace {
// The static is initialized once per process, so the pages are registered a single time however
// many Shops are built.
void RegisterOnce() {
  static const bool done = [] {
    RegisterWebShop();
    return true;
  }();
  (void)done;
}
}  // namespace

Shop::Shop(settingstest::Engine e, bool arabic) : s(e, {.arabic = arabic}) {
  RegisterOnce();
  // Every test starts with no registrations counted for its address.
  RegistrationThrottle().Reset();
  RegistrationThrottle().SetPerHour(TRegistrationThrottle::kPerHour);
  // An engine that cannot be reached leaves the Shop half built, so a test must ask available()
  // before using it.
  if (!available()) return;
  module().StockAdm = std::make_shared<TTStock>(*module().Conn);
  // 15 % sales tax, also for the pages that read the settings again.
  s.exec("Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) Values "
         "(252, 'SalesTax', '15', 0, 0)");
  setup().SalesTax = Currency::fromInt(15);
}

void Shop::visitor() { module().UserInfo.reset(); }

void Shop::staff(std::vector<TzSecUsersFormPreviliges> rights) {
  auto u = std::make_shared<TzSecUserInfo>();
  u->User_ID = 2;
  u->Parent_ID = 1;
  u->UserRights = std::move(rights);
  module().UserInfo = u;
}

void Shop::customer(int id, int store) {
  auto u = std::make_shared<TzSecUserInfo>();
  u->ISCustomer = true;
  u->User_ID = id;
  u->Favourite_Store_id = store;
  module().UserInfo = u;
}

void Shop::items() {
  s.exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (1, 'الرئيسي', 'Main'), (2, 'الفرع', 'Branch')");
  s.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'حبة', 'Piece'), (2, 'علبة', 'Box')");
  s.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, WebSitePrice, Visible_inWebPage, WebSiteShotDesc) Values "
         "('P1', 'بنادول', 'Panadol', 1, 10, 1, 'Pain relief'), ('P2', 'فيتامين', 'Vitamin', 1, 100, 1, '')");
  s.exec("Insert Into Items_units (Item_id, Unit_id, Qty, Price) Values ('P1', 1, 1, 10), ('P1', 2, 12, 0), "
         "('P2', 1, 1, 100)");
}

// The quantity is given as text and must parse as a Currency, since the result is dereferenced
// unchecked.
void Shop::stock(int store, const std::string& item, const std::string& qty, int batch) {
  s.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values (?, ?, ?, 0, ?, 0)",
         {store, item, batch, db::Value(*Currency::parse(qty))});
}

// The login is stored as the login page looks it up, letter-coded and hashed. An expireDate of 0
// also clears the Expires flag, so the account has no end date.
void Shop::customerRow(int id, const std::string& name, const std::string& user, bool enabled, bool approved,
                       bool active, int expireDate) {
  s.exec("Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, EMail, User_name, User_pass, EnableLogin, "
         "Approved, Is_active, Expires, Expire_date, Favourite_Store_id) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
         {id, std::to_string(id), name, name, user + "@example.test", *StrToLetterHex(user), HashPassword("pass-1234"),
          enabled ? 1 : 0, approved ? 1 : 0, active ? 1 : 0, expireDate > 0 ? 1 : 0, expireDate});
}

}  // namespace shoptest
