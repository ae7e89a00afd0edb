// The schema made from nothing on both engines: the same tables and columns, the code
// lists, and the keys that refuse duplicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "foundation/schema/SchemaFixtures.h"
#include "foundation/schema/SchemaScript.h"

namespace {

using namespace schematest;

// PostgreSQL folds unquoted names to lower case and SQLite keeps them as written, so names are
// compared only after this. The lambda takes an unsigned char because std::tolower is undefined
// for a negative char.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The part of a column that has to agree on both engines. The exact declared type stays out
// because it differs by design: a unit's Price is REAL on SQLite and NUMERIC(19,4) on PostgreSQL.
struct ColumnShape {
  std::string name;
  bool nullable;
  std::string family;  // integer, number, text
  bool hasDefault;
  bool operator==(const ColumnShape&) const = default;
};

// Float and Numeric both become "number", so those two spellings of a price compare equal. A type
// outside the listed families keeps its declared text, which then shows in the failure message.
std::string Family(const std::string& declared) {
  switch (db::typeFamily(declared)) {
    case db::TypeFamily::Integer: return "integer";
    case db::TypeFamily::Float:
    case db::TypeFamily::Numeric: return "number";
    case db::TypeFamily::Text: return "text";
    default: return "other:" + declared;
  }
}

// Reads the live database rather than the script. Columns keep the order conn.columns gives them,
// because the comparison further down goes position by position.
std::map<std::string, std::vector<ColumnShape>> Catalogue(db::Connection& conn) {
  std::map<std::string, std::vector<ColumnShape>> out;
  for (const auto& t : conn.tables()) {
    // The entry is made before the columns are read, so a table that yields none still counts when
    // the sizes are compared.
    auto& cols = out[Lower(t)];
    for (const auto& c : conn.columns(t)) {
      // A change log's writing transaction is PostgreSQL's alone: on SQLite one writer at a
      // time puts the changes in commit order already.
      if (Lower(c.name) == "tx_id") continue;
      // The change logs number P_Id themselves; the engines spell that differently.
      const bool identity = Lower(c.name) == "p_id";
      // P_Id goes in as not nullable and without a default, whatever the engine reports; its name
      // and type family are still compared.
      cols.push_back({Lower(c.name), identity ? false : c.nullable, Family(c.declaredType),
                      identity ? false : !c.defaultExpr.empty()});
    }
  }
  return out;
}

class SchemaBothEngines : public ::testing::TestWithParam<db::Kind> {
 protected:
  // FreshSchema::open returns null only for PostgreSQL without a DSN. A skip in SetUp keeps the
  // test body from running, so the bodies use conn_ without checking it.
  void SetUp() override {
    conn_ = fresh_.open(GetParam());
    if (!conn_) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  }
  FreshSchema fresh_;
  // Declared after fresh_ and therefore destroyed before it: the connection goes before the folder
  // or database it works on is removed.
  std::unique_ptr<db::Connection> conn_;
};

TEST_P(SchemaBothEngines, HoldsEveryTableOfTheScriptAndTheCodeLists) {
  std::set<std::string> tables;
  for (const auto& t : conn_->tables()) tables.insert(Lower(t));
  // This loop finds a missing table but not an extra one. The exact count below catches that, and
  // has to change whenever the script gains or loses a table.
  for (const auto& t : schema::ScriptTables(GetParam())) EXPECT_TRUE(tables.count(Lower(t))) << t;
  // 68 + 3 change logs + photos, delivery states, history, voucher kinds, file kinds, line
  // versions, the web orders' mail, the deleted master records and the kit parts lines moved
  EXPECT_EQ(tables.size(), 80u);

  // The zeros are checks too: the script by itself leaves users, settings and file types empty.
  const std::pair<const char*, int> counts[] = {
      {"LTType", 12}, {"LVType", 9},  {"POS_LVType", 5}, {"LPayMethod", 3}, {"Payment_methods", 2},
      {"LCCard", 2},  {"LDealType", 3}, {"LPurchaseTypes", 2}, {"LMonth", 12}, {"LCountry", 184},
      {"DataVer", 1}, {"LDeliveryState", 7}, {"VoucherTypes", 9}, {"FileTypes", 0}, {"secUsers", 0}, {"Settings", 0}};
  for (const auto& [table, n] : counts) {
    const auto r = conn_->query(std::string("SELECT COUNT(*) FROM ") + table);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.scalar().AsInteger(), n) << table;
  }
  const auto egypt = conn_->query("SELECT Name_a, Name_e FROM LCountry WHERE Item_id = 20");
  ASSERT_EQ(egypt.size(), 1u);
  // Compared byte for byte, so the Arabic text has to come back from either engine exactly as this
  // source file spells it.
  EXPECT_EQ(egypt.rows[0][0].AsString(), "مصر");
  EXPECT_EQ(egypt.rows[0][1].AsString(), "Egypt");
  const auto postponed = conn_->query("SELECT Name_e FROM LTType WHERE Item_id = 12");
  EXPECT_EQ(postponed.scalar().AsString(), "Posponded Transformation");
}

