// What a hostile or broken browser may send: numbers past every range, deep nesting, ids
// that would wrap onto real ones. Each is refused or read as absent; the session goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/db/Dataset.h"
#include "platform/ui/Form.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/PopupMenu.h"
#include "platform/ui/controls/Tree.h"
#include "platform/ui/testing/TestSession.h"

using nlohmann::json;
using ui::testing::TestSession;

namespace {

constexpr std::int64_t kWrap = std::int64_t{1} << 32;  // adds nothing once cut to 32 bits

class THostile : public ui::Form {
 public:
  THostile() {
    setName("Hostile");
    auto& menu = add<ui::PopupMenu>("pm");
    menu.add(ui::BiStr("أ", "First"), [this] { ++clicks; });
    add<ui::Edit>("ed");
    auto& tree = add<ui::Tree>("tree");
    tree.addTop("Drugs", 1);
    rows.AddField("Code", db::FieldType::Text, 10);
    rows.CreateDataSet();
    auto& g = add<ui::DBGrid>("grid");
    g.setDataSource(&rows);
    g.addColumn("Code", ui::BiStr("الرمز", "Code"));
  }
  db::Dataset rows;
  int clicks = 0;
};

class HostileMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    f = &t.open<THostile>();
    t.run([&] {
      for (int i = 0; i < 300; ++i) f->rows.AppendRecord({"C" + std::to_string(i)});
      f->rows.First();
    });
  }
  std::string ev(const std::string& comp, const std::string& name, const std::string& args) {
    return t.raw(R"({"t":"ev","seq":1,"form":")" + f->id() + R"(","comp":")" + comp + R"(","ev":")" +
                 name + R"(","args":)" + args + "}")
        .refused;
  }
  TestSession t;
  THostile* f = nullptr;
};

