// Customer classes: the discount's range, the class id a user may type or leave to the
// screen, and a class that customers use. Edits go through the grid as the browser sends
// them.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "masters/CustClasses.h"
#include "platform/ui/controls/DBGrid.h"

namespace masterstest {
namespace {

// Drives the customer class grid with the events a browser sends, then checks both the messages
// shown and the rows stored. SetUp seeds class 3 before the screen opens, so later ids count on
// from 3. A test goes through addRow, which opens a row, types into it, posts it and hands back
// the messages; a refused row stays open, so a test must cancel it before it adds another. The
// fixture is built anew for each test, so no row carries over.
class CustClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    s.exec("Insert Into Cust_class (Class_id, Name_a, Name_e, Disc) Values (3, 'جملة', 'Wholesale', 7.5)");
    f = s.open<TCustClasses>("CustClasses");
    ASSERT_NE(f, nullptr);
  }
  // A new row typed into the grid and saved; the messages shown.
  std::vector<std::string> addRow(const std::string& id, const std::string& disc, const std::string& name = "Retail") {
    s.t().click(*f, "btnAdd");
    // An empty id is not typed at all, which leaves the field to the screen; typing "0" is a
    // different input, tested apart from it.
    if (!id.empty()) edit("Class_id", id);
    edit("Name_e", name);
    edit("Disc", disc);
    s.t().event(*f, "G", "gridpost");
    return s.takeMessages();
  }
  void edit(const std::string& field, const std::string& value) {
    // Field and value go into the JSON unescaped, so they must hold no quote or backslash.
    ASSERT_TRUE(s.t().event(*f, "G", "gridedit", "{\"field\":\"" + field + "\",\"value\":\"" + value + "\"}").ok());
  }
  MasterSession s;
  TCustClasses* f = nullptr;
};

TEST_F(CustClasses, OpensOnItsListWithoutStartingARow) {
  EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
  EXPECT_EQ(f->CurrentId(), 3);
  EXPECT_EQ(f->G->Columns.size(), 4u);
}

TEST_F(CustClasses, TheDiscountLiesFrom0To100) {
  struct Case {
    // Both ends belong to the range; 100.0001 and -0.01 lie just outside it.
    const char* disc;
    bool saved;
  } cases[] = {{"100", true}, {"0", true}, {"100.0001", false}, {"-0.01", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disc);
    // Counted anew each round, because the saved rounds leave their rows behind: 1 before "100", 2
    // before "0", 3 before the two refused values.
    const int before = s.count("Select Count(*) From Cust_class");
    const auto shown = addRow("", c.disc);
    if (c.saved) {
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(s.count("Select Count(*) From Cust_class"), before + 1);
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{"Incorrect discount value."});
      EXPECT_EQ(s.count("Select Count(*) From Cust_class"), before);
      EXPECT_EQ(f->Data().State(), db::DatasetState::Insert) << "the typed row stays";
      // The refused row is still in insert state; without the cancel the next round would not
      // start from a clean list.
      s.t().click(*f, "btnCancel");
    }
  }
}

TEST_F(CustClasses, AnIdOf0OrBelowTakesTheNextAndATakenIdIsRefused) {
  // The highest id is 3, so "0" takes 4, "-4" takes 5 and the untyped one takes 6; the typed 10 is
  // free and is kept.
  EXPECT_TRUE(addRow("0", "5", "A").empty());
  EXPECT_TRUE(addRow("-4", "5", "B").empty());
  EXPECT_TRUE(addRow("", "5", "C").empty());
  EXPECT_TRUE(addRow("10", "5", "D").empty());
  for (const auto& [name, id] : std::vector<std::pair<std::string, int>>{{"A", 4}, {"B", 5}, {"C", 6}, {"D", 10}})
    EXPECT_EQ(s.scalar("Select Class_id From Cust_class Where Name_e = ?", {name}).AsInteger(), id) << name;
  EXPECT_EQ(addRow("10", "5", "E"), std::vector<std::string>{"Duplicated record number."});
  s.t().click(*f, "btnCancel");
  // Name_a is never typed here, so a single blank in Name_e leaves the row without a name.
  EXPECT_EQ(addRow("11", "5", " "), std::vector<std::string>{"Please enter Arabic or English name."});
}

TEST_F(CustClasses, AClassCustomersUseKeepsItsIdAndCannotBeDeleted) {
  s.exec("Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Class_id) Values (9, '9', 'ع', 'c', 3)");
  // The customer is written by SQL while the screen is already open, so the list is refreshed
  // before the id's state is read.
  s.t().click(*f, "btnRefresh");
  EXPECT_TRUE(f->F("Class_id").ReadOnly);
  // The edit event itself must fail: a browser could send it although the column is read-only.
  EXPECT_FALSE(s.t().event(*f, "G", "gridedit", "{\"field\":\"Class_id\",\"value\":\"8\"}").ok());
  s.t().click(*f, "btnDel");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Can't delete this record because it is already deployed. "
                                                       "It is used by the customers."});
  EXPECT_EQ(s.count("Select Count(*) From Cust_class Where Class_id = 3"), 1);
}

}  // namespace
}  // namespace masterstest
