#pragma once
// A program folder of its own (settings file, files folder, database made on first show)
// and headless browser sessions on it, each with the real session module.
#include <memory>
#include <string>

#include "foundation/schema/SchemaFixtures.h"
#include "foundation/session/UniMainModule.h"
#include "platform/ui/testing/TestSession.h"

namespace mainformtest {

class Installation {
 public:
  Installation();
  ~Installation();

  // A new browser session from that address (its module made as the server makes it); one
  // from 127.0.0.1 is a browser on the server computer.
  std::unique_ptr<ui::testing::TestSession> newSession(const std::string& ip);
  TUniMainModule* module(ui::testing::TestSession& t) const;

  // A statement on the database the first session made (committed).
  void exec(const std::string& sql);
  // A user of the staff group with a password, and the stores that user may work in.
  void addUser(int id, const std::string& name, const std::string& password);
  void addStore(int id, const std::string& nameA, const std::string& nameE);
  void allowStore(int user, int store);
  void setRight(int user, const std::string& key, int features);

  const std::string& start() const { return start_; }
  const std::string& files() const { return files_; }

 private:
  schematest::TempDir dir_;
  std::string start_, files_;
};

// The session's open form of type F, or null.
template <class F>
F* openForm(ui::testing::TestSession& t) {
  for (ui::Form* f : t.session().forms())
    if (auto* x = dynamic_cast<F*>(f); x && !x->closed()) return x;
  return nullptr;
}

}  // namespace mainformtest
