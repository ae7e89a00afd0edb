#pragma once
// The web customer's login. The user name is looked up letter-coded, as it is stored, and
// the password checked against its hash off the session's thread. Only a customer whose
// login is enabled, who is approved and active and whose account has not expired logs in;
// failures are counted and slowed by the same throttle as the staff's logins. A customer
// who logs in gets a session user with ISCustomer set, the customer's number as User_ID,
// the stored user name and the favourite store; that user holds no staff right.
#include <optional>
#include <string>

#include "frame/security/PasswordHash.h"
#include "platform/ui/Form.h"

namespace ui {
class Edit;
}

namespace webshop {

struct TCustomerAccount {
  bool found = false;
  int Cust_id = 0;
  std::string User_name;  // as stored (letter-coded)
  std::string stored;     // the stored password
  bool mayLogIn = false;  // enabled, approved, active and not expired on the day asked
  int Favourite_Store_id = 0;
};

// The customer row of a typed user name on a day (yyyymmdd).
TCustomerAccount ReadCustomerAccount(const std::string& userName, int today);
// The password against the stored hash; as slow for a name that does not exist.
PasswordCheck VerifyCustomerPassword(const TCustomerAccount& account, const std::string& password);
// Makes the customer the session's user.
void LogInCustomer(const TCustomerAccount& account);

}  // namespace webshop

class TShopLogin : public ui::Form {
 public:
  TShopLogin();
  ui::Edit* XUserName = nullptr;
  ui::Edit* XPassword = nullptr;
  void btnOkClick();

 private:
  void checked(const webshop::TCustomerAccount& account, const std::string& name, const std::string& password,
               std::optional<PasswordCheck> check);
  bool checking_ = false;
};

// Shows the login; done receives 1 when a customer logged in.
void ShowShopLogin();
