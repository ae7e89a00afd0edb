/*
 * Composes the purchase notice for a web booking in the session language. OrderMail checks the
 * settings and the customer's address first, and only then has BookedLines read the items and
 * OrderMailBody write the text. An empty `to` in the result tells the caller that there is nothing
 * to send.
 */
#include "webshop/OrderMail.h"

#include <vector>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/Connection.h"
#include "webshop/ShopSession.h"

namespace webshop {

namespace {
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // A text of blanks only gives an empty result; without this test substr would throw on npos.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
}  // namespace

std::string OrderMailSubject() { return LangText("طلب شراء", "Purchase Order"); }

std::string OrderMailBody(int number, const std::vector<std::string>& lines) {
  const std::string n = std::to_string(number);
  std::string list;
  // Each line brings its own line break, so an empty list leaves the number followed directly by
  // the thanks.
  for (const std::string& l : lines) list += l + "\r\n";
  return LangText("عزيزى :\r\nشكرا لاختياركم موقعنا \r\nتم اصدار فاتورة شراء رقم :" + n + "\r\n" + list + "وشكرا",
                  "Dear :\r\nThanks for choosing our website\r\nPurchase order released no :" + n + "\r\n" + list +
                      "Thanks");
}

std::vector<std::string> BookedLines(int store, int number) {
  // Per item and unit, as the booking holds them (one line per batch).
  auto r = ShopConn().Db()->query(
      "Select Items.Name_a, Items.Name_e, LUnit.Name_a, LUnit.Name_e, Sum(Trans_b.Qty) From Trans_b "
      "Left Join Items On Items.Item_id = Trans_b.Item_id Left Join LUnit On LUnit.Item_id = Trans_b.Unit_id "
      "Where Trans_b.Store_id = ? And Trans_b.Trans_type = 9 And Trans_b.Trans_id = ? And Trans_b.Deleted = 0 "
      "Group By Trans_b.Item_id, Trans_b.Unit_id, Items.Name_a, Items.Name_e, LUnit.Name_a, LUnit.Name_e "
      "Order By Min(Trans_b.Row_id)",
      {store, number});
  std::vector<std::string> lines;
  if (!r.ok) return lines;
  // The query has already added up the batches: 2 and 3 of the same item and unit arrive as one
  // row with 5.
  for (const auto& row : r.rows)
    lines.push_back(LangText(row[0].AsString(), row[1].AsString()) + ": " + row[4].AsCurrency().toString() + " " +
                    LangText(row[2].AsString(), row[3].AsString()));
  return lines;
}

sys::TMailMessage OrderMail(int customerId, int store, int number) {
  sys::TMailMessage m;
  const TUniMainModule* module = UniMainModule();
  const TAppSetupDataRec* setup = module && module->SetupData ? module->SetupData.get() : nullptr;
  // From here to the address check, an early return hands back m with `to` still empty.
  if (!setup || !setup->AllowMailSender) return m;
  auto r = ShopConn().Db()->query("Select EMail, Cust_name, Cust_nameE From Customers Where Cust_id = ?", {customerId});
  const std::string to = r.ok && !r.rows.empty() ? trim(r.rows[0][0].AsString()) : std::string();
  // A failed query and an unknown customer also end here, so the first row can be read below
  // without another check.
  if (to.empty()) return m;
  m.toName = trim(LangText(r.rows[0][1].AsString(), r.rows[0][2].AsString()));
  // The server, the sender and the copies are taken from the settings when it is sent.
  m.to = to;
  m.subject = OrderMailSubject();
  m.body = OrderMailBody(number, BookedLines(store, number));
  return m;
}

}  // namespace webshop