TEST_F(HostileMessages, IdsPastTheirRangeDoNotWrapOntoRealOnes) {
  auto& menu = t.comp<ui::PopupMenu>(*f, "pm");
  auto& tree = t.comp<ui::Tree>(*f, "tree");
  const std::int64_t item = menu.items().front()->id, node = tree.items().front()->id;
  struct Case {
    std::string comp, ev, args;
  } cases[] = {
      {"pm", "click", R"({"item":)" + std::to_string(item + kWrap) + "}"},
      {"pm", "click", R"({"item":)" + std::to_string(item - kWrap) + "}"},
      {"pm", "click", R"({"item":1e300})"},
      {"tree", "select", R"({"node":)" + std::to_string(node + kWrap) + "}"},
      {"tree", "select", R"({"node":)" + std::to_string(node - kWrap) + "}"},
      {"grid", "gridrow", R"({"row":1e300})"},
      {"grid", "gridrow", R"({"row":18446744073709551615})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comp + " " + c.args);
    EXPECT_FALSE(ev(c.comp, c.ev, c.args).empty());
  }
  EXPECT_EQ(f->clicks, 0);
  EXPECT_EQ(tree.selected(), nullptr);
  EXPECT_EQ(f->rows.RecNo(), 1);
  // The real ids still work.
  EXPECT_EQ(ev("pm", "click", R"({"item":)" + std::to_string(item) + "}"), "");
  EXPECT_EQ(f->clicks, 1);
}

TEST_F(HostileMessages, DialogAnswersAreReadAtFullWidth) {
  int id = 0, result = -1;
  std::string value;
  t.run([&] {
    ui::DialogDecl d;
    d.kind = "prompt";
    d.inputType = "int";
    id = t.session().openDialog(d, [&](int r, const std::string& v) {
      result = r;
      value = v;
    });
  });
  auto answer = [&](const std::string& idJson, const std::string& rest) {
    return t.raw(R"({"t":"dlg","seq":1,"id":)" + idJson + rest + "}").refused;
  };
  for (std::int64_t wrapped : {id + kWrap, id - kWrap, std::int64_t{id} + 2 * kWrap}) {
    SCOPED_TRACE(wrapped);
    EXPECT_NE(answer(std::to_string(wrapped), R"(,"result":1)"), "");
  }
  EXPECT_NE(answer("18446744073709551615", ""), "");
  EXPECT_EQ(t.session().openDialogCount(), 1u) << "no wrapped id answered the dialog";
  EXPECT_EQ(result, -1);

  // A result past int is no answer at all (it must not wrap to 1, Ok); a huge typed number
  // reaches the prompt as typed, not as -1.
  EXPECT_EQ(answer(std::to_string(id), R"(,"result":4294967297,"value":18446744073709551615)"), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(value, "18446744073709551615");
}

TEST_F(HostileMessages, AGridWindowFarPastTheEndIsClampedAndTheGridGoesOn) {
  for (std::string from : {"2147483647", "2147483600", "9223372036854775807", "1e300", "-5"}) {
    SCOPED_TRACE(from);
    ASSERT_EQ(ev("grid", "gridfetch", R"({"from":)" + from + R"(,"count":100})"), "");
    auto rows = json::parse(t.ops("grid.rows").back());
    EXPECT_EQ(rows["total"], 300);
    EXPECT_LE(rows["from"].get<int>(), 300);
    // A change of the data makes the grid send the window around the current row again.
    t.run([&] {
      f->rows.Last();
      f->rows.Edit();
      f->rows.FieldByName("Code").setAsString("Z");
      f->rows.Post();
    });
    rows = json::parse(t.ops("grid.rows").back());
    const int first = rows["from"].get<int>();
    EXPECT_LE(first, 299);
    EXPECT_GT(first + static_cast<int>(rows["rows"].size()), 299) << "the current row is in the window";
  }
}

TEST_F(HostileMessages, DeepNestingAndWrongTypesAreRefusedAndTheSessionGoesOn) {
  // Deep enough to overflow the stack of anything that walks it recursively.
  constexpr int kLevels = 300000;
  const std::string head = R"({"t":"ev","seq":1,"form":")" + f->id() + R"(","comp":)";
  std::string deepArgs = head + R"("pm","ev":"click","args":)";
  for (int i = 0; i < kLevels; ++i) deepArgs += R"({"item":)";
  deepArgs += "1" + std::string(kLevels, '}') + "}";
  const std::string deepValue = head + R"("ed","ev":"change","args":{"value":)" + std::string(kLevels, '[') +
                                std::string(kLevels, ']') + "}}";
  for (const std::string& msg : {std::string(kLevels, '['), deepArgs, deepValue,
                                 std::string(R"({"t":"ev","seq":"1"})"),
                                 std::string(R"({"t":["ev"],"seq":1})"),
                                 std::string(R"({"t":"dlg","seq":1,"id":"1"})")}) {
    SCOPED_TRACE(msg.substr(0, 60));
    EXPECT_FALSE(t.raw(msg).refused.empty());
  }
  EXPECT_EQ(f->clicks, 0);
  EXPECT_EQ(t.comp<ui::Edit>(*f, "ed").Text, "");
  // A value nested a little is still an ordinary event; the session goes on.
  EXPECT_EQ(ev("ed", "change", R"({"value":[[1]]})"), "");
  EXPECT_EQ(t.comp<ui::Edit>(*f, "ed").Text, "[[1]]");
  const auto item = t.comp<ui::PopupMenu>(*f, "pm").items().front()->id;
  EXPECT_EQ(ev("pm", "click", R"({"item":)" + std::to_string(item) + "}"), "");
  EXPECT_EQ(f->clicks, 1);
}

// seq is a positive integer: zero, a negative one or one past 64 bits is refused before the
// event runs, and a good one is answered with exactly the seq it came with.
TEST_F(HostileMessages, ASeqThatIsNotAPositiveIntegerIsRefused) {
  const auto item = t.comp<ui::PopupMenu>(*f, "pm").items().front()->id;
  auto click = [&](const std::string& seq) {
    return t.raw(R"({"t":"ev","seq":)" + seq + R"(,"form":")" + f->id() +
                 R"(","comp":"pm","ev":"click","args":{"item":)" + std::to_string(item) + "}}");
  };
  for (const char* seq : {"0", "-1", "-9223372036854775808", "9223372036854775808", "18446744073709551615"}) {
    SCOPED_TRACE(seq);
    EXPECT_FALSE(click(seq).refused.empty());
  }
  EXPECT_EQ(f->clicks, 0);
  const auto ok = click("9223372036854775807");
  EXPECT_TRUE(ok.ok()) << ok.refused;
  EXPECT_NE(ok.raw.find("\"seq\":9223372036854775807"), std::string::npos);
  EXPECT_EQ(f->clicks, 1);
}

}  // namespace
