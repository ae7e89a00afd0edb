// The change logs: every change to the item masters and the batch stock leaves a
// statement that repeats it on another database, of either engine.
#include <gtest/gtest.h>

#include "foundation/schema/SchemaFixtures.h"

namespace {

using namespace schematest;

// The changes made on the source database.
const char* const kChanges[] = {
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')",
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (2, 'شريط', 'Strip')",
    "UPDATE LUnit SET Name_e = 'Pack' WHERE Item_id = 1",
    "INSERT INTO IGroups (Group_id, Group_name, Group_name_e, Parent_id) VALUES (3, 'أدوية', 'Drugs', NULL)",
    "INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id, User_id) "
    "VALUES ('A1', 'دواء', 'O''Brien''s tonic', 3, 1, 5)",
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('B2', 'ب', 'Bee', 2)",
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2.5, 3.1234)",
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 2, 10, 20, 30.5)",
    "UPDATE Items_units SET Price = 3.3333 WHERE Item_id = 'A1' AND Unit_id = 1",
    // One statement that updates a row and inserts another.
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 2, 12, 20, 31), ('B2', 2, 1, 1, 1.5) "
    "ON CONFLICT (Item_id, Unit_id) DO UPDATE SET Qty = excluded.Qty, Price = excluded.Price",
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A1', '111'), ('A1', '222')",
    "UPDATE Items_Barcode SET BarCode = '333' WHERE BarCode = '222'",
    "INSERT INTO Items_alter (Item_id, Alter_id, Remarks) VALUES ('A1', 'B2', NULL)",
    "INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('A1', 'B2', 2)",
    "INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) "
    "VALUES ('A1', 1, 7, 20261231, 1.25, 2.75)",
    // Rows written and removed several at a time.
    "INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) "
    "VALUES ('A1', 1, 8, 20261231, 1, 2), ('A1', 1, 9, 20261231, 1, 2), ('A1', 2, 9, 20271231, 3, 4)",
    "DELETE FROM Items_prices WHERE Batch_ID IN (8, 9) AND Unit_id = 1",
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) VALUES (2, 'A1', 7, 20261231, 100)",
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) VALUES (1, 'A1', 7, 20261231, 50)",
    "UPDATE Items_stock SET Qty_out = Qty_out + 12.5 WHERE Store_id = 2",
    // A changed item code: the logged update finds the row by the old code.
    "UPDATE Items SET Item_id = 'A9', Name_e = 'Renamed' WHERE Item_id = 'B2'",
    "DELETE FROM Items_asm WHERE Item_id = 'A1'",
    "DELETE FROM LUnit WHERE Item_id = 2",
};

// What both databases must agree on afterwards.
const char* const kCompare[] = {
    "SELECT Item_id, Name_a, Name_e FROM LUnit ORDER BY Item_id",
    "SELECT Group_id, Group_name, Group_name_e, Parent_id FROM IGroups ORDER BY Group_id",
    "SELECT Item_id, Name_a, Name_e, Group_id, Unit_id, Use_date, Can_sell FROM Items ORDER BY Item_id",
    "SELECT Item_id, Unit_id, Qty, Cost, Price FROM Items_units ORDER BY Item_id, Unit_id",
    "SELECT Item_ID, BarCode FROM Items_Barcode ORDER BY BarCode",
    "SELECT Item_id, Alter_id, Remarks FROM Items_alter ORDER BY Item_id",
    "SELECT COUNT(*) FROM Items_asm",
    "SELECT Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price FROM Items_prices ORDER BY Batch_ID, Unit_id",
    "SELECT Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book FROM Items_stock ORDER BY Store_id",
};

// Reads a query's rows as text, so that results from two different engines can be compared with
// ==. A failed query is reported with its SQL, but as an EXPECT, so the caller goes on to compare
// whatever rows came back.
std::vector<std::vector<std::string>> Rows(db::Connection& conn, const char* sql) {
  const auto r = conn.query(sql);
  EXPECT_TRUE(r.ok) << sql << ": " << r.error;
  std::vector<std::vector<std::string>> out;
  for (const auto& row : r.rows) {
    std::vector<std::string> v;
    // The engines may hand back the same amount in different number types, so numeric cells all
    // take the text form of Currency before they are compared; other cells keep their own text.
    for (const auto& cell : row)
      v.push_back(cell.isNumber() ? db::Currency::fromDouble(cell.AsFloat()).toString() : cell.AsString());
    out.push_back(v);
  }
  return out;
}

// Opens an empty database of the asked engine with the schema in place. For SQLite it is a file in
// the caller's directory; for PostgreSQL the file name is ignored and the new database object is
// handed to the caller through pg, which has to outlive the returned connection.
std::unique_ptr<db::Connection> Make(db::Kind kind, TempDir& dir, std::unique_ptr<TempPgDatabase>& pg,
                                     const char* file) {
  if (kind == db::Kind::Sqlite) return NewSqliteSchema(dir.path() + file);
  pg = std::make_unique<TempPgDatabase>();
  return NewPgSchema(*pg);
}

// The first engine of the pair is where the changes are made, the second is where the logged
// statements are replayed.
class ChangeLogReplay : public ::testing::TestWithParam<std::pair<db::Kind, db::Kind>> {};

