// The link settings form against a running main stock: loading the stored settings, a good
// test that stores the settings, the credentials and the typed port, failed tests (a wrong
// port, a stopped main stock, a wrong password, an expired account) that change nothing in
// the file or in memory, a blank password that keeps the stored one, and Cancel.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "LinkFixture.h"
#include "foundation/library/LetterCode.h"
#include "mainlink/SetupConnection.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"

namespace {

using linktest::Branch;
using linktest::MainStock;

// The tests open the link settings form in a branch session, type into its controls and press OK
// or Cancel, then compare three things: the modal results received, the branch's ini file and the
// ports held in memory by DataSnapPorts. ShowForm must come first, since it supplies the form
// pointer the other steps act on. That pointer is of use only while the form is open, so after a
// successful OK or a Cancel the tests look the form up again through the session.
struct Shown {
  TSetupConnection* form = nullptr;
  std::vector<int> results;  // modal results the callback received
};

// The callback keeps a raw pointer to the result, so the object lives on the heap, where its
// address stays the same when the unique_ptr is returned. The caller has to hold it for as long as
// a click may still deliver a result.
std::unique_ptr<Shown> ShowForm(Branch& b) {
  auto shown = std::make_unique<Shown>();
  Shown* s = shown.get();
  b.t().run([s] { TSetupConnection::ShowMainStock([s](int r) { s->results.push_back(r); }); });
  s->form = b.a.form<TSetupConnection>();
  if (!s->form) throw std::runtime_error("the settings form did not open");
  return shown;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string FileText(const std::string& file) {
  std::ifstream in(file);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Fills the Network kind as a user does.
void TypeNetwork(Branch& b, TSetupConnection& f, int port, const std::string& user, const std::string& password) {
  // Only this kind's port and host are typed, plus the login. The HTTP port and the path keep what
  // the form loaded, which the good test relies on when it expects 9443 to survive.
  b.t().change(f, "rrNetwork", "true");
  b.t().setText(f, "xTCP2", std::to_string(port));
  b.t().setText(f, "xHost2", "127.0.0.1");
  b.t().setText(f, "xUserName", user);
  b.t().setText(f, "xPassword", password);
}

TEST(SetupConnection, LoadsTheStoredSettings) {
  Branch b;
  {
    // A fresh server: nothing stored.
    auto s = ShowForm(b);
    TSetupConnection& f = *s->form;
    EXPECT_TRUE(f.rrLocal->Checked);
    EXPECT_FALSE(f.rrNetwork->Checked || f.rrWeb->Checked);
    EXPECT_TRUE(f.rrNetwork->Enabled && f.rrWeb->Enabled);
    EXPECT_EQ(f.xTCP1->Text, "8077");
    EXPECT_EQ(f.xTCP2->Text, "8077");
    EXPECT_EQ(f.xHTTP->Text, "8078");
    EXPECT_EQ(f.xHost2->Text, "");
    EXPECT_EQ(f.xPath->Text, "");
    // The form is closed before the next one opens, so that the lookup by type in ShowForm finds
    // the new form.
    b.t().click(f, "btnCancel");
  }
  // Kind 2 is the web kind: the host is expected in xHost3 and the path in xPath, while the
  // network kind uses xHost2.
  b.storeLink(2, 9000, 9443, "stock.example.com", "office", "North", "secret");
  {
    auto s = ShowForm(b);
    TSetupConnection& f = *s->form;
    EXPECT_TRUE(f.rrWeb->Checked);
    EXPECT_FALSE(f.rrLocal->Checked);
    EXPECT_EQ(f.xTCP2->Text, "9000");
    EXPECT_EQ(f.xHTTP->Text, "9443");
    EXPECT_EQ(f.xHost3->Text, "stock.example.com");
    EXPECT_EQ(f.xPath->Text, "office");
    EXPECT_EQ(f.xUserName->Text, "North");
    EXPECT_EQ(f.xPassword->Text, "") << "the stored password is never shown";
    // The ports in memory already equal the stored ones here, before any button is pressed.
    EXPECT_EQ(DataSnapPorts().TCP, 9000);
    b.t().click(f, "btnCancel");
  }
  // An unknown kind checks nothing new: a new form keeps "Local machine".
  b.ini().WriteString("MainstockConnection", "Type", "3");
  auto s = ShowForm(b);
  EXPECT_TRUE(s->form->rrLocal->Checked);
  EXPECT_FALSE(s->form->rrWeb->Checked);
}

TEST(SetupConnection, AGoodTestStoresTheSettingsTheCredentialsAndThePort) {
  MainStock main;
  Branch b;
  b.ini().WriteString("MainstockConnection", "HTTP", "9443");
  auto s = ShowForm(b);
  TypeNetwork(b, *s->form, main.port(), linktest::kBranchUser, linktest::kBranchPassword);
  b.t().click(*s->form, "btnOk");
  EXPECT_TRUE(b.a.takeMessages().empty());
  // Comparing the whole vector also proves that the callback ran exactly once.
  EXPECT_EQ(s->results, std::vector<int>{1});
  EXPECT_EQ(b.a.form<TSetupConnection>(), nullptr);
  IniFile ini = b.ini();
  EXPECT_EQ(ini.ReadString("MainstockConnection", "TCP"), std::to_string(main.port()));
  EXPECT_EQ(ini.ReadString("MainstockConnection", "HTTP"), "9443") << "the other port is kept";
  EXPECT_EQ(ini.ReadString("MainstockConnection", "Type"), "1");
  EXPECT_EQ(ini.ReadString("MainstockConnection", "Host"), "127.0.0.1");
  EXPECT_EQ(ini.ReadString("MainstockConnection", "Path"), "");
  // The file holds the password in letter code, so it is decoded before comparing; the next check
  // makes sure the raw text differs from the password.
  EXPECT_EQ(LetterHexToStr(ini.ReadString("MainstockConnection", "Password")), linktest::kBranchPassword);
  EXPECT_NE(ini.ReadString("MainstockConnection", "Password"), linktest::kBranchPassword) << "not stored plain";
  // The user name is kept in the Login section, apart from the connection settings and the
  // password.
  EXPECT_EQ(ini.ReadString("Login", "User name"), linktest::kBranchUser);
  EXPECT_EQ(DataSnapPorts().TCP, main.port());
  EXPECT_EQ(DataSnapPorts().HTTP, 9443);
}

TEST(SetupConnection, AFailedTestChangesNothing) {
  MainStock main;
  MainStock stopped;
  // Stopping it after it has started leaves a port number that was really served a moment ago.
  stopped.stop();
  struct Case {
    const char* what;
    int port;
    const char* user;
    const char* password;
    const char* reason;  // part of the error text
  } cases[] = {
      {"wrong port", linktest::UnusedPort(), linktest::kBranchUser, linktest::kBranchPassword, "onnect"},
      {"stopped main stock", stopped.port(), linktest::kBranchUser, linktest::kBranchPassword, "onnect"},
      {"wrong password", main.port(), linktest::kBranchUser, "guess", "Incorrect user name or password."},
      {"expired account", main.port(), linktest::kExpiredUser, linktest::kExpiredPassword, "This account has expired."},
      {"port that is no number", 0, linktest::kBranchUser, linktest::kBranchPassword,
       "The connection settings name no protocol and port."},
  };
  // A new branch per case keeps one failure's messages, file and open form from reaching the next
  // case.
  for (const Case& c : cases) {
    Branch b;
    b.storeLink(0, 8077, 8078, "", "", "Someone", "old-secret");
    // The text is taken before the form opens, so a write made by merely opening it would fail the
    // comparison too.
    const std::string before = FileText(b.dir() + "Kestrum.ini");
    auto s = ShowForm(b);
    TypeNetwork(b, *s->form, c.port, c.user, c.password);
    // Port 0 marks the case whose port is no number. The network values typed above stop mattering
    // once the local kind is checked, because that kind reads its port from xTCP1.
    if (c.port == 0) {
      // "Local machine" on a port that is no whole number: its lines name no protocol.
      b.t().change(*s->form, "rrLocal", "true");
      b.t().setText(*s->form, "xTCP1", "80a");
    }
    b.t().click(*s->form, "btnOk");
    const auto messages = b.a.takeMessages();
    ASSERT_EQ(messages.size(), 1u) << c.what;
    // A result of 0 from rfind with start position 0 means the message begins with this text; the
    // reason is then looked for anywhere in it.
    EXPECT_EQ(messages[0].rfind("Can't connect to  server due to the following error:\r\n", 0), 0u) << c.what;
    EXPECT_NE(messages[0].find(c.reason), std::string::npos) << c.what << ": " << messages[0];
    EXPECT_NE(b.a.form<TSetupConnection>(), nullptr) << c.what << ": the form stays open";
    EXPECT_TRUE(s->results.empty()) << c.what;
    EXPECT_EQ(FileText(b.dir() + "Kestrum.ini"), before) << c.what;
    EXPECT_EQ(DataSnapPorts().TCP, 8077) << c.what << ": the typed port is not kept";
    EXPECT_EQ(DataSnapPorts().HTTP, 8078) << c.what;
  }
}

TEST(SetupConnection, ABlankPasswordKeepsTheStoredOne) {
  MainStock main;
  Branch b;
  // Port 1 is a placeholder that the typed port replaces. The password box is left blank, so the
  // test can succeed only with the password stored here.
  b.storeLink(1, 1, 8078, "127.0.0.1");
  // The encoded text itself is compared later, so the stored value has to stay the same character
  // for character.
  const std::string stored = b.ini().ReadString("MainstockConnection", "Password");
  auto s = ShowForm(b);
  b.t().setText(*s->form, "xTCP2", std::to_string(main.port()));
  b.t().click(*s->form, "btnOk");
  EXPECT_TRUE(b.a.takeMessages().empty());
  EXPECT_EQ(s->results, std::vector<int>{1});
  EXPECT_EQ(b.ini().ReadString("MainstockConnection", "Password"), stored);
  EXPECT_EQ(b.ini().ReadString("MainstockConnection", "TCP"), std::to_string(main.port()));
}

TEST(SetupConnection, APasswordTheLetterCodeCannotHoldIsRefusedBeforeAnyTest) {
  Branch b;
  auto s = ShowForm(b);
  // No main stock is started in this test. Had a connection been tried, its failure message would
  // appear in place of the single refusal expected below.
  TypeNetwork(b, *s->form, 8077, "North", "كلمة");
  b.t().click(*s->form, "btnOk");
  EXPECT_EQ(b.a.takeMessages(), std::vector<std::string>{"The password contains characters that cannot be stored."});
  EXPECT_FALSE(b.ini().SectionExists("MainstockConnection"));
}

TEST(SetupConnection, CancelWritesNothing) {
  Branch b;
  auto s = ShowForm(b);
  TypeNetwork(b, *s->form, 9999, "North", "secret");
  b.t().click(*s->form, "btnCancel");
  // Cancel reports 2, where a successful OK reports 1.
  EXPECT_EQ(s->results, std::vector<int>{2});
  EXPECT_EQ(b.a.form<TSetupConnection>(), nullptr);
  // The branch starts with no stored link, so the absence of both sections shows that neither the
  // settings nor the user name was written.
  EXPECT_FALSE(b.ini().SectionExists("MainstockConnection"));
  EXPECT_FALSE(b.ini().SectionExists("Login"));
  EXPECT_EQ(DataSnapPorts().TCP, 8077);
}

TEST(SetupConnection, ClosesWhenNobodyIsLoggedIn) {
  Branch b;
  // The user record stays in place and only its id becomes 0, which counts as nobody logged in.
  // ShowForm cannot be used here because it throws when no form opens.
  b.module().UserInfo->User_ID = 0;
  b.t().run([] { TSetupConnection::ShowMainStock(nullptr); });
  EXPECT_EQ(b.a.form<TSetupConnection>(), nullptr);
}

}  // namespace
