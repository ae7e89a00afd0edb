/*
 * Ties the shop to the rest of the program: RegisterWebShop enters its pages and screens in the
 * registries, and InstallShopEntry wraps the session manager's start hook. The start page's
 * buttons call some of these names, so a name changed here must change there too.
 */
#include "webshop/WebShopScreens.h"

#include <utility>

#include "frame/security/Registries.h"
#include "platform/ui/SessionManager.h"
#include "webshop/CartForm.h"
#include "webshop/CartPayment.h"
#include "webshop/CustRegEdit.h"
#include "webshop/DeliveryBoard.h"
#include "webshop/OrderListsEdit.h"
#include "webshop/ShopStart.h"

void RegisterWebShop() {
  RegisterCustomerProc("CusTReguniEdit", [] { ShowCustRegEdit(); });
  RegisterCustomerProc("CartListInvoice", [] { ShowCartForm(); });
  RegisterCustomerProc("CartPayMentList", [] { ShowCartPayment(); });
  RegisterCustomerProc("OrderListsEditC", [] { ShowOrderListsEdit(); });
  RegisterProc("BookCustomersDeliveryList", [] { ShowDeliveryList(); });
  RegisterScreen("Book_Edit", "Book Customers Delivery List", "سند حجز أصناف");
  RegisterScreen("Cust_REg_Edit", "New Customer registration ", "تسجيل عميل جديد");
  RegisterScreen("Rep442_1_Booking_Site", "Web booking", "حجز الموقع");
}

void InstallShopEntry(ui::SessionManager& sessions) {
  // The hook found now is kept as the fallback for other entries, so this must run after that hook
  // has been installed.
  auto before = sessions.startHook();
  sessions.setStartHook([before = std::move(before)](ui::Session& s) {
    if (s.entry() == "shop") {
      ShowShopStart();
      return;
    }
    if (before) before(s);
  });
}
