#pragma once
// A headless browser session for the wizard tests: its own program and files folder with
// its own main settings file, a session module without a database, and helpers that read
// what the wizard stored.
#include <memory>
#include <string>

#include "foundation/schema/SchemaFixtures.h"
#include "foundation/session/UniMainModule.h"
#include "frame/wizard/SelectNewConnectionForm.h"
#include "platform/ui/testing/TestSession.h"

namespace wizardtest {

class WizardSession {
 public:
  explicit WizardSession(bool loopback = true, bool arabic = false);
  ~WizardSession();

  // Opens what ShowNewConnectionWizard shows; Result() is the modal result it reported
  // (-1 while none).
  bool Show();
  int Result() const { return result_; }
  // The open wizard, or null.
  TSelectNewConnectionForm* Wizard();
  ui::Form* OpenForm(const std::type_info& type);

  // Texts of the settings files: "Database.ini" key and the main file's DataSource.
  std::string DatabaseIni(const std::string& section, const std::string& key) const;
  std::string DataSource() const;
  const std::string& dir() const { return dir_.path(); }
  // The last message box text ("" when none).
  std::string LastMessage();
  // Closes the open message boxes and forgets every message shown so far.
  void ClearMessages();

  schematest::TempDir dir_;
  std::unique_ptr<ui::testing::TestSession> t;
  TUniMainModule* module = nullptr;

 private:
  int result_ = -1;
};

}  // namespace wizardtest
