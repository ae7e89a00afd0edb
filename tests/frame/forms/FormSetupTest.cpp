// Form setup, data buttons and the small form routines.
#include <gtest/gtest.h>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "foundation/library/MsgHolder.h"
#include "foundation/session/UniMainModule.h"
#include "frame/forms/FormSetup.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/DataSetRef.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/testing/TestSession.h"

using ui::testing::TestSession;

namespace {

// The returned factory captures rtl by value because it runs after this function has returned. The
// direction is set on both the module and the session.
TestSession::ModuleFactory moduleWith(bool rtl) {
  return [rtl](ui::Session& s) -> std::shared_ptr<void> {
    auto m = std::make_shared<TUniMainModule>(&s);
    m->RTL = rtl;
    s.setRtl(rtl);
    return m;
  };
}

// A form built around naming conventions: a data button's name joins an action to the name of a
// DataSetRef. It mixes names that resolve with ones that must not, namely a dataset that does not
// exist, one of the wrong class and a button of the wrong class.
class TDocEdit : public ui::Form {
 public:
  TDocEdit() {
    setName("DocEdit");
    db1.AddField("Code", db::FieldType::Text, 10);
    db1.CreateDataSet();
    add<ui::DataSetRef>("db1").DataSet = &db1;
    plain.AddField("Code", db::FieldType::Text, 10);
    plain.CreateDataSet();
    add<ui::DataSetRef>("dbPlain").DataSet = &plain;  // not the screens' dataset class
    // The first two names differ only in case, and btn_Edit_db1 has an extra underscore, to
    // exercise the name matching. Their order counts: SmallRoutines expects a lookup that ignores
    // case to return btnAdd_db1, the earlier one.
    for (const char* n : {"btnAdd_db1", "BTN_ADD_DB1", "btn_Edit_db1", "btnSave_db1", "btnCancel_db1", "btnDel_db1",
                          "btnFirst_db1", "btnNext_db1", "btnLast_db1", "btnPrior_db1", "btnAdd_dbMissing",
                          "btnAdd_dbPlain"}) {
      auto& b = add<ui::SpeedButton>(n);
      // The states are refreshed after the action because the action may change the dataset's
      // state, for example from browsing to inserting.
      b.OnClick = [this, &b] {
        Button_BDClick_(*this, b);
        SetDBButtons(*this);
      };
    }
    add<ui::Button>("btnSave_db1x");  // a plain button is left alone
    auto& cap = add<ui::Panel>("PFCaption");
    cap.Caption = "Type the caption";
    auto& other = add<ui::Panel>("pnlBody");
    other.Caption = ui::BiStr("أكتب العنوان", "Body");
    add<ui::Label>("lblRight").TextAlignment = ui::TextAlign::Right;
    add<ui::DBGrid>("grid");
    auto& ed = add<ui::DBEdit>("edCode");
    // Bound without a field name; the hint set next holds it until BindDBEditsFromHint copies it
    // over.
    ed.bind(&db1, "");
    ed.Hint = "Code";
    // Runs on creation rather than in the constructor body, when the components added above exist
    // for the setup to walk through.
    OnCreate = [this] { InitForm(*this, 2, 0, 4, {&msgs}); };
  }
  Tx60ADODataSet db1;
  db::Dataset plain;
  Tx60MsgHolder msgs;
};

// The name must exist, since the result is used without a null check. Case is ignored, so asking
// for BTN_ADD_DB1 reads the state of btnAdd_db1.
bool enabled(const ui::Form& f, const char* name) { return FindComponentCI(f, name)->Enabled; }

TEST(FormSetup, InitFormAppliesLanguageStylesAndPictures) {
  TestSession t(moduleWith(true));
  auto& f = t.open<TDocEdit>();
  EXPECT_TRUE(f.RightToLeft);
  EXPECT_EQ(f.Border, ui::BorderStyle::Sizeable);
  EXPECT_EQ(f.FormPosition, ui::Position::ScreenCenter);
  auto& cap = t.comp<ui::Panel>(f, "PFCaption");
  // The design-time prompt is replaced by a single space, not by an empty string. The Arabic
  // prompt on pnlBody below gets the same treatment.
  EXPECT_EQ(cap.caption(), " ");
  EXPECT_EQ(cap.Color, kCaptionPanelColor);
  EXPECT_TRUE(cap.TextFont.bold);
  EXPECT_EQ(cap.TextFont.size, 16);
  EXPECT_EQ(t.comp<ui::Panel>(f, "pnlBody").Caption.ar, " ");
  EXPECT_EQ(t.comp<ui::Panel>(f, "pnlBody").Color, "") << "only caption panels are coloured";
  // The label was created right-aligned, so this shows the alignment being mirrored.
  EXPECT_EQ(t.comp<ui::Label>(f, "lblRight").TextAlignment, ui::TextAlign::Left);
  EXPECT_EQ(t.comp<ui::DBGrid>(f, "grid").TitleColor, kGridTitleColor);
  EXPECT_EQ(t.comp<ui::Button>(f, "btnFirst_db1").Glyph, "last") << "arrows mirror in right-to-left forms";
  EXPECT_EQ(t.comp<ui::Button>(f, "btnSave_db1").Glyph, "save");
  EXPECT_TRUE(f.msgs.ISintraweb);
  EXPECT_TRUE(f.msgs.IsArabic);
}

// A page that fills the browser (the shop's start page, the delivery board) keeps filling it
// whatever position the setup call names; other forms take the one it names.
TEST(FormSetup, InitFormKeepsAFormThatFillsTheDesktop) {
  class TFillPage : public ui::Form {
   public:
    TFillPage() {
      setName("FillPage");
      // Set in the constructor, so the position is already Fill when InitForm runs from OnCreate.
      FormPosition = ui::Position::Fill;
      OnCreate = [this] { InitForm(*this, 0, 0, 0); };
    }
  };
  TestSession t(moduleWith(false));
  EXPECT_EQ(t.open<TFillPage>().FormPosition, ui::Position::Fill);
  // The counterpart in the same session: a form that did not ask for Fill is centred by its setup
  // call.
  EXPECT_EQ(t.open<TDocEdit>().FormPosition, ui::Position::ScreenCenter);
}

// Without a module there is no language to apply, so the prompt stays on the caption panel and the
// message holder's flag stays off.
TEST(FormSetup, InitFormWithoutSessionModuleDoesNothing) {
  TestSession t;  // no module
  auto& f = t.open<TDocEdit>();
  EXPECT_EQ(t.comp<ui::Panel>(f, "PFCaption").caption(), "Type the caption");
  EXPECT_FALSE(f.msgs.ISintraweb);
}

TEST(FormSetup, PictureRulesByName) {
  // The direction matters for the arrows: btnFirst gives "first" or, right-to-left, "last".
  // btnNextPay gives "pay", so the payment rule has to win over the one for "next". A name that
  // fits no rule gives an empty picture.
  struct Case {
    const char* name;
    bool rtl;
    const char* glyph;
  } cases[] = {
      {"btnAddNew", false, "add"},    {"btnOk", false, "ok"},          {"btn_Del_db1", false, "delete"},
      {"btnCancel", false, "cancel"}, {"btnClose", false, "exit"},     {"btnFind", false, "search"},
      {"btnPrint", false, "print"},   {"btnDate", false, "calendar"},  {"btnFirst", false, "first"},
      {"btnFirst", true, "last"},     {"btnPrev", true, "next"},       {"btnNext", true, "prior"},
      {"btnLast", true, "first"},     {"btnNextPay", false, "pay"},    {"btnJump", false, "select"},
      {"btnEmpty", false, "clear"},   {"btnAdjust", false, "adjust"},  {"btnDraw", false, "outlay"},
      {"btnCollect", false, "pay2"},  {"pnlThing", false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphForButtonName(c.name, c.rtl), c.glyph) << c.name << " rtl=" << c.rtl;
}

TEST(FormSetup, DataButtonsFollowTheDatasetState) {
  TestSession t(moduleWith(false));
  auto& f = t.open<TDocEdit>();
  t.run([&] { SetDBButtons(f); });
  // Empty and browsing: Add/Edit on; Delete and moves off; Save/Cancel off.
  EXPECT_TRUE(enabled(f, "btnAdd_db1"));
  EXPECT_FALSE(enabled(f, "btnDel_db1"));
  EXPECT_FALSE(enabled(f, "btnNext_db1"));
  EXPECT_FALSE(enabled(f, "btnSave_db1"));
  EXPECT_FALSE(enabled(f, "btnAdd_dbMissing")) << "no such dataset";
  EXPECT_FALSE(enabled(f, "btnAdd_dbPlain")) << "not the screens' dataset class";
  EXPECT_TRUE(enabled(f, "btnSave_db1x"));

  // Clicked by its upper-case name to show that the action and the dataset are both recognised
  // whatever the case.
  ASSERT_TRUE(t.click(f, "BTN_ADD_DB1").ok());
  EXPECT_EQ(f.db1.State(), db::DatasetState::Insert);
  for (const char* off : {"btnAdd_db1", "btn_Edit_db1", "btnDel_db1", "btnFirst_db1", "btnNext_db1"})
    EXPECT_FALSE(enabled(f, off)) << off;
  EXPECT_TRUE(enabled(f, "btnSave_db1"));
  EXPECT_TRUE(enabled(f, "btnCancel_db1"));
  // The button is refused while the dataset is inserting, so a second insert cannot start over the
  // unsaved record.
  EXPECT_FALSE(t.click(f, "btnAdd_db1").ok()) << "a disabled data button does not act";

  t.run([&] { f.db1.FieldByName("Code").setAsString("A"); });
  ASSERT_TRUE(t.click(f, "btnSave_db1").ok());
  EXPECT_EQ(f.db1.RecordCount(), 1);
  EXPECT_TRUE(enabled(f, "btnDel_db1"));
  // One record is enough to turn the move buttons on; they follow whether the dataset has records,
  // not whether there is another one to move to.
  EXPECT_TRUE(enabled(f, "btnLast_db1"));
}

// A form that keeps its data buttons found follows them as SetDBButtons does, and finds
// again when components are added after: a button, and the dataset a button had missed.
TEST(FormSetup, KeptDataButtonsFollowComponentsAddedLater) {
  Tx60ADODataSet missing;  // outlives the form that comes to name it
  missing.AddField("Code", db::FieldType::Text, 10);
  missing.CreateDataSet();
  TestSession t(moduleWith(false));
  auto& f = t.open<TDocEdit>();
  // The same object serves all three passes below. A fresh one each time would not test whether
  // kept findings are renewed.
  TDBButtons kept;
  t.run([&] { kept.Set(f); });
  EXPECT_TRUE(enabled(f, "btnAdd_db1"));
  EXPECT_FALSE(enabled(f, "btnSave_db1"));
  EXPECT_FALSE(enabled(f, "btnAdd_dbMissing"));
  t.run([&] {
    f.db1.Insert();
    kept.Set(f);
  });
  EXPECT_FALSE(enabled(f, "btnAdd_db1"));
  EXPECT_TRUE(enabled(f, "btnSave_db1"));
  t.run([&] {
    f.db1.Cancel();
    // The button is added before the dataset it names, and both exist by the time Set runs again.
    f.add<ui::SpeedButton>("btnNext_db1b");
    f.add<ui::DataSetRef>("dbMissing").DataSet = &missing;
    f.add<ui::DataSetRef>("db1b").DataSet = &missing;
    // Gives the shared dataset a record, without which btnNext_db1b would stay off even if it had
    // been found.
    missing.AppendRecord({"A"});
    missing.First();
    kept.Set(f);
  });
  EXPECT_TRUE(enabled(f, "btnAdd_db1")) << "the dataset's state again";
  EXPECT_TRUE(enabled(f, "btnAdd_dbMissing")) << "its dataset came after the first pass";
  EXPECT_TRUE(enabled(f, "btnNext_db1b")) << "a button added after the first pass";
}

TEST(FormSetup, DeleteAsksAndOnlyYesDeletes) {
  TestSession t(moduleWith(false));
  auto& f = t.open<TDocEdit>();
  t.run([&] {
    f.db1.AppendRecord({"A"});
    // Delete is off on an empty dataset and a disabled button ignores the click, so the states are
    // refreshed once the record is in.
    SetDBButtons(f);
  });
  // The click just opens the question. The record count stays 1 after No and drops to 0 after Yes,
  // so the deletion hangs on the answer.
  t.click(f, "btnDel_db1");
  EXPECT_EQ(t.lastDialog().text, "This record will be deleted ");
  t.answerLast(ui::mrNo);
  EXPECT_EQ(f.db1.RecordCount(), 1);
  t.click(f, "btnDel_db1");
  t.answerLast(ui::mrYes);
  EXPECT_EQ(f.db1.RecordCount(), 0);
}

// The question outlives the form that asked it. Its answer must end without an error and without
// reaching the closed form's dataset, which is why the event's result is checked and not the
// record count.
TEST(FormSetup, DeleteAnswerAfterTheFormClosedDoesNothing) {
  TestSession t(moduleWith(false));
  auto& f = t.open<TDocEdit>();
  t.run([&] {
    f.db1.AppendRecord({"A"});
    SetDBButtons(f);
  });
  t.click(f, "btnDel_db1");
  t.closeForm(f);
  EXPECT_TRUE(t.answerLast(ui::mrYes).ok());
}

TEST(FormSetup, SmallRoutines) {
  TestSession t(moduleWith(false));
  auto& f = t.open<TDocEdit>();
  // Spaces around the name are ignored as well as case.
  EXPECT_EQ(FindComponentCI(f, "  pfcaption "), f.findComponent("PFCaption"));
  EXPECT_EQ(FindComponentCI(f, "nothing"), nullptr);
  EXPECT_EQ(FindComponentCI(f, "btnadd_db1"), f.findComponent("btnAdd_db1")) << "the first in component order";
  EXPECT_TRUE(SameNameCI(" db1", "DB1 "));
  EXPECT_FALSE(SameNameCI("db1", "db2"));

  f.Width = 800;
  f.Height = 600;
  // Left is half the spare width, (1000 - 800) / 2 = 100. Top is a third of the spare height, (700
  // - 600) / 3 = 33, raised to the minimum of 92.
  PlaceForm(f, 1000, 700);
  EXPECT_EQ(f.Left, 100);
  EXPECT_EQ(f.Top, 92) << "not 33: below the main form's top bar";
  PlaceForm(f, 1000, 1200);
  // Here a third of the spare height, (1200 - 600) / 3 = 200, is above the minimum and is used as
  // it is.
  EXPECT_EQ(f.Top, 200);

  t.run([&] { BindDBEditsFromHint(f); });
  EXPECT_EQ(t.comp<ui::DBEdit>(f, "edCode").DataField(), "Code");

  class TOther : public ui::Form {
   public:
    TOther() { setName("Other"); }
  };
  t.open<TOther>();
  // The last form in the session's list is the front one; the checks below rely on that order.
  ASSERT_EQ(t.session().forms().back()->name(), "Other");
  // The unknown and the empty name must change nothing, so the form raised by the first call is
  // still in front afterwards.
  t.run([] {
    BringNamedFormToFront("docedit");
    BringNamedFormToFront("nope");
    BringNamedFormToFront("");
  });
  EXPECT_EQ(t.session().forms().back(), &f);
  // Each starts at the opposite of the expected result, so a call that never ran could not pass
  // the checks.
  bool found = false, missing = true, blank = true;
  t.run([&] {
    found = BringFormToFront("OTHER");
    missing = BringFormToFront("nope");
    blank = BringFormToFront("");
  });
  EXPECT_TRUE(found);
  EXPECT_FALSE(missing);
  EXPECT_FALSE(blank);
  EXPECT_EQ(t.session().forms().back()->name(), "Other");
}

}  // namespace
