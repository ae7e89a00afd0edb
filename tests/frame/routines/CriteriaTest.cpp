/*
 * Checks the builders that turn typed lists and ids into SQL conditions. Most come as a text form,
 * which writes values into the condition, and a bound form, which returns the SQL with question
 * marks and the values beside it. The first tests compare the produced text; the later ones run it
 * against a small SQLite table, where both forms must select the same rows. Refused input shows a
 * message and throws ui::Abort, and the text forms empty their output first.
 */
#include "frame/routines/Criteria.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "foundation/routines/RefusalCapture.h"
#include "foundation/routines/TempFolder.h"
#include "platform/db/Open.h"
#include "platform/ui/Abort.h"

namespace {

// The condition is built up in place. The first entry gets parentheses but no connector; later
// ones are joined with And for true, which is also the default, and Or for false. Blank conditions
// add nothing, so callers can pass optional filters unchecked. Earlier text isn't wrapped again
// when something is appended.
TEST(AddCriteriaTest, JoinsConditionsInParentheses) {
  std::string c;
  AddCriteria("", c, true);
  EXPECT_EQ(c, "");
  AddCriteria("Qty>0", c, true);
  EXPECT_EQ(c, "(Qty>0)");
  AddCriteria("Price>0", c, false);
  EXPECT_EQ(c, "(Qty>0) Or (Price>0)");
  AddCriteria("  ", c, true);
  EXPECT_EQ(c, "(Qty>0) Or (Price>0)");
  AddCriteria("Deleted=0", c);
  EXPECT_EQ(c, "(Qty>0) Or (Price>0) And (Deleted=0)");

  BoundCriteria b;
  AddCriteria(BoundCriteria{"Item_id = ?", {"A"}}, b);
  AddCriteria(BoundCriteria{"Store_id = ?", {3}}, b, true);
  EXPECT_EQ(b.sql, "(Item_id = ?) And (Store_id = ?)");
  ASSERT_EQ(b.params.size(), 2u);
  // Values are appended in the order of the question marks; swapping them would compare the item
  // with the store number.
  EXPECT_EQ(b.params[0], db::Value("A"));
  EXPECT_EQ(b.params[1], db::Value(3));
}

TEST(FixedCriteriaTest, WriteTheirShapes) {
  std::string c = "stale";
  EXPECT_EQ(YearMonthCriteria(2020, 3, "a", c), "(a.Year_id=2020) And (a.Month_id=3)");
  // A blank alias drops the prefix and its dot.
  EXPECT_EQ(YearMonthCriteria(2020, 3, " ", c), "(Year_id=2020) And (Month_id=3)");
  EXPECT_EQ(TransCriteria(2, 15, c), "((Trans_type=2) And (Trans_id=15))");
  EXPECT_EQ(StoreTransCriteria(1, 2, 15, c), "((Store_id=1) And (Trans_type=2) And (Trans_id=15))");
  EXPECT_EQ(TransIdCriteria(15, c), "(Trans_id=15)");
  EXPECT_EQ(ItemCriteria("A10", "b", c), "(b.Item_id = 'A10')");
  EXPECT_EQ(ItemCriteria("A10", "", c), "(Item_id = 'A10')");
  EXPECT_EQ(GroupCriteria(4, "", c), "(Group_id = 4)");
  EXPECT_EQ(GroupCriteria(-4, "g", c), "(g.Group_id = -4)");
  EXPECT_EQ(TransIdCriteria(1234567, c), "(Trans_id=1234567)");  // no grouping
  // The output holds just the last condition: these builders replace it, unlike AddCriteria, which
  // appends.
  EXPECT_EQ(c, "(Trans_id=1234567)");
}

// Commas and blanks both separate entries, and a dash makes a range with both ends included.
// Numbers are written back from their parsed value, so "007" becomes 7.
TEST(NumberListCriteriaTest, BuildsEqualitiesAndRanges) {
  struct Case { const char* text; const char* criteria; };
  const Case cases[] = {
      {"1,3 5-9", "(Trans_id = 1) Or (Trans_id = 3) Or (Trans_id Between 5 And 9)"},
      {"7", "(Trans_id = 7)"},
      {",7", "(Trans_id = 7)"},                   // separator at the start skipped
      {"4, 7", "(Trans_id = 4) Or (Trans_id = 7)"},  // two separators in a row
      {"4,", "(Trans_id = 4)"},                   // separator at the end
      {"007", "(Trans_id = 7)"},
      {"1-5-9", "(Trans_id Between 1 And 5)"},     // a third part is ignored
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    std::string c;
    EXPECT_EQ(NumberListCriteria(k.text, "Trans_id", c), k.criteria);
    EXPECT_EQ(c, k.criteria);
  }
}

// One bad entry refuses the whole list: "1,x" doesn't yield a condition for 1. A dash needs a
// number on both sides, and a number with too many digits is refused rather than cut.
TEST(NumberListCriteriaTest, RefusesWhatIsNoNumber) {
  const char* refused[] = {"",      "   ",        ", ,",      "5-",         "-5",      "1,x",
                           "1.5",   "+3",         "1;2",      "1 Or 1=1",   "1--",     "1/*",
                           "99999999999999999999"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    RefusalCapture capture;
    // The old text must be gone after the refusal, so a caller that catches the exception doesn't
    // filter by an earlier condition.
    std::string c = "stale";
    EXPECT_THROW(NumberListCriteria(text, "Trans_id", c), ui::Abort);
    EXPECT_TRUE(capture.shown("No numbers."));
    EXPECT_EQ(c, "");
  }
}

// Blanks are removed, not treated as separators as in number lists, so "A 10" is the single item
// A10. A dash splits an entry into a lower and an upper bound, so the trailing "--" leaves the
// upper bound empty. Apostrophes are doubled to stay inside the literal.
TEST(TextListCriteriaTest, BuildsQuotedValuesAndRanges) {
  struct Case { const char* text; const char* criteria; };
  const Case cases[] = {
      {"A10,B1-B9", "(Item_id = 'A10') Or ((Item_id >= 'B1') And (Item_id <= 'B9'))"},
      {"A 10", "(Item_id = 'A10')"},  // blanks removed
      {",A,,B,", "(Item_id = 'A') Or (Item_id = 'B')"},
      {"O'Neil", "(Item_id = 'O''Neil')"},
      {"x';Drop Table Items;/*", "(Item_id = 'x'';DropTableItems;/*')"},
      {"x';Drop Table Items;--", "((Item_id >= 'x'';DropTableItems;') And (Item_id <= ''))"},
      {"'", "(Item_id = '''')"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    std::string c;
    EXPECT_EQ(TextListCriteria(k.text, "Item_id", c), k.criteria);
  }
  const BoundCriteria b = TextListCriteriaBound("A10,B1-B9", "Item_id");
  EXPECT_EQ(b.sql, "(Item_id = ?) Or ((Item_id >= ?) And (Item_id <= ?))");
  // Bound values are the plain texts, in the order their marks appear; a range uses two of them.
  EXPECT_EQ(b.params, (db::Params{"A10", "B1", "B9"}));
}

TEST(TextListCriteriaTest, RefusesABlankOrEmptyList) {
  for (const char* text : {"", "  ", ",", " , ,"}) {
    SCOPED_TRACE(text);
    RefusalCapture capture;
    std::string c = "stale";
    EXPECT_THROW(TextListCriteria(text, "Item_id", c), ui::Abort);
    EXPECT_TRUE(capture.shown("No data entered."));
    EXPECT_EQ(c, "");
    EXPECT_THROW(TextListCriteriaBound(text, "Item_id"), ui::Abort);
  }
}

// An empty list is accepted here and gives an empty condition without a message, where
// NumberListCriteria refuses it. Ranges aren't part of this form, so a dash is refused.
TEST(InListCriteriaTest, JoinsNumbersAndSkipsEmptyItems) {
  struct Case { const char* text; const char* criteria; };
  const Case cases[] = {
      {"4, 7 12", "(Store_id In (4,7,12))"},
      {"4, 7", "(Store_id In (4,7))"},
      {" ,4,", "(Store_id In (4))"},
      {"", ""},
      {" , ", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    RefusalCapture capture;
    std::string c = "stale";
    EXPECT_EQ(InListCriteria(k.text, "Store_id", c), k.criteria);
    EXPECT_EQ(capture.count(), 0u);
  }
  for (const char* text : {"4;7", "4)", "1 Or 1=1", "-1", "4--", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    RefusalCapture capture;
    std::string c = "stale";
    EXPECT_THROW(InListCriteria(text, "Store_id", c), ui::Abort);
    EXPECT_TRUE(capture.shown("No numbers."));
    EXPECT_EQ(c, "");
  }
}

// The text form doubles the apostrophe; the bound form must pass it unchanged, or the doubled one
// would be compared as data.
TEST(ItemCriteriaTest, QuotesAreDoubledOrBound) {
  std::string c;
  EXPECT_EQ(ItemCriteria("A'; Delete From Items; --", "", c), "(Item_id = 'A''; Delete From Items; --')");
  const BoundCriteria b = ItemCriteriaBound("A'1", "i");
  EXPECT_EQ(b.sql, "(i.Item_id = ?)");
  EXPECT_EQ(b.params, (db::Params{"A'1"}));
}

// The criteria run against a real table: they must select exactly the rows meant, and no
// typed text may select more, change rows or end the statement.
class CriteriaOnSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<TempFolder>("criteria");
    conn_ = db::OpenSqlite(temp_->slashed() + "criteria.db");
    ASSERT_TRUE(conn_->isOpen()) << conn_->lastError();
    ASSERT_TRUE(conn_->exec("Create Table Items (Item_id varchar(30), Trans_id integer, Store_id integer)"));
    // Trans_id follows this order from 1 to 8: A10 is 1, O'Neil is 6 and the item named "1" is 8.
    // The expected rows below rely on it, so add new ids at the end and adjust RowCount's expected
    // 8.
    const char* ids[] = {"A10", "B1", "B5", "B9", "C1", "O'Neil", "x", "1"};
    int n = 1;
    for (const char* id : ids) {
      ASSERT_TRUE(conn_->exec("Insert Into Items (Item_id, Trans_id, Store_id) Values (?, ?, ?)", {id, n, n % 3}));
      ++n;
    }
    ASSERT_TRUE(conn_->commit());
  }
  // The connection goes first because its database file lies in the folder that is then removed.
  void TearDown() override {
    conn_.reset();
    temp_.reset();
  }

  // Sorting by Trans_id makes the result order match the insertion order, so lists can be compared
  // directly. A failed query is reported together with its condition.
  std::vector<std::string> Select(const std::string& where, const db::Params& params = {}) {
    auto r = conn_->query("Select Item_id From Items Where " + where + " Order By Trans_id", params);
    EXPECT_TRUE(r.ok) << r.error << " in " << where;
    std::vector<std::string> ids;
    for (const auto& row : r.rows) ids.push_back(row[0].AsString());
    return ids;
  }
  int RowCount() { return static_cast<int>(conn_->query("Select Count(*) From Items").scalar().AsInteger()); }

  std::unique_ptr<TempFolder> temp_;
  std::unique_ptr<db::Connection> conn_;
};

using Ids = std::vector<std::string>;

TEST_F(CriteriaOnSqliteTest, ListsSelectTheRowsMeant) {
  std::string c;
  // 1 and 3 are A10 and B5, and 5-7 adds C1, O'Neil and x.
  EXPECT_EQ(Select(NumberListCriteria("1,3 5-7", "Trans_id", c)), (Ids{"A10", "B5", "C1", "O'Neil", "x"}));
  EXPECT_EQ(Select(InListCriteria("2, 4", "Trans_id", c)), (Ids{"B1", "B9"}));
  EXPECT_EQ(Select(TextListCriteria("A10,B1-B9", "Item_id", c)), (Ids{"A10", "B1", "B5", "B9"}));
  EXPECT_EQ(Select(TextListCriteria("O'Neil", "Item_id", c)), (Ids{"O'Neil"}));
  const BoundCriteria b = TextListCriteriaBound("O'Neil,B1-B5", "Item_id");
  EXPECT_EQ(Select(b.sql, b.params), (Ids{"B1", "B5", "O'Neil"}));
  EXPECT_EQ(Select(ItemCriteria("O'Neil", "Items", c)), (Ids{"O'Neil"}));
}

// The bound number lists select what their text forms select, with every number bound; the
// text forms' refusals hold, and so does a number no 32-bit column can hold.
TEST_F(CriteriaOnSqliteTest, BoundNumberListsSelectTheSameRows) {
  std::string c;
  for (const char* text : {"1,3 5-7", "8", " 2 , 4 ", "7-5"}) {
    SCOPED_TRACE(text);
    const BoundCriteria b = NumberListCriteriaBound(text, "Trans_id");
    // The column name has no digits, so a digit in the SQL could come only from a number that was
    // written in instead of bound.
    EXPECT_EQ(b.sql.find_first_of("0123456789"), std::string::npos) << b.sql;
    EXPECT_EQ(Select(b.sql, b.params), Select(NumberListCriteria(text, "Trans_id", c)));
  }
  const BoundCriteria in = InListCriteriaBound("2, 4 8", "Trans_id");
  EXPECT_EQ(in.sql, "(Trans_id In (?,?,?))");
  EXPECT_EQ(Select(in.sql, in.params), (Ids{"B1", "B9", "1"}));
  EXPECT_TRUE(InListCriteriaBound("", "Trans_id").empty());
  for (const char* text : {"", " , ", "1,x", "1-", "2147483648", "1-99999999999", "-3"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(NumberListCriteriaBound(text, "Trans_id"), ui::Abort);
  }
  for (const char* text : {"5-9", "1;2", "2147483648", "1.5"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(InListCriteriaBound(text, "Trans_id"), ui::Abort);
  }
  // 2147483647 is the largest signed 32-bit value and still accepted; one more is refused above.
  EXPECT_EQ(NumberListCriteriaBound("2147483647", "Trans_id").params, (db::Params{2147483647}));
}

TEST_F(CriteriaOnSqliteTest, HostileTextSelectsNothingAndChangesNothing) {
  const char* hostile[] = {
      "x' Or '1'='1",
      "x' Or 1=1 --",
      "x'; Delete From Items; --",
      "x'/*",
      "'); Drop Table Items; --",
      "x\\' Or 1=1 --",
  };
  for (const char* text : hostile) {
    SCOPED_TRACE(text);
    std::string c;
    EXPECT_EQ(Select(ItemCriteria(text, "", c)), Ids{});
    const BoundCriteria b = ItemCriteriaBound(text, "");
    EXPECT_EQ(Select(b.sql, b.params), Ids{});
    // A typed list loses its blanks but still compares the whole item as one value.
    const BoundCriteria list = TextListCriteriaBound(text, "Item_id");
    // The two forms are compared with each other rather than with an empty result, because dashes
    // in the typed text, as in "--", turn the entry into a range.
    EXPECT_EQ(Select(list.sql, list.params), Select(TextListCriteria(text, "Item_id", c)));
    // The count stays at the eight rows from SetUp, so no typed Delete or Drop was carried out.
    EXPECT_EQ(RowCount(), 8);
  }
}

}  // namespace
