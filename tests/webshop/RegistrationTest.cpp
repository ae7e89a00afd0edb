// Registration and profile edits: the checks in order with their bilingual messages, what a
// new row holds, the login stored letter-coded and the password hashed, a profile edit that
// touches only the customer's own row, and numbers drawn apart under concurrent saves.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "ShopFixture.h"
#include "foundation/routines/Dates.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "webshop/CustRegEdit.h"
#include "webshop/MapPicker.h"
#include "webshop/Registration.h"
#include "webshop/RegistrationThrottle.h"

namespace shoptest {
namespace {

// One registration as a visitor would type it. The defaults satisfy the page's checks except for
// the name, which starts empty, so a case gives a name and spoils one thing: {.name = "Nour",
// .pass = "", .confirm = ""} can be refused for its password alone. Designated initializers must
// follow the order of the fields here, so moving a field breaks the cases that name it.
struct Typed {
  std::string name{}, nameE{}, email = "new@example.test", user = "newuser", pass = "pw-1", confirm = "pw-1",
                           mobile = "050-1234";
  // Zero leaves the area box as the page opened it. SetUp stores area 4, which makes 99 an unknown
  // one.
  int area = 0;
};

// GoogleTest builds a new fixture object for each test, so each gets its own Shop and rows written
// by one test do not reach the next.
class Registration : public ::testing::Test {
 protected:
  // Customer 5 owns the name "Existing" and the user name "ab", the two values the duplicate cases
  // run into, and makes customers() start at 1. The visitor is set last, so a test begins with
  // nobody logged in unless it logs someone in itself.
  void SetUp() override {
    shop.items();
    shop.s.exec("Insert Into Areas (Area_id, Area_name, Parent_id) Values (4, 'Olaya', 0)");
    shop.customerRow(5, "Existing", "ab", true, true, true);
    shop.visitor();
  }
  // Opens the page as the session's user and types the boxes; the messages shown by Save.
  std::vector<std::string> save(const Typed& in) {
    // Messages left from earlier steps are dropped first. The returned list then covers opening,
    // typing and Save together, so a box's refusal while it is being typed in comes before what
    // Save says.
    shop.s.takeMessages();
    f = shop.s.open<TCustREgEdit>("CusTReguniEdit");
    EXPECT_NE(f, nullptr);
    // EXPECT_NE records the failure but lets the function go on, and ASSERT_NE cannot be used in a
    // function that returns a value, so the null page has to be caught here before it is
    // dereferenced.
    if (!f) return {};
    auto& t = shop.t();
    t.setText(*f, "Cust_name", in.name);
    t.setText(*f, "Cust_nameE", in.nameE);
    t.setText(*f, "EMail", in.email);
    t.setText(*f, "edUserName", in.user);
    t.setText(*f, "edPassword", in.pass);
    t.setText(*f, "edConfirm", in.confirm);
    t.setText(*f, "Mobile", in.mobile);
    // The area is written straight into the control's text instead of through setText, so it needs
    // run, which executes the code inside the browser session.
    if (in.area) t.run([&] { f->Area_id->Text = std::to_string(in.area); });
    t.click(*f, "btnSave");
    return shop.s.takeMessages();
  }
  // Counts the whole table, row 5 from SetUp included: 1 means that nothing was written, 2 that
  // one row was added.
  int customers() { return shop.s.count("Select Count(*) From Customers"); }
  Shop shop;
  // The page opened last, kept so that a test can read its boxes or close it after save() has
  // returned. It is null until a page is opened.
  TCustREgEdit* f = nullptr;
};

// Each case breaks one rule and expects exactly one message, so a check that let the value
// through, or a second message beside the first, fails the comparison of the whole list. The
// unchanged row count shows that the refusal came before the insert.
TEST_F(Registration, RefusalsShowTheirMessageAndWriteNothing) {
  struct Case {
    const char* what;
    Typed in;
    std::string message;
  };
  // A box holding nothing but spaces counts as empty: the name " ", the e-mail "   " and the user
  // name "  " are refused like missing ones. The name case blanks both names, because a
  // registration with just the other name is accepted and copies it.
  const Case cases[] = {
      {"no name", {.name = " ", .nameE = ""}, "Incorrect customer name."},
      {"blank e-mail", {.name = "Nour", .email = "   "}, "Incorrect Email"},
      {"name of another customer", {.name = "Existing"}, "Customer name already exists in another record."},
      {"unknown area", {.name = "Nour", .area = 99}, "incorrect city/zone number."},
      {"blank user name", {.name = "Nour", .user = "  "}, "Incorrect user name"},
      {"blank password", {.name = "Nour", .pass = "", .confirm = ""}, "Incorrect password"},
      {"confirmation differs", {.name = "Nour", .pass = "pw-1", .confirm = "pw-2"}, "Password does not match"},
      {"another customer's user name", {.name = "Nour", .user = "ab"}, "User name is repeated"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(save(c.in), std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(customers(), 1) << c.what;
    // A refused page stays open with its input, so it is closed before the next case opens one.
    // The pointer is tested because save() may have failed to open the page.
    if (f) shop.t().closeForm(*f);
  }
  // The box says so as it is typed, and Save waits for it to be mended rather than store it.
  EXPECT_EQ(save({.name = "Nour", .mobile = "05x0-12 34"}),
            (std::vector<std::string>{"Mobile: takes digits and \"-\" only. ('05x0-12 34')",
                                      "Mobile still shows '05x0-12 34', which was refused: type a value it takes, "
                                      "or press Escape to give up the change."}));
  EXPECT_EQ(customers(), 1) << "a letter in the mobile";
}

// The boxes are filled in by hand because save() returns the texts of the messages, while this
// test also needs the kind of dialog that carried the text.
TEST_F(Registration, ADuplicateNameIsAnInformationBox) {
  shop.t().clearMessages();
  f = shop.s.open<TCustREgEdit>("CusTReguniEdit");
  ASSERT_NE(f, nullptr);
  shop.t().setText(*f, "Cust_name", "Existing");
  shop.t().setText(*f, "EMail", "x@example.test");
  shop.t().setText(*f, "edUserName", "u2");
  shop.t().setText(*f, "edPassword", "p");
  shop.t().setText(*f, "edConfirm", "p");
  shop.t().click(*f, "btnSave");
  const auto d = shop.t().lastDialog();
  EXPECT_EQ(d.kind, "info");
  EXPECT_EQ(d.text, "Customer name already exists in another record.");
}

// With customer 5 as the greatest number, the new row must get 6, and the query asks for that
// number directly. The row is indexed by position in the select list, so a column inserted in the
// middle of the query shifts the numbers used below it.
TEST_F(Registration, ANewRowIsInactiveWithItsLoginCodedAndHashed) {
  // Cust_name is left empty and Cust_nameE filled, which exercises the copying of one name to the
  // other. The apostrophe in O'Brien would end a quoted SQL text early if the value were pasted
  // into the statement.
  EXPECT_EQ(save({.nameE = "O'Brien Pharmacy", .user = "ab2", .pass = "s3cret", .confirm = "s3cret", .area = 4}),
            std::vector<std::string>{"Registration done, system will call you or send you email for activation"});
  auto r = shop.s.s.db.conn().query(
      "Select Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_active, Approved, EnableLogin, Features, Reg_Date, "
      "User_name, User_pass, Area_id, Expires, Expire_date, Max_credits, gps_location, Mobile From Customers "
      "Where Cust_id = 6");
  ASSERT_EQ(r.rows.size(), 1u) << "greatest number + 1";
  const auto& row = r.rows[0];
  EXPECT_EQ(row[1].AsString(), "6");
  EXPECT_EQ(row[2].AsString(), "O'Brien Pharmacy") << "the other name copied";
  EXPECT_EQ(row[3].AsString(), "O'Brien Pharmacy");
  // The three flags are the ones the customer login asks for, so a visitor who has just registered
  // cannot log in until they are set.
  EXPECT_EQ(row[4].AsInteger(), 0);
  EXPECT_EQ(row[5].AsInteger(), 0);
  EXPECT_EQ(row[6].AsInteger(), 0);
  EXPECT_EQ(row[7].AsInteger(), 4095);
  EXPECT_EQ(row[8].AsInteger(), TodayIntDate());
  // Each character becomes two letters, the low half of its byte first, with A for 0 up to P for
  // 15. Thus 'a' (0x61) gives BG, 'b' (0x62) gives CG and '2' (0x32) gives CD.
  EXPECT_EQ(row[9].AsString(), "BGCGCD") << "\"ab2\" letter-coded";
  // rfind with start position 0 can match at the beginning alone, so this tests that the text
  // starts with the Argon2id marker. The exact hash is not compared; the next check makes sure
  // that the password does not appear inside it.
  EXPECT_EQ(row[10].AsString().rfind("$argon2id$", 0), 0u) << "stored hashed";
  EXPECT_EQ(row[10].AsString().find("s3cret"), std::string::npos);
  EXPECT_EQ(row[11].AsInteger(), 4);
  EXPECT_EQ(row[12].AsInteger(), 0);
  EXPECT_EQ(row[15].AsString(), "") << "no location until one is picked";
  EXPECT_EQ(row[16].AsString(), "050-1234") << "kept as typed";
}

// Customer 5 already holds "ab", so its stored login is changed first; otherwise the save would be
// refused as a repeated user name. The result of save() is not examined, since the row can be
// found by its name only if it was written.
TEST_F(Registration, TheUserNameAbIsStoredAsBGCG) {
  shop.s.exec("Update Customers Set User_name = 'XX' Where Cust_id = 5");
  save({.name = "Nour", .user = "ab"});
  EXPECT_EQ(shop.s.scalar("Select User_name From Customers Where Cust_name = 'Nour'").AsString(), "BGCG");
}

TEST_F(Registration, AProfileEditTouchesOnlyTheOwnRowAndKeepsABlankPassword) {
  // Customer 8 is the bystander whose row must come through the edit unchanged. It also brings the
  // count to 2 before the save.
  shop.customerRow(8, "Other", "other", true, true, true);
  // The stored hash is read before the edit and compared as a whole afterwards. Since the password
  // box is left blank, any rewriting of the column, even with the hash of an empty text, would
  // show.
  const std::string hash = shop.s.scalar("Select User_pass From Customers Where Cust_id = 5").AsString();
  shop.customer(5, 1);
  shop.s.takeMessages();
  f = shop.s.open<TCustREgEdit>("CusTReguniEdit");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->CustomerId(), 5);
  EXPECT_EQ(f->edUserName->Text, "ab") << "shown decoded";
  EXPECT_EQ(f->edPassword->Text, "") << "never shown";
  shop.t().setText(*f, "Cust_nameE", "Existing Co");
  shop.t().setText(*f, "Mobile", "0500");
  shop.t().click(*f, "btnSave");
  EXPECT_TRUE(shop.s.takeMessages().empty()) << "the own unchanged user name is accepted";
  EXPECT_EQ(shop.s.scalar("Select Cust_nameE From Customers Where Cust_id = 5").AsString(), "Existing Co");
  EXPECT_EQ(shop.s.scalar("Select User_pass From Customers Where Cust_id = 5").AsString(), hash);
  EXPECT_EQ(shop.s.scalar("Select Cust_nameE From Customers Where Cust_id = 8").AsString(), "Other");
  EXPECT_EQ(customers(), 2) << "no new row";
}

// The page opened by a visitor must carry customer number 0 and empty boxes, which shows that
// nothing of row 5 was loaded. After the save the count goes from 1 to 2, a new row instead of an
// overwritten one.
TEST_F(Registration, AVisitorCannotReachAnotherCustomersRow) {
  // Whatever the page held, a visitor's save writes a new row and leaves row 5 alone.
  f = shop.s.open<TCustREgEdit>("CusTReguniEdit");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->CustomerId(), 0);
  EXPECT_EQ(f->Cust_name->Text, "");
  save({.name = "Intruder", .user = "intr"});
  EXPECT_EQ(shop.s.scalar("Select Cust_name From Customers Where Cust_id = 5").AsString(), "Existing");
  EXPECT_EQ(customers(), 2);
}

TEST_F(Registration, APickedLocationIsStoredAsTextAndCoordinates) {
  // The page is filled in by hand instead of through save(), because the location is picked on
  // this very page and save() would open the page for itself.
  f = shop.s.open<TCustREgEdit>("CusTReguniEdit");
  ASSERT_NE(f, nullptr);
  shop.t().click(*f, "UniSpeedButton1");
  auto* picker = shop.s.form<TUniMiscellaneousGoogleMaps>();
  ASSERT_NE(picker, nullptr);
  shop.t().click(*picker, "btnOk");  // Riyadh, chosen on opening
  EXPECT_EQ(f->lblLocation->Caption.en, "Lat:24.7743| Long:46.7386");
  shop.t().setText(*f, "Cust_name", "Located");
  shop.t().setText(*f, "EMail", "l@example.test");
  shop.t().setText(*f, "edUserName", "loc");
  shop.t().setText(*f, "edPassword", "p");
  shop.t().setText(*f, "edConfirm", "p");
  shop.t().click(*f, "btnSave");
  auto r = shop.s.s.db.conn().query(
      "Select gps_location, gps_Latitude, gps_Longitude From Customers Where Cust_name = 'Located'");
  ASSERT_EQ(r.rows.size(), 1u);
  // One pick fills three columns: the caption text as shown on the label, and the latitude and
  // longitude as numbers. The numbers must agree with those in the text, 24.7743 and 46.7386.
  EXPECT_EQ(r.rows[0][0].AsString(), "Lat:24.7743| Long:46.7386");
  EXPECT_DOUBLE_EQ(r.rows[0][1].AsFloat(), 24.7743);
  EXPECT_DOUBLE_EQ(r.rows[0][2].AsFloat(), 46.7386);
}

// The two lists of rights differ in their second flag alone, so that flag decides between the
// refusal and the new row. The first save must leave the count at 1, which makes the 2 at the end
// the work of the second.
TEST_F(Registration, AStaffUserNeedsTheScreensAddRight) {
  shop.staff({masterstest::Right("Cust_REg_Edit", true, false, true, true)});
  EXPECT_EQ(save({.name = "Walk-in"}),
            std::vector<std::string>{"You do not have permission to do this task"});
  EXPECT_EQ(customers(), 1);
  shop.staff({masterstest::Right("Cust_REg_Edit", true, true, true, true)});
  save({.name = "Walk-in"});
  EXPECT_EQ(customers(), 2);
}

// The least that SaveRegistration accepts, for tests that call it without going through the page.
// The user name is the same as the name, so registrations with different names do not collide on
// the login either, while an empty name leaves both empty and is refused.
webshop::TRegistration Filled(const std::string& name) {
  webshop::TRegistration r;
  r.Cust_name = name;
  r.EMail = "x@example.test";
  r.UserName = name;
  r.Password = r.Confirm = "p";
  return r;
}

// Takes a string and not a char because an Arabic letter is two bytes in UTF-8. Repeat("ن", 101)
// is 202 bytes long but 101 characters.
std::string Repeat(const std::string& piece, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// The values lie just over their limits, apart from the one of 300,000 characters. The e-mail is
// 45 letters plus the 6 of "@x.com", which makes 51 against a limit of 50. The Arabic name shows
// that characters are counted, not bytes. Calling SaveRegistration directly tests its own checks,
// with no input box in front of them.
TEST_F(Registration, AFieldLongerThanItsColumnIsRefusedByName) {
  struct Case {
    const char* what;
    std::function<void(webshop::TRegistration&)> set;
    std::string message;
  };
  const Case cases[] = {
      {"name", [](auto& r) { r.Cust_name = Repeat("n", 101); }, "The customer name is too long: at most 100 characters."},
      {"Arabic name", [](auto& r) { r.Cust_name = Repeat("ن", 101); },
       "The customer name is too long: at most 100 characters."},
      {"English name", [](auto& r) { r.Cust_nameE = Repeat("e", 101); },
       "The English name is too long: at most 100 characters."},
      {"e-mail", [](auto& r) { r.EMail = Repeat("m", 45) + "@x.com"; }, "The e-mail is too long: at most 50 characters."},
      {"phone", [](auto& r) { r.Phone_1 = Repeat("1", 16); }, "Phone 1 is too long: at most 15 characters."},
      {"second phone", [](auto& r) { r.Phone_2 = Repeat("2", 16); }, "Phone 2 is too long: at most 15 characters."},
      {"mobile", [](auto& r) { r.Mobile = Repeat("5", 16); }, "The mobile is too long: at most 15 characters."},
      {"address", [](auto& r) { r.Address = Repeat("a", 501); }, "The address is too long: at most 500 characters."},
      {"password", [](auto& r) { r.Password = r.Confirm = Repeat("p", 129); },
       "The password is too long: at most 128 characters."},
      {"user name", [](auto& r) { r.UserName = Repeat("u", 101); }, "The user name is too long."},
      {"300,000 characters", [](auto& r) { r.Cust_name = Repeat("n", 300000); },
       "The customer name is too long: at most 100 characters."},
  };
  for (const Case& c : cases) {
    // Each case starts from a valid registration and changes one field, so the message can come
    // from that field alone.
    webshop::TRegistration r = Filled("Nour");
    c.set(r);
    webshop::TRegistrationResult result;
    shop.t().run([&] { result = webshop::SaveRegistration(r, 0); });
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_EQ(result.message, c.message) << c.what;
    EXPECT_EQ(customers(), 1) << c.what;
  }
}

// The box turns Arabic digits into 0-9, but SaveRegistration does not convert: given the same
// digits directly it refuses them, as it does a letter or a space. The one row written through the
// page brings the count to 2, and the three refusals must leave it there.
TEST_F(Registration, APhoneIsStoredWithTheDigitsItsBoxHandsOn) {
  // Typed on an Arabic keyboard, the box reads the digits as 0-9 before Save sees them.
  EXPECT_EQ(save({.name = "Nour", .mobile = "٠٥٠-١٢٣٤"}),
            std::vector<std::string>{"Registration done, system will call you or send you email for activation"});
  EXPECT_EQ(shop.s.scalar("Select Mobile From Customers Where Cust_name = 'Nour'").AsString(), "050-1234");
  // Handed to the save any other way, a phone holds what the box would have handed on.
  for (const std::string mobile : {"٠٥٠٠", "05a0", "050 1"}) {
    webshop::TRegistration r = Filled("Rana");
    r.Mobile = mobile;
    webshop::TRegistrationResult result;
    shop.t().run([&] { result = webshop::SaveRegistration(r, 0); });
    EXPECT_FALSE(result.ok) << mobile;
    EXPECT_EQ(result.message, "Mobile: takes digits and \"-\" only.") << mobile;
    EXPECT_EQ(result.box, "Mobile") << mobile;
  }
  EXPECT_EQ(customers(), 2);
}

// A name heads every mail to the customer: it is one line of characters that can be shown,
// printed and mailed. The address may run over lines, but holds no control character or
// noncharacter either. Refused by name, in the session's language, with nothing written.
TEST_F(Registration, NamesAreOneLineAndNoTextHoldsControlsOrNoncharacters) {
  const std::string oneLineE = "The customer name: takes one line, without a line break or a tab";
  const std::string oneLineA = "اسم العميل: يقبل سطراً واحداً، دون فاصل أسطر أو علامة جدولة";
  const std::string controlsE = "The customer name: takes no control characters or noncharacters";
  const std::string controlsA = "اسم العميل: لا يقبل رموز التحكم ولا الرموز غير المخصصة للنصوص";
  // The NUL case passes its length of 9 (three letters, the NUL and five letters) because a string
  // built from the bare literal would stop at the NUL and hold the acceptable name "Eve".
  struct Case {
    std::string what, name, english, arabic;
  } cases[] = {
      {"a carriage return", "Eve\rAdams", oneLineE + " (U+000D).", oneLineA + " (U+000D)."},
      {"a line feed", "Eve\nAdams", oneLineE + " (U+000A).", oneLineA + " (U+000A)."},
      {"a line feed at the end", "Eve\n", oneLineE + " (U+000A).", oneLineA + " (U+000A)."},
      {"a line separator", "Eve\u2028Adams", oneLineE + " (U+2028).", oneLineA + " (U+2028)."},
      {"a NUL", std::string("Eve\0Adams", 9), controlsE + " (U+0000).", controlsA + " (U+0000)."},
      {"U+FFFE", "Eve\uFFFE", controlsE + " (U+FFFE).", controlsA + " (U+FFFE)."},
  };
  for (const bool arabic : {false, true}) {
    // The language is switched in two places, the main module and the browser session, and the two
    // have to agree. Both are set back to English after the loop because the later messages are
    // expected in English.
    shop.module().RTL = arabic;
    shop.t().session().setRtl(arabic);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + (arabic ? " (Arabic)" : " (English)"));
      webshop::TRegistration r = Filled("nour");
      r.Cust_name = c.name;
      webshop::TRegistrationResult result;
      shop.t().run([&] { result = webshop::SaveRegistration(r, 0); });
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.message, arabic ? c.arabic : c.english);
      EXPECT_EQ(result.box, "Cust_name");
      EXPECT_EQ(customers(), 1);
    }
  }
  shop.module().RTL = false;
  shop.t().session().setRtl(false);
  // An address of two lines is taken as typed; one holding U+FFFF is not.
  webshop::TRegistration r = Filled("nour");
  r.Address = "1 Nile St\uFFFF";
  webshop::TRegistrationResult result;
  shop.t().run([&] { result = webshop::SaveRegistration(r, 0); });
  EXPECT_EQ(result.message, "The address: takes no control characters or noncharacters (U+FFFF).");
  EXPECT_EQ(result.box, "Address");
  r.Address = "1 Nile St\r\nCairo";
  shop.t().run([&] { result = webshop::SaveRegistration(r, 0); });
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(shop.s.scalar("Select Address From Customers Where Cust_name = 'nour'").AsString(), "1 Nile St\r\nCairo");
  // Typed on the page: the box refuses the name at once, and Save waits for it to be mended
  // rather than store it.
  EXPECT_EQ(save({.name = "Eve\uFFFE", .user = "eve"}),
            (std::vector<std::string>{"Customer name: takes no control characters or noncharacters (U+FFFE). ('Eve\uFFFE')",
                                      "Customer name still shows 'Eve\uFFFE', which was refused: type a value it "
                                      "takes, or press Escape to give up the change."}));
  EXPECT_EQ(customers(), 2);
}

