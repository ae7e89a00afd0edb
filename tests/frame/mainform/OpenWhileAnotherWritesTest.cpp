// A new browser opens its page and logs in while another connection holds the database's
// write lock (a long import at work): on a database that is up to date, nothing of the
// opening or the login waits for that lock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "MainFormSession.h"
#include "foundation/session/SecUserInfo.h"
#include "frame/login/SecLogin.h"
#include "frame/mainform/MainForm.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Open.h"
#include "support/Patience.h"

namespace {

using namespace mainformtest;
using namespace std::chrono_literals;

class OpenWhileAnotherWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    // Far above what the opening and the login take on this machine: had either waited for
    // the import's lock, held to the end of the test, it would be refused whatever the limit.
    before_ = db::EventAnswerLimit();
    db::SetEventAnswerLimit(testlimits::Patient(5s));
  }
  void TearDown() override { db::SetEventAnswerLimit(before_); }
  std::chrono::milliseconds before_{};
  Installation inst;
};

TEST_F(OpenWhileAnotherWrites, APageAndItsLoginDoNotWaitForTheWriteLock) {
  {
    auto first = inst.newSession("10.0.40.1");
    first->open<TMainForm>();
  }
  ASSERT_TRUE(std::filesystem::exists(inst.files() + "Kestrum.db"));
  inst.addUser(31, "hala", "pw-31");
  inst.addStore(1, "الرئيسي", "Main");
  inst.allowStore(31, 1);

  // The import's connection: its unit holds the write lock until it commits.
  auto importing = db::OpenSqlite(inst.files() + "Kestrum.db");
  ASSERT_TRUE(importing->beginUnit()) << importing->lastError();
  ASSERT_TRUE(importing->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('IMP1', 'ص', 'Imported', 1)").ok)
      << importing->lastError();

  auto t = inst.newSession("10.0.40.2");
  TMainForm& f = t->open<TMainForm>();
  EXPECT_EQ(f.connectionError(), "");
  ASSERT_TRUE(t->click(f, "btnLogin").ok());
  TSecLogin* login = openForm<TSecLogin>(*t);
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(t->setText(*login, "XUserName", "hala").ok());
  ASSERT_TRUE(t->setText(*login, "XPassword", "pw-31").ok());
  const auto r = t->click(*login, "btnOk");
  EXPECT_TRUE(r.ok()) << r.refused;
  EXPECT_EQ(openForm<TSecLogin>(*t), nullptr);
  EXPECT_EQ(inst.module(*t)->UserInfo ? inst.module(*t)->UserInfo->User_ID : 0, 31);
  for (const auto& m : t->messages()) EXPECT_EQ(m.find("could not be upgraded"), std::string::npos) << m;
  for (const auto& m : t->messages()) EXPECT_EQ(m.find("locked"), std::string::npos) << m;

  // The import's work is kept.
  EXPECT_TRUE(importing->commit()) << importing->lastError();
  EXPECT_EQ(importing->query("SELECT COUNT(*) FROM Items WHERE Item_id = 'IMP1'").scalar().AsInteger(), 1);
}

}  // namespace
