/*
 * Drives the account picker against a small SQLite accounts file that is built anew for each test
 * and removed after it. A test points the session's settings at a file, then opens the picker for
 * firm 1 and year 2024, and the callback records each result with the account chosen. The settings
 * must be in place before the picker opens, because they decide whether it shows, what it reports
 * and which database it reads.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DialogsSession.h"
#include "frame/dialogs/AccSelect.h"
#include "platform/db/Open.h"
#include "platform/ui/controls/Tree.h"

namespace fs = std::filesystem;

namespace {

using dialogstest::DialogsSession;
using dialogstest::OpenForm;

class AccountPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep parallel runs from sharing a folder; leftovers under
    // the same name are removed first.
    dir_ = fs::temp_directory_path() / ("kestrum-acc-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = (dir_ / "Accounts.db").string();
    auto c = db::OpenSqlite(file_);
    ASSERT_TRUE(c->isOpen());
    // In firm 1, account 1 holds 11 and 12, and 12 holds 121; account 4 is a second root. Account
    // 5, of type 5, and account 99, of firm 2, are there to be filtered out. Only 1 and 12 have
    // Acc_main set.
    for (const char* sql : {
             "CREATE TABLE Accounts (Firm_id INTEGER, Year_id INTEGER, Acc_id REAL, Acc_code VARCHAR(24),"
             " Parent_id REAL, Name_a VARCHAR(100), Acc_main INTEGER, Acc_type INTEGER)",
             "INSERT INTO Accounts VALUES (1, 2024, 1, '1', 0, 'الأصول', 1, 1), (1, 2024, 11, '11', 1, 'النقدية', 0, 1),"
             " (1, 2024, 12, '12', 1, 'البنوك', 1, 1), (1, 2024, 121, '121', 12, 'بنك أ', 0, 1),"
             " (1, 2024, 4, '4', 0, 'الإيرادات', 0, 4), (1, 2024, 5, '5', 0, 'أخرى', 0, 5),"
             " (2, 2024, 99, '99', 0, 'شركة أخرى', 0, 1)",
         }) {
      auto r = c->exec(sql, {});
      ASSERT_TRUE(r.ok) << r.error;
    }
    // Other connections to the file see only committed rows, so the picker would find no accounts
    // without this.
    ASSERT_TRUE(c->commit());
  }
  void TearDown() override { fs::remove_all(dir_); }

  void link(const std::string& path) {
    s.module->SetupData->LinkToAccounts = true;
    s.module->SetupData->AccountsPath = path;
  }
  void open(Currency acc = {}) {
    s.t->run([&] {
      ShowAccSelect([this](TAccSelect& f, int r) { answers.push_back({r, f.SelAcc_id}); }, 1, 2024, acc);
    });
  }
  // Searches depth first and returns null when no node matches. Data holds the raw form of a
  // Currency, so the plain account number is converted before comparing. The lambda is a
  // std::function because it calls itself.
  ui::TreeNode* node(TAccSelect& f, std::int64_t acc) {
    std::function<ui::TreeNode*(const std::vector<std::unique_ptr<ui::TreeNode>>&)> find =
        [&](const std::vector<std::unique_ptr<ui::TreeNode>>& items) -> ui::TreeNode* {
      for (const auto& n : items) {
        if (n->Data == Currency::fromInt(acc).raw()) return n.get();
        if (auto* c = find(n->Items)) return c;
      }
      return nullptr;
    };
    return find(f.AccountsTree().items());
  }

  DialogsSession s;
  fs::path dir_;
  std::string file_;
  std::vector<std::pair<int, Currency>> answers;
};

TEST_F(AccountPicker, LinkOffDoesNothing) {
  s.module->SetupData->AccountsPath = file_;
  open();
  EXPECT_EQ(OpenForm<TAccSelect>(*s.t), nullptr);
  EXPECT_TRUE(s.t->messages().empty());
}

TEST_F(AccountPicker, NoAccountingDatabaseIsSaid) {
  link("");
  open();
  EXPECT_EQ(OpenForm<TAccSelect>(*s.t), nullptr);
  EXPECT_EQ(s.t->lastDialog().text, "No accounting database is set in the options.");
  // A missing file is reported, never created empty.
  link((dir_ / "nothere.db").string());
  open();
  EXPECT_EQ(s.t->lastDialog().text.rfind("The accounting database cannot be found: ", 0), 0u);
  // SQLite by default creates a missing file when opening it, so the message alone would not prove
  // that the disk was left alone.
  EXPECT_FALSE(fs::exists(dir_ / "nothere.db"));
}

TEST_F(AccountPicker, TreeOfTheFirmAndYearByParent) {
  link(file_);
  open(Currency::fromInt(121));
  TAccSelect* f = OpenForm<TAccSelect>(*s.t);
  ASSERT_NE(f, nullptr);
  const auto& roots = f->AccountsTree().items();
  ASSERT_EQ(roots.size(), 2u);  // Assets and Income; type 5 and firm 2 are left out
  EXPECT_EQ(Currency::fromRaw(roots[0]->Data), Currency::fromInt(1));
  ASSERT_EQ(roots[0]->Items.size(), 2u);
  // The second child of account 1 is 12, and its first child is 121, the account passed to open
  // and therefore the one selected.
  EXPECT_EQ(Currency::fromRaw(roots[0]->Items[1]->Items[0]->Data), Currency::fromInt(121));
  ASSERT_NE(f->AccountsTree().selected(), nullptr);
  EXPECT_EQ(Currency::fromRaw(f->AccountsTree().selected()->Data), Currency::fromInt(121));
  EXPECT_NE(f->ListSQL().find("(Acc_type Between 1 And 4)"), std::string::npos);
  EXPECT_EQ(s.module->ConnAccount.get() != nullptr, true);
}

TEST_F(AccountPicker, OkTakesOnlyASubAccount) {
  link(file_);
  open();
  TAccSelect* f = OpenForm<TAccSelect>(*s.t);
  ASSERT_NE(f, nullptr);
  ui::TreeNode* banks = node(*f, 12);
  ASSERT_NE(banks, nullptr);
  s.t->event(*f, "tv1", "select", "{\"node\":" + std::to_string(banks->id) + "}");
  // Account 12 is a main account, so OK is refused and the picker stays open. Account 121 is not,
  // and a double click on the tree accepts it with result 1.
  s.t->click(*f, "btn_ok");
  EXPECT_FALSE(f->closed());
  EXPECT_EQ(s.t->lastDialog().text, "Selecting a main account is not allowed. Please select another account.");
  ui::TreeNode* bank = node(*f, 121);
  s.t->event(*f, "tv1", "select", "{\"node\":" + std::to_string(bank->id) + "}");
  s.t->dblclick(*f, "tv1");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].first, 1);
  EXPECT_EQ(answers[0].second, Currency::fromInt(121));
}

TEST_F(AccountPicker, CancelKeepsNoChoice) {
  link(file_);
  open(Currency::fromInt(11));
  s.t->click(*OpenForm<TAccSelect>(*s.t), "btn_Cancel");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].first, 2);
}

}  // namespace
