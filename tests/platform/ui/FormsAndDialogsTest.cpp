// Forms (instances, modal results, closing) and non-blocking dialogs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/testing/TestSession.h"

using nlohmann::json;
using ui::testing::TestSession;

namespace {

// Checks how forms open, return a modal result and close, how keys travel, and how dialogs report
// their answers. Nothing here blocks: ShowModal, Confirm and the prompts return at once, and the
// answer reaches a callback when the test clicks a button or answers the dialog. Tests therefore
// start the call first, send the answer next, and then read what the callback wrote. Callbacks
// write to variables of the test, because the form that asked may already be closed. The ops sent
// to the browser are the second thing checked.
class TPicker : public ui::Form {
 public:
  TPicker() {
    setName("Picker");
    add<ui::Button>("btnOk").ModalResult = ui::mrOk;
    add<ui::Button>("btnCancel").ModalResult = ui::mrCancel;
  }
};

class TLoginRequired : public ui::Form {
 public:
  TLoginRequired() {
    setName("LoginRequired");
    OnCreate = [this] { Close(); };  // nobody logged in
  }
};

class TAsker : public ui::Form {
 public:
  TAsker() {
    setName("Asker");
    auto& del = add<ui::Button>("btnDel");
    del.OnClick = [this] {
      // The pointer is copied so that the callbacks do not hold this: an answer may come after the
      // form is gone. The string it points to must outlive the dialogs, and a test has to set
      // answers before clicking, since the callbacks write through it unchecked.
      std::string* out = answers;
      ui::Confirm("Delete row 1?", [out](int r) { *out += "1:" + std::to_string(r) + ";"; });
      ui::Confirm("Delete row 2?", [out](int r) { *out += "2:" + std::to_string(r) + ";"; });
    };
    auto& askClose = add<ui::Button>("btnAskThenClose");
    askClose.OnClick = [this] {
      std::string* out = answers;
      ui::Confirm("Save changes?", [out](int r) { *out += "after-close:" + std::to_string(r); });
      // Closes while the question is still open; the dialog outlives the form and its callback
      // still runs.
      Close();
    };
    auto& ed = add<ui::Edit>("edCode");
    ed.OnKeyDown = [this](ui::KeyEvent& k) { keys += "edit:" + k.key + ";"; };
    OnKeyDown = [this](ui::KeyEvent& k) {
      keys += "form:" + k.key + ";";
      // Marking the key handled ends its journey, so F4 never reaches edCode's handler.
      if (k.code == ui::VK_F4) k.handled = true;
    };
    KeyPreview = true;
  }
  std::string* answers = nullptr;
  std::string keys;
};

class TReportViewer : public ui::Form {
 public:
  TReportViewer() { setName("ReportViewer"); }
  bool allowsMultiple() const override { return true; }
};

TEST(Forms, OneInstancePerClassUnlessAllowed) {
  TestSession t;
  auto& a = t.open<TPicker>();
  auto& b = t.open<TPicker>();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(t.ops("form.open").size(), 1u);
  EXPECT_EQ(t.ops("form.front").size(), 1u) << "showing it again brings it to the front";
  ui::Form* v1 = nullptr;
  ui::Form* v2 = nullptr;
  t.run([&] {
    v1 = &ui::CreateForm<TReportViewer>();
    v1->Show();
    v2 = &ui::CreateForm<TReportViewer>();
    v2->Show();
  });
  EXPECT_NE(v1, v2);
  EXPECT_NE(v1->id(), v2->id());
  EXPECT_EQ(t.session().forms().size(), 3u);
  EXPECT_EQ(t.session().findFormCI("  picker  "), nullptr) << "names are not trimmed here";
  EXPECT_EQ(t.session().findFormCI("PICKER"), &a);
}

TEST(Forms, ModalCallbackReceivesTheResult) {
  // how is a button's name, except "close", which stands for closing the form without a button and
  // must give mrCancel.
  struct Case {
    const char* how;
    int expected;
  } cases[] = {{"btnOk", ui::mrOk}, {"btnCancel", ui::mrCancel}, {"close", ui::mrCancel}};
  for (const auto& c : cases) {
    TestSession t;
    int result = -1;
    ui::Form* f = nullptr;
    t.run([&] {
      f = &ui::FormInstance<TPicker>();
      f->ShowModal([&](int r) { result = r; });
    });
    EXPECT_EQ(result, -1) << "ShowModal does not wait";
    const std::string id = f->id();  // the form is gone after the close
    auto r = std::string(c.how) == "close" ? t.closeForm(*f) : t.click(*f, c.how);
    EXPECT_TRUE(r.ok()) << r.refused;
    EXPECT_EQ(result, c.expected) << c.how;
    EXPECT_TRUE(t.session().forms().empty());
    EXPECT_EQ(t.ops("form.close").size(), 1u);
    // A click the browser sent before it heard of the close runs nothing.
    result = -1;
    // The late click is accepted without error and ignored: result was reset to -1 just before and
    // must stay so.
    EXPECT_TRUE(t.raw(R"({"t":"ev","seq":90,"form":")" + id + R"(","comp":"btnOk","ev":"click"})").ok()) << c.how;
    EXPECT_EQ(result, -1) << c.how;
  }
}

TEST(Forms, CloseInsideCreateLeavesNothingOpen) {
  TestSession t;
  // The reference that open returns is not kept, because the form has closed itself by then.
  t.open<TLoginRequired>();
  EXPECT_TRUE(t.session().forms().empty());
  EXPECT_TRUE(t.ops("form.open").empty());
  EXPECT_TRUE(t.ops("form.close").empty()) << "never sent, so never closed in the browser";
}

TEST(Forms, KeyPreviewRunsFirstAndMayConsumeTheKey) {
  TestSession t;
  auto& f = t.open<TAsker>();
  t.key(f, "edCode", "Enter");
  t.key(f, "edCode", "F4");
  EXPECT_EQ(f.keys, "form:Enter;edit:Enter;form:F4;");
}

// A function key written on a button's caption presses that button when nothing else took
// it: the key preview's own keys win, a hidden or disabled button is not pressed.
TEST(Forms, AFunctionKeyOnAButtonsCaptionPressesIt) {
  TestSession t;
  auto& f = t.open<TAsker>();
  std::string pressed;
  auto& print = t.comp<ui::Button>(f, "btnDel");
  print.Caption = ui::BiStr("طباعة [F10]", "Print [F10]");
  // Replaces the handler from TAsker, so the press opens no dialog and answers can stay null.
  print.OnClick = [&] { pressed += "print;"; };
  auto& hidden = t.comp<ui::Button>(f, "btnAskThenClose");
  hidden.Caption = ui::BiStr("[F9]", "Draw [F9]");
  hidden.OnClick = [&] { pressed += "draw;"; };
  hidden.Visible = false;
  print.Caption.en = "Print [F4]";  // the preview takes F4 itself
  // The keys go to the edit box, not to the buttons; a button is looked for once the key is left
  // unhandled.
  t.key(f, "edCode", "F4");
  EXPECT_EQ(pressed, "");
  print.Caption.en = "Print [F10]";
  t.key(f, "edCode", "F10");
  t.key(f, "edCode", "F9");
  t.key(f, "edCode", "F10", true);  // Shift+F10 is another key
  // One entry for three keys: F10 pressed the button, F9 belongs to a hidden one, and with Shift
  // F10 does not match.
  EXPECT_EQ(pressed, "print;");
  print.Enabled = false;
  t.key(f, "edCode", "F10");
  EXPECT_EQ(pressed, "print;");
}

TEST(Dialogs, TwoConfirmationsOpenAtOnceAnsweredInAnyOrder) {
  TestSession t;
  std::string answers;
  auto& f = t.open<TAsker>();
  f.answers = &answers;
  t.click(f, "btnDel");
  auto open = t.openDialogs();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].kind, "confirm");
  EXPECT_EQ(t.session().openDialogCount(), 2u);
  EXPECT_TRUE(t.answer(open[1].id, ui::mrYes).ok());
  EXPECT_TRUE(t.answer(open[0].id, ui::mrCancel).ok());
  // Answers are recorded in the order given, not asked: row 2 gets Yes (6), then row 1, answered
  // with mrCancel, gets No (7).
  EXPECT_EQ(answers, "2:6;1:7;") << "closing a confirmation without an answer is No";
  EXPECT_FALSE(t.answer(open[0].id, ui::mrYes).ok()) << "an answered dialog cannot be answered twice";
}

