// The customer screen's mail tab against a local SMTP server: the message arrives with its
// recipients, copies and text; the password never reaches the browser; a blank To sends
// nothing; a refused login and an unreachable server show their reason; the tab hides
// while mail sending is off.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "foundation/settings/AppSetupData.h"
#include "masters/CustEdit.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Memo.h"
#include "platform/ui/controls/PageControl.h"
#include "support/FakeSmtpServer.h"

namespace masterstest {
namespace {

// Sends mail from the customer screen to an SMTP server inside the test and compares what that
// server received with what the screen says. SetUp stores one customer, points the session's mail
// settings at the server's port and only then opens the screen on that customer. The tests type
// into the boxes, click Send and read two sides: takeMessages for the user's view,
// server.messages() for what was accepted. Some change the settings after the screen is open, so
// the send has to use the values current at the click.
class Mail : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stored address has blanks around it on purpose: one test expects the To box to show it
    // trimmed, another expects a refused save to leave it stored with its blanks.
    s.exec(
        "Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, EMail) Values"
        " (7, 'C7', 'صيدلية النور', 'Al Noor', '  noor@example.test ')");
    TAppSetupDataRec& d = *s.s.module->SetupData;
    d.AllowMailSender = true;
    d.MailHost = "127.0.0.1";
    d.MailPort = server.port();
    d.MailSenderAdress = "pharmacy@example.test";
    d.MailSenderPassword = "s3cret-Pass";
    d.MailCC = "copy@example.test";
    d.MailBCC = "hidden@example.test";
    f = s.open<TCustEdit>("CusTEdit");
    ASSERT_NE(f, nullptr);
    s.takeMessages();
    s.t().click(*f, "btnCancel");  // the last customer: 7
  }
  // Declared before the session, so it is already there when SetUp asks for its port and is
  // destroyed after the session. Its password must equal MailSenderPassword for the login to pass.
  mailtest::FakeSmtpServer server{"s3cret-Pass"};
  MasterSession s;
  TCustEdit* f = nullptr;
};

TEST_F(Mail, TheMessageArrivesWithItsRecipientsAndText) {
  ASSERT_EQ(f->CurrentId(), 7);
  EXPECT_TRUE(f->MailTab->TabVisible);
  EXPECT_EQ(f->MTo->Text, "noor@example.test") << "trimmed";
  EXPECT_EQ(f->edTUniForm->Text, "pharmacy@example.test");
  s.t().setText(*f, "edtSubject", "Your account");
  s.t().setText(*f, "MBody", "Dear Customer :\nActive.\nThanks");
  s.t().click(*f, "btnSendMail");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"The e-mail was sent."});
  const auto got = server.messages();
  // An assertion that stops the test, since got[0] is read next and an empty list has none.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].login, "pharmacy@example.test");
  EXPECT_EQ(got[0].from, "pharmacy@example.test");
  // The envelope carries To, copy and blind copy in this order, while the headers checked below
  // name just the first two.
  EXPECT_EQ(got[0].recipients,
            (std::vector<std::string>{"noor@example.test", "copy@example.test", "hidden@example.test"}));
  EXPECT_NE(got[0].data.find("To: noor@example.test\r\n"), std::string::npos);
  EXPECT_NE(got[0].data.find("Cc: copy@example.test\r\n"), std::string::npos);
  EXPECT_EQ(got[0].data.find("hidden@"), std::string::npos) << "the blind copy is not named";
  EXPECT_NE(got[0].data.find("Subject: Your account\r\n"), std::string::npos);
  // The memo's single \n line ends must arrive as \r\n, the line end SMTP uses.
  EXPECT_NE(got[0].data.find("Dear Customer :\r\nActive.\r\nThanks"), std::string::npos);
  // Looks for "s3cret", the first part of the password, so a cut-off password in the browser
  // traffic is found as well.
  for (const std::string& m : s.t().sent()) EXPECT_EQ(m.find("s3cret"), std::string::npos) << m;
  EXPECT_EQ(s.count("Select Count(*) From Customers"), 1) << "nothing written";
}

