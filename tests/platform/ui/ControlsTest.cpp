// Controls applying the browser's events.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/PopupMenu.h"
#include "platform/ui/controls/Tree.h"
#include "platform/ui/testing/TestSession.h"

using nlohmann::json;
using ui::testing::TestSession;

namespace {

// Sends controls the events a browser would send and checks the state they keep, the ops they send
// back and the requests they refuse. The constructor sets up the awkward cases (a hidden tab, a
// disabled menu group, a read-only box), and its handlers record into public fields such as
// picked, which the tests read afterwards. Tests open a fresh session and form of their own, so
// nothing carries over between them. Tabs are addressed by position, while tree nodes and menu
// items are addressed by id, which a test must look up before it can build the event.
class TControls : public ui::Form {
 public:
  TControls() {
    setName("Controls");
    auto& code = add<ui::Edit>("edCode");
    // Exactly five characters still fit: "ab-12" is taken, while "ab-12345" with eight is refused.
    // The refused text is upper-cased all the same and stays as "AB-12345".
    code.MaxLength = 5;
    code.UpperCase = true;
    code.OnChange = [this] { ++changes; };
    add<ui::Edit>("edQty").Filter = ui::KeyFilter::Digits;
    add<ui::Edit>("edPrice").Filter = ui::KeyFilter::Number;
    add<ui::Edit>("edStores").Filter = ui::KeyFilter::NumberList;
    add<ui::Edit>("edPhone").Filter = ui::KeyFilter::Phone;
    add<ui::Edit>("edVendorCode").Filter = ui::KeyFilter::Code;
    add<ui::Edit>("edName").MaxLength = 3;
    add<ui::Edit>("edLocked").ReadOnly = true;
    auto& combo = add<ui::ComboBox>("cbStore");
    combo.addItem("Main", "1");
    combo.addItem("Branch", "7");
    auto& r1 = add<ui::RadioButton>("rbCash");
    auto& r2 = add<ui::RadioButton>("rbCredit");
    r1.Group = r2.Group = "pay";
    r1.Checked = true;
    auto& pages = add<ui::PageControl>("pages");
    add<ui::TabSheet>("tabMain", &pages);
    add<ui::TabSheet>("tabHidden", &pages).TabVisible = false;
    auto& tree = add<ui::Tree>("tree");
    auto& drugs = tree.addTop("Drugs", 1);
    tree.addChild(drugs, "Paracetamol", 11);
    tree.addTop("Cosmetics", 2);
    // tree is a reference to the form's component, so the handler may keep it after the
    // constructor ends. -1 marks no selection and differs from the Data values used here (1, 11
    // and 2).
    tree.OnChange = [this, &tree] { selected = tree.selected() ? tree.selected()->Data : -1; };
    auto& menu = add<ui::PopupMenu>("pmSearch");
    menu.add(ui::BiStr("برقم", "By number"), [this] { picked = "number"; });
    // The separator takes a place in items(), so the entries after it are 2 (By date), 3 (Hidden
    // group) and 4 (Disabled group). The menu test relies on these positions; a new entry goes at
    // the end, or the indexes there must change.
    menu.addSeparator();
    menu.add(ui::BiStr("بالتاريخ", "By date"), [this] { picked = "date"; }).Enabled = false;
    // Enabled items in a group that is hidden, and in one that is disabled.
    auto& hidden = menu.add(ui::BiStr("مخفى", "Hidden group"));
    hidden.Visible = false;
    hidden.add(ui::BiStr("داخل", "Inside hidden"), [this] { picked = "inside hidden"; });
    auto& off = menu.add(ui::BiStr("معطل", "Disabled group"));
    off.Enabled = false;
    off.add(ui::BiStr("داخل", "Inside disabled"), [this] { picked = "inside disabled"; });
    add<ui::MenuButton>("btnSearch").Menu = &menu;
    auto& timer = add<ui::Timer>("tmLink");
    timer.OnTimer = [this] { ++ticks; };
  }
  int changes = 0, ticks = 0;
  std::int64_t selected = 0;
  std::string picked;
};

// A box never changes what was typed: a text its filter or length takes is kept (a number
// typed on an Arabic keyboard read with 0-9 and "."); any other is refused whole with a
// message naming the box, stays in the box as typed, and the keyboard goes back to it.
TEST(Controls, EditsTakeOrRefuseWhatWasTypedNeverPartOfIt) {
  TestSession t;
  auto& f = t.open<TControls>();
  struct Case {
    const char* comp;
    const char* typed;
    const char* kept;  // the box's text afterwards
    bool refused;
  } cases[] = {
      {"edCode", "ab-12", "AB-12", false},
      {"edCode", "ab-12345", "AB-12345", true},  // longer than the box holds: not cut
      {"edQty", "1234", "1234", false},
      {"edQty", "1.5", "1.5", true},  // a whole-number box: "1.5" never becomes 15
      {"edQty", "1a2", "1a2", true},
      {"edQty", "١٥", "15", false},
      {"edQty", "١٫٥", "١٫٥", true},
      {"edPrice", "-12.5", "-12.5", false},
      {"edPrice", "٢٫٥٥", "2.55", false},
      {"edPrice", "۱۲.۵", "12.5", false},
      {"edPrice", "١٬٢٥٠٫٥", "1250.5", false},  // the Arabic thousands separator
      {"edPrice", "-1a2.5", "-1a2.5", true},
      {"edStores", "1,3-5", "1,3-5", false},
      {"edStores", "1, 3-5;7.8'", "1, 3-5;7.8'", true},
      {"edName", "صيد", "صيد", false},   // characters, not bytes
      {"edName", "صيدلية", "صيدلية", true},
      {"edPhone", "202555-019", "202555-019", false},
      {"edPhone", "+20 (2) 555", "+20 (2) 555", true},
      // Latin letters, digits, the few signs and the Arabic letters hamza to yeh; not
      // diacritics, Persian letters, spaces or other signs.
      {"edVendorCode", "Ab_-()/:9ءيابة", "Ab_-()/:9ءيابة", false},
      {"edVendorCode", "Ab 9", "Ab 9", true},
      // A code typed on an Arabic keyboard: its Arabic-Indic and Eastern Arabic-Indic digits
      // are the code's digits; its letters stay as typed.
      {"edVendorCode", "V١٠٠", "V100", false},
      {"edVendorCode", "۱۲ب", "12ب", false},
      {"edVendorCode", "١ ٢", "١ ٢", true},
      {"edVendorCode", "بَ", "بَ", true},
  };
  // The cases share one form, so a box used again starts with the text its previous case left.
  // Messages are cleared each time to let the count below belong to one case.
  for (const auto& c : cases) {
    t.clearMessages();
    // The focus ops pile up over the whole session, so the count before the event is what shows
    // that a new one came from this case.
    const std::size_t focusBefore = t.ops("focus").size();
    t.setText(f, c.comp, c.typed);
    EXPECT_EQ(t.comp<ui::Edit>(f, c.comp).Text, c.kept) << c.comp << " " << c.typed;
    EXPECT_EQ(t.messages().size(), c.refused ? 1U : 0U) << c.comp << " " << c.typed;
    if (c.refused && !t.messages().empty()) {
      EXPECT_NE(t.messages()[0].find(c.kept), std::string::npos) << "the message shows what was typed: " << t.messages()[0];
      ASSERT_GT(t.ops("focus").size(), focusBefore) << c.comp << ": the keyboard goes back to the refused box";
      EXPECT_NE(t.ops("focus").back().find(c.comp), std::string::npos) << t.ops("focus").back();
    }
    while (!t.openDialogs().empty()) t.answerLast(ui::mrOk);
  }
  EXPECT_FALSE(t.setText(f, "edLocked", "x").ok());
  EXPECT_EQ(t.comp<ui::Edit>(f, "edLocked").Text, "");
}

TEST(Controls, ChoicesKeepTheirKeysAndGroups) {
  TestSession t;
  auto& f = t.open<TControls>();
  // The value is the item's position, counted from 0, and not its key: "1" picks Branch with key
  // "7". Read as a key it would have picked Main.
  t.change(f, "cbStore", "1");
  EXPECT_EQ(t.comp<ui::ComboBox>(f, "cbStore").selectedKey(), "7");
  EXPECT_FALSE(t.change(f, "cbStore", "5").ok());
  t.change(f, "rbCredit", "true");
  EXPECT_TRUE(t.comp<ui::RadioButton>(f, "rbCredit").Checked);
  EXPECT_FALSE(t.comp<ui::RadioButton>(f, "rbCash").Checked);
  EXPECT_FALSE(t.event(f, "pages", "select", R"({"tab":1})").ok()) << "a hidden tab cannot be chosen";
  EXPECT_FALSE(t.event(f, "pages", "select", R"({"tab":9})").ok());
}

TEST(Controls, TreeSelectsFindsAndRefusesUnknownNodes) {
  TestSession t;
  auto& f = t.open<TControls>();
  auto& tree = t.comp<ui::Tree>(f, "tree");
  // The search ignores case and goes below the top level: "para" finds Paracetamol under Drugs.
  ui::TreeNode* para = tree.findByTextPrefix("para");
  ASSERT_NE(para, nullptr);
  EXPECT_EQ(para->Data, 11);
  EXPECT_EQ(tree.findByTextPrefix("x"), nullptr);
  t.event(f, "tree", "select", R"({"node":)" + std::to_string(para->id) + "}");
  EXPECT_EQ(f.selected, 11);
  EXPECT_FALSE(t.event(f, "tree", "select", R"({"node":999})").ok());
  t.run([&] { tree.clear(); });
  // Clearing must drop the selection too, or selected() would still point at a removed node.
  EXPECT_EQ(tree.selected(), nullptr);
}

TEST(Controls, MenuButtonOpensItsMenuAtTheLanguageEdge) {
  for (bool rtl : {false, true}) {
    TestSession t;
    // Set before the form is opened and the button clicked, since the popup's edge follows the
    // session's direction.
    t.session().setRtl(rtl);
    auto& f = t.open<TControls>();
    t.click(f, "btnSearch");
    auto pops = t.ops("popup");
    ASSERT_EQ(pops.size(), 1u);
    json p = json::parse(pops[0]);
    EXPECT_EQ(p["menu"], "pmSearch");
    EXPECT_EQ(p["at"], "btnSearch");
    EXPECT_EQ(p["edge"], rtl ? "right" : "left");
    auto& menu = t.comp<ui::PopupMenu>(f, "pmSearch");
    const int first = menu.items()[0]->id, disabled = menu.items()[2]->id;
    EXPECT_TRUE(t.event(f, "pmSearch", "click", R"({"item":)" + std::to_string(first) + "}").ok());
    EXPECT_EQ(f.picked, "number");
    EXPECT_FALSE(t.event(f, "pmSearch", "click", R"({"item":)" + std::to_string(disabled) + "}").ok());
    // Still "number": had the disabled item's action run, this would read "date".
    EXPECT_EQ(f.picked, "number");
    for (int group : {3, 4}) {
      // The inner items are themselves visible and enabled, so the refusal has to come from the
      // state of their group.
      const int inside = menu.items()[group]->Items[0]->id;
      EXPECT_FALSE(t.event(f, "pmSearch", "click", R"({"item":)" + std::to_string(inside) + "}").ok()) << group;
    }
    EXPECT_EQ(f.picked, "number");
  }
}

TEST(Controls, TimerTicksOnlyWhileEnabled) {
  TestSession t;
  auto& f = t.open<TControls>();
  t.event(f, "tmLink", "timer");
  // The test sends the timer events itself, so there is no waiting. One event comes before this
  // line and one after, and just the first may count.
  t.comp<ui::Timer>(f, "tmLink").TimerEnabled = false;
  t.event(f, "tmLink", "timer");
  EXPECT_EQ(f.ticks, 1);
}

}  // namespace
