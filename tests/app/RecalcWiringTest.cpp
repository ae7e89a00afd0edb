// The program's recalculation command: the main form's tool reaches the session's stock
// engine and ends with the engine's own report.
#include <gtest/gtest.h>

#include "app/Wiring.h"
#include "frame/login/SecLogin.h"
#include "frame/mainform/MainForm.h"
#include "frame/mainform/MainFormServices.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/MessageBox.h"
#include "MainFormSession.h"

using ui::testing::TestSession;

namespace {

TSecLogin* openLogin(TestSession& t) {
  for (ui::Form* f : t.session().forms())
    if (auto* x = dynamic_cast<TSecLogin*>(f); x && !x->closed()) return x;
  return nullptr;
}

TEST(RecalcWiring, TheToolRebuildsThroughTheSessionEngine) {
  mainformtest::Installation inst;
  inst.newSession("10.1.0.1")->open<TMainForm>();  // makes the database
  inst.addUser(30, "keeper", "pw");
  inst.setRight(30, "Recalc_Ledger", kRightOpen | kRightAdd | kRightEdit);
  InstallFrameServices();

  auto t = inst.newSession("10.1.0.2");
  TMainForm& f = t->open<TMainForm>();
  ASSERT_TRUE(t->click(f, "btnLogin").ok());
  TSecLogin* login = openLogin(*t);
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(t->setText(*login, "XUserName", "keeper").ok());
  ASSERT_TRUE(t->setText(*login, "XPassword", "pw").ok());
  ASSERT_TRUE(t->click(*login, "btnOk").ok());

  ASSERT_TRUE(t->click(f, "btnTools").ok());
  ASSERT_TRUE(t->click(f, "btnRecalc").ok());
  ASSERT_TRUE(t->answerLast(ui::mrYes).ok());
  auto r = t->answerLast(ui::mrNo);  // the whole store, not only problem items
  ASSERT_TRUE(r.ok()) << r.refused;
  EXPECT_EQ(t->lastDialog().text, "Items stock and Ledger Recalculated");
  SetMainFormServices({});
}

}  // namespace
