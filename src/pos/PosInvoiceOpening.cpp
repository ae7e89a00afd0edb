// Opening the till at the session's terminal: one till per terminal, a terminal freed when
// the browser of its till has gone, and the takeover of a till left idle in another session.
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Permissions.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "pos/PosInvoice.h"
#include "pos/TerminalClaims.h"
#include "pos/UnpaidSales.h"

namespace {

int terminal() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData->POSNo : 0;
}

std::string withTerminal(const std::string& text, int pos) { return ReplaceStr(text, "@1", std::to_string(pos), 0); }

void refuseBusy(int pos) {
  ShowErrorMsg(nullptr, withTerminal(LangText("نقطة البيع (@1) مفتوحة في جلسة أخرى. أغلق شاشة البيع هناك أو اختر نقطة بيع أخرى من الأدوات > الاعدادات، نقطة البيع. إذا أُغلق متصفحها فستتحرر نقطة البيع خلال دقيقة.",
                                              "The POS terminal (@1) is in use by another session. Close its till there, or choose another terminal in Tools > Options, POS. If its browser was closed, the terminal is free within a minute."),
                                     pos));
}

// Shows the till holding the terminal of the claim. A terminal taken from another session:
// that session's till closes (as its next event) and this one goes on with its invoice.
void showTill(const pos::TTerminalClaim& claim, const pos::TClaimAnswer& taken) {
  TPosInvoice* f = ShowDocumentScreen<TPosInvoice>(false);
  if (!f) {
    pos::ReleaseTerminal(claim);
    return;
  }
  f->HoldTerminal(claim);
  f->SetInvoiceToShow(0);
  if (taken.FromOther()) {
    if (const std::shared_ptr<ui::Session> from = taken.HolderSession.lock()) {
      const std::string byUser = claim.UserName;
      from->post([byUser] {
        TPosInvoice* till = OpenDocumentScreen<TPosInvoice>();
        if (till && !pos::HoldsTerminal(till->Terminal())) till->TakenOver(byUser);
      });
    }
    f->TakeUpInvoice(taken.Invoice);
  } else {
    f->OpenOnTerminal();
  }
  // The terminal is marked in use by the options screen; the till clears the mark.
  if (Tx11AdoConnection* conn = SessionConn(); conn && conn->Db())
    conn->Db()->exec("UPDATE POS SET Is_Active = 0 WHERE POS_id = ?", {claim.Pos});
}

// Takes the terminal from the session `from` when it is still idle there, and opens the till.
void takeOver(const pos::TTerminalClaim& claim, const std::string& from) {
  pos::TClaimAnswer taken;
  if (!pos::TakeOverTerminal(claim, from, taken)) {
    ShowErrorMsg(nullptr, withTerminal(LangText("عادت الجلسة الأخرى إلى استخدام نقطة البيع (@1)، فلم يتم تولّيها.",
                                                "The other session used the POS terminal (@1) again meanwhile; it was not taken over."),
                                       claim.Pos));
    return;
  }
  showTill(claim, taken);
}

}  // namespace

void TPosInvoice::TakeUpInvoice(const TDocumentKey& key) {
  if (key.Trans_id > 0 && Header().Active() && GotoKey(key) && !IsPaid() && !IsDeleted()) {
    // The invoice goes on as the till taken over had it: new to the cashier who took it.
    MarkNewDocument();
    DocumentChanged();
    StartLine();
    // Every opening names the terminal's other sales left with something due.
    const TUniMainModule* m = UniMainModule();
    Tx11AdoConnection* conn = SessionConn();
    if (!conn || !conn->Db()) return;
    std::vector<pos::TUnpaidSale> others;
    const std::vector<pos::TUnpaidSale> unpaid = pos::UnpaidSalesOf(*conn->Db(), Terminal_id(), m ? m->CurStore_id : 0);
    for (const pos::TUnpaidSale& s : unpaid)
      if (!(s.Store_id == key.Store_id && s.Trans_id == key.Trans_id)) others.push_back(s);
    if (!others.empty())
      ui::ShowMessage(ui::MsgKind::Warning, LangText("غير مسددة أيضاً في نقطة البيع هذه: ", "Also not paid at this till: ") +
                                                pos::UnpaidSalesText(others, unpaid) + ".");
    return;
  }
  // The taken till had no sale going on: the till opens as it always does.
  OpenOnTerminal();
}