// With a bound of 3, guest0 to guest2 are written and guest3 is refused, so the count ends at 1 +
// 3 = 4. The lowered bound does not carry over to other tests, since the Shop constructor sets the
// usual one again.
TEST_F(Registration, RegistrationsFromOneAddressAreBoundedPerHour) {
  RegistrationThrottle().SetPerHour(3);
  for (int i = 0; i < 3; ++i) {
    webshop::TRegistrationResult r;
    shop.t().run([&] { r = webshop::SaveRegistration(Filled("guest" + std::to_string(i)), 0); });
    ASSERT_TRUE(r.ok) << i << ": " << r.message;
  }
  webshop::TRegistrationResult refused;
  shop.t().run([&] { refused = webshop::SaveRegistration(Filled("guest3"), 0); });
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.message, "Too many registrations came from your address in the last hour. Please try again later.");
  EXPECT_EQ(customers(), 4);
  // A refused registration (a typing error) does not count: only rows written do.
  RegistrationThrottle().Reset();
  // Five refusals are more than the bound of 3. Had they been counted, guest4 would be turned away
  // too.
  webshop::TRegistrationResult typo, ok;
  shop.t().run([&] {
    for (int i = 0; i < 5; ++i) typo = webshop::SaveRegistration(Filled(""), 0);
    ok = webshop::SaveRegistration(Filled("guest4"), 0);
  });
  EXPECT_FALSE(typo.ok);
  EXPECT_TRUE(ok.ok) << ok.message;
}

