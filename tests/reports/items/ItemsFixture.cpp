/*
 * Fills the test databases with a fixed set of stores, item groups, items, units, stock, prices,
 * ledger months and transactions, against which the report tests compare exact lists and figures.
 * The data is a plain list of SQL statements that runs in the order written, first on SQLite and
 * then on PostgreSQL, with one commit per engine. Both engines get the same text, so a statement
 * has to be valid in both dialects. Every test begins by asking for the rows, and a flag in the
 * function turns the later calls into no-ops. Nothing is removed afterwards, so all tests of the
 * program share these rows.
 */
#include "reports/items/ItemsFixture.h"

#include <string>
#include <vector>

namespace items_test {

// Tests expect complete lists, so a row added for one report can change another's result. A second
// item with Is_asm 1 would lengthen the "assembled" case of Rep403, and another undeleted transfer
// out of store 9 would appear in the Rep472 lists. IT4 is filed under group 1, which keeps it out
// of the item lists for groups 3 to 11.
void Seed() {
  static bool done = false;
  if (done) return;
  // Set before the work rather than after it, so a failed statement is reported by the first test
  // that calls this and is not tried again. Later tests then simply find the rows missing.
  done = true;
  // Stock and movements are written out separately and must be kept in step by hand. For IT4 in
  // store 8 the undeleted lines up to January bring in 3 + 20 + 6 + 5 = 34 and take out 4 + 2 + 1
  // = 7, the Qty_in and Qty_out of its stock row, which leaves 27. Store 9 received 10 and sent 3
  // + 5, which leaves 2. The February receipt of 12 in store 8 is not part of that stock. Dates
  // are yyyymmdd numbers, with 0 for no expiry. Base quantities include the bonus: (2 + 1) boxes
  // of 12 give Qty_out 36.
  const std::vector<std::string> rows = {
      "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (7, 'مستودع الاختبار', 'Test store')",
      "INSERT INTO IGroups (Group_id, Group_name, Group_name_e, Parent_id) VALUES (3, 'مستلزمات', 'Supplies', 0)",
      "INSERT INTO IGroups (Group_id, Group_name, Group_name_e, Parent_id) VALUES (5, 'مسكنات', 'Pain relief', 0)",
      "INSERT INTO IGroups (Group_id, Group_name, Group_name_e, Parent_id) VALUES (7, 'أقراص', 'Tablets', 5)",
      "INSERT INTO IGroups (Group_id, Group_name, Group_name_e, Parent_id) VALUES (9, 'شراب', 'Syrups', 5)",
      "INSERT INTO IGroups (Group_id, Group_name, Group_name_e, Parent_id) VALUES (11, 'شراب أطفال', 'Children syrups', 9)",
      "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (3, 'قطعة', 'Piece')",
      "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (4, 'علبة ١٢', 'Box of 12')",
      // IT1: pieces, boxes of 12, reorder at 25; filed directly under group 5.
      "INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date, Qty_order, Can_buy, Can_sell, "
      "Is_asm, Country_Of_Origin_id) VALUES ('IT1', 'صنف أول', 'First item', 5, 1, 3, 1, 25, 1, 0, 0, 20)",
      "INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date, Qty_order, Can_buy, Can_sell, "
      "Is_asm, Country_Of_Origin_id) VALUES ('IT2', 'صنف ثان', 'Second item', 11, 2, 3, 1, 10, 1, 1, 1, 962)",
      "INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date, Qty_order, Can_buy, Can_sell, "
      "Is_asm, Country_Of_Origin_id) VALUES ('IT3', 'صنف ثالث', 'Third item', 3, 2, 3, 0, 0, 0, 1, 0, 20)",
      "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('IT1', 3, 1, 2, 3)",
      "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('IT1', 4, 12, 24, 36)",
      "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('IT2', 3, 1, 5, 8)",
      "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (7, 'IT1', 1, 20270101, 20, 0)",
      "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (7, 'IT1', 2, 20270601, 10, 0)",
      "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (7, 'IT1', 5, 20250301, 3, 3)",
      "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (7, 'IT2', 3, 20250101, 5, 5)",
      "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (7, 'IT2', 4, 20251231, 8, 2)",
      "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (7, 'IT2', 6, 20250215, 4, 0)",
      "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (7, 'IT3', 0, 20250101, 5, 0)",
      // Batch prices: IT1's first batch buys at 0 (its unit's cost stands in).
      "INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES ('IT1', 3, 1, 20270101, 0, 4)",
      "INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES ('IT1', 3, 2, 20270601, 2.5, 3.5)",
      "INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES ('IT2', 3, 4, 20251231, 6, 9)",
      "INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES ('IT3', 3, 0, 20250101, 1, 2)",
      // Monthly ledger of store 7 (and one row of store 8 that no store-7 report shows).
      "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (8, 'مستودع ثامن', 'Eighth store')",
      "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (9, 'مستودع تاسع', 'Ninth store')",
      "INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES "
      "(7, 'IT1', 2019, 3, 0, 24, 0, 24), (7, 'IT2', 2019, 4, 0, 5, 1, 4), (7, 'IT1', 2019, 5, 24, 12, 0, 36), "
      "(7, 'IT1', 2019, 11, 36, 0, 6, 30), (7, 'IT1', 2020, 2, 30, 0, 0, 30), (7, 'IT1', 2020, 6, 30, 0, 0, 30), "
      "(7, 'IT1', 2021, 5, 30, 0, 0, 30), (7, 'IT1', 2021, 6, 30, 0, 0, 30), (8, 'IT1', 2019, 3, 0, 9, 0, 9)",
      // IT4 moves in store 8; store 9 sends it two transfers (3 in December, 5 in January).
      "INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date) "
      "VALUES ('IT4', 'صنف رابع', 'Fourth item', 1, 1, 3, 0)",
      "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('IT4', 3, 1, 1, 2), ('IT4', 4, 12, 12, 24)",
      "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES "
      "(8, 'IT4', 0, 0, 34, 7), (9, 'IT4', 0, 0, 10, 8)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, User_id, TStore_id, Deleted, Posted) VALUES "
      "(9, 4, 9801, 20241231, 2, 8, 0, 0), (9, 4, 9802, 20250120, 2, 8, 0, 0), (9, 4, 9803, 20250121, 2, 8, 1, 0)",
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, "
      "Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES "
      "(9, 1, 9800, 1, 'IT4', 0, 20241201, 0, 3, 1, 10, 10, 0, 0), "
      "(9, 4, 9801, 1, 'IT4', 0, 20241231, 0, 3, 1, 3, 0, 3, 0), "
      "(9, 4, 9802, 1, 'IT4', 0, 20250120, 0, 3, 1, 5, 0, 5, 0), "
      "(9, 4, 9803, 1, 'IT4', 0, 20250121, 0, 3, 1, 7, 0, 7, 1), "
      "(8, 1, 9804, 1, 'IT4', 0, 20250105, 0, 3, 1, 20, 20, 0, 0), "
      "(8, 7, 9805, 1, 'IT4', 0, 20250110, 0, 3, 1, 4, 0, 4, 0), "
      "(8, 2, 9806, 1, 'IT4', 0, 20250115, 0, 4, 0, 2, 0, 2, 0), "
      "(8, 5, 9807, 1, 'IT4', 0, 20250115, 0, 3, 1, 6, 6, 0, 0), "
      "(8, 7, 9808, 1, 'IT4', 0, 20250116, 0, 3, 1, 9, 0, 9, 1)",
      "INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, Trans_date, "
      "Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES "
      "(8, 7, 9809, 2, 1, 'IT4', 0, 20250125, 0, 3, 1, 1, 0, 1, 0)",
      // Bonus lines of February 2025 in store 7; a purchase of store 8 shares a number.
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Deleted, Posted) VALUES "
      "(7, 5, 9901, 20250210, 1, 2, 0, 0), (8, 5, 9901, 20250210, 2, 2, 0, 0)",
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, "
      "Unit_qty, Qty, Bonus_Qty, Qty_in, Qty_out, Cost, Price, Deleted) VALUES "
      "(7, 5, 9901, 1, 'IT1', 0, 20250210, 0, 3, 1, 48, 24, 72, 0, 2, 0, 0), "
      "(7, 7, 9902, 1, 'IT1', 0, 20250212, 0, 4, 12, 2, 1, 0, 36, 0, 36, 0), "
      "(7, 8, 9903, 1, 'IT1', 0, 20250213, 0, 3, 1, 1, 0, 1, 0, 0, 3, 0), "
      "(7, 5, 9904, 1, 'IT1', 0, 20250214, 0, 3, 1, 5, 5, 10, 0, 2, 0, 1), "
      "(8, 5, 9901, 1, 'IT4', 0, 20250210, 0, 3, 1, 6, 6, 12, 0, 1, 0, 0)",
      // A transfer from store 9 to store 7: one line expired when it left, one without expiry.
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, User_id, TStore_id, Deleted, Posted) VALUES "
      "(9, 4, 9810, 20250125, 2, 7, 0, 0)",
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, "
      "Unit_qty, Qty, Qty_in, Qty_out, Cost, Price, Deleted) VALUES "
      "(9, 4, 9810, 1, 'IT1', 1, 20250125, 20250101, 3, 1, 2, 0, 2, 2, 3, 0), "
      "(9, 4, 9810, 2, 'IT2', 0, 20250125, 0, 3, 1, 1, 0, 1, 5, 8, 0)",
  };
  // The two engines must hold identical rows, because the tests also compare what a report's
  // statement returns on one with what it returns on the other.
  for (reportkit::Engine e : {reportkit::Engine::Sqlite, reportkit::Engine::Postgres}) {
    settingstest::EngineDb* fixture = reportkit::FixtureDb(e);
    // An engine without a fixture database is passed over, so the program still runs with SQLite
    // alone when no PostgreSQL server is configured.
    if (!fixture) continue;
    for (const std::string& sql : rows) {
      // Statements go one at a time so that a failure can print the SQL it belongs to. The check
      // does not stop the loop: the remaining statements are still tried, and the first error
      // reported is the one to read, since later ones may only follow from it.
      const db::ExecResult r = fixture->conn().exec(sql);
      EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
    }
    // Committed once per engine, after its last statement, so that no seeding work is left pending
    // when the reports start to read.
    EXPECT_TRUE(fixture->conn().commit()) << fixture->conn().lastError();
  }
}

}  // namespace items_test