TEST_F(Mail, ABlankToSendsNothing) {
  s.t().setText(*f, "MTo", "   ");
  s.t().click(*f, "btnSendMail");
  // The click is ignored silently: there is no message to the user and nothing at the server.
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_TRUE(server.messages().empty());
}

TEST_F(Mail, ARefusedLoginOrAnUnreachableServerShowsItsReason) {
  // Only the session's copy changes; the server still expects the password it was built with, so
  // the login fails.
  s.s.module->SetupData->MailSenderPassword = "wrong";
  s.t().click(*f, "btnSendMail");
  auto shown = s.takeMessages();
  ASSERT_EQ(shown.size(), 1u);
  // rfind with position 0 tests for a prefix. The reason after it depends on the failure and is
  // not compared.
  EXPECT_EQ(shown[0].rfind("The e-mail was not sent: ", 0), 0u) << shown[0];
  EXPECT_TRUE(server.messages().empty());
  s.s.module->SetupData->MailPort = 1;  // nothing listens there
  s.t().click(*f, "btnSendMail");
  shown = s.takeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("The e-mail was not sent: ", 0), 0u) << shown[0];
}

TEST_F(Mail, ALineBreakInAnAddressOrTheSubjectOpensNoDialogue) {
  struct Case {
    const char* box;
    const char* text;
  } cases[] = {{"MTo", "noor@example.test\r\nRCPT TO:<evil@example.test>"},
               {"MTo", "noor@example.test\nBcc: evil@example.test"},
               {"edtSubject", "Your account\r\nBcc: evil@example.test"}};
  for (const Case& c : cases) {
    // Both boxes are set back to good text first. Otherwise the refused text of the round before
    // would still block Send, and the message would name the wrong box.
    s.t().setText(*f, "MTo", "noor@example.test");
    s.t().setText(*f, "edtSubject", "Your account");
    s.takeMessages();
    // The box refuses the line break as it is typed, and Send refuses to act while the box
    // shows it.
    s.t().setText(*f, c.box, c.text);
    const std::vector<std::string> typed = s.takeMessages();
    ASSERT_EQ(typed.size(), 1u) << c.text;
    // The searched text stops after "U+000", so it fits a message naming U+000D, as for "\r\n", as
    // well as one naming U+000A, as for the lone "\n".
    EXPECT_NE(typed[0].find(": takes one line, without a line break or a tab (U+000"), std::string::npos) << typed[0];
    s.t().click(*f, "btnSendMail");
    const std::vector<std::string> sent = s.takeMessages();
    ASSERT_EQ(sent.size(), 1u) << c.text;
    // The box goes on showing the refused text, and the message quotes it in full, line break
    // included.
    EXPECT_NE(sent[0].find(" still shows '" + std::string(c.text) + "', which was refused"), std::string::npos)
        << sent[0];
  }
  // Stricter than an empty message list: Send must give up before it connects at all.
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(Mail, TheCustomersAddressIsCheckedWhenSaved) {
  s.t().setText(*f, "xEMail", "noor@example");
  s.t().click(*f, "btnSave");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Incorrect Email: write it as name@example.com, without blanks."});
  EXPECT_EQ(s.scalar("Select EMail From Customers Where Cust_id = 7").AsString(), "  noor@example.test ");
  s.t().setText(*f, "xEMail", "noor@example.sa");
  s.t().click(*f, "btnSave");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(s.scalar("Select EMail From Customers Where Cust_id = 7").AsString(), "noor@example.sa");
}

// Uses a session of its own, without the fixture's mail settings, so the tab is judged by the
// settings a session starts with.
TEST(MailTab, IsHiddenWhileMailSendingIsOff) {
  MasterSession s;
  auto* f = s.open<TCustEdit>("CusTEdit");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->MailTab->TabVisible);
}

}  // namespace
}  // namespace masterstest
