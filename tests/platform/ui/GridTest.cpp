// The data grid and data-aware edits over an in-memory dataset.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/Open.h"
#include "platform/ui/Log.h"
#include "platform/ui/Abort.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/testing/TestSession.h"

using nlohmann::json;
using ui::testing::TestSession;

namespace {

class TLines : public ui::Form {
 public:
  TLines() {
    setName("Lines");
    lines.Name = "db2";
    lines.AddField("Item_id", db::FieldType::Text, 15);
    lines.AddField("Qty", db::FieldType::Integer);
    lines.AddField("Done", db::FieldType::Boolean);
    lines.AddField("Unit_id", db::FieldType::Integer);
    lines.CreateDataSet();
    units.AddField("Unit_id", db::FieldType::Integer);
    units.AddField("Name_a", db::FieldType::Text);
    units.AddField("Name_e", db::FieldType::Text);
    units.CreateDataSet();
    units.AppendRecord({1, "علبة", "Box"});
    units.AppendRecord({2, "شريط", "Strip"});
    auto& g = add<ui::DBGrid>("grid");
    g.setDataSource(&lines);
    g.addColumn("Item_id", ui::BiStr("الصنف", "Item code"));
    g.addColumn("Qty", ui::BiStr("الكمية", "Qty")).Filter = ui::KeyFilter::Digits;
    g.addColumn("Done");
    auto& unit = g.addColumn("Unit_id", ui::BiStr("الوحدة", "Unit"));
    unit.LookupSource = &units;
    unit.LookupResultA = "Name_a";
    unit.LookupResultE = "Name_e";
    g.RowColorField = "Done";
    g.RowColors = {{"1", "#e0ffe0"}};
    g.OnKeyDown = [this](ui::KeyEvent& k) { keys.push_back(k.key + "@" + lines.FieldByName("Item_id").AsString()); };
    auto& ed = add<ui::DBEdit>("edItem");
    ed.bind(&lines, "Item_id");
    lines.BeforePost = [](db::Dataset& ds) {
      if (ds.FieldByName("Qty").AsInteger() < 1) {
        ui::ShowMessage(ui::MsgKind::Error, "Quantity must be at least 1");
        throw ui::Abort{};
      }
    };
  }
  ~TLines() override { lines.BeforePost = nullptr; }
  db::Dataset units;
  db::Dataset lines;
  std::vector<std::string> keys;
};

json lastRows(const TestSession& t) {
  auto rows = t.ops("grid.rows");
  return rows.empty() ? json() : json::parse(rows.back());
}

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f = &t.open<TLines>();
    t.run([&] {
      f->lines.AppendRecord({"A1", 2, false, 1});
      f->lines.AppendRecord({"B2", 5, true, 2});
      f->lines.AppendRecord({"C3", 1, false, nullptr});
      f->lines.First();
    });
  }
  TestSession t;
  TLines* f = nullptr;
};

TEST_F(GridTest, RowsCarryDisplayTextsLookupsChecksAndColours) {
  json rows = lastRows(t);
  ASSERT_EQ(rows["total"], 3);
  ASSERT_EQ(rows["rows"].size(), 3u);
  EXPECT_EQ(rows["rows"][0]["c"], json({"A1", "2", "", "Box"}));
  EXPECT_EQ(rows["rows"][1]["c"][3], "Strip");
  EXPECT_EQ(rows["rows"][2]["c"][3], "") << "no unit, no text";
  EXPECT_EQ(rows["rows"][1]["chk"], json({false, false, true, false}));
  EXPECT_EQ(rows["rows"][1]["bg"], "#e0ffe0");
  EXPECT_FALSE(rows["rows"][0].contains("bg"));
}

TEST_F(GridTest, EditingInPlaceDrivesEditAndPost) {
  // A character the column's filter does not take refuses the whole value: never 12.
  t.event(*f, "grid", "gridedit", R"({"row":1,"field":"Qty","value":"1x2"})");
  ASSERT_EQ(t.messages().size(), 1U);
  EXPECT_NE(t.messages()[0].find("1x2"), std::string::npos) << t.messages()[0];
  EXPECT_NE(t.messages()[0].find("Qty"), std::string::npos) << "named by the column's title";
  EXPECT_NE(f->lines.FieldByName("Qty").AsInteger(), 12);
  EXPECT_NE(t.ops("focus").back().find("grid"), std::string::npos) << "the keyboard goes back to the grid";
  ASSERT_TRUE(t.event(*f, "grid", "gridedit", R"({"row":1,"field":"Qty","value":"١٣"})").ok());
  EXPECT_EQ(f->lines.State(), db::DatasetState::Edit);
  EXPECT_EQ(f->lines.RecNo(), 2);
  EXPECT_EQ(f->lines.FieldByName("Qty").AsInteger(), 13) << "Arabic-Indic digits read as 0-9";
  ASSERT_TRUE(t.event(*f, "grid", "gridpost").ok());
  EXPECT_EQ(f->lines.State(), db::DatasetState::Browse);
  // Only the saved row goes again; the browser keeps the others.
  const json rows = lastRows(t);
  EXPECT_EQ(rows["from"], 1);
  ASSERT_EQ(rows["rows"].size(), 1u);
  EXPECT_EQ(rows["rows"][0]["c"][1], "13");
  EXPECT_EQ(rows["reset"], false);
}

