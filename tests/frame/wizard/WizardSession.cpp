/*
 * Runs the real wizard in a simulated browser session whose settings files live in a temporary
 * folder. The constructor prepares the folder and the module, Show starts the wizard and catches
 * its result, and the readers open the files anew on each call, so they see what was last written.
 */
#include "frame/wizard/WizardSession.h"

#include "foundation/library/IniFile.h"
#include "foundation/library/LibraryPaths.h"
#include "frame/wizard/WizardGate.h"
#include "platform/ui/MessageBox.h"

namespace wizardtest {

WizardSession::WizardSession(bool loopback, bool arabic) {
  SetMainIniName(dir_.path() + "Kestrum.ini");
  auto* self = this;
  t = std::make_unique<ui::testing::TestSession>(
      [self, arabic](ui::Session& s) {
        auto m = std::make_shared<TUniMainModule>(&s);
        m->RTL = arabic;
        s.setRtl(arabic);
        m->AppPath = self->dir_.path();
        m->ExePath = self->dir_.path();
        // The session owns the module through the returned pointer; this raw one is valid only
        // while t lives.
        self->module = m.get();
        return std::shared_ptr<void>(m);
      },
      ui::ClientInfo{loopback ? "127.0.0.1" : "10.20.30.40", "test", loopback});
}

WizardSession::~WizardSession() = default;

bool WizardSession::Show() {
  bool shown = false;
  // Runs inside the session, and result_ keeps its old value until the callback reports.
  t->run([&] { shown = ShowNewConnectionWizard([this](int r) { result_ = r; }); });
  return shown;
}

ui::Form* WizardSession::OpenForm(const std::type_info& type) { return t->session().formOfType(std::type_index(type)); }

TSelectNewConnectionForm* WizardSession::Wizard() {
  return static_cast<TSelectNewConnectionForm*>(OpenForm(typeid(TSelectNewConnectionForm)));
}

std::string WizardSession::DatabaseIni(const std::string& section, const std::string& key) const {
  return IniFile(dir_.path() + "Database.ini").ReadString(section, key, "<none>");
}

std::string WizardSession::DataSource() const {
  return IniFile(dir_.path() + "Kestrum.ini").ReadString("Connection", "DataSource", "<none>");
}

std::string WizardSession::LastMessage() {
  const auto m = t->messages();
  return m.empty() ? std::string() : m.back();
}

void WizardSession::ClearMessages() {
  // Open boxes are answered before their texts are forgotten.
  for (const auto& d : t->openDialogs()) t->answer(d.id, ui::mrOk);
  t->clearMessages();
}

}  // namespace wizardtest
