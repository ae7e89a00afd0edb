// The grammar of replayed changes: the statements the change-log triggers write, and
// nothing else.
#include <gtest/gtest.h>

#include "mainlink/exchange/ChangeReplay.h"

namespace {

using exchange::ChangeLog;
using exchange::ParseChange;
using exchange::ReplayStatement;

// Each text is parsed for the Items log and must come back as SQL with a ? for every literal, plus
// the literals in the order they stood. For an update the SET values come first and the WHERE keys
// after, so "SET BarCode = '7' WHERE Item_ID = 'P1' AND BarCode = '6'" binds 7, P1, 6. The
// lower-case insert shows that names are matched without regard to case and written back in one
// fixed spelling.
TEST(ChangeReplay, TriggerStatementsOfBothEnginesBecomeBoundStatements) {
  struct Case {
    const char* text;
    const char* sql;
    std::vector<std::string> values;  // as text, null as "NULL"
  };
  const Case cases[] = {
      {"INSERT INTO LUnit (Item_id, Name_e, Name_a) VALUES (9, 'Box''s', 'علبة')",
       "INSERT INTO LUnit (Item_id, Name_e, Name_a) VALUES (?, ?, ?)", {"9", "Box's", "علبة"}},
      {"UPDATE Items SET Name_a = 'x', Group_id = NULL WHERE Item_id = 'P1'",
       "UPDATE Items SET Name_a = ?, Group_id = ? WHERE Item_id = ?", {"x", "NULL", "P1"}},
      {"DELETE FROM Items_prices WHERE Item_id = 'P1' AND Unit_id = 1 AND Batch_ID = 0 AND Exp_Date = 0",
       "DELETE FROM Items_prices WHERE Item_id = ? AND Unit_id = ? AND Batch_ID = ? AND Exp_Date = ?",
       {"P1", "1", "0", "0"}},
      // PostgreSQL writes amounts with their scale, SQLite some floating values with an exponent.
      {"UPDATE Items_units SET Qty = 12.0000, Cost = 3.00000000000000044408e-01, Price = -3.7500 "
       "WHERE Item_id = 'P1' AND Unit_id = 2",
       "UPDATE Items_units SET Qty = ?, Cost = ?, Price = ? WHERE Item_id = ? AND Unit_id = ?",
       {"12", "0.3", "-3.75", "P1", "2"}},
      // A changed key is set too; the row is found by its old keys.
      {"UPDATE Items_Barcode SET BarCode = '7' WHERE Item_ID = 'P1' AND BarCode = '6'",
       "UPDATE Items_Barcode SET BarCode = ? WHERE Item_ID = ? AND BarCode = ?", {"7", "P1", "6"}},
      {"INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id, Use_date, Is_asm, Can_buy, Can_sell, "
       "Country_Of_Origin_id, User_Id) VALUES ('P1', 'ب', 'P\n1', NULL, 1, 0, 0, 1, 1, NULL, -1)",
       "INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id, Use_date, Is_asm, Can_buy, Can_sell, "
       "Country_Of_Origin_id, User_Id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       {"P1", "ب", "P\n1", "NULL", "1", "0", "0", "1", "1", "NULL", "-1"}},
      {"insert into lunit (item_id, name_e, name_a) values (1,'a','b')",
       "INSERT INTO LUnit (Item_id, Name_e, Name_a) VALUES (?, ?, ?)", {"1", "a", "b"}},
  };
  for (const Case& c : cases) {
    ReplayStatement st;
    std::string why;
    // Stops the test at the first refusal, since the SQL and values checked below mean nothing
    // without a parsed statement.
    ASSERT_TRUE(ParseChange(c.text, ChangeLog::Items, st, why)) << c.text << ": " << why;
    EXPECT_EQ(st.sql, c.sql);
    std::vector<std::string> values;
    // Null is asked first, so a null never reaches a conversion. Numbers go through the currency
    // type, which drops the scale and the floating noise: 12.0000 reads "12" and
    // 3.00000000000000044408e-01 reads "0.3". A quoted '7' is compared as the text it is.
    for (const auto& v : st.params) values.push_back(v.isNull() ? "NULL" : v.isNumber() ? v.AsCurrency().toString() : v.AsString());
    EXPECT_EQ(values, c.values) << c.text;
  }
}

// Each case breaks one side of the grammar: a table or column outside the list, a condition that
// is missing, partial or widened with OR, a second statement or a comment after the first, an
// expression or subquery where a literal belongs, a column named twice, columns and values that
// differ in number, or a literal that is malformed. User_id is refused in an update of Items,
// though the insert in the test above may carry it.
TEST(ChangeReplay, AnythingElseIsRefused) {
  const struct {
    // The log decides as well as the text: a change of Items_stock is refused when read for Items,
    // and a change of Items when read for Stock.
    ChangeLog log;
    const char* text;
  } cases[] = {
      {ChangeLog::Items, "DROP TABLE Items"},
      {ChangeLog::Items, "UPDATE secUsers SET User_pass = 'x' WHERE User_id = 1"},
      {ChangeLog::Items,
       "INSERT INTO LUnit (Item_id, Name_e, Name_a) VALUES (1, 'a', 'b'); DELETE FROM Items WHERE Item_id = 'P1'"},
      {ChangeLog::Items, "DELETE FROM Items WHERE Item_id = 'P1' OR 1 = 1"},
      {ChangeLog::Items, "DELETE FROM Items"},
      {ChangeLog::Items, "DELETE FROM Items_prices WHERE Item_id = 'P1'"},
      {ChangeLog::Items, "UPDATE Items SET User_id = 5 WHERE Item_id = 'P1'"},
      {ChangeLog::Items, "UPDATE Items SET Photo = 'x' WHERE Item_id = 'P1'"},
      {ChangeLog::Items, "INSERT INTO LUnit (Item_id, Name_e, Name_a) VALUES (1, lower('A'), 'b')"},
      {ChangeLog::Items, "INSERT INTO LUnit (Item_id, Name_e, Name_a) VALUES (1, (SELECT User_pass FROM secUsers), 'b')"},
      {ChangeLog::Items, "UPDATE LUnit SET Name_e = 'a' -- WHERE Item_id = 1"},
      {ChangeLog::Items, "UPDATE LUnit SET Name_e = 'a' WHERE Item_id = 1 /* */"},
      {ChangeLog::Items, "UPDATE LUnit SET Name_e = 'a', Name_e = 'b' WHERE Item_id = 1"},
      {ChangeLog::Items, "UPDATE LUnit SET Name_e = 'a' WHERE Item_id = 1 AND Item_id = 2"},
      {ChangeLog::Items, "INSERT INTO LUnit (Item_id, Name_e) VALUES (1, 'a', 'b')"},
      {ChangeLog::Items, "INSERT INTO LUnit (Item_id, Name_e, Name_a) VALUES (1, 'a')"},
      {ChangeLog::Items, "UPDATE LUnit SET Name_e = 'unterminated WHERE Item_id = 1"},
      {ChangeLog::Items, "UPDATE LUnit SET Name_e = 1.2.3 WHERE Item_id = 1"},
      {ChangeLog::Items, "UPDATE LUnit SET Name_e = 1e WHERE Item_id = 1"},
      {ChangeLog::Items, "UPDATE Items_stock SET Qty_in = 1 WHERE Item_id = 'P1' AND Store_id = 3 AND "
                         "Batch_id = 0 AND Exp_date = 0"},
      {ChangeLog::Stock, "DELETE FROM Items WHERE Item_id = 'P1'"},
      {ChangeLog::Stock, "UPDATE \"Items_stock\" SET Qty_in = 1 WHERE Item_id = 'P1' AND Store_id = 3 AND "
                         "Batch_id = 0 AND Exp_date = 0"},
      {ChangeLog::Items, ""},
  };
  for (const auto& c : cases) {
    // Made new for each case, so SQL left by an earlier one can't hide or cause a failure.
    ReplayStatement st;
    std::string why;
    EXPECT_FALSE(ParseChange(c.text, c.log, st, why)) << c.text;
    // A refusal must give its reason, the empty text included.
    EXPECT_NE(why, "") << c.text;
    // No half-built SQL may remain after a refusal, even when the fault comes late in the text, as
    // with a trailing comment.
    EXPECT_EQ(st.sql, "") << c.text;
  }
}

// A stock package speaks for one store, and a change that touches a row of another store, or moves
// one there, refuses it. That takes both ends of a change: the store the row is found under and
// the store it ends in.
TEST(ChangeReplay, StockChangesNameTheirStoreBeforeAndAfter) {
  // One statement object serves all three parses, so each parse must replace the stores the last
  // one left.
  ReplayStatement st;
  std::string why;
  ASSERT_TRUE(ParseChange("UPDATE Items_stock SET Qty_in = 5, Qty_out = 1, Qty_book = 0 WHERE Item_id = 'P1' AND "
                          "Store_id = 3 AND Batch_id = 0 AND Exp_date = 0",
                          ChangeLog::Stock, st, why))
      << why;
  // SET names no store here, so the one in WHERE, 3, stands for both ends.
  EXPECT_EQ(st.storeBefore, 3);
  EXPECT_EQ(st.storeAfter, 3);
  ASSERT_TRUE(ParseChange("UPDATE Items_stock SET Qty_in = 5, Qty_out = 0, Qty_book = 0, Store_id = 4 WHERE "
                          "Item_id = 'P1' AND Store_id = 3 AND Batch_id = 0 AND Exp_date = 0",
                          ChangeLog::Stock, st, why))
      << why;
  // The row is found in store 3 by its old key, and SET moves it to 4. Looking at the WHERE alone
  // would miss the move.
  EXPECT_EQ(st.storeBefore, 3);
  EXPECT_EQ(st.storeAfter, 4);
  ASSERT_TRUE(ParseChange("INSERT INTO Items_stock (Item_id, Store_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
                          "VALUES ('P1', 5, 0, 0, 1, 0, 0)",
                          ChangeLog::Stock, st, why))
      << why;
  // An insert has no earlier row, so the store among its values, 5, is given as both ends; the 3
  // and 4 of the move above must be gone.
  EXPECT_EQ(st.storeBefore, 5);
  EXPECT_EQ(st.storeAfter, 5);
}

}  // namespace
