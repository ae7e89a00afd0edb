// What a form's buttons and keys do while a box of the form shows a typing it refused: a
// button that takes what the boxes show waits, whether clicked or pressed by the key its
// caption names; Cancel and Close give the typing up and act; a box switched off or hidden
// meanwhile is never read for what it refused. Escape and Alt+X that nothing took close the
// window.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/testing/TestSession.h"

using ui::testing::TestSession;

namespace {

// A remark (at most 10 characters) drawn by "Draw [F9]", and the buttons that leave.
class TDrawer : public ui::Form {
 public:
  TDrawer() {
    setName("Drawer");
    auto& remark = add<ui::Edit>("edRemark");
    remark.MaxLength = 10;
    remark.OnKeyDown = [](ui::KeyEvent&) {};  // the box hears every key, takes none
    auto& draw = add<ui::Button>("btnDraw");
    draw.Caption = ui::BiStr("سحب [F9]", "Cash Draw [F9]");
    draw.OnClick = [this] { drawn += Text("edRemark") + ";"; };
    // Buttons that leave, by their names alone: nothing else marks them.
    for (const char* name : {"btnCancel", "btnCancel_db1", "btn_Cancel_", "btnClose"})
      add<ui::Button>(name).OnClick = [this, name] { left += std::string(name) + ";"; };
    add<ui::Button>("btnSave").OnClick = [this] { saved += Text("edRemark") + ";"; };
  }
  std::string Text(const std::string& box) const {
    return static_cast<ui::Edit*>(findComponent(box))->Text;
  }
  std::string drawn, left, saved;
};

const std::string kTooLong = "0123456789AB";  // 12 characters in a box that takes 10

// The box holds "paid", then a typing it refuses.
void typeRefused(TestSession& t, ui::Form& f) {
  t.setText(f, "edRemark", "paid");
  t.clearMessages();
  t.setText(f, "edRemark", kTooLong);
  ASSERT_EQ(t.messages().size(), 1U) << "the box refuses what it cannot hold";
  while (!t.openDialogs().empty()) t.answerLast(ui::mrOk);
  t.clearMessages();
  ASSERT_EQ(t.comp<ui::Edit>(f, "edRemark").Text, kTooLong) << "the typing stays to be mended";
}

// The key named on a button presses it with every check a click runs: while the remark
// shows a typing it refused, F9 draws nothing, as a click draws nothing.
TEST(ButtonsAndRefusedTyping, AKeyOnAButtonRunsTheClicksChecks) {
  TestSession t;
  auto& f = t.open<TDrawer>();
  typeRefused(t, f);
  t.key(f, "edRemark", "F9");
  ASSERT_EQ(t.messages().size(), 1U);
  EXPECT_NE(t.messages()[0].find("still shows '" + kTooLong + "'"), std::string::npos) << t.messages()[0];
  while (!t.openDialogs().empty()) t.answerLast(ui::mrOk);
  t.clearMessages();
  t.click(f, "btnDraw");
  EXPECT_EQ(t.messages().size(), 1U);
  while (!t.openDialogs().empty()) t.answerLast(ui::mrOk);
  EXPECT_EQ(f.drawn, "") << "neither the key nor the click drew with the refused remark";

  // Mended, the key draws what the box shows.
  t.setText(f, "edRemark", "change");
  t.key(f, "edRemark", "F9");
  EXPECT_EQ(f.drawn, "change;");
}

// Cancel and Close (known by their names) act while the box shows a refused typing, and
// give it up: the box shows again what it held before. Save waits.
TEST(ButtonsAndRefusedTyping, CancelAndCloseGiveTheTypingUpAndAct) {
  for (const std::string button : {"btnCancel", "btnCancel_db1", "btn_Cancel_", "btnClose"}) {
    TestSession t;
    auto& f = t.open<TDrawer>();
    typeRefused(t, f);
    t.click(f, "btnSave");
    EXPECT_EQ(t.messages().size(), 1U) << "Save waits while the box shows the refused typing";
    while (!t.openDialogs().empty()) t.answerLast(ui::mrOk);
    t.clearMessages();
    EXPECT_TRUE(t.click(f, button).ok()) << button;
    EXPECT_TRUE(t.messages().empty()) << button << ": " << (t.messages().empty() ? "" : t.messages()[0]);
    EXPECT_EQ(f.left, button + ";") << button << " acted";
    EXPECT_EQ(f.Text("edRemark"), "paid") << button << " gave the refused typing up";
    EXPECT_FALSE(t.comp<ui::Edit>(f, "edRemark").showsRefused()) << button;
    // Nothing holds the other buttons now.
    t.click(f, "btnSave");
    EXPECT_EQ(f.saved, "paid;") << button;
    EXPECT_TRUE(t.messages().empty()) << button;
  }
}

// A box switched off (or hidden) while it shows a refused typing can no longer be mended:
// a button that reads it reads what it held before, never the refused text.
TEST(ButtonsAndRefusedTyping, ASwitchedOffBoxsRefusedTypingIsNeverRead) {
  for (const bool hide : {false, true}) {
    TestSession t;
    auto& f = t.open<TDrawer>();
    t.setText(f, "edRemark", "smtp.host");
    t.clearMessages();
    t.setText(f, "edRemark", "bad\xEF\xBF\xBEhost");  // U+FFFE, a character no text holds
    ASSERT_EQ(t.messages().size(), 1U);
    while (!t.openDialogs().empty()) t.answerLast(ui::mrOk);
    t.clearMessages();
    auto& box = t.comp<ui::Edit>(f, "edRemark");
    if (hide) box.Visible = false;
    else box.Enabled = false;
    t.click(f, "btnSave");
    EXPECT_TRUE(t.messages().empty()) << "nothing to mend where the user cannot type";
    EXPECT_EQ(f.saved, "smtp.host;") << (hide ? "hidden" : "switched off");
    EXPECT_EQ(box.Text, "smtp.host");
  }
}

class TFillPage : public ui::Form {
 public:
  TFillPage() {
    setName("FillPage");
    FormPosition = ui::Position::Fill;
    add<ui::Edit>("edText").OnKeyDown = [](ui::KeyEvent&) {};
  }
};

class TOwnEscape : public ui::Form {
 public:
  TOwnEscape() {
    setName("OwnEscape");
    add<ui::Edit>("edText").OnKeyDown = [this](ui::KeyEvent& k) {
      if (k.key == "Escape") {
        k.handled = true;
        ++escapes;
      }
    };
  }
  int escapes = 0;
};

// Escape and Alt+X that no control or preview took close the window (a box that hears every
// key does not keep them); a key something took, or a page that fills the browser, does not.
TEST(ButtonsAndRefusedTyping, EscapeAndAltXCloseTheWindowNothingTookThemFor) {
  struct Case {
    const char* key;
    bool alt, shift;
    bool closes;
  } cases[] = {
      {"Escape", false, false, true},
      {"x", true, false, true},
      {"X", true, false, true},
      {"Escape", false, true, false},  // Shift+Escape is another key
      {"x", false, false, false},
  };
  for (const auto& c : cases) {
    TestSession t;
    auto& f = t.open<TDrawer>();
    t.key(f, "edRemark", c.key, c.shift, false, c.alt);
    EXPECT_EQ(f.closed(), c.closes) << c.key << (c.alt ? " with Alt" : "") << (c.shift ? " with Shift" : "");
  }
  TestSession t;
  auto& page = t.open<TFillPage>();
  t.key(page, "edText", "Escape");
  t.key(page, "edText", "x", false, false, true);
  EXPECT_FALSE(page.closed());
  auto& own = t.open<TOwnEscape>();
  t.key(own, "edText", "Escape");
  EXPECT_EQ(own.escapes, 1);
  EXPECT_FALSE(own.closed());
}

}  // namespace