TEST(Dialogs, CallbackRunsAfterTheAskingFormClosed) {
  TestSession t;
  std::string answers;
  auto& f = t.open<TAsker>();
  f.answers = &answers;
  t.click(f, "btnAskThenClose");
  EXPECT_TRUE(t.session().forms().empty());
  EXPECT_TRUE(t.answerLast(ui::mrYes).ok());
  EXPECT_EQ(answers, "after-close:6");
}

TEST(Dialogs, PromptIntAcceptsOnlyNumbersWithinBounds) {
  // The prompt offers 5 and takes 1 to 100, both ends included; " 7 " is read as 7. An answer it
  // cannot take ends it like Cancel and hands back the offered 5: "0", "101", "4x", an empty text,
  // and a number too large for 64 bits, which must not wrap round into the range.
  struct Case {
    int button;
    const char* typed;
    int result;
    std::int64_t value;
  } cases[] = {
      {ui::mrOk, "42", ui::mrOk, 42},     {ui::mrOk, " 7 ", ui::mrOk, 7},     {ui::mrOk, "1", ui::mrOk, 1},
      {ui::mrOk, "100", ui::mrOk, 100},   {ui::mrOk, "0", ui::mrCancel, 5},   {ui::mrOk, "101", ui::mrCancel, 5},
      {ui::mrOk, "4x", ui::mrCancel, 5},  {ui::mrOk, "", ui::mrCancel, 5},    {ui::mrCancel, "50", ui::mrCancel, 5},
      {ui::mrOk, "99999999999999999999999", ui::mrCancel, 5},
  };
  for (const auto& c : cases) {
    TestSession t;
    int result = -1;
    std::int64_t value = -1;
    t.run([&] { ui::PromptInt("Copies", "How many labels?", 5, 1, 100, [&](int r, std::int64_t v) { result = r; value = v; }); });
    ASSERT_EQ(t.openDialogs().size(), 1u);
    EXPECT_EQ(t.lastDialog().kind, "prompt");
    t.answerLast(c.button, c.typed);
    EXPECT_EQ(result, c.result) << c.typed;
    EXPECT_EQ(value, c.value) << c.typed;
  }
}