TEST_P(SchemaBothEngines, KeysRefuseDuplicatesAndWideValuesFit) {
  struct Case {
    const char* what;
    const char* first;
    const char* second;
    bool secondAccepted;
  };
  // Rows pile up in one database, so later cases keep clear of earlier keys. Document (store 1,
  // type 7, number 5) is refused a second time although its date differs; the store case uses type
  // 5, so its first row does not meet that one. The missing quantity is tried on document 9 for
  // the same reason, which leaves the absent Unit_qty as the cause of the refusal; that case has
  // nothing to prepare, hence SELECT 1.
  const Case cases[] = {
      {"user name unique", "INSERT INTO secUsers (User_id, User_name) VALUES (1, 'a')",
       "INSERT INTO secUsers (User_id, User_name) VALUES (2, 'a')", false},
      {"item Arabic name unique", "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('1', 'x', 'y', 1)",
       "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('2', 'x', 'z', 1)", false},
      {"barcode belongs to one item", "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('1', '622')",
       "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('2', '622')", false},
      {"document key", "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 7, 5, 20240101)",
       "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 7, 5, 20240102)", false},
      {"same number in another store",
       "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 5, 5, 20240101)",
       "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (2, 5, 5, 20240101)", true},
      {"line number within a document",
       "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty) "
       "VALUES (1, 7, 5, 1, 'a', 20240101, 1, 1)",
       "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty) "
       "VALUES (1, 7, 5, 1, 'b', 20240101, 1, 1)",
       false},
      {"voucher key has no store", "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date) VALUES (0, 1, 20240101)",
       "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date) VALUES (0, 1, 20240102)", false},
      {"setting once per scope", "INSERT INTO Settings (Setting_id, Setting_value) VALUES (7, 'a')",
       "INSERT INTO Settings (Setting_id, Setting_value, User_ID) VALUES (7, 'b', 3)", true},
      {"stocktaking numbers above 32767",
       "INSERT INTO Stock_a (Store_id, Trans_id) VALUES (1, 40000)",
       "INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Unit_id) VALUES (1, 40000, 'a', 1)", true},
      {"imported item codes as wide as items",
       "INSERT INTO Imported_Data_a (Trans_id, Trans_date) VALUES (1, 20240101)",
       "INSERT INTO Imported_Data_b (Trans_id, Row_id, Item_id, Unit_id) "
       "VALUES (1, 1, '12345678901234567890123456789012345', 1)",
       true},
      {"a line needs its unit quantity", "SELECT 1",
       "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id) "
       "VALUES (1, 7, 9, 1, 'a', 20240101, 1)",
       false},
  };
  // After an error PostgreSQL rejects further statements in the same transaction until a rollback,
  // so the loop also relies on exec leaving the connection usable after a refused insert.
  for (const auto& c : cases) {
    const auto first = conn_->exec(c.first);
    ASSERT_TRUE(first.ok) << c.what << ": " << first.error;
    const auto second = conn_->exec(c.second);
    // Only acceptance is compared, not the reason for a refusal, so a second statement meant to
    // fail should break one rule alone.
    EXPECT_EQ(second.ok, c.secondAccepted) << c.what << ": " << second.error;
  }
  // 40000 does not fit a signed 16-bit column, whose limit is 32767. Reading it back shows the
  // number was stored whole, not merely accepted.
  const auto stock = conn_->query("SELECT Trans_id FROM Stock_b WHERE Store_id = 1");
  EXPECT_EQ(stock.scalar().AsInteger(), 40000);
  // Defaults: a new line's quantity is 0 and flags default to 0 or 1 as declared.
  ASSERT_TRUE(conn_->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('9', 'n', 'm', 1)").ok);
  // The insert above names none of these four columns, so the values read here are the declared
  // defaults.
  const auto item = conn_->query("SELECT Can_sell, Use_date, Has_VAT, Visible_inWebPage FROM Items WHERE Item_id = '9'");
  ASSERT_EQ(item.size(), 1u);
  EXPECT_EQ(item.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(item.rows[0][1].AsInteger(), 0);
  EXPECT_EQ(item.rows[0][2].AsInteger(), 1);
  EXPECT_EQ(item.rows[0][3].AsInteger(), 0);
}

// 12.3456 + 0.1 is 12.4456, or 124456 in raw ten-thousandths. The SQLite column is REAL, so ROUND
// to four places trims the binary remainder of the sum before the exact comparison.
TEST_P(SchemaBothEngines, MoneyKeepsFourDecimals) {
  ASSERT_TRUE(conn_->exec("INSERT INTO Items_units (Item_id, Unit_id, Price) VALUES ('1', 1, 12.3456)").ok);
  ASSERT_TRUE(conn_->exec("UPDATE Items_units SET Price = ROUND(Price + 0.1, 4) WHERE Item_id = '1'").ok);
  const auto r = conn_->query("SELECT Price FROM Items_units WHERE Item_id = '1'");
  EXPECT_EQ(r.scalar().AsCurrency(), db::Currency::fromRaw(124456));
}

// The PostgreSQL instance is registered even without a server and skips itself at run time. The
// lambda ends the test names with the engine instead of an index.
INSTANTIATE_TEST_SUITE_P(Engines, SchemaBothEngines, ::testing::Values(db::Kind::Sqlite, db::Kind::Postgres),
                         [](const auto& info) { return info.param == db::Kind::Sqlite ? "Sqlite" : "Postgres"; });

TEST(SchemaCatalogue, SameTablesAndColumnsOnBothEngines) {
  if (PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  TempDir dir;
  auto lite = NewSqliteSchema(dir.path() + "a.db");
  TempPgDatabase pgdb;
  auto pg = NewPgSchema(pgdb);
  const auto a = Catalogue(*lite);
  const auto b = Catalogue(*pg);
  // Equal sizes, plus each name of a found in b, mean the same set of tables, so no second pass
  // from b to a is needed.
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [table, cols] : a) {
    ASSERT_TRUE(b.count(table)) << table;
    const auto& other = b.at(table);
    // Fatal on purpose: the loop below indexes `other` with the positions of `cols`.
    ASSERT_EQ(cols.size(), other.size()) << table;
    for (size_t i = 0; i < cols.size(); ++i) {
      EXPECT_EQ(cols[i].name, other[i].name) << table;
      EXPECT_EQ(cols[i].nullable, other[i].nullable) << table << "." << cols[i].name;
      EXPECT_EQ(cols[i].family, other[i].family) << table << "." << cols[i].name;
      EXPECT_EQ(cols[i].hasDefault, other[i].hasDefault) << table << "." << cols[i].name;
    }
  }
  // The same primary keys, the change logs aside (SQLite numbers them by P_Id alone).
  for (const auto& [table, cols] : a) {
    if (table == "items_stock_log" || table == "operation_log") continue;
    auto ka = lite->primaryKey(table), kb = pg->primaryKey(table);
    for (auto& k : ka) k = Lower(k);
    for (auto& k : kb) k = Lower(k);
    // Key columns are compared in order, so the same columns in another sequence also fail.
    EXPECT_EQ(ka, kb) << table;
  }
}

}  // namespace