void TPosInvoice::TakenOver(const std::string& byUser) {
  const int pos = claim_.Pos;
  takenOver_ = true;
  claim_ = {};
  Close();
  ui::ShowMessage(ui::MsgKind::Warning,
                  ReplaceStr(withTerminal(LangText("تولّى المستخدم @2 نقطة البيع (@1) في جلسة أخرى، فأُغلقت شاشة البيع هنا. أصناف الفاتورة المحفوظة باقية فيها، أما السطر الذي لم يُحفظ فلم يُحفظ.",
                                                   "User @2 took over the POS terminal (@1) in another session, so the till here was closed. The invoice's saved lines stay on it; a line not saved yet was not kept."),
                                          pos),
                             "@2", byUser, 0));
}

void TPosInvoice::checkTerminalHeld() {
  // The sale's terminal never changes once it is stored; the list holds this terminal's
  // sales alone, and this refuses whatever else would write into another's.
  const db::Dataset& h = Header();
  const int owner = FieldInt(h.FieldByName("Cashier_id"));
  if (owner != pos_)
    RaiseError(ReplaceStr(ReplaceStr(withTerminal(LangText("الفاتورة @2 تخص نقطة البيع (@3)، وشاشة البيع هذه تبيع في نقطة البيع (@1) وحدها؛ لم يُحفظ شيء.",
                                                            "Invoice @2 belongs to the POS terminal (@3); this till sells at the POS terminal (@1) only. Nothing was saved."),
                                                   pos_),
                                     "@2", std::to_string(FieldInt(h.FieldByName("Trans_id"))), 0),
                          "@3", std::to_string(owner), 0),
               this);
  if (pos::HoldsTerminal(claim_)) return;
  RaiseError(withTerminal(LangText("تولّت جلسة أخرى نقطة البيع (@1)؛ لم يُحفظ شيء هنا.",
                                   "Another session took over the POS terminal (@1); nothing was saved here."),
                          claim_.Pos),
             this);
}

void OpenPosInvoice() {
  CheckOpenPermission("Pos_Invoice");
  const int pos = terminal();
  if (pos <= 0) {
    ShowErrorMsg(nullptr, LangText("لم يتم اختيار نقطة بيع لهذه الجلسة. اخترها من الأدوات > الاعدادات، نقطة البيع.",
                                   "No POS terminal is chosen for this session. Choose one in Tools > Options, POS."));
    return;
  }
  // The session's own till comes to the front.
  if (OpenDocumentScreen<TPosInvoice>()) {
    ShowDocumentScreen<TPosInvoice>(false);
    return;
  }
  const ui::Session* session = ui::Session::current();
  const Tx11AdoConnection* conn = SessionConn();
  const TzSecUserInfo* user = SessionUser();
  const pos::TTerminalClaim claim{conn ? conn->ConnectionString() : std::string(), pos,
                                  session ? session->id() : std::string(), user ? user->User_ID : 0,
                                  user ? user->User_name : std::string()};
  const pos::TClaimAnswer answer = pos::ClaimTerminal(claim);
  if (answer.State == pos::TClaimState::Taken) {
    showTill(claim, answer);
    return;
  }
  if (answer.State == pos::TClaimState::Busy || !HasPermission(kTakeOverTerminalKey, "Open")) {
    refuseBusy(pos);
    return;
  }
  const std::string from = answer.Holder.Session;
  // The user's own idle till (another browser of his) is taken at once; another user's after
  // a question that names him.
  if (answer.Holder.User == claim.User) {
    takeOver(claim, from);
    return;
  }
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(answer.Away).count();
  const std::string question = ReplaceStr(
      ReplaceStr(withTerminal(LangText("نقطة البيع (@1) مفتوحة في شاشة بيع المستخدم @2 دون استخدام منذ @3 دقيقة. هل تريد تولّيها؟ ستُغلق تلك الشاشة وتستمر هنا الفاتورة المفتوحة بأصنافها المحفوظة.",
                                       "The POS terminal (@1) is held by the till of user @2, untouched for @3 minutes. Take it over? That till closes, and its open invoice goes on here with its saved lines."),
                              pos),
                 "@2", answer.Holder.UserName, 0),
      "@3", std::to_string(minutes), 0);
  const TAskedBy asked;
  ui::Confirm(
      question,
      [claim, from, asked](int result) {
        if (result != ui::mrYes || !asked.StillAsked()) return;
        if (OpenDocumentScreen<TPosInvoice>()) return;
        takeOver(claim, from);
      },
      false);
}