TEST(Dialogs, PromptTextGivesTheTypedTextOnlyOnOk) {
  TestSession t;
  std::vector<std::pair<int, std::string>> got;
  // The same text is typed both times; with Cancel the caller gets an empty string, so "A-17" must
  // not come through.
  for (int button : {ui::mrOk, ui::mrCancel}) {
    t.run([&] { ui::PromptText("Search", "Offer no.", "", [&](int r, const std::string& v) { got.emplace_back(r, v); }); });
    t.answerLast(button, "A-17");
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_pair(int(ui::mrOk), std::string("A-17")));
  EXPECT_EQ(got[1], std::make_pair(int(ui::mrCancel), std::string()));
}

// A prompt takes what a box of one line takes, and no more characters than its rule: a
// refused answer is said in the session's language (the prompt named, the typing shown
// printable) and the prompt asks again offering the typing; the caller hears only an answer
// it may take, or Cancel.
TEST(Dialogs, PromptTextRefusesWhatABoxRefusesAndAsksAgain) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    TestSession t;
    t.session().setRtl(arabic);
    std::vector<std::pair<int, std::string>> got;
    t.run([&] {
      ui::PromptText("Zone", "Zone name", "", ui::TextRule{5}, [&](int r, const std::string& v) { got.emplace_back(r, v); });
    });
    // Messages show the typing made printable: the carriage return and line feed become one space,
    // and U+FFFF and U+0000 become U+FFFD, the bytes EF BF BD. The text with a zero byte is built
    // with its length, 3, or it would end after "G".
    struct Case {
      std::string typed, english, arabic;
    } cases[] = {
        {"Giza\r\n", "Zone: takes one line, without a line break or a tab (U+000D). ('Giza ')",
         "Zone: يقبل سطراً واحداً، دون فاصل أسطر أو علامة جدولة (U+000D). ('Giza ')"},
        {"G\xEF\xBF\xBF", "Zone: takes no control characters or noncharacters (U+FFFF). ('G\xEF\xBF\xBD')",
         "Zone: لا يقبل رموز التحكم ولا الرموز غير المخصصة للنصوص (U+FFFF). ('G\xEF\xBF\xBD')"},
        {std::string("G\0z", 3), "Zone: takes no control characters or noncharacters (U+0000). ('G\xEF\xBF\xBDz')",
         "Zone: لا يقبل رموز التحكم ولا الرموز غير المخصصة للنصوص (U+0000). ('G\xEF\xBF\xBDz')"},
        {"Gizeh!", "Zone: takes at most 5 characters. ('Gizeh!')", "Zone: يقبل 5 حرفاً على الأكثر. ('Gizeh!')"},
    };
    // The cases form a chain: each answers the prompt that the previous refusal opened again, so a
    // prompt that failed to return would break the next one.
    for (const Case& c : cases) {
      ASSERT_TRUE(t.answerLast(ui::mrOk, c.typed).ok());
      const ui::testing::DialogSeen said = t.lastDialog();
      EXPECT_EQ(said.kind, "error");
      EXPECT_EQ(said.text, arabic ? c.arabic : c.english);
      ASSERT_TRUE(t.answer(said.id, ui::mrOk).ok());
      // Asked again, with the typing.
      const auto asked = t.ops("dialog");
      ASSERT_FALSE(asked.empty());
      const json again = json::parse(asked.back());
      EXPECT_EQ(again["kind"], "prompt");
      // The prompt gets the raw typing back, control characters included, while the message showed
      // a printable form.
      EXPECT_EQ(again["input"]["value"], c.typed);
    }
    EXPECT_TRUE(got.empty()) << "nothing refused reached the caller";
    ASSERT_TRUE(t.answerLast(ui::mrOk, "Giza").ok());
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{ui::mrOk, "Giza"}}));
  }
}

TEST(Dialogs, CaptionsFollowTheSessionLanguage) {
  TestSession t;
  t.session().setRtl(true);
  // Only the text is given; the caption and the button's wording come from the session's language,
  // set to Arabic above.
  t.run([] { ui::ShowMessage(ui::MsgKind::Error, "خطأ في البيانات"); });
  auto raw = t.ops("dialog");
  ASSERT_EQ(raw.size(), 1u);
  json d = json::parse(raw[0]);
  EXPECT_EQ(d["caption"], "خطأ");
  EXPECT_EQ(d["buttons"][0]["caption"], "موافق");
}

}  // namespace