TEST_F(GridTest, CancelRestoresTheRow) {
  t.event(*f, "grid", "gridedit", R"({"row":0,"field":"Item_id","value":"ZZ"})");
  t.event(*f, "grid", "gridcancel");
  EXPECT_EQ(f->lines.State(), db::DatasetState::Browse);
  EXPECT_EQ(f->lines.FieldByName("Item_id").AsString(), "A1");
}

TEST_F(GridTest, RefusedPostKeepsTheRowInEditWithTheMessage) {
  t.event(*f, "grid", "gridedit", R"({"row":0,"field":"Qty","value":"0"})");
  t.event(*f, "grid", "gridpost");
  EXPECT_EQ(t.lastDialog().text, "Quantity must be at least 1");
  EXPECT_TRUE(f->lines.IsEditing());
}

// A typing the cell refused stays in the cell, so the row is not saved under it with the
// value it had before: the save is refused naming the column, until the cell takes a value
// or the change is given up.
TEST_F(GridTest, ARowIsNotSavedWhileACellShowsARefusedTyping) {
  t.event(*f, "grid", "gridedit", R"({"row":0,"field":"Item_id","value":"A7"})");
  t.event(*f, "grid", "gridedit", R"({"row":0,"field":"Qty","value":"1.5"})");
  ASSERT_EQ(t.messages().back(), "Qty: takes a whole number, digits only. ('1.5')");
  EXPECT_EQ(lastRows(t)["rows"][0]["c"][1], "1.5") << "the typing stays to be mended";
  EXPECT_EQ(f->lines.FieldByName("Qty").AsInteger(), 2);
  t.event(*f, "grid", "gridpost");
  EXPECT_EQ(t.messages().back(),
            "Qty still shows '1.5', which was refused: type a value it takes, or press Escape to give up the change.");
  EXPECT_TRUE(f->lines.IsEditing());
  EXPECT_EQ(f->lines.FieldByName("Item_id").AsString(), "A7") << "the other typing is kept";
  // Mended: the row is saved with what the cells show.
  ASSERT_TRUE(t.event(*f, "grid", "gridedit", R"({"row":0,"field":"Qty","value":"4"})").ok());
  ASSERT_TRUE(t.event(*f, "grid", "gridpost").ok());
  EXPECT_EQ(f->lines.State(), db::DatasetState::Browse);
  EXPECT_EQ(f->lines.FieldByName("Qty").AsInteger(), 4);
  // Given up: the refusal goes with the change, and the next change of the row saves.
  t.event(*f, "grid", "gridedit", R"({"row":0,"field":"Qty","value":"x"})");
  ASSERT_EQ(t.messages().back(), "Qty: takes a whole number, digits only. ('x')");
  t.event(*f, "grid", "gridcancel");
  EXPECT_EQ(f->lines.FieldByName("Qty").AsInteger(), 4);
  ASSERT_TRUE(t.event(*f, "grid", "gridedit", R"({"row":0,"field":"Item_id","value":"A8"})").ok());
  ASSERT_TRUE(t.event(*f, "grid", "gridpost").ok());
  EXPECT_EQ(f->lines.FieldByName("Item_id").AsString(), "A8");
  EXPECT_EQ(lastRows(t)["rows"][0]["c"][1], "4");
}

// One key or click that leaves a row which cannot be saved gives one message: the post is
// refused, and the move and click the same act sent after it are dropped, so the row stays
// the current one, still in edit, and hears no key. Once the row is mended the next act's
// post and move both go through.
TEST_F(GridTest, TheCommandsOfAnActAfterARefusedOneAreDropped) {
  ASSERT_TRUE(t.event(*f, "grid", "gridedit", R"({"row":1,"field":"Qty","value":"0"})").ok());
  t.event(*f, "grid", "gridpost");
  for (const auto& [ev, args] : std::vector<std::pair<std::string, std::string>>{
           {"gridrow", R"({"row":0})"}, {"gridcol", R"({"field":"Item_id"})"}, {"click", R"({"row":0,"field":"Qty"})"},
           {"keydown", R"({"key":"F12","row":0,"field":"Qty"})"}})
    ASSERT_TRUE(t.chained(*f, "grid", ev, args).ok()) << ev;
  EXPECT_EQ(t.messages(), std::vector<std::string>{"Quantity must be at least 1"});
  EXPECT_EQ(f->lines.RecNo(), 2);
  EXPECT_TRUE(f->lines.IsEditing());
  EXPECT_EQ(f->lines.FieldByName("Qty").AsInteger(), 0) << "the typing stays in the row still edited";
  EXPECT_TRUE(f->keys.empty());
  // The next act mends the row; its post and the move sent with it go through.
  ASSERT_TRUE(t.event(*f, "grid", "gridedit", R"({"row":1,"field":"Qty","value":"3"})").ok());
  EXPECT_EQ(f->lines.FieldByName("Qty").AsInteger(), 3);
  t.answerLast(ui::mrOk);
  ASSERT_TRUE(t.event(*f, "grid", "gridpost").ok());
  ASSERT_TRUE(t.chained(*f, "grid", "gridrow", R"({"row":0})").ok());
  EXPECT_EQ(t.messages().size(), 1U);
  EXPECT_EQ(f->lines.RecNo(), 1) << "a command after one that went through goes too";
  EXPECT_EQ(f->lines.ValueAt(1, f->lines.FieldByName("Qty").Index()).AsInteger(), 3) << "the mended row is saved";
}

