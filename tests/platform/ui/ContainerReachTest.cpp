// A control inside a hidden or disabled container (or on a tab whose tab is hidden) cannot
// be reached by the user, so a message naming it must not act.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/db/Dataset.h"
#include "platform/ui/Form.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/FileUpload.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/testing/TestSession.h"

using ui::testing::TestSession;

namespace {

// A form with controls placed in containers that are hidden, disabled or on a hidden tab. Handlers
// add to hits under the control's own name, so a test can tell whether a message got through to
// the control it named.
class TNested : public ui::Form {
 public:
  TNested() {
    setName("Nested");
    // The field is defined before the dataset is created, and both come before the grid that is
    // bound to it.
    lines.AddField("Qty", db::FieldType::Integer);
    lines.CreateDataSet();

    auto& hidden = add<ui::Panel>("pnlHidden");
    hidden.Visible = false;
    count(add<ui::Button>("btnInHidden", &hidden));
    auto& edHidden = add<ui::Edit>("edInHidden", &hidden);
    edHidden.OnKeyDown = [this](ui::KeyEvent&) { ++hits["edInHidden"]; };
    auto& up = add<ui::FileUpload>("upInHidden", &hidden);
    up.OnCompleted = [this](const std::string&, const std::string&) { ++hits["upInHidden"]; };

    auto& off = add<ui::Panel>("pnlOff");
    // Just the panel is switched off. The button, edit and grid inside keep their own Enabled
    // flag, so a refusal has to come from looking at the parent.
    off.Enabled = false;
    count(add<ui::Button>("btnInOff", &off));
    auto& edOff = add<ui::Edit>("edInOff", &off);
    edOff.SideButton = true;
    edOff.OnButtonClick = [this] { ++hits["edInOff"]; };
    auto& grid = add<ui::DBGrid>("gridInOff", &off);
    grid.setDataSource(&lines);
    grid.addColumn("Qty", ui::BiStr("الكمية", "Qty"));

    auto& pages = add<ui::PageControl>("pages");
    auto& shown = add<ui::TabSheet>("tabShown", &pages);
    count(add<ui::Button>("btnOnShownTab", &shown));
    auto& tabHidden = add<ui::TabSheet>("tabHidden", &pages);
    // A sheet can be out of reach in two ways, and both are covered: here its tab is hidden, while
    // sheetHidden below has the sheet itself made invisible.
    tabHidden.TabVisible = false;
    auto& edTab = add<ui::Edit>("edOnHiddenTab", &tabHidden);
    edTab.OnChange = [this] { ++hits["edOnHiddenTab"]; };
    auto& sheetHidden = add<ui::TabSheet>("sheetHidden", &pages);
    sheetHidden.Visible = false;
    count(add<ui::Button>("btnOnHiddenSheet", &sheetHidden));

    auto& group = add<ui::GroupBox>("grpOff");
    group.Enabled = false;
    auto& chk = add<ui::CheckBox>("chkInGroup", &group);
    chk.OnChange = [this] { ++hits["chkInGroup"]; };
    auto& combo = add<ui::ComboBox>("cbInGroup", &group);
    combo.addItem("Main", "1");
    combo.addItem("Branch", "7");
    combo.OnChange = [this] { ++hits["cbInGroup"]; };

    // Hidden outer panel > enabled group > visible panel > button.
    auto& outer = add<ui::Panel>("pnlOuter");
    // The group, the inner panel and the button keep their own flags, so btnDeep is blocked three
    // levels up. A check of the direct parent alone would let it act.
    outer.Visible = false;
    auto& innerGroup = add<ui::GroupBox>("grpInner", &outer);
    auto& inner = add<ui::Panel>("pnlInner", &innerGroup);
    auto& deep = add<ui::Button>("btnDeep", &inner);
    deep.OnDblClick = [this] { ++hits["btnDeep"]; };

    // A timer is not drawn: the panel it was placed in does not stop it.
    auto& timer = add<ui::Timer>("tmInHidden", &hidden);
    timer.OnTimer = [this] { ++hits["tmInHidden"]; };
  }
  void count(ui::Button& b) {
    // The name is copied into the handler, so it does not depend on the reference passed in.
    b.OnClick = [this, name = b.name()] { ++hits[name]; };
  }
  db::Dataset lines;
  // Reading a name that has not fired yet inserts it with 0, which is why the tests can compare
  // with 0 directly.
  std::map<std::string, int> hits;
};

// One message and the container expected to block it. The args text is the JSON sent along with
// the event.
struct Case {
  const char* what;
  const char* comp;
  const char* ev;
  const char* args;
  const char* container;                  // the component whose state blocks comp
  std::function<void(ui::Component&)> open;  // makes the container reachable
};

void show(ui::Component& c) { c.Visible = true; }
void enable(ui::Component& c) { c.Enabled = true; }
// TabVisible is reached through TabSheet, so the component is cast first. The reference cast
// throws if a case names something other than a tab sheet.
void showTab(ui::Component& c) { dynamic_cast<ui::TabSheet&>(c).TabVisible = true; }

TEST(ContainerReach, EventsForControlsInUnreachableContainersAreRefused) {
  // The container column holds the one that is really closed, not the nearest: btnDeep sits in
  // pnlInner but the refusal must name pnlOuter. The opener has to undo that same state, so
  // tabHidden takes showTab and sheetHidden takes show.
  const Case cases[] = {
      {"click in a hidden panel", "btnInHidden", "click", "{}", "pnlHidden", show},
      {"key in a hidden panel", "edInHidden", "keydown", R"({"key":"Enter"})", "pnlHidden", show},
      {"click in a disabled panel", "btnInOff", "click", "{}", "pnlOff", enable},
      {"side button in a disabled panel", "edInOff", "button", "{}", "pnlOff", enable},
      {"typing on a hidden tab", "edOnHiddenTab", "change", R"({"value":"x"})", "tabHidden", showTab},
      {"click on a hidden tab sheet", "btnOnHiddenSheet", "click", "{}", "sheetHidden", show},
      {"check box in a disabled group", "chkInGroup", "change", R"({"value":true})", "grpOff", enable},
      {"combo in a disabled group", "cbInGroup", "change", R"({"value":1})", "grpOff", enable},
      {"nested under a hidden panel", "btnDeep", "dblclick", "{}", "pnlOuter", show},
  };
  for (const auto& c : cases) {
    // A new session and form for each case, because opening a container changes the form and the
    // counts must start from 0.
    TestSession t;
    auto& f = t.open<TNested>();
    auto refused = t.event(f, c.comp, c.ev, c.args);
    EXPECT_FALSE(refused.ok()) << c.what;
    // The refusal text has to contain the container's name, which shows the message was not turned
    // down for some other reason such as an unknown control.
    EXPECT_NE(refused.refused.find(c.container), std::string::npos) << c.what << ": " << refused.refused;
    EXPECT_EQ(f.hits[c.comp], 0) << c.what;
    // The same message acts once the container is reachable: the refusal came from it.
    t.run([&] { c.open(*f.findComponent(c.container)); });
    EXPECT_TRUE(t.event(f, c.comp, c.ev, c.args).ok()) << c.what;
    // Exactly 1 shows that the refused message was dropped and not kept to run later.
    EXPECT_EQ(f.hits[c.comp], 1) << c.what;
  }
}

TEST(ContainerReach, ControlsOnAVisibleTabStillAct) {
  TestSession t;
  auto& f = t.open<TNested>();
  // The counterpart to the refusals: this sheet shares its page control with two unreachable ones,
  // which must not block it.
  EXPECT_TRUE(t.click(f, "btnOnShownTab").ok());
  EXPECT_EQ(f.hits["btnOnShownTab"], 1);
}

TEST(ContainerReach, GridInADisabledPanelServesRowsButTakesNoEdits) {
  TestSession t;
  auto& f = t.open<TNested>();
  // The grid needs a row to edit, so one with Qty 4 is added from code, which the disabled panel
  // does not prevent.
  t.run([&] { f.lines.AppendRecord({4}); });
  EXPECT_FALSE(t.event(f, "gridInOff", "gridedit", R"({"row":0,"field":"Qty","value":"9"})").ok());
  EXPECT_EQ(f.lines.FieldByName("Qty").AsInteger(), 4);
  // Still in Browse, so the refusal came before the dataset was put into editing and no half-made
  // change is left open.
  EXPECT_EQ(f.lines.State(), db::DatasetState::Browse);
  EXPECT_TRUE(t.event(f, "gridInOff", "gridfetch", R"({"from":0,"count":10})").ok()) << "a disabled grid is still drawn";
}

TEST(ContainerReach, LeavingAnEditThatWasDisabledDropsItsValue) {
  TestSession t;
  auto& f = t.open<TNested>();
  // Unlike a click or a change, leaving the box is accepted without an error, but the value it
  // carries is thrown away. The text stays empty, as the form built it.
  EXPECT_TRUE(t.event(f, "edInOff", "exit", R"({"value":"typed"})").ok());
  EXPECT_EQ(t.comp<ui::Edit>(f, "edInOff").Text, "");
}

TEST(ContainerReach, UploadsToAControlInAHiddenPanelAreRefused) {
  TestSession t;
  auto& f = t.open<TNested>();
  // A negative limit means the upload is refused. Once the panel is shown the same call gives a
  // positive one.
  EXPECT_EQ(t.session().uploadLimit(f.id(), "upInHidden"), -1) << "the web layer refuses before storing";
  // The limit was read while the panel was shown; it was hidden before the upload ran.
  t.run([&] { f.findComponent("pnlHidden")->Visible = true; });
  EXPECT_GT(t.session().uploadLimit(f.id(), "upInHidden"), 0);
  t.run([&] { f.findComponent("pnlHidden")->Visible = false; });
  // The limit read earlier does not count as permission: reach is checked again when the upload
  // completes, so the handler stays silent. With the panel shown again, the same call below runs
  // it once.
  t.upload(f, "upInHidden", "/tmp/x.jpg", "x.jpg");
  EXPECT_EQ(f.hits["upInHidden"], 0);
  t.run([&] { f.findComponent("pnlHidden")->Visible = true; });
  t.upload(f, "upInHidden", "/tmp/x.jpg", "x.jpg");
  EXPECT_EQ(f.hits["upInHidden"], 1);
}

TEST(ContainerReach, TimersIgnoreTheContainerTheySitIn) {
  TestSession t;
  auto& f = t.open<TNested>();
  // The timer sits in pnlHidden, the panel that blocks btnInHidden in the first test, and the
  // panel is left hidden here.
  EXPECT_TRUE(t.event(f, "tmInHidden", "timer").ok());
  EXPECT_EQ(f.hits["tmInHidden"], 1);
}

}  // namespace
