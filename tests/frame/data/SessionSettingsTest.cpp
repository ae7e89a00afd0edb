// The current session's settings record, loaded and saved on its connection.
#include <gtest/gtest.h>

#include "DataSession.h"
#include "frame/data/SessionSettings.h"
#include "frame/routines/AmountInWords.h"

namespace {

using namespace datatest;

TEST(SessionSettings, LoadAndSaveTheSessionsRecord) {
  DataSession s(Engine::Sqlite);
  s.exec("Update Settings Set Setting_value = '25' Where Setting_id = 6");
  s.exec("Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
         "Values (104, 'CurrNames[1]', 'جنيه', 0, 0)");
  // The currency names are read below without going through the session, so resetting them before
  // and after keeps one test's names from reaching another.
  ResetCurrNames();
  s.run([] { EXPECT_TRUE(LoadSetupData(0, 0)); });
  ASSERT_NE(s.module->SetupData, nullptr);
  EXPECT_EQ(s.module->SetupData->BackupCount, 25);
  EXPECT_EQ(s.module->SetupData->Valid_days, 7);
  EXPECT_EQ(GetCurrNames()[1], "جنيه");  // the amounts in words read the stored names

  s.module->SetupData->Valid_days = 14;
  s.run([] { EXPECT_TRUE(SaveSetupData(2, 0).ok); });
  // The record was loaded for user 0 and is saved for user 2, so the changed value must land in a
  // row of that user, as text.
  auto r = s.db.conn().query("Select Setting_value From Settings Where Setting_id = 152 And User_ID = 2");
  EXPECT_EQ(r.scalar().AsString(), "14");
  ResetCurrNames();
}

TEST(SessionSettings, NoSessionLoadsNothing) {
  // Without a session both calls report failure instead of throwing.
  EXPECT_FALSE(LoadSetupData(0, 0));
  EXPECT_FALSE(SaveSetupData(0, 0).ok);
}

}  // namespace