TEST_F(GridTest, CheckBoxCellTogglesAndPosts) {
  ASSERT_TRUE(t.event(*f, "grid", "gridcheck", R"({"row":0,"field":"Done"})").ok());
  EXPECT_EQ(f->lines.State(), db::DatasetState::Browse);
  EXPECT_TRUE(f->lines.FieldByName("Done").AsBoolean());
  EXPECT_EQ(lastRows(t)["rows"][0]["bg"], "#e0ffe0") << "the colour follows the value";
  EXPECT_FALSE(t.event(*f, "grid", "gridcheck", R"({"row":0,"field":"Qty"})").ok());
}

TEST_F(GridTest, InsertEditPostAddsARecord) {
  ASSERT_TRUE(t.event(*f, "grid", "gridinsert", R"({"append":true})").ok());
  EXPECT_EQ(f->lines.State(), db::DatasetState::Insert);
  const int row = f->lines.RecNo() - 1;
  const std::string at = std::to_string(row);
  t.event(*f, "grid", "gridedit", R"({"row":)" + at + R"(,"field":"Item_id","value":"D4"})");
  // The row being typed is shown with what was typed so far.
  EXPECT_EQ(lastRows(t)["total"], 4);
  EXPECT_EQ(lastRows(t)["rows"][row - lastRows(t)["from"].get<int>()]["c"][0], "D4");
  EXPECT_TRUE(t.event(*f, "grid", "click", R"({"row":)" + at + R"(,"field":"Qty"})").ok()) << "a click on it stays there";
  t.event(*f, "grid", "gridedit", R"({"row":)" + at + R"(,"field":"Qty","value":"3"})");
  t.event(*f, "grid", "gridedit", R"({"row":)" + at + R"(,"field":"Unit_id","value":"2"})");
  ASSERT_TRUE(t.event(*f, "grid", "gridpost").ok());
  EXPECT_EQ(f->lines.RecordCount(), 4);
  EXPECT_EQ(f->lines.FieldByName("Unit_id").AsInteger(), 2);
  EXPECT_EQ(lastRows(t)["total"], 4);
}

TEST_F(GridTest, ReadOnlyGridsAndColumnsRefuseEdits) {
  auto& g = t.comp<ui::DBGrid>(*f, "grid");
  g.column("Item_id")->ReadOnly = true;
  EXPECT_NE(t.event(*f, "grid", "gridedit", R"({"row":0,"field":"Item_id","value":"X"})").refused.find("read-only"),
            std::string::npos);
  EXPECT_FALSE(t.event(*f, "grid", "gridedit", R"({"row":0,"field":"Nope","value":"X"})").ok());
  g.ReadOnly = true;
  EXPECT_FALSE(t.event(*f, "grid", "gridedit", R"({"row":0,"field":"Qty","value":"9"})").ok());
  EXPECT_FALSE(t.event(*f, "grid", "gridinsert").ok());
  EXPECT_EQ(f->lines.FieldByName("Item_id").AsString(), "A1");
  EXPECT_EQ(f->lines.State(), db::DatasetState::Browse);
  EXPECT_FALSE(t.event(*f, "grid", "gridrow", R"({"row":3})").ok()) << "no such row";
}

// Enter or Tab with an edit moves on over the visible columns typed in; a rule of the edit
// that chose the next column itself keeps its choice; past the last one the row is saved.
TEST_F(GridTest, AnEditEndedWithEnterMovesOnToTheNextColumnTypedIn) {
  auto& g = t.comp<ui::DBGrid>(*f, "grid");
  g.column("Done")->Visible = false;
  struct Case {
    const char* field;
    int next;
    const char* jumpTo;  // where the field's rule sends the user, or nothing
    const char* expected;
  } cases[] = {
      {"Item_id", 1, nullptr, "Qty"},
      {"Qty", 1, nullptr, "Unit_id"},  // the hidden column is passed over
      {"Unit_id", -1, nullptr, "Qty"},
      {"Item_id", 1, "Unit_id", "Unit_id"},
      {"Qty", 0, nullptr, "Qty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.next));
    f->lines.FieldByName(c.field).OnChange = [&](db::Field&) {
      if (c.jumpTo) g.SelectedField = c.jumpTo;
    };
    const std::string value = std::string(c.field) == "Item_id" ? "K9" : "2";
    ASSERT_TRUE(t.event(*f, "grid", "gridedit",
                        R"({"row":0,"field":")" + std::string(c.field) + R"(","value":")" + value +
                            R"(","next":)" + std::to_string(c.next) + "}")
                    .ok());
    EXPECT_EQ(g.SelectedField, c.expected);
    EXPECT_TRUE(f->lines.IsEditing());
    f->lines.FieldByName(c.field).OnChange = nullptr;
  }
  // Past the last column typed in the row is saved.
  ASSERT_TRUE(t.event(*f, "grid", "gridedit", R"({"row":0,"field":"Unit_id","value":"2","next":1})").ok());
  EXPECT_EQ(f->lines.State(), db::DatasetState::Browse);
  EXPECT_EQ(f->lines.FieldByName("Unit_id").AsInteger(), 2);
  EXPECT_EQ(f->lines.FieldByName("Item_id").AsString(), "K9");
}

