// A customer's e-mail address never reaches the order mail's dialogue as anything but an
// address: the registration and the profile edit refuse what is not one (in both
// languages, the typing kept and focused), and an address stored before that check, or
// by any other way, opens no dialogue at all. A sound order mail is checked line by line
// against the local SMTP sink.
#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "frame/dialogs/Cart.h"
#include "platform/ui/controls/Edit.h"
#include "support/FakeSmtpServer.h"
#include "webshop/CartPayment.h"
#include "webshop/CustRegEdit.h"
#include "webshop/ItemWebEdit.h"

namespace shoptest {
namespace {

// Within the box's 50 characters.
const std::string kTwoRecipients = "x@example.test>\r\nRCPT TO:<evil@example.test";
const std::string kBccHeader = "x@example.test\nBcc: evil@example.test";

class MailDialogue : public ::testing::Test {
 protected:
  explicit MailDialogue(bool arabic = false) : shop(settingstest::Engine::Sqlite, arabic) {}
  void SetUp() override {
    ASSERT_LE(kTwoRecipients.size(), 50u);
    shop.items();
    shop.stock(1, "P1", "5");
    TAppSetupDataRec& d = shop.setup();
    d.AllowMailSender = true;
    d.MailHost = "127.0.0.1";
    d.MailPort = server.port();
    d.MailSenderAdress = "shop@example.test";
    d.MailSenderPassword = "Mail-Pass-9";
    d.MessageOrderE = "Thank you for your order.";
  }
  // Types the registration of a new customer; the messages Save showed.
  std::vector<std::string> registerWith(const std::string& email) {
    shop.visitor();
    shop.s.takeMessages();
    page = shop.s.open<TCustREgEdit>("CusTReguniEdit");
    EXPECT_NE(page, nullptr);
    if (!page) return {};
    auto& t = shop.t();
    t.setText(*page, "Cust_name", "نور");
    t.setText(*page, "EMail", email);
    t.setText(*page, "edUserName", "nour");
    t.setText(*page, "edPassword", "pw-1");
    t.setText(*page, "edConfirm", "pw-1");
    t.click(*page, "btnSave");
    return shop.s.takeMessages();
  }
  void order(int customer) {
    shop.customer(customer, 1);
    shop.t().run([] { ShowItemWebDetails("P1"); });
    auto* item = shop.s.form<TItemWebEdit>();
    ASSERT_NE(item, nullptr);
    shop.t().click(*item, "btnCart");
    shop.t().closeForm(*item);
    shop.t().run([] { ShowCartPayment(); });
    auto* pay = shop.s.form<TCartPayment>();
    ASSERT_NE(pay, nullptr);
    shop.t().click(*pay, "btnCart");
  }
  bool focused(const std::string& box) {
    for (const std::string& op : shop.t().ops("focus"))
      if (op.find("\"" + box + "\"") != std::string::npos) return true;
    return false;
  }
  int customers() { return shop.s.count("Select Count(*) From Customers"); }
  Shop shop;
  mailtest::FakeSmtpServer server{"Mail-Pass-9"};
  TCustREgEdit* page = nullptr;
};

// What typing the e-mail and saving say: a line break is refused by the box as it is typed
// and again by the save, naming the character; any other text that is no address by the
// save's address check.
std::vector<std::string> Refusals(const std::string& email) {
  const std::size_t lineBreak = email.find_first_of("\r\n");
  if (lineBreak == std::string::npos) return {"Incorrect Email: write it as name@example.com, without blanks."};
  const std::string why = std::string("takes one line, without a line break or a tab (U+000") +
                          (email[lineBreak] == '\r' ? "D" : "A") + ").";
  // The box refuses it as it is typed; the button that would store it waits for it to be mended.
  return {"E-mail: " + why + " ('" + email + "')",
          "E-mail still shows '" + email + "', which was refused: type a value it takes, or press Escape to give up the change."};
}

TEST_F(MailDialogue, ARegistrationRefusesWhatIsNotAnAddressAndKeepsTheTyping) {
  for (const std::string& email : {kTwoRecipients, kBccHeader, std::string("x@example"), std::string("a b@c.d"),
                                   std::string("x@example.test>")}) {
    EXPECT_EQ(registerWith(email), Refusals(email)) << email;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->EMail->Text, email) << "the typing stays";
    EXPECT_TRUE(focused("EMail")) << email;
    EXPECT_EQ(customers(), 0) << email;
    shop.t().closeForm(*page);
  }
  EXPECT_EQ(registerWith("  nour@example.test "),
            std::vector<std::string>{"Registration done, system will call you or send you email for activation"});
  EXPECT_EQ(shop.s.scalar("Select EMail From Customers").AsString(), "nour@example.test");
}

TEST_F(MailDialogue, AProfileEditRefusesItTooAndKeepsTheStoredAddress) {
  shop.customerRow(7, "Nour", "nour", true, true, true);
  shop.customer(7, 1);
  shop.s.takeMessages();
  page = shop.s.open<TCustREgEdit>("CusTReguniEdit");
  ASSERT_NE(page, nullptr);
  shop.t().setText(*page, "EMail", kTwoRecipients);
  shop.t().click(*page, "btnSave");
  EXPECT_EQ(shop.s.takeMessages(), Refusals(kTwoRecipients));
  EXPECT_EQ(page->EMail->Text, kTwoRecipients);
  EXPECT_EQ(shop.s.scalar("Select EMail From Customers Where Cust_id = 7").AsString(), "nour@example.test");
}

TEST_F(MailDialogue, AnAddressStoredWithALineBreakOpensNoDialogue) {
  // Written before the registration checked it, or by hand in the database.
  shop.customerRow(7, "Nour", "nour", true, true, true);
  for (const std::string& email : {kTwoRecipients, kBccHeader}) {
    shop.s.exec("Update Customers Set EMail = ? Where Cust_id = 7", {email});
    order(7);
    EXPECT_EQ(server.connections(), 0) << email;
  }
  for (const std::string& line : server.commandLines()) EXPECT_EQ(line.find("evil"), std::string::npos) << line;
  EXPECT_EQ(shop.s.count("Select Count(*) From Trans_a"), 2) << "the orders stand";
  EXPECT_EQ(shop.s.count("Select Count(*) From Order_Mail Where Sent = 0 And Tries = 6 And Failure = 1"), 2)
      << "kept as not sent, and not tried again";
}

TEST_F(MailDialogue, TheOrderMailOfARegisteredCustomerLineByLine) {
  ASSERT_EQ(registerWith("nour@example.test"),
            std::vector<std::string>{"Registration done, system will call you or send you email for activation"});
  const int id = static_cast<int>(shop.s.scalar("Select Cust_id From Customers").AsInteger());
  order(id);
  const auto lines = server.commandLines();
  ASSERT_EQ(lines.size(), 7u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("EHLO ", 0), 0u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"AUTH PLAIN", "AHNob3BAZXhhbXBsZS50ZXN0AE1haWwtUGFzcy05",
                                      "MAIL FROM:<shop@example.test>", "RCPT TO:<nour@example.test>", "DATA", "QUIT"}));
  const auto got = server.messages();
  ASSERT_EQ(got.size(), 1u);
  const std::string headers = got[0].data.substr(0, got[0].data.find("\r\n\r\n") + 2);
  EXPECT_NE(headers.find("\r\nFrom: shop@example.test\r\nTo: =?UTF-8?B?2YbZiNix?= <nour@example.test>\r\n"
                         "Subject: Purchase Order\r\nMIME-Version: 1.0\r\n"),
            std::string::npos)
      << headers;
  EXPECT_EQ(headers.find("Cc:"), std::string::npos);
  EXPECT_EQ(headers.find("Bcc"), std::string::npos);
}

class MailDialogueArabic : public MailDialogue {
 protected:
  MailDialogueArabic() : MailDialogue(true) {}
};

TEST_F(MailDialogueArabic, TheRefusalReadsInArabic) {
  EXPECT_EQ(registerWith("x@example"),
            std::vector<std::string>{"الايميل غير صحيح: اكتبه على صورة name@example.com بلا مسافات."});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->EMail->Text, "x@example");
}

}  // namespace
}  // namespace shoptest