// The times are passed in, so an hour goes by without waiting, and the throttle is a local object
// apart from the shared one. With a bound of 2, the places taken at minutes 0 and 10 make minute
// 20 fail. At minute 60 the first has run out, which shows that exactly one hour is enough and
// that the refused try at 20 took no place. Minute 65 fails because 10 and 60 still count.
TEST(RegistrationThrottle, TheBoundIsPerAddressAndPerHourAndZeroSwitchesItOff) {
  TRegistrationThrottle t;
  t.SetPerHour(2);
  const auto start = TRegistrationThrottle::Clock::now();
  EXPECT_TRUE(t.Take("10.0.0.1", start));
  EXPECT_TRUE(t.Take("10.0.0.1", start + std::chrono::minutes(10)));
  EXPECT_FALSE(t.Take("10.0.0.1", start + std::chrono::minutes(20)));
  EXPECT_TRUE(t.Take("10.0.0.2", start + std::chrono::minutes(20))) << "another address";
  // An hour after the first, one place is free again; a second only after the second's hour.
  EXPECT_TRUE(t.Take("10.0.0.1", start + std::chrono::minutes(60)));
  EXPECT_FALSE(t.Take("10.0.0.1", start + std::chrono::minutes(65)));
  t.GiveBack("10.0.0.1");
  EXPECT_TRUE(t.Take("10.0.0.1", start + std::chrono::minutes(66))) << "a registration not written is given back";
  // A bound of zero means no limit: fifty takes at the same minute succeed where two would have
  // filled the hour.
  t.SetPerHour(0);
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(t.Take("10.0.0.1", start + std::chrono::minutes(70)));
}

