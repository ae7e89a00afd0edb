#include "webshop/OrderMail.h"

#include <optional>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/Connection.h"
#include "platform/ui/Log.h"
#include "platform/ui/Session.h"
#include "webshop/ShopSession.h"

namespace webshop {

namespace {
// The event does not wait for the mail; the mail itself gives up after this long.
constexpr int kMailSeconds = 20;

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
}  // namespace

std::string OrderMailSubject() { return LangText("طلب شراء", "Purchase Order"); }

std::string OrderMailBody(int number) {
  const std::string n = std::to_string(number);
  return LangText("عزيزى :\r\nشكرا لاختياركم موقعنا \r\nتم اصدار فاتورة شراء رقم :" + n + "\r\nوشكرا",
                  "Dear :\r\nThanks for choosing our website\r\nPurchase order released no :" + n + "\r\nThanks");
}

sys::TMailMessage OrderMail(int customerId, int number) {
  sys::TMailMessage m;
  const TUniMainModule* module = UniMainModule();
  const TAppSetupDataRec* setup = module && module->SetupData ? module->SetupData.get() : nullptr;
  if (!setup || !setup->AllowMailSender) return m;
  auto r = ShopConn().Db()->query("Select EMail From Customers Where Cust_id = ?", {customerId});
  const std::string to = r.ok && !r.rows.empty() ? trim(r.rows[0][0].AsString()) : std::string();
  if (to.empty()) return m;
  m.host = setup->MailHost;
  m.port = setup->MailPort > 0 ? setup->MailPort : 587;
  m.from = setup->MailSenderAdress;
  m.password = setup->MailSenderPassword;
  m.to = to;
  m.cc = setup->MailCC;
  m.bcc = setup->MailBCC;
  m.subject = OrderMailSubject();
  m.body = OrderMailBody(number);
  m.timeoutSeconds = kMailSeconds;
  return m;
}

void SendOrderMail(const sys::TMailMessage& message, int number) {
  if (message.to.empty()) return;
  const std::string what = "order mail of booking " + std::to_string(number);
  ui::Session* s = ui::Session::current();
  if (!s) {
    const std::string failed = sys::SendMail(message);
    if (!failed.empty()) ui::LogLine("The " + what + " was not sent: " + failed);
    return;
  }
  s->offload<std::string>([message] { return sys::SendMail(message); },
                          [what](std::optional<std::string> failed) {
                            if (!failed)
                              ui::LogLine("The " + what + " was not sent: the mail client failed");
                            else if (!failed->empty())
                              ui::LogLine("The " + what + " was not sent: " + *failed);
                          });
}

}  // namespace webshop