// A new row is typed from its first column typed in, wherever the cursor was; a screen's
// new-record handler that sends the user elsewhere keeps its choice.
TEST_F(GridTest, ANewRowStartsInItsFirstColumnTypedIn) {
  auto& g = t.comp<ui::DBGrid>(*f, "grid");
  struct Case {
    const char* readOnly;  // a column that takes no typing, or nothing
    const char* chosen;    // where the new-record handler sends the user, or nothing
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, "Item_id"},
      {"Item_id", nullptr, "Qty"},
      {nullptr, "Unit_id", "Unit_id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    if (c.readOnly) g.column(c.readOnly)->ReadOnly = true;
    f->lines.OnNewRecord = [&](db::Dataset&) {
      if (c.chosen) g.SelectedField = c.chosen;
    };
    ASSERT_TRUE(t.event(*f, "grid", "click", R"({"row":1,"field":"Done"})").ok());
    ASSERT_EQ(g.SelectedField, "Done");
    ASSERT_TRUE(t.event(*f, "grid", "gridinsert", R"({"append":true})").ok());
    EXPECT_EQ(g.SelectedField, c.expected);
    EXPECT_NE(t.sent().back().find(std::string(R"("col":")") + c.expected + "\""), std::string::npos)
        << "the browser is told: " << t.sent().back();
    t.event(*f, "grid", "gridcancel");
    if (c.readOnly) g.column(c.readOnly)->ReadOnly = false;
  }
  f->lines.OnNewRecord = nullptr;
}

TEST(GridColumns, ASecondColumnOverOneFieldIsRefused) {
  ui::DBGrid g;
  g.addColumn("Unit_id");
  EXPECT_THROW(g.addColumn("unit_id"), std::logic_error);
  EXPECT_EQ(g.Columns.size(), 1u);
}

// The focus passing through a data-aware box that was not typed in leaves the record as it
// was: the box's own text is the field's, whatever it showed when the form was built.
TEST_F(GridTest, LeavingADataBoxUntypedDoesNotEditTheRecord) {
  ASSERT_TRUE(t.event(*f, "edItem", "exit", R"({"value":"A1"})").ok());
  EXPECT_EQ(f->lines.State(), db::DatasetState::Browse);
  ASSERT_TRUE(t.event(*f, "edItem", "exit", R"({"value":"A2"})").ok());
  EXPECT_EQ(f->lines.State(), db::DatasetState::Edit);
  EXPECT_EQ(f->lines.FieldByName("Item_id").AsString(), "A2");
}

TEST_F(GridTest, KeysMoveToTheirRowBeforeTheHandlerRuns) {
  t.key(*f, "grid", "F4", false, false, false, R"({"row":2,"field":"Qty"})");
  t.key(*f, "grid", "Delete", false, true, false, R"({"row":1})");
  EXPECT_EQ(f->keys, (std::vector<std::string>{"F4@C3", "Delete@B2"}));
  EXPECT_EQ(t.comp<ui::DBGrid>(*f, "grid").SelectedField, "Qty");
}

TEST_F(GridTest, LargeDatasetsTravelInWindows) {
  t.run([&] {
    for (int i = 0; i < 1000; ++i) f->lines.AppendRecord({"X" + std::to_string(i), i + 1, false, 1});
    f->lines.First();
  });
  json rows = lastRows(t);
  EXPECT_EQ(rows["total"], 1003);
  EXPECT_LE(rows["rows"].size(), static_cast<std::size_t>(ui::DBGrid::kWindow));
  t.event(*f, "grid", "gridfetch", R"({"from":900,"count":5000})");
  rows = lastRows(t);
  EXPECT_EQ(rows["from"], 900);
  EXPECT_EQ(rows["rows"].size(), 103u) << "clipped to the dataset's end";
  EXPECT_EQ(rows["rows"][0]["c"][0], "X897");
  t.event(*f, "grid", "gridfetch", R"({"from":0,"count":5000})");
  EXPECT_EQ(lastRows(t)["rows"].size(), static_cast<std::size_t>(ui::DBGrid::kMaxFetch));
}

TEST_F(GridTest, ColumnsRemovedAtRunTimeLeaveTheRows) {
  t.run([&] { t.comp<ui::DBGrid>(*f, "grid").removeColumn("done"); });
  json rows = lastRows(t);
  EXPECT_EQ(rows["rows"][0]["c"].size(), 3u);
  EXPECT_TRUE(rows["reset"].get<bool>());
}

TEST_F(GridTest, DataEditWritesItsFieldAndFollowsTheCursor) {
  ASSERT_TRUE(t.setText(*f, "edItem", "Q9").ok());
  EXPECT_EQ(f->lines.State(), db::DatasetState::Edit);
  EXPECT_EQ(f->lines.FieldByName("Item_id").AsString(), "Q9");
  t.event(*f, "grid", "gridrow", R"({"row":2})");  // moving posts the edit
  EXPECT_EQ(f->lines.State(), db::DatasetState::Browse);
  bool sawC3 = false;
  for (const auto& raw : t.ops("set")) {
    json op = json::parse(raw);
    if (op["comp"] == "edItem" && op["props"].contains("text")) sawC3 = op["props"]["text"] == "C3";
  }
  EXPECT_TRUE(sawC3) << "the edit shows the new current record";
}

