/*
 * Answers the shop pages' questions from the session's main module: who the customer is, which
 * connection and store to use, how money reads. ShopCustomer goes by the ISCustomer flag of
 * UserInfo, and ShopStoreId builds on it. ShopConn opens the database on first use, so a page can
 * call it without preparing anything but must expect it to end the event with an error.
 */
#include "webshop/ShopSession.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/mainform/SessionDatabase.h"
#include "platform/ui/Log.h"
#include "platform/ui/Session.h"
#include "webshop/ShopLogin.h"
#include "webshop/ShopStart.h"

namespace webshop {

const TzSecUserInfo* ShopCustomer() {
  const TUniMainModule* m = UniMainModule();
  return m && m->UserInfo && m->UserInfo->ISCustomer ? m->UserInfo.get() : nullptr;
}

Tx11AdoConnection& ShopConn() {
  TUniMainModule* m = UniMainModule();
  // A visitor's session opens the database with its first page.
  if (m && (!m->Conn || !m->Conn->Connected())) {
    const schema::Outcome opened = OpenSessionDatabase();
    if (!opened.ok) RaiseError(opened.Text(SessionIsRTL()));
  }
  // Catches a session without a main module and an opening that left no usable connection; ending
  // the event here is what keeps the dereference below valid.
  if (!m || !m->Conn || !m->Conn->Db())
    RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "The database is not connected."));
  return *m->Conn;
}

int ShopStoreId() {
  if (const TzSecUserInfo* c = ShopCustomer()) return c->Favourite_Store_id;
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? static_cast<int>(StrToIntDef0(m->SetupData->WebDStoreNo)) : 0;
}

std::string MoneyText(Currency value) { return value.toString(); }

std::string CurrencyName() { return LangText("ريال", "SAR"); }

void RefreshCart() {
  ui::Session* s = ui::Session::current();
  if (!s) return;
  // A closed page can still be found by its type, hence the closed() test. Without an open start
  // page nothing happens, so any page may call this.
  if (auto* start = dynamic_cast<TShopStart*>(s->formOfType(typeid(TShopStart))); start && !start->closed())
    start->RefreshButtons();
}

void AskCustomerLogin() { ShowShopLogin(); }

std::string DatabaseFailureText(const std::string& error) {
  ui::LogLine("Web shop: the database refused a statement: " + error);
  return LangText("تعذر حفظ ذلك في قاعدة البيانات، ولم يتغير شيء.",
                  "The database could not take this; nothing was changed.");
}

}  // namespace webshop
