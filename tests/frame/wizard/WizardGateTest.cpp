// Who may configure the server: browsers on the server computer, or with the setup key;
// and never once a usable database exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "foundation/library/IniFile.h"
#include "foundation/library/LibraryPaths.h"

#include "foundation/migration/MigrationFixtures.h"
#include "frame/wizard/NotConfiguredForm.h"
#include "frame/security/SetupKey.h"
#include "frame/wizard/WizardGate.h"
#include "frame/wizard/WizardSession.h"
#include "platform/ui/ClientInfo.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"

namespace {

using wizardtest::WizardSession;

TEST(WizardGate, ARemoteBrowserGetsTheNotConfiguredPageNotTheWizard) {
  WizardSession w(false);
  ASSERT_TRUE(w.Show());
  EXPECT_EQ(w.Wizard(), nullptr);
  auto* page = static_cast<TNotConfiguredForm*>(w.OpenForm(typeid(TNotConfiguredForm)));
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->lblNotConfigured->caption().find("This server is not configured"), std::string::npos);

  // A wrong key opens nothing; the right one (blanks around it allowed) opens the wizard.
  ASSERT_TRUE(w.t->setText(*page, "eSetupKey", "0123456789abcdef0123456789abcdef").ok());
  ASSERT_TRUE(w.t->click(*page, "btnSetupKey").ok());
  EXPECT_EQ(w.LastMessage(), "Invalid setup key.");
  EXPECT_EQ(page->AttemptsLeft(), TNotConfiguredForm::kMaxAttempts - 1);
  EXPECT_EQ(w.Wizard(), nullptr);
  EXPECT_FALSE(w.module->SetupKeyAccepted);

  ASSERT_TRUE(w.t->setText(*page, "eSetupKey", " " + ServerSetupKey() + " ").ok());
  ASSERT_TRUE(w.t->click(*page, "btnSetupKey").ok());
  EXPECT_TRUE(page->closed());
  // The session remembers it, so the first password can be chosen here without the key,
  // which the finished wizard retires.
  EXPECT_TRUE(w.module->SetupKeyAccepted);
  auto* wizard = w.Wizard();
  ASSERT_NE(wizard, nullptr);

  // The wizard opened by the key configures the server like a local one.
  ASSERT_TRUE(w.t->change(*wizard, "RAccess", "true").ok());
  ASSERT_TRUE(w.t->click(*wizard, "btnNext").ok());
  ASSERT_TRUE(w.t->setText(*wizard, "xNewDBName_A", "Remote").ok());
  ASSERT_TRUE(w.t->click(*wizard, "btnFinish").ok());
  EXPECT_EQ(w.Result(), ui::mrOk);
  EXPECT_EQ(w.DataSource(), "Remote");
}

TEST(WizardGate, FiveWrongKeysCloseThePageToKeys) {
  WizardSession w(false);
  ASSERT_TRUE(w.Show());
  auto* page = static_cast<TNotConfiguredForm*>(w.OpenForm(typeid(TNotConfiguredForm)));
  ASSERT_NE(page, nullptr);
  for (int i = 0; i < TNotConfiguredForm::kMaxAttempts; ++i) {
    ASSERT_TRUE(w.t->setText(*page, "eSetupKey", "guess" + std::to_string(i)).ok());
    ASSERT_TRUE(w.t->click(*page, "btnSetupKey").ok());
  }
  EXPECT_EQ(w.LastMessage(), "Too many wrong keys. Set the server up from the server computer.");
  EXPECT_FALSE(page->btnSetupKey->Enabled);
  // Even the right key is refused now: the button takes no more clicks.
  page->eSetupKey->Text = ServerSetupKey();
  EXPECT_FALSE(w.t->click(*page, "btnSetupKey").ok());
  EXPECT_EQ(w.Wizard(), nullptr);
}

TEST(WizardGate, TheKeyIsReplacedOnceADatabaseIsConfigured) {
  const std::string key = ServerSetupKey();
  EXPECT_EQ(key.size(), 32u);
  EXPECT_TRUE(CheckSetupKey(key));
  EXPECT_FALSE(CheckSetupKey(key.substr(0, 31)));
  EXPECT_FALSE(CheckSetupKey(""));
  std::ostringstream printed;
  PrintSetupKey(printed);
  EXPECT_NE(printed.str().find(key), std::string::npos);
  RetireSetupKey();
  EXPECT_FALSE(CheckSetupKey(key));
  EXPECT_NE(ServerSetupKey(), key);
}

TEST(WizardGate, OfferedOnlyWithoutAUsableDatabaseAndOnlyToAllowedBrowsers) {
  schematest::TempDir dir;
  SetMainIniName(dir.path() + "Kestrum.ini");
  const ui::ClientInfo local{"127.0.0.1", "t", true}, remote{"10.1.1.1", "t", false};
  EXPECT_FALSE(UsableDataSourceExists(dir.path()));
  EXPECT_TRUE(ShouldOfferWizard(dir.path(), local));
  EXPECT_FALSE(ShouldOfferWizard(dir.path(), remote));
  EXPECT_TRUE(ShouldOfferWizard(dir.path(), remote, true));
  // A named data source that is missing is not usable.
  IniFile(dir.path() + "Kestrum.ini").WriteString("Connection", "DataSource", "Gone");
  EXPECT_FALSE(UsableDataSourceExists(dir.path()));
  // The default database of a fresh installation, once it exists, is.
  IniFile(dir.path() + "Kestrum.ini").WriteString("Connection", "DataSource", "");
  migrationtest::NewKestrumFile(dir.path(), "Kestrum");
  EXPECT_TRUE(UsableDataSourceExists(dir.path()));
  EXPECT_FALSE(ShouldOfferWizard(dir.path(), local));
  EXPECT_FALSE(ShouldOfferWizard(dir.path(), remote, true));
}

TEST(WizardGate, FinishIsRefusedWhenADatabaseBecameUsableMeanwhile) {
  WizardSession w;
  ASSERT_TRUE(w.Show());
  auto& f = *w.Wizard();
  ASSERT_TRUE(w.t->change(f, "RAccess", "true").ok());
  ASSERT_TRUE(w.t->click(f, "btnNext").ok());
  ASSERT_TRUE(w.t->setText(f, "xNewDBName_A", "Late").ok());
  migrationtest::NewKestrumFile(w.dir(), "Kestrum");  // another session made the default one
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "A database has been configured already.");
  EXPECT_EQ(w.Result(), ui::mrCancel);
  EXPECT_FALSE(std::filesystem::exists(w.dir() + "Late.db"));
  EXPECT_EQ(w.DataSource(), "<none>");
}

}  // namespace