// The same text typed again after Cancel and Insert reaches the new record: the box showed
// the empty new record, not the text typed before.
TEST_F(GridTest, TextTypedAgainAfterCancelReachesTheNewRecord) {
  t.run([&] { f->lines.Insert(); });
  ASSERT_TRUE(t.setText(*f, "edItem", "Z7").ok());
  EXPECT_EQ(f->lines.FieldByName("Item_id").AsString(), "Z7");
  t.run([&] {
    f->lines.Cancel();
    f->lines.Insert();
  });
  ASSERT_TRUE(f->lines.FieldByName("Item_id").IsNull());
  ASSERT_TRUE(t.setText(*f, "edItem", "Z7").ok());
  EXPECT_EQ(f->lines.FieldByName("Item_id").AsString(), "Z7");
  // Moving to another record and typing what the edit last held writes it there too.
  t.run([&] {
    f->lines.Cancel();
    f->lines.First();
  });
  ASSERT_TRUE(t.setText(*f, "edItem", "Z7").ok());
  EXPECT_EQ(f->lines.FieldByName("Item_id").AsString(), "Z7");
}

// A priced line: a whole-number quantity typed in a box under its label, a price typed in
// the grid's cell.
class TPriced : public ui::Form {
 public:
  TPriced() {
    setName("Priced");
    line.AddField("Qty", db::FieldType::Integer);
    line.AddField("Price", db::FieldType::Currency);
    line.CreateDataSet();
    line.AppendRecord({2, db::Value()});
    add<ui::Label>("lbledQty").Caption = ui::BiStr("الكمية المطلوبة:", "Quantity wanted:");
    add<ui::DBEdit>("edQty").bind(&line, "Qty");
    auto& g = add<ui::DBGrid>("grid");
    g.setDataSource(&line);
    g.addColumn("Price", ui::BiStr("سعر الوحدة", "Unit price"));
  }
  db::Dataset line;
};