class RegistrationOn : public masterstest::BothEngines {};

// The counterpart of the too-long cases: values exactly at their limits must be both accepted and
// stored. PostgreSQL enforces declared column lengths and SQLite does not, so a limit set wider
// than its column would show up on PostgreSQL. The e-mail is 44 + 6 = 50 characters.
TEST_P(RegistrationOn, FieldsAtTheirBoundFitTheirColumns) {
  Shop shop(GetParam());
  if (!shop.available()) GTEST_SKIP();
  shop.visitor();
  webshop::TRegistration r = Filled(Repeat("ن", 100));
  r.Cust_nameE = Repeat("e", 100);
  r.EMail = Repeat("m", 44) + "@x.com";
  r.Phone_1 = r.Phone_2 = r.Mobile = Repeat("1", 15);
  r.Address = Repeat("ع", 500);
  // Filled() has also put the Arabic name into the user name, so it is replaced here by 100 plain
  // letters, which the letter code doubles to 200 in the column.
  r.UserName = Repeat("u", 100);
  r.Password = r.Confirm = Repeat("p", 128);
  webshop::TRegistrationResult result;
  shop.t().run([&] { result = webshop::SaveRegistration(r, 0); });
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(shop.s.scalar("Select Cust_name From Customers Where Cust_id = ?", {result.Cust_id}).AsString(),
            Repeat("ن", 100));
  // size() counts bytes, which equals the number of characters here because the address is plain
  // ASCII.
  EXPECT_EQ(shop.s.scalar("Select EMail From Customers Where Cust_id = ?", {result.Cust_id}).AsString().size(), 50u);
}