// Makes the changes on the source, inspects what its two logs hold, runs the logged statements on
// the target, then compares the tables of both databases. The looks at single log rows come first,
// so a wrong statement is seen as text and not merely as a difference in the data.
TEST_P(ChangeLogReplay, LoggedStatementsReproduceTheChanges) {
  const auto [from, to] = GetParam();
  // One PostgreSQL end is enough to need a server, so without one the SQLite to SQLite pair is the
  // one that still runs.
  if ((from == db::Kind::Postgres || to == db::Kind::Postgres) && PgDsn().empty())
    GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  TempDir dir;
  // Declared before the connections, and so destroyed after them: locals go in reverse order, and
  // a connection must be gone before the database object behind it.
  std::unique_ptr<TempPgDatabase> pgA, pgB;
  auto source = Make(from, dir, pgA, "source.db");
  auto target = Make(to, dir, pgB, "target.db");

  // The changes depend on their order, as later ones update or delete rows that earlier ones put
  // in; the first failure therefore ends the test.
  for (const char* sql : kChanges) {
    const auto r = source->exec(sql);
    ASSERT_TRUE(r.ok) << sql << ": " << r.error;
  }
  ASSERT_TRUE(source->commit());

  // Two barcodes in one statement log two rows.
  const auto barcodes = source->query("SELECT COUNT(*) FROM Items_Log WHERE SQL_Batch LIKE 'INSERT INTO Items_Barcode%'");
  // These are the rows '111' and '222'. The later change of '222' to '333' must not appear as a
  // further INSERT.
  EXPECT_EQ(barcodes.scalar().AsInteger(), 2);
  // The code change selects the old code and sets the new one.
  const auto rename = source->query("SELECT SQL_Batch FROM Items_Log WHERE SQL_Batch LIKE 'UPDATE Items SET%'");
  // The space after Items in the pattern keeps out updates of Items_units and Items_Barcode, which
  // leaves the change of 'B2' to 'A9'. The row is read next, hence the ASSERT.
  ASSERT_EQ(rename.size(), 1u);
  const std::string renameSql = rename.scalar().AsString();
  EXPECT_NE(renameSql.find("Item_id = 'A9'"), std::string::npos) << renameSql;
  EXPECT_NE(renameSql.find("WHERE Item_id = 'B2'"), std::string::npos) << renameSql;
  // Stock changes are logged with their store and touch that store only.
  const auto stock = source->query("SELECT Store_Id, SQL_Batch FROM Items_Stock_Log ORDER BY P_Id");
  // Two inserts and one update touch Items_stock. In P_Id order the update comes last, at index 2,
  // and it was made for store 2.
  ASSERT_EQ(stock.size(), 3u);
  EXPECT_EQ(stock.rows[2][0].AsInteger(), 2);
  EXPECT_NE(stock.rows[2][1].AsString().find("Store_id = 2"), std::string::npos) << stock.rows[2][1].AsString();
  // Times are hhmmssmmm.
  const auto times = source->query("SELECT Ch_Date, Ch_Time FROM Items_Log");
  // For example 143005123 is 14:30:05.123: divided by 10000000 it gives hour 14, divided by 100000
  // it gives 1430, whose last two digits are minute 30, and the remainder 5123 is the seconds and
  // milliseconds, which must stay under 60000.
  for (const auto& row : times.rows) {
    const long long d = row[0].AsInteger(), t = row[1].AsInteger();
    EXPECT_GT(d, 20200101);
    EXPECT_LT(t / 10000000, 24);
    EXPECT_LT((t / 100000) % 100, 60);
    EXPECT_LT(t % 100000, 60000);
  }

  // Replay both logs in order on the target.
  for (const char* log : {"SELECT SQL_Batch FROM Items_Log ORDER BY P_Id",
                          "SELECT SQL_Batch FROM Items_Stock_Log ORDER BY P_Id"}) {
    // P_Id gives the order within one log. The item log is replayed whole before the stock log, so
    // the order of changes between the two is not kept.
    const auto statements = source->query(log);
    ASSERT_TRUE(statements.ok) << statements.error;
    for (const auto& row : statements.rows) {
      // The logged text runs as it stands, with no parameters, so its values must be written as
      // literals both engines accept. The name O'Brien's tonic gets through if the log doubled its
      // quotes again.
      const auto r = target->exec(row[0].AsString());
      ASSERT_TRUE(r.ok) << row[0].AsString() << ": " << r.error;
    }
  }
  ASSERT_TRUE(target->commit());
  // User_id is left out of the compared Items columns because it differs on purpose: 'A1' has 5 on
  // the source and -1 on the target.
  for (const char* sql : kCompare) EXPECT_EQ(Rows(*source, sql), Rows(*target, sql)) << sql;
  // Copied items are stamped as made elsewhere.
  EXPECT_EQ(target->query("SELECT User_id FROM Items WHERE Item_id = 'A1'").scalar().AsInteger(), -1);
}

// Both engines are paired with themselves and with each other, since a statement logged by one
// must also be valid SQL on the other.
INSTANTIATE_TEST_SUITE_P(
    Engines, ChangeLogReplay,
    ::testing::Values(std::pair{db::Kind::Sqlite, db::Kind::Sqlite}, std::pair{db::Kind::Postgres, db::Kind::Postgres},
                      std::pair{db::Kind::Postgres, db::Kind::Sqlite}, std::pair{db::Kind::Sqlite, db::Kind::Postgres}),
    [](const auto& info) {
      // Gives test names such as SqliteToPostgres; each pair needs a name of its own.
      auto n = [](db::Kind k) { return k == db::Kind::Sqlite ? std::string("Sqlite") : std::string("Postgres"); };
      return n(info.param.first) + "To" + n(info.param.second);
    });

}  // namespace