// A value the field cannot hold is refused in the session's language, naming the box by the
// caption beside it (or the grid's column title), never the field's name; the typed text
// stays in the box to be mended, and the record keeps its value.
TEST(FieldRefusals, NameTheirBoxInTheSessionsLanguageAndKeepTheTypedText) {
  TestSession t;
  auto& f = t.open<TPriced>();
  const auto& box = dynamic_cast<const ui::Edit&>(*f.findComponent("edQty"));
  struct Case {
    bool arabic;
    const char* comp;
    const char* typed;
    std::string want;
  } cases[] = {
      {false, "edQty", "abc", "'abc' is not a valid value for 'Quantity wanted'."},
      {true, "edQty", "x1", "'x1' ليست قيمة صحيحة لـ «الكمية المطلوبة»."},
      {false, "grid", "12x", "'12x' is not a valid value for 'Unit price'."},
      {true, "grid", "12x", "'12x' ليست قيمة صحيحة لـ «سعر الوحدة»."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    t.session().setRtl(c.arabic);
    t.clearMessages();
    if (std::string(c.comp) == "edQty") {
      ASSERT_TRUE(t.setText(f, c.comp, c.typed).ok());
      EXPECT_EQ(box.shownText(), c.typed) << "the typed text stays in the box";
    } else {
      t.event(f, "grid", "gridedit", std::string(R"({"field":"Price","row":0,"value":")") + c.typed + "\"}");
      EXPECT_EQ(lastRows(t)["rows"][0]["c"][0], c.typed) << "the typed text stays in the cell";
    }
    // Said once, though the box is left with the text still in it.
    EXPECT_EQ(t.messages(), std::vector<std::string>{c.want});
    t.answerLast(ui::mrOk);
    EXPECT_EQ(f.line.FieldByName("Qty").AsInteger(), 2);
    EXPECT_TRUE(f.line.FieldByName("Price").IsNull());
  }
  // A good value then reaches the record and the box shows it.
  t.session().setRtl(false);
  t.clearMessages();
  ASSERT_TRUE(t.setText(f, "edQty", "7").ok());
  EXPECT_TRUE(t.messages().empty());
  EXPECT_EQ(f.line.FieldByName("Qty").AsInteger(), 7);
  EXPECT_EQ(box.shownText(), "7");
  ASSERT_TRUE(t.event(f, "grid", "gridedit", R"({"field":"Price","row":0,"value":"12.5"})").ok());
  EXPECT_EQ(f.line.FieldByName("Price").AsCurrency(), db::Currency::fromDouble(12.5));
  EXPECT_EQ(lastRows(t)["rows"][0]["c"][0], f.line.FieldByName("Price").DisplayText()) << "the mended value shows";
}

// A box that still shows a typing it refused keeps its record from being saved under the
// value the field had before, in the session's language; the record's change given up, the
// box shows the field again and the next change saves.
TEST(FieldRefusals, ARecordIsNotSavedWhileABoxShowsARefusedTyping) {
  TestSession t;
  auto& f = t.open<TPriced>();
  const auto& box = dynamic_cast<const ui::Edit&>(*f.findComponent("edQty"));
  t.run([&] { f.line.Edit(); });
  ASSERT_TRUE(t.event(f, "grid", "gridedit", R"({"field":"Price","row":0,"value":"12.5"})").ok());
  for (bool arabic : {false, true}) {
    t.session().setRtl(arabic);
    t.setText(f, "edQty", "abc");
    t.answerLast(ui::mrOk);
    t.clearMessages();
    t.run([&] {
      try {
        f.line.Post();
      } catch (const db::DatasetError& e) {
        ui::ShowMessage(ui::MsgKind::Error, e.message(arabic));
      }
    });
    EXPECT_EQ(t.messages(), std::vector<std::string>{arabic ? "«الكمية المطلوبة» ما زال يعرض «abc» وقد رُفض: اكتب "
                                                              "قيمة يقبلها، أو اضغط Escape للتراجع عن التعديل."
                                                            : "Quantity wanted still shows 'abc', which was refused: "
                                                              "type a value it takes, or press Escape to give up the "
                                                              "change."});
    t.answerLast(ui::mrOk);
    EXPECT_EQ(f.line.State(), db::DatasetState::Edit) << "kept in edit with the price typed";
    EXPECT_EQ(f.line.FieldByName("Price").AsCurrency(), db::Currency::fromDouble(12.5));
  }
  t.session().setRtl(false);
  // Given up: the box shows the record's quantity again, and the next change saves.
  t.run([&] { f.line.Cancel(); });
  EXPECT_EQ(box.shownText(), "2");
  ASSERT_TRUE(t.setText(f, "edQty", "5").ok());
  t.run([&] { f.line.Post(); });
  EXPECT_EQ(f.line.State(), db::DatasetState::Browse);
  EXPECT_EQ(f.line.FieldByName("Qty").AsInteger(), 5);
}

// Escape in a box that still shows a typing it refused gives the typing up: the box shows
// its field's value again and says so to the browser, and the record, whose other change
// stays, is then saved as before.
TEST(FieldRefusals, EscapeInABoxGivesUpItsRefusedTyping) {
  TestSession t;
  auto& f = t.open<TPriced>();
  const auto& box = dynamic_cast<const ui::Edit&>(*f.findComponent("edQty"));
  // What the browser was last told of the box.
  auto told = [&](const char* prop) {
    json last;
    for (const auto& raw : t.ops("set")) {
      json op = json::parse(raw);
      if (op["comp"] == "edQty" && op["props"].contains(prop)) last = op["props"][prop];
    }
    return last;
  };
  ASSERT_TRUE(t.event(f, "grid", "gridedit", R"({"field":"Price","row":0,"value":"12.5"})").ok());
  ASSERT_TRUE(t.setText(f, "edQty", "abc").ok());
  t.answerLast(ui::mrOk);
  ASSERT_EQ(box.shownText(), "abc");
  EXPECT_EQ(told("refused"), true);
  ASSERT_TRUE(t.event(f, "edQty", "revert").ok());
  EXPECT_EQ(box.shownText(), "2");
  EXPECT_EQ(told("text"), "2");
  EXPECT_EQ(told("refused"), false);
  t.clearMessages();
  ASSERT_EQ(t.run([&] { f.line.Post(); }), "");
  EXPECT_TRUE(t.messages().empty());
  EXPECT_EQ(f.line.State(), db::DatasetState::Browse);
  EXPECT_EQ(f.line.FieldByName("Qty").AsInteger(), 2);
  EXPECT_EQ(f.line.FieldByName("Price").AsCurrency(), db::Currency::fromDouble(12.5));
}

// Boxes as the screens name them: "x" before the field's name with its label "lbl" and the
// name, a box whose label only stands before it in its panel, a field the screen keeps
// read-only, and a value a screen's own code writes into a field shown by a box.
class TNamedBoxes : public ui::Form {
 public:
  TNamedBoxes() {
    setName("NamedBoxes");
    head.AddField("Bank_ID", db::FieldType::Integer);
    head.AddField("Store_id", db::FieldType::Integer);
    head.AddField("Cust", db::FieldType::Integer);
    head.CreateDataSet();
    head.AppendRecord({1, 1, 1});
    head.FieldByName("Store_id").ReadOnly = true;
    auto& p = add<ui::Panel>("pnl");
    add<ui::Label>("lblBank_ID", &p).Caption = ui::BiStr("البنك", "Bank");
    add<ui::DBEdit>("xBank_ID", &p).bind(&head, "Bank_ID");
    add<ui::Label>("lblStore", &p).Caption = ui::BiStr("رقم المستودع", "Store no.");
    add<ui::DBEdit>("edtStoreNo", &p).bind(&head, "Store_id");
    add<ui::Label>("lblCustomer", &p).Caption = ui::BiStr("العميل:", "Customer:");
    add<ui::DBEdit>("CustBox", &p).bind(&head, "Cust");
    add<ui::Button>("btnWrite").OnClick = [this] {
      head.Edit();
      head.FieldByName("Cust").setAsString("C-7");
    };
  }
  db::Dataset head;
};

// Every refusal of a typed value names the box as the screen shows it, in the session's
// language: never "Bank_id", "Store_id" or another name of the database.
TEST(FieldRefusals, NameTheBoxEvenWhenItsLabelIsFoundOnlyBesideIt) {
  TestSession t;
  auto& f = t.open<TNamedBoxes>();
  struct Case {
    bool arabic;
    const char* comp;
    const char* typed;
    std::string want;
  } cases[] = {
      {false, "xBank_ID", "abc", "'abc' is not a valid value for 'Bank'."},
      {true, "xBank_ID", "xyz", "'xyz' ليست قيمة صحيحة لـ «البنك»."},
      {false, "edtStoreNo", "2", "Store no.: It cannot be changed here. ('2')"},
      {true, "edtStoreNo", "3", "رقم المستودع: لا يمكن تعديله هنا. ('3')"},
      {false, "CustBox", "z", "'z' is not a valid value for 'Customer'."},
      {false, "btnWrite", "", "'C-7' is not a valid value for 'Customer'."},
      {true, "btnWrite", "", "'C-7' ليست قيمة صحيحة لـ «العميل»."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    t.session().setRtl(c.arabic);
    t.clearMessages();
    if (std::string(c.comp) == "btnWrite") t.click(f, c.comp);
    else t.setText(f, c.comp, c.typed);
    EXPECT_EQ(t.messages(), std::vector<std::string>{c.want});
    t.answerLast(ui::mrOk);
    if (f.head.IsEditing()) t.run([&] { f.head.Cancel(); });
    EXPECT_EQ(f.head.FieldByName("Store_id").AsInteger(), 1);
    EXPECT_EQ(f.head.FieldByName("Bank_ID").AsInteger(), 1);
  }
}

// A statement the database refuses reaches the user as the bilingual "could not be saved",
// never the database's text or the statement, which go to the log; an empty database text
// still gives the message.
TEST(FieldRefusals, DatabaseRefusalsSayNothingWasSavedAndLogTheStatement) {
  auto conn = db::OpenSqlite(":memory:");
  ASSERT_TRUE(conn && conn->isOpen());
  ASSERT_TRUE(conn->exec("CREATE TABLE Zones (Zone_id INTEGER PRIMARY KEY, Zone_name VARCHAR(20) NOT NULL)", {}).ok);
  db::Dataset zones(conn.get());
  zones.setCommandText("SELECT * FROM Zones");
  zones.Open();
  std::vector<std::string> logged;
  ui::SetLogSink([&](const std::string& line) { logged.push_back(line); });
  TestSession t;
  for (bool arabic : {false, true}) {
    t.session().setRtl(arabic);
    t.clearMessages();
    logged.clear();
    t.run([&] {
      zones.Insert();
      zones.FieldByName("Zone_id").setAsInteger(1);
      zones.Post();
    });
    EXPECT_EQ(t.messages(), std::vector<std::string>{
                                arabic ? "تعذر حفظ البيانات: رفضتها قاعدة البيانات. التفاصيل في سجل البرنامج."
                                       : "The data could not be saved: the database refused it. The details are "
                                         "in the program's log."});
    t.answerLast(ui::mrOk);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("NOT NULL"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("INSERT INTO"), std::string::npos) << logged[0];
    if (zones.IsEditing()) zones.Cancel();
  }
  ui::SetLogSink(nullptr);
  EXPECT_TRUE(zones.IsEmpty());
  // A row another user changed since it was read: said in the session's language.
  ASSERT_TRUE(conn->exec("INSERT INTO Zones VALUES (1, 'Giza')", {}).ok);
  zones.Close();
  zones.Open();
  ASSERT_TRUE(conn->exec("UPDATE Zones SET Zone_name = 'Gizeh'", {}).ok);
  t.session().setRtl(true);
  t.clearMessages();
  t.run([&] {
    zones.Edit();
    zones.FieldByName("Zone_name").setAsString("Dokki");
    zones.Post();
  });
  EXPECT_EQ(t.messages(), std::vector<std::string>{
                              "تم تعديل هذا السجل أو حذفه من مستخدم آخر بعد قراءته، ولم تحفظ التعديلات. أعد تحميل "
                              "البيانات ثم حاول مرة أخرى."});
}

// Names kept in two columns (or in a lookup's two fields) show in the session's language,
// and in the other one where the session's is blank.
class TNamed : public ui::Form {
 public:
  TNamed() {
    setName("Named");
    units.AddField("Unit_id", db::FieldType::Integer);
    units.AddField("Name_a", db::FieldType::Text);
    units.AddField("Name_e", db::FieldType::Text);
    units.CreateDataSet();
    units.AppendRecord({1, "علبة", "Box"});
    units.AppendRecord({2, "شريط", ""});
    stores.AddField("Store_name", db::FieldType::Text);
    stores.AddField("Store_nameE", db::FieldType::Text);
    stores.AddField("Unit_id", db::FieldType::Integer);
    stores.CreateDataSet();
    stores.AppendRecord({"الرئيسي", "Main", 1});
    stores.AppendRecord({"الفرع", "", 2});
    auto& g = add<ui::DBGrid>("grid");
    g.setDataSource(&stores);
    g.addColumn("Store_name", ui::BiStr("المخزن", "Store")).FieldNameE = "Store_nameE";
    auto& unit = g.addColumn("Unit_id", ui::BiStr("الوحدة", "Unit"));
    unit.LookupSource = &units;
    unit.LookupResultA = "Name_a";
    unit.LookupResultE = "Name_e";
  }
  db::Dataset units, stores;
};

TEST(NamedColumns, ShowTheSessionsLanguageAndTheOtherWhereItIsBlank) {
  for (bool arabic : {false, true}) {
    TestSession t;
    t.session().setRtl(arabic);
    t.open<TNamed>();
    auto rows = t.ops("grid.rows");
    ASSERT_FALSE(rows.empty());
    const json r = json::parse(rows.back())["rows"];
    ASSERT_EQ(r.size(), 2u);
    const std::vector<std::vector<std::string>> want =
        arabic ? std::vector<std::vector<std::string>>{{"الرئيسي", "علبة"}, {"الفرع", "شريط"}}
               : std::vector<std::vector<std::string>>{{"Main", "Box"}, {"الفرع", "شريط"}};
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(r[i]["c"].get<std::vector<std::string>>(), want[i]) << arabic;
  }
}

// The grid's column descriptions as the browser receives them when the form opens.
json OpenedColumns(const TestSession& t) {
  std::function<json(const json&)> find = [&](const json& j) -> json {
    if (j.is_object()) {
      if (j.value("type", "") == "grid" && j.contains("props")) return j["props"]["columns"];
      for (const auto& [k, v] : j.items())
        if (json c = find(v); !c.is_null()) return c;
    } else if (j.is_array()) {
      for (const auto& v : j)
        if (json c = find(v); !c.is_null()) return c;
    }
    return json();
  };
  auto opens = t.ops("form.open");
  return opens.empty() ? json() : find(json::parse(opens.back()));
}

struct TAligned : TLines {
  TAligned() { static_cast<ui::DBGrid*>(findComponent("grid"))->Columns[0].Alignment = ui::TextAlign::Center; }
};

// A column without an alignment of its own leaves it to the browser, which ends numbers at
// the far edge; one given an alignment keeps it.
// The rows as the browser keeps them from the grid.rows ops it was sent: a reset clears
// them, each op puts its rows from its first on, and rows past the total are dropped.
struct BrowserRows {
  std::map<int, std::string> rows;  // row -> its item code cell
  int total = 0;
  std::size_t seen = 0;
  int lastCount = 0;  // rows carried by the ops since the previous catchUp
  void catchUp(const TestSession& t) {
    const auto ops = t.ops("grid.rows");
    lastCount = 0;
    for (; seen < ops.size(); ++seen) {
      const json op = json::parse(ops[seen]);
      if (op["reset"].get<bool>()) rows.clear();
      total = op["total"];
      const int from = op["from"];
      for (std::size_t i = 0; i < op["rows"].size(); ++i) rows[from + static_cast<int>(i)] = op["rows"][i]["c"][0];
      lastCount += static_cast<int>(op["rows"].size());
      for (auto it = rows.begin(); it != rows.end();) it = it->first >= total ? rows.erase(it) : std::next(it);
    }
  }
};

// Lines added, inserted in the middle, typed, saved, cancelled and deleted: after each event
// the browser's rows are the dataset's, while a line added at the end sends that line alone.
TEST_F(GridTest, AddedLinesTravelAloneAndTheBrowsersRowsStayTheDatasets) {
  BrowserRows b;
  b.catchUp(t);
  const auto check = [&](const std::string& step) {
    SCOPED_TRACE(step);
    b.catchUp(t);
    t.run([&] {
      ASSERT_EQ(b.total, f->lines.RecordCount() + (f->lines.State() == db::DatasetState::Insert ? 1 : 0));
      auto& g = t.comp<ui::DBGrid>(*f, "grid");
      for (const auto& [row, code] : b.rows) EXPECT_EQ(code, g.cellText(row, *g.column("Item_id"))) << "row " << row;
    });
  };
  ASSERT_TRUE(t.event(*f, "grid", "gridinsert", R"({"append":true})").ok());
  check("a line started at the end");
  EXPECT_EQ(b.lastCount, 1);
  t.event(*f, "grid", "gridedit", R"({"row":3,"field":"Item_id","value":"D4"})");
  t.event(*f, "grid", "gridedit", R"({"row":3,"field":"Qty","value":"2"})");
  check("typed");
  ASSERT_TRUE(t.event(*f, "grid", "gridpost").ok());
  check("typed and saved");
  EXPECT_EQ(b.lastCount, 1) << "the saved line alone";
  t.run([&] {
    f->lines.Append();
    f->lines.FieldByName("Item_id").setAsString("E5");
    f->lines.FieldByName("Qty").setAsInteger(1);
    f->lines.Post();
  });
  check("a line added and saved in one event");
  EXPECT_EQ(b.lastCount, 1);
  t.run([&] {
    f->lines.setRecNo(2);
    f->lines.Insert();
    f->lines.FieldByName("Item_id").setAsString("M1");
    f->lines.FieldByName("Qty").setAsInteger(1);
    f->lines.Post();
  });
  check("a line inserted in the middle moves the rows after it");
  ASSERT_TRUE(t.event(*f, "grid", "gridinsert", R"({"append":true})").ok());
  t.run([&] { f->lines.Cancel(); });
  check("a started line cancelled");
  t.run([&] {
    f->lines.setRecNo(1);
    f->lines.Delete();
  });
  check("the first line deleted");
}

TEST(GridColumns, AlignmentIsSentOnlyWhenTheColumnHasOne) {
  TestSession t;
  t.open<TAligned>();
  json cols = OpenedColumns(t);
  ASSERT_EQ(cols.size(), 4u) << cols.dump();
  EXPECT_EQ(cols[0]["align"], "center");
  EXPECT_FALSE(cols[1].contains("align")) << cols[1].dump();
  EXPECT_EQ(cols[1]["kind"], "number");
}

}  // namespace