INSTANTIATE_TEST_SUITE_P(Engines, RegistrationOn,
                         ::testing::Values(settingstest::Engine::Sqlite, settingstest::Engine::Postgres),
                         masterstest::EngineName);

class ConcurrentRegistration : public masterstest::BothEngines {};

// A new number is the greatest one plus 1, so two saves that read the table at the same moment
// could arrive at the same number. Two browser sessions save from two threads to bring that about,
// and both must succeed with different numbers. Their names differ, so neither can be refused as a
// duplicate.
TEST_P(ConcurrentRegistration, TwoSavesAtOnceGetTwoNumbers) {
  Shop shop(GetParam());
  if (!shop.available()) GTEST_SKIP();
  shop.visitor();
  auto other = shop.s.anotherBrowser();
  // The second browser has a main module of its own, so its user is cleared separately;
  // shop.visitor() affects the first session alone.
  other->run([] { UniMainModule()->UserInfo.reset(); });
  webshop::TRegistrationResult a, b;
  auto registration = [](const char* name) { return Filled(name); };
  std::thread second([&] { other->run([&] { b = webshop::SaveRegistration(registration("second"), 0); }); });
  shop.t().run([&] { a = webshop::SaveRegistration(registration("first"), 0); });
  // The join must come before the checks: until then the other thread may still be writing b.
  second.join();
  EXPECT_TRUE(a.ok) << a.message;
  EXPECT_TRUE(b.ok) << b.message;
  EXPECT_NE(a.Cust_id, b.Cust_id);
  EXPECT_EQ(shop.s.count("Select Count(Distinct Cust_id) From Customers"), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentRegistration,
                         ::testing::Values(settingstest::Engine::Sqlite, settingstest::Engine::Postgres),
                         masterstest::EngineName);

}  // namespace
}  // namespace shoptest
