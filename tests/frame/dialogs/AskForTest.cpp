/*
 * Tests a prompt for one value at two levels: the check that judges a typed text by mode and
 * bounds, and the dialogs that show a message for a refused text and stay open. Their numbers must
 * not be mixed up: the check gives 0 for accepted, 1 for blank and 2 for out of bounds, while the
 * dialog's callback gets 1 for OK and 2 for Cancel. The dialog tests open a prompt inside a
 * session, then type and click on the form found there.
 */
#include <gtest/gtest.h>

#include "DialogsSession.h"
#include "frame/dialogs/AskFor.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"

namespace {

using dialogstest::DialogsSession;
using dialogstest::OpenForm;

TEST(AskForCheck, ModesAndBounds) {
  struct Case {
    TAskForMode mode;
    const char* text;
    bool allowEmpty;
    double min, max;
    int want;
  };
  // Text that is no number counts as 0, so "abc" is refused for 1 to 100 but accepted for 0 to
  // 100. Both bounds are included: 1 and 100 pass, 101 does not. With allowEmpty false, blank wins
  // over the range: an empty integer gives 1, not 2, though 0 would be too small.
  const Case cases[] = {
      {TAskForMode::Integer, "0", false, 1, 100, 2},
      {TAskForMode::Integer, "101", false, 1, 100, 2},
      {TAskForMode::Integer, "abc", false, 1, 100, 2},  // not a number counts as 0
      {TAskForMode::Integer, "abc", false, 0, 100, 0},
      {TAskForMode::Integer, "1", false, 1, 100, 0},
      {TAskForMode::Integer, "100", false, 1, 100, 0},
      {TAskForMode::Integer, " 7 ", false, 1, 100, 0},
      {TAskForMode::Integer, "-3", false, -5, 0, 0},
      // Digits typed on an Arabic keyboard, of either set, are the number they show.
      {TAskForMode::Integer, "١٠٠", false, 1, 100, 0},
      {TAskForMode::Integer, "۱۰۱", false, 1, 100, 2},
      {TAskForMode::Integer, "٠", false, 1, 100, 2},
      {TAskForMode::Float, "٢٫٥", false, 2.5, 2.5, 0},
      {TAskForMode::Float, "۱۰٫۰۰۰۱", false, 0, 10, 2},
      {TAskForMode::Integer, "", false, 1, 100, 1},      // blank: message 1 before any range check
      {TAskForMode::Float, "   ", false, 0, 10, 1},
      {TAskForMode::Float, "2.5", false, 0, 10, 0},
      {TAskForMode::Float, "10.0001", false, 0, 10, 2},
      {TAskForMode::Float, "x", false, 1, 10, 2},
      {TAskForMode::String, "   ", false, 0, 0, 1},
      {TAskForMode::String, "", true, 0, 0, 0},
      {TAskForMode::String, "text", false, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AskForCheck(c.mode, c.text, c.allowEmpty, c.min, c.max), c.want) << "'" << c.text << "'";
}

class AskForDialog : public ::testing::Test {
 protected:
  // The text is copied inside the callback, while the form is at hand. The callback holds this, so
  // the fixture must outlive the dialog.
  TAskForCallback record() {
    return [this](TUniFormAskFor& f, int result) {
      results.push_back(result);
      texts.push_back(f.Text());
    };
  }
  DialogsSession s;
  std::vector<int> results;
  std::vector<std::string> texts;
};

TEST_F(AskForDialog, IntegerPromptRefusesOutOfBoundsAndHandsBackTheText) {
  s.t->run([&] { AskForInteger(record(), "Copies", "Number of copies", 1, 1, 100); });
  TUniFormAskFor* f = OpenForm<TUniFormAskFor>(*s.t);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->caption(), "Copies");
  EXPECT_EQ(s.t->comp<ui::Label>(*f, "Prompt_1").caption(), "Number of copies");
  EXPECT_EQ(f->Text(), "1");
  s.t->setText(*f, "F1", "101");
  s.t->click(*f, "btnOk");
  EXPECT_EQ(s.t->lastDialog().text, "Incorrect number. Please enter number between 1 and 100.");
  EXPECT_FALSE(f->closed());
  EXPECT_EQ(f->Text(), "101");
  s.t->setText(*f, "F1", "");
  s.t->click(*f, "btnOk");
  EXPECT_EQ(s.t->lastDialog().text, "Please enter specified data or press [Cancel] button.");
  s.t->setText(*f, "F1", "100");
  s.t->click(*f, "btnOk");
  // The two refusals before did not reach the callback, so there is one result, for the accepted
  // text.
  EXPECT_EQ(results, std::vector<int>{1});
  EXPECT_EQ(texts, std::vector<std::string>{"100"});
}

TEST_F(AskForDialog, FloatPromptShowsFourDecimalsAndBoundsAsNumbers) {
  s.t->run([&] { AskForFloat(record(), "Price", "New price", 2.345678, 0.5, 10); });
  TUniFormAskFor* f = OpenForm<TUniFormAskFor>(*s.t);
  ASSERT_NE(f, nullptr);
  // The start value is rounded to four decimals, 2.345678 to 2.3457, while the bounds in the
  // message print without padding, as 0.5 and 10.
  EXPECT_EQ(f->Text(), "2.3457");
  s.t->setText(*f, "F1", "0.25");
  s.t->click(*f, "btnOk");
  EXPECT_EQ(s.t->lastDialog().text, "Incorrect number. Please enter number between 0.5 and 10.");
  s.t->setText(*f, "F1", "2.5");
  s.t->click(*f, "btnOk");
  EXPECT_EQ(texts, std::vector<std::string>{"2.5"});
}

TEST_F(AskForDialog, CancelSkipsEveryCheck) {
  s.t->run([&] { AskForString(record(), "Note", "Text", "", false); });
  TUniFormAskFor* f = OpenForm<TUniFormAskFor>(*s.t);
  ASSERT_NE(f, nullptr);
  s.t->click(*f, "btnCancel");
  EXPECT_EQ(results, std::vector<int>{2});
  EXPECT_TRUE(s.t->messages().empty());
}

TEST_F(AskForDialog, StringPromptRefusesBlanksUnlessAllowed) {
  s.t->run([&] { AskForString(record(), "Note", "Text", "   ", false); });
  TUniFormAskFor* f = OpenForm<TUniFormAskFor>(*s.t);
  s.t->click(*f, "btnOk");
  EXPECT_TRUE(results.empty());
  s.t->click(*f, "btnCancel");
  // The same three spaces, now with blanks allowed: OK gives 1, after the 2 of the cancel before.
  s.t->run([&] { AskForString(record(), "Note", "Text", "   ", true); });
  f = OpenForm<TUniFormAskFor>(*s.t);
  ASSERT_NE(f, nullptr);
  s.t->click(*f, "btnOk");
  EXPECT_EQ(results, (std::vector<int>{2, 1}));
}

TEST(AskForSession, NobodyLoggedInOpensNothing) {
  DialogsSession s({.loggedIn = false});
  bool called = false;
  // The callback is not run either, so the caller gets no answer at all, not even a cancel.
  s.t->run([&] { AskForInteger([&](TUniFormAskFor&, int) { called = true; }, "C", "P", 1, 1, 2); });
  EXPECT_EQ(OpenForm<TUniFormAskFor>(*s.t), nullptr);
  EXPECT_FALSE(called);
}

TEST(AskForSession, ArabicSessionRefusesInArabic) {
  DialogsSession s({.arabic = true});
  // The start value 0 is below the minimum of 1, so OK is refused without typing, and the empty
  // callback is not reached.
  s.t->run([&] { AskForInteger({}, "C", "P", 0, 1, 9); });
  TUniFormAskFor* f = OpenForm<TUniFormAskFor>(*s.t);
  ASSERT_NE(f, nullptr);
  s.t->click(*f, "btnOk");
  EXPECT_EQ(s.t->lastDialog().text, "القيمة المدخلة غير صحيحة. من فضلك أدخل رقم بين 1 و 9.");
}

}  // namespace
