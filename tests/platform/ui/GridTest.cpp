// The data grid and data-aware edits over an in-memory dataset.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/db/Dataset.h"
#include "platform/ui/Abort.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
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
  ASSERT_TRUE(t.event(*f, "grid", "gridedit", R"({"row":1,"field":"Qty","value":"1x2"})").ok());
  EXPECT_EQ(f->lines.State(), db::DatasetState::Edit);
  EXPECT_EQ(f->lines.RecNo(), 2);
  EXPECT_EQ(f->lines.FieldByName("Qty").AsInteger(), 12) << "the column's digit filter applies";
  ASSERT_TRUE(t.event(*f, "grid", "gridedit", R"({"row":1,"field":"Qty","value":"١٣"})").ok());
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
