// Upgrading databases stamped with older versions to the current one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cctype>
#include <thread>
#include <vector>

#include "foundation/schema/ChangeLogTriggers.h"
#include "foundation/schema/LineVersions.h"
#include "foundation/schema/NamedRecordChecks.h"
#include "foundation/schema/ItemSearchIndex.h"
#include "foundation/schema/SchemaFixtures.h"
#include "foundation/schema/SchemaUpgrade.h"
#include "foundation/schema/SchemaVersion.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Open.h"
#include "platform/ui/Log.h"
#include "support/Patience.h"

namespace {

using namespace schematest;

// Columns and tables that versions after 3.0.7 added, to be dropped from a full schema
// to make an older one.
const std::pair<const char*, const char*> kLaterColumns[] = {
    {"Items", "Has_VAT"},          {"Trans_a", "TaxAmount"},         {"Trans_a", "TaxPercent"},
    {"Trans_b", "TaxAmount"},      {"Trans_b", "TaxPercent"},        {"Trans_pos_a", "TaxAmount"},
    {"Trans_pos_a", "TaxPercent"}, {"Trans_pos_b", "TaxAmount"},     {"Trans_pos_b", "TaxPercent"},
    {"Trans_a", "Main_Cust_id"},   {"Trans_a", "Cust_Bear_Bill_ID"}, {"Trans_a", "Cust_Bear_Percent"},
    {"Trans_a", "Cust_Bear_Amount"}, {"Trans_a", "ISWebSite"},       {"Customers", "EnableLogin"},
    {"Vouchers", "Trans_time"},    {"Vouchers", "Bill_type"},        {"Vouchers", "Bill_id"},
    {"Vouchers", "Pay_method"},    {"Vouchers", "Duty_type"},        {"Vouchers", "Doctor_id"},
    {"Vouchers", "Clinic_id"},     {"Vouchers", "iAdjust"},          {"Customers", "File_type"},
    {"Customers", "File_id"},      {"Trans_b", "Serial_id"},         {"Trans_a", "Own_Extra_cost"},
    {"Trans_pos_a", "Own_Extra_cost"}, {"Purchase_b", "Offer_disc"},
    {"Purchase_b", "Offer_extra"},    {"Stock_b", "Count_cost"},        {"Stock_b", "Count_price"},
};
const char* const kLaterTables[] = {"Stores_user",  "Items_Photos", "LDeliveryState", "Trans_A_Action_Log",
                                    "VoucherTypes", "FileTypes",    "Order_Mail",  "Deleted_records"};

// The document lists' type indexes, and those that find what settles a sales invoice: as
// older versions made them (or lacked them), and as they are now.
struct ListIndex {
  const char* table;
  const char* index;
  const char* columns;  // lower case, as the catalogue is read below
  const char* narrow;   // as databases made before the widening hold it; "" when they lack it
};
const ListIndex kListIndexes[] = {
    {"Trans_a", "Trans_a_Key_9", "trans_type, trans_id, store_id, deleted", "trans_type"},
    {"Trans_pos_a", "Trans_pos_a_Key_9", "trans_type, trans_id, store_id, deleted, cashier_id", "trans_type"},
    {"Trans_pos_b", "Trans_pos_b_Key_5", "trans_id, store_id, trans_type, row_id", "trans_id"},
    {"Trans_a", "Trans_a_Key_12", "sales_trans_id, sales_store_id, sales_trans_type", ""},
    {"Vouchers", "Vouchers_Key_9", "source_type, source_id", ""},
    {"Trans_a", "Trans_a_Key_1", "cust_id, trans_type, trans_id, store_id", "cust_id"},
    {"Trans_a", "Trans_a_Key_13", "store_id, trans_type, trans_date, trans_id", ""},
    {"Trans_a", "Trans_a_Key_14", "trans_type, trans_date, store_id, trans_id", ""},
    {"Trans_a", "Trans_a_Key_15", "trans_type, store_id, trans_date", ""},
    {"POS_Vouchers", "POS_Vouchers_Key_6", "trans_type, trans_id, pos_id", "trans_type"},
    {"Purchase_a", "Purchase_a_Key_6", "trans_type, trans_id, store_id", ""},
    {"Trans_pos_a", "Trans_pos_a_Key_10", "store_id, trans_type, trans_id, cashier_id, deleted", ""},
    {"Trans_pos_a", "Trans_pos_a_Key_11", "trans_date, cashier_id, store_id, trans_type, deleted, trans_id", ""},
    {"Trans_a", "Trans_a_Key_16", "trans_type, store_id, trans_id", ""},
    {"Trans_a", "Trans_a_Key_17", "vendor_id, store_id, trans_type, trans_id", ""},
    {"Offers_a", "Offers_a_Key_7", "store_id, trans_id", ""},
    {"Purchase_a_REQ", "Purchase_a_REQ_Key_4", "trans_id", ""},
    {"Purchase_Offers_a", "Purchase_Offers_a_Key_7", "trans_id", ""},
    {"Purchase_a", "Purchase_a_Key_7", "store_id, trans_id", ""},
    {"Trans_a", "Trans_a_Key_5", "trans_date, store_id, trans_type, trans_id", "trans_date"},
    {"Trans_a", "Index_11", "vendor_inv_id, store_id, trans_type, trans_id", "vendor_inv_id"},
    {"Trans_a", "Trans_a_Key_19", "purch_rej_invid, store_id, trans_type, trans_id", ""},
    {"Trans_pos_a", "Trans_pos_a_Key_12",
     "rej_trans_id, rej_cashier_id, rej_store_id, trans_type, trans_id, cashier_id, store_id", ""},
    {"Trans_b", "Trans_b_Key_6", "item_id, store_id, trans_type, trans_date", ""},
    {"Trans_pos_b", "Trans_pos_b_Key_6", "item_id, store_id, trans_type, trans_date", ""},
    {"Purchase_b", "Purchase_b_Key_2", "store_id, trans_id, trans_type, item_id, unit_id", ""},
    {"Trans_pos_a", "Trans_pos_a_Key_15", "cashier_id, trans_type, trans_id", ""},
    {"Stock_b", "Stock_b_Key_4", "store_id, trans_id, item_id, batch_id, exp_date, unit_id", ""},
    {"Purchase_Offers_a", "Purchase_Offers_a_Key_8", "trans_id", ""},
    {"Purchase_Offer_Collect_a", "Purchase_Offer_Collect_a_Key_3", "trans_id", ""},
    {"Imported_Data_a", "Imported_Data_a_Key_5", "trans_id", ""},
};

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The columns of an index read straight from the engine's catalogue, "" when it is missing.
std::string CatalogueIndexColumns(db::Connection& conn, const char* index) {
  if (conn.kind() == db::Kind::Postgres) {
    const auto r = conn.query("SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?",
                              {Lower(index)});
    if (r.empty()) return "";
    const std::string def = r.scalar().AsString();
    const auto open = def.find('(');
    return def.substr(open + 1, def.find(')', open) - open - 1);  // a partial index's WHERE follows
  }
  std::string cols;
  for (const auto& row : conn.query(std::string("PRAGMA index_info('") + index + "')").rows) {
    if (!cols.empty()) cols += ", ";
    cols += Lower(row[2].AsString());  // seqno, cid, name
  }
  return cols;
}

// Makes the list indexes again as databases of earlier builds hold them: on Trans_type
// alone, or none.
void NarrowListIndexes(db::Connection& conn) {
  for (const auto& li : kListIndexes) {
    std::vector<std::string> sqls = {std::string("DROP INDEX ") + li.index};
    if (*li.narrow) sqls.push_back(std::string("CREATE INDEX ") + li.index + " ON " + li.table + " (" + li.narrow + ")");
    for (const std::string& sql : sqls) {
      const auto r = conn.exec(sql);
      ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    }
    ASSERT_EQ(CatalogueIndexColumns(conn, li.index), li.narrow);
  }
}

class SchemaUpgrade : public ::testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  }

  std::unique_ptr<db::Connection> Fresh() {
    if (GetParam() == db::Kind::Sqlite) {
      file_ = dir_.path() + UniqueName("old") + ".db";
      return NewSqliteSchema(file_);
    }
    pg_ = std::make_unique<TempPgDatabase>();
    return NewPgSchema(*pg_);
  }
  std::unique_ptr<db::Connection> Another() {
    return GetParam() == db::Kind::Sqlite ? db::OpenSqlite(file_) : pg_->open();
  }

  // A database as an older version left it: stamped `version`, without the later columns
  // and tables, with Items.Photo of another type holding picture names.
  std::unique_ptr<db::Connection> Older(const std::string& version) {
    auto conn = Fresh();
    auto run = [&](const std::string& sql) {
      const auto r = conn->exec(sql);
      ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    };
    // The named-record checks came later too (and name columns dropped here).
    for (const auto& s : schema::NamedRecordCheckDrops(GetParam())) run(s);
    for (const auto& [t, c] : kLaterColumns) run(std::string("ALTER TABLE ") + t + " DROP COLUMN " + c);
    for (const char* t : kLaterTables) run(std::string("DROP TABLE ") + t);
    if (GetParam() == db::Kind::Sqlite) {
      for (const char* t : {"Items_Search_Insert", "Items_Search_Update", "Items_Search_Delete"})
        run(std::string("DROP TRIGGER ") + t);
      run("DROP TABLE Items_Search");
    } else {
      for (const char* i : {"Items_Id_Trgm", "Items_Name_a_Trgm", "Items_Name_e_Trgm"})
        run(std::string("DROP INDEX ") + i);
    }
    NarrowListIndexes(*conn);
    run("ALTER TABLE Items DROP COLUMN Photo");
    run("ALTER TABLE Items ADD COLUMN Photo TEXT");
    run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Photo) VALUES ('P1', 'ص', 'Pic', 1, 'pills.jpg')");
    run("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 7, 1, 20200101)");
    run("INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES (1, 'Version', '" + version + "')");
    EXPECT_TRUE(conn->commit());
    return conn;
  }

  bool Has(db::Connection& conn, const char* table, const char* column) {
    return schema::UpgradeFieldExists(conn, table, column);
  }

  TempDir dir_;
  std::string file_;
  std::unique_ptr<TempPgDatabase> pg_;
};

TEST_P(SchemaUpgrade, OlderVersionsReachTheCurrentOneAndASecondRunChangesNothing) {
  for (const char* version : {"3.0.2", "3.0.10", "3.0.14"}) {
    SCOPED_TRACE(version);
    auto conn = Older(version);
    const auto first = schema::RunSchemaUpgrade(*conn);
    ASSERT_TRUE(first.outcome.ok) << first.outcome.english;
    EXPECT_EQ(first.fromVersion, version);
    EXPECT_TRUE(first.changed);
    EXPECT_EQ(schema::ReadSettingText(*conn, 1, ""), "3.0.23");
    for (const auto& [t, c] : kLaterColumns) EXPECT_TRUE(Has(*conn, t, c)) << t << "." << c;
    for (const char* t : kLaterTables) EXPECT_TRUE(schema::UpgradeTableExists(*conn, t)) << t;
    EXPECT_EQ(conn->query("SELECT COUNT(*) FROM LDeliveryState").scalar().AsInteger(), 7);
    // The voucher kinds are named as the type list names them; the file kinds start empty.
    EXPECT_EQ(conn->query("SELECT Name_e FROM VoucherTypes WHERE Item_id = 4").scalar().AsString(), "Draw");
    EXPECT_EQ(conn->query("SELECT COUNT(*) FROM VoucherTypes").scalar().AsInteger(), 9);
    EXPECT_EQ(conn->query("SELECT COUNT(*) FROM FileTypes").scalar().AsInteger(), 0);
    // Existing rows get the defaults of the added columns.
    EXPECT_EQ(conn->query("SELECT Has_VAT FROM Items WHERE Item_id = 'P1'").scalar().AsInteger(), 1);
    EXPECT_EQ(conn->query("SELECT ISWebSite FROM Trans_a WHERE Trans_ID = 1").scalar().AsInteger(), 0);
    // The cash-credit customer, once.
    const auto cust = conn->query("SELECT Cust_Code, Cust_name, Cust_nameE FROM Customers WHERE Cust_id = -1");
    ASSERT_EQ(cust.size(), 1u);
    EXPECT_EQ(cust.rows[0][1].AsString(), "نقدى اجل ");
    // The picture name survives the change of the column's type (from 3.0.7 and older).
    EXPECT_EQ(conn->query("SELECT Photo FROM Items WHERE Item_id = 'P1'").scalar().AsString(), "pills.jpg");
    // The change logs work on the upgraded database.
    ASSERT_TRUE(conn->exec("UPDATE Items SET Name_e = 'Pic2' WHERE Item_id = 'P1'").ok);
    ASSERT_TRUE(conn->commit());
    EXPECT_EQ(conn->query("SELECT COUNT(*) FROM Items_Log WHERE SQL_Batch LIKE 'UPDATE Items%'").scalar().AsInteger(), 1);
    // The substring index is made, holds the items that were there and follows a rename.
    EXPECT_TRUE(schema::ItemSearchIndexExists(*conn));
    if (GetParam() == db::Kind::Sqlite) {
      EXPECT_EQ(conn->query("SELECT Item_id FROM Items_Search WHERE Items_Search MATCH '\"ic2\"'").scalar().AsString(),
                "P1");
    }
    for (const auto& li : kListIndexes) EXPECT_EQ(CatalogueIndexColumns(*conn, li.index), li.columns) << li.index;

    const auto second = schema::RunSchemaUpgrade(*conn);
    EXPECT_TRUE(second.outcome.ok) << second.outcome.english;
    EXPECT_FALSE(second.changed);
    EXPECT_EQ(conn->query("SELECT COUNT(*) FROM Customers WHERE Cust_id = -1").scalar().AsInteger(), 1);
  }
}

TEST_P(SchemaUpgrade, Version3020IsOnlyRestampedAndANewerDatabaseIsRefused) {
  auto conn = Fresh();
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", "3.0.20"));
  ASSERT_TRUE(conn->commit());
  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_EQ(schema::ReadSettingText(*conn, 1, ""), "3.0.23");
  EXPECT_EQ(conn->query("SELECT COUNT(*) FROM Customers").scalar().AsInteger(), 0);

  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", "3.0.100"));
  ASSERT_TRUE(conn->commit());
  const auto newer = schema::RunSchemaUpgrade(*conn);
  EXPECT_FALSE(newer.outcome.ok);
  EXPECT_NE(newer.outcome.english.find("Program version older than database version"), std::string::npos);
  EXPECT_FALSE(newer.outcome.arabic.empty());
  EXPECT_EQ(schema::ReadSettingText(*conn, 1, ""), "3.0.100");
}

TEST_P(SchemaUpgrade, ADatabaseOfThisVersionWithoutTheCashJournalColumnsGetsThem) {
  auto conn = Older(schema::kSchemaVersion);
  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  for (const auto& [t, c] : kLaterColumns) EXPECT_TRUE(Has(*conn, t, c)) << t << "." << c;
  EXPECT_TRUE(schema::UpgradeTableExists(*conn, "VoucherTypes"));
  // A voucher with a time of day is written and read back on both engines.
  ASSERT_TRUE(conn->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Trans_time, Credits) "
                         "VALUES (3, 1, 20240105, 1435, 10)")
                  .ok);
  EXPECT_EQ(conn->query("SELECT Trans_time FROM Vouchers WHERE Trans_type = 3").scalar().AsInteger(), 1435);
  EXPECT_FALSE(schema::RunSchemaUpgrade(*conn).changed);
}

// A step a layer above installs (the stock engine's values of stocktaking lines) runs inside
// the upgrade, once the columns it fills are in place, on the rows the older version left; a
// step that fails leaves the database as it was.
TEST_P(SchemaUpgrade, AnInstalledDataStepRunsInsideTheUpgradeAndItsFailureUndoesIt) {
  const struct {
    const char* what;
    const char* sql;  // the step's statement; it fails when it cannot run
    bool upgraded;
  } cases[] = {
      {"fills", "UPDATE Stock_b SET Count_cost = Qty * cost, Count_price = Qty * Price WHERE Count_cost IS NULL", true},
      {"fails", "UPDATE Stock_b SET No_such_column = 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto conn = Older(schema::kSchemaVersion);
    ASSERT_TRUE(conn->exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Unit_id, Batch_id, Exp_date, Qty, cost, "
                           "Price) VALUES (1, 1, 'P1', 1, 0, 0, 3, 1.5, 2)")
                    .ok);
    ASSERT_TRUE(conn->commit());
    const std::string sql = c.sql;
    schema::SetUpgradeDataStep("Test step", [sql](db::Connection& on, std::string& error) {
      const auto r = on.exec(sql);
      if (!r.ok) error = r.error;
      return r.ok;
    });
    const auto r = schema::RunSchemaUpgrade(*conn);
    schema::SetUpgradeDataStep("Test step", nullptr);
    EXPECT_EQ(r.outcome.ok, c.upgraded) << r.outcome.english;
    EXPECT_EQ(Has(*conn, "Stock_b", "Count_cost"), c.upgraded);
    if (c.upgraded) {
      EXPECT_EQ(conn->query("SELECT Count_cost FROM Stock_b").scalar().AsCurrency(), db::Currency::fromInt(4) + db::Currency::fromRaw(5000));
      EXPECT_EQ(conn->query("SELECT Count_price FROM Stock_b").scalar().AsCurrency(), db::Currency::fromInt(6));
    } else {
      EXPECT_EQ(conn->query("SELECT COUNT(*) FROM Stock_b").scalar().AsInteger(), 1);
    }
  }
}

TEST_P(SchemaUpgrade, ADatabaseOfThisVersionWithoutTheItemSearchIndexGetsItFilled) {
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('Q7', 'مرهم', 'Zinc Ointment', 1)");
  if (GetParam() == db::Kind::Sqlite) {
    run("DROP TRIGGER Items_Search_Insert");
    run("DROP TABLE Items_Search");
  } else {
    run("DROP INDEX Items_Name_e_Trgm");
  }
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn->commit());
  ASSERT_FALSE(schema::ItemSearchIndexExists(*conn));

  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(schema::ItemSearchIndexExists(*conn));
  if (GetParam() == db::Kind::Sqlite) {
    EXPECT_EQ(conn->query("SELECT Item_id FROM Items_Search WHERE Items_Search MATCH '\"ointm\"'").scalar().AsString(),
              "Q7");
    // The index is no data table of the database (a copy to another engine skips it).
    for (const auto& t : conn->tables()) EXPECT_EQ(t.rfind("Items_Search", 0), std::string::npos) << t;
  }
  EXPECT_FALSE(schema::RunSchemaUpgrade(*conn).changed);
}

// Purchase returns saved while a return recorded only its invoice's number get the
// invoice's store (their own) and type, so the invoice's delete finds them; a return that
// already names its invoice fully and every other document are left as they are.
TEST_P(SchemaUpgrade, PurchaseReturnsSavedWithoutTheirInvoiceKeyGetItFilled) {
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  run("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Purch_Rej_InvID) VALUES "
      "(3, 6, 1, 20240101, 40), (2, 6, 2, 20240101, 41), (2, 6, 4, 20240101, 0), (2, 5, 40, 20240101, 9)");
  run("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Purch_Rej_InvID, Purch_Rej_Store_ID, "
      "Purch_Rej_trans_type) VALUES (2, 6, 3, 20240101, 42, 2, 5)");
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn->commit());

  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  std::string rows;
  for (const auto& row : conn->query("SELECT Trans_type, Trans_ID, COALESCE(Purch_Rej_Store_ID, -1), "
                                     "COALESCE(Purch_Rej_trans_type, -1) FROM Trans_a ORDER BY Trans_type, Trans_ID")
                             .rows)
    rows += row[0].AsString() + "/" + row[1].AsString() + ":" + row[2].AsString() + "," + row[3].AsString() + " ";
  EXPECT_EQ(rows, "5/40:-1,-1 6/1:3,5 6/2:2,5 6/3:2,5 6/4:-1,-1 ");
  EXPECT_FALSE(schema::RunSchemaUpgrade(*conn).changed);
}

// Barcodes an older version kept as typed on an Arabic keyboard are kept in 0-9, once: a
// barcode of either digit set, mixed with letters; one whose 0-9 form the item has already
// (the same barcode twice) and one another item already holds in 0-9 (the one a scanner
// has always found) are dropped; the others stay as they were.
TEST_P(SchemaUpgrade, BarcodesTypedWithArabicDigitsAreKeptInLatinDigitsOnce) {
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('A', 'أ', 'A', 1), ('B', 'ب', 'B', 1)");
  run("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A', 'A'), ('A', '٦٢٩١٢٣٤٥٦٧٨٩٠'), "
      "('A', 'PAN۵۰۰'), ('A', '777'), ('A', '٧٧٧'), ('B', 'B'), ('B', '888'), ('A', '۸۸۸'), ('B', 'X-١')");
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn->commit());

  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  std::string rows;
  for (const auto& row : conn->query("SELECT Item_ID, BarCode FROM Items_Barcode ORDER BY Item_ID, BarCode").rows)
    rows += row[0].AsString() + ":" + row[1].AsString() + " ";
  EXPECT_EQ(rows, "A:6291234567890 A:777 A:A A:PAN500 B:888 B:B B:X-1 ");
  EXPECT_EQ(schema::ReadSettingText(*conn, schema::kDataVersionSettingId, ""), std::to_string(schema::kDataVersion));
  EXPECT_FALSE(schema::RunSchemaUpgrade(*conn).changed);
}

// Kit lines an older version saved kept only the kit: each undeleted sale, return, booking
// and till line of a kit gets its parts recorded once, as the kit's parts (a kit inside it
// taken apart too) on the line's batch, a sale's returned quantity counted as brought back.
TEST_P(SchemaUpgrade, KitLinesOfAnOlderDatabaseAreRecordedAsTheirPartsOnce) {
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  run("DROP TABLE Trans_kit_parts");
  run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) VALUES ('A', 'أ', 'A', 1, 0), ('B', 'ب', 'B', 1, 0), "
      "('K', 'ك', 'K', 1, 1), ('N', 'ن', 'N', 1, 1)");
  run("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K', 'A', 2), ('K', 'N', 1), ('N', 'B', 1)");
  const std::string line = "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, "
                           "Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES ";
  run(line + "(1, 7, 1, 1, 'K', 20240105, 1, 1, 3, 1, 3, 0), (1, 7, 1, 2, 'A', 20240105, 1, 1, 5, 0, 5, 0), "
             "(1, 8, 1, 1, 'K', 20240106, 1, 1, 1, 1, 0, 0), (1, 9, 1, 1, 'K', 20240107, 1, 1, 1, 0, 1, 0), "
             "(1, 7, 2, 1, 'K', 20240108, 1, 1, 4, 0, 4, 1)");
  run("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Trans_date, Unit_id, "
      "Unit_qty, Qty, Qty_in, Qty_out) VALUES (1, 7, 5, 2, 1, 'K', 20240109, 1, 1, 2, 0, 2)");
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(schema::SaveSettingText(*conn, schema::kDataVersionSettingId, "DataVersion", "1"));
  ASSERT_TRUE(conn->commit());

  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  std::string rows;
  for (const auto& row : conn->query("SELECT Till, Trans_type, Cashier_id, Trans_id, Row_id, Item_id, Batch_id, "
                                     "Exp_date, Kit_qty, Qty_in, Qty_out, Qty_back FROM Trans_kit_parts ORDER BY "
                                     "Till, Trans_type, Trans_id, Item_id")
                             .rows) {
    for (const auto& v : row) rows += (v.isNumber() ? v.AsCurrency().toString() : v.AsString()) + " ";
    rows += "| ";
  }
  EXPECT_EQ(rows,
            "0 7 0 1 1 A 0 0 3 0 6 2 | 0 7 0 1 1 B 0 0 3 0 3 1 | 0 8 0 1 1 A 0 0 1 2 0 0 | 0 8 0 1 1 B 0 0 1 1 0 0 | "
            "0 9 0 1 1 A 0 0 1 0 2 0 | 0 9 0 1 1 B 0 0 1 0 1 0 | 1 7 2 5 1 A 0 0 2 0 4 0 | 1 7 2 5 1 B 0 0 2 0 2 0 | ");
  EXPECT_EQ(schema::ReadSettingText(*conn, schema::kDataVersionSettingId, ""), std::to_string(schema::kDataVersion));
  EXPECT_FALSE(schema::RunSchemaUpgrade(*conn).changed);
  EXPECT_EQ(conn->query("SELECT COUNT(*) FROM Trans_kit_parts").scalar().AsInteger(), 8);
}

// Kit lines the previous upgrade recorded with every part at cost 0 get the cost they were
// sold at. K is 2 A and 1 B, whose base units cost 1.50 and 3.90 now (a set 6.90); A's batch
// 7 was bought at 2.00. A sale of 2 sets at 8.00 that earned 4.96 cost 11.04: 0.8 of 13.80,
// so A 1.20 and B 3.12; with a bonus set its 3 sets cost 16.56, 0.8 of 20.70 again. A till's
// set at 8.00 less 0.50 that earned 1.98 cost 5.52, 0.8 of 6.90. A set on batch 7 that earned
// 1.60 cost 6.40 of 7.90 (2 x 2.00 + 3.90): A 2.00 x 6.40 / 7.90 = 1.6203, B 3.1595. A return
// of that set brings its parts back at 1.6203 and 3.1595, a till return of the till's set at
// 1.20 and 3.12, what their sold lines' parts left at. A sale that kept no profit, a return
// that names no sale and a booking take the parts' cost now, 1.50 and 3.90. Three
// sets of Q (one Z, which costs nothing now) sold at 4.00 that earned 9.00 cost 3.00, spread
// by quantity: 1.00 a Z. A line whose parts were recorded at a cost keeps them; a part of it
// left at 0 (the line's quantity raised after its parts were recorded at 0) takes its cost
// now, B 3.90, and the return of that line takes what its sold line's rows hold: A 1.10 and
// B 3.90.
TEST_P(SchemaUpgrade, KitPartsRecordedAtCostZeroGetTheCostTheirLineWasSoldAt) {
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  run("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'ر', 'Main') ON CONFLICT DO NOTHING");
  run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) VALUES ('A', 'أ', 'A', 1, 0), ('B', 'ب', 'B', 1, 0), "
      "('Z', 'ز', 'Z', 1, 0), ('K', 'ك', 'K', 1, 1), ('Q', 'ق', 'Q', 1, 1)");
  run("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A', 1, 1, 1.5, 3), ('B', 1, 1, 3.9, 6), "
      "('Z', 1, 1, 0, 2)");
  run("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
      "('A', 1, 7, 20280101, 2, 3)");
  run("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K', 'A', 2), ('K', 'B', 1), ('Q', 'Z', 1)");
  const std::string line = "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, "
                           "Unit_qty, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Profit, Batch_id, Exp_date, "
                           "Deleted) VALUES ";
  run(line + "(1, 7, 1, 1, 'K', 20240105, 1, 1, 2, 0, 0, 2, 8, 0, 4.96, 0, 0, 0), "
             "(1, 7, 1, 2, 'K', 20240105, 1, 1, 2, 1, 0, 3, 8, 0, 4.96, 0, 0, 0), "
             "(1, 7, 1, 3, 'K', 20240105, 1, 1, 1, 0, 0, 1, 8, 0, 1.60, 7, 20280101, 0), "
             "(1, 7, 1, 4, 'Q', 20240105, 1, 1, 3, 0, 0, 3, 4, 0, 9, 0, 0, 0), "
             "(1, 7, 2, 1, 'K', 20240106, 1, 1, 1, 0, 0, 1, 8, 0, NULL, 0, 0, 0), "
             "(1, 8, 1, 1, 'K', 20240107, 1, 1, 1, 0, 1, 0, 8, 0, 0, 0, 0, 0), "
             "(1, 9, 1, 1, 'K', 20240107, 1, 1, 1, 0, 0, 1, 8, 0, 0, 0, 0, 0), "
             "(1, 7, 3, 1, 'K', 20240108, 1, 1, 1, 0, 0, 1, 8, 0, 2, 0, 0, 0)");
  // Return 2 takes back sale 1's set on batch 7 (its row 3), return 3 sale 3's set; till
  // return 6 the till's set.
  run("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted, Sales_Store_id, Sales_Trans_ID) VALUES "
      "(1, 8, 2, 20240110, 0, 1, 1), (1, 8, 3, 20240110, 0, 1, 3)");
  run("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, "
      "Qty_in, Qty_out, Price, Profit, Batch_id, Exp_date, Deleted, Return_id) VALUES "
      "(1, 8, 2, 1, 'K', 20240110, 1, 1, 1, 1, 0, 8, 0, 7, 20280101, 0, 3), "
      "(1, 8, 3, 1, 'K', 20240110, 1, 1, 1, 1, 0, 8, 0, 0, 0, 0, 1)");
  run("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Trans_date, Unit_id, "
      "Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a, Profit, Return_id) VALUES (1, 7, 5, 2, 1, 'K', 20240109, 1, 1, 1, "
      "0, 1, 8, 0.5, 1.98, NULL), (1, 8, 6, 2, 1, 'K', 20240111, 1, 1, 1, 1, 0, 8, 0, 0, 1)");
  run("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Rej_Store_id, Rej_Cashier_id, "
      "Rej_Trans_id) VALUES (2, 1, 8, 6, 20240111, 1, 2, 5)");
  // As the previous upgrade recorded them, at 0; sale 3's line as it moved, at its costs.
  const std::string part = "INSERT INTO Trans_kit_parts (Till, Store_id, Trans_type, Cashier_id, Trans_id, Row_id, "
                           "Item_id, Batch_id, Exp_date, Kit_qty, Qty_in, Qty_out, Qty_back, Cost) VALUES ";
  run(part + "(0, 1, 7, 0, 1, 1, 'A', 0, 0, 2, 0, 4, 0, 0), (0, 1, 7, 0, 1, 1, 'B', 0, 0, 2, 0, 2, 0, 0), "
             "(0, 1, 7, 0, 1, 2, 'A', 0, 0, 3, 0, 6, 0, 0), (0, 1, 7, 0, 1, 2, 'B', 0, 0, 3, 0, 3, 0, 0), "
             "(0, 1, 7, 0, 1, 3, 'A', 7, 20280101, 1, 0, 2, 0, 0), (0, 1, 7, 0, 1, 3, 'B', 7, 20280101, 1, 0, 1, 0, 0), "
             "(0, 1, 7, 0, 1, 4, 'Z', 0, 0, 3, 0, 3, 0, 0), "
             "(0, 1, 7, 0, 2, 1, 'A', 0, 0, 1, 0, 2, 0, 0), (0, 1, 7, 0, 2, 1, 'B', 0, 0, 1, 0, 1, 0, 0), "
             "(0, 1, 8, 0, 1, 1, 'A', 0, 0, 1, 2, 0, 0, 0), (0, 1, 8, 0, 1, 1, 'B', 0, 0, 1, 1, 0, 0, 0), "
             "(0, 1, 9, 0, 1, 1, 'A', 0, 0, 1, 0, 2, 0, 0), (0, 1, 9, 0, 1, 1, 'B', 0, 0, 1, 0, 1, 0, 0), "
             "(0, 1, 7, 0, 3, 1, 'A', 0, 0, 1, 0, 2, 0, 1.1), (0, 1, 7, 0, 3, 1, 'B', 0, 0, 1, 0, 1, 0, 0), "
             "(0, 1, 8, 0, 2, 1, 'A', 7, 20280101, 1, 2, 0, 0, 0), (0, 1, 8, 0, 2, 1, 'B', 7, 20280101, 1, 1, 0, 0, 0), "
             "(0, 1, 8, 0, 3, 1, 'A', 0, 0, 1, 2, 0, 0, 1.1), (0, 1, 8, 0, 3, 1, 'B', 0, 0, 1, 1, 0, 0, 0), "
             "(1, 1, 7, 2, 5, 1, 'A', 0, 0, 1, 0, 2, 0, 0), (1, 1, 7, 2, 5, 1, 'B', 0, 0, 1, 0, 1, 0, 0), "
             "(1, 1, 8, 2, 6, 1, 'A', 0, 0, 1, 2, 0, 0, 0), (1, 1, 8, 2, 6, 1, 'B', 0, 0, 1, 1, 0, 0, 0)");
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(schema::SaveSettingText(*conn, schema::kDataVersionSettingId, "DataVersion", "2"));
  ASSERT_TRUE(conn->commit());

  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  std::string rows;
  for (const auto& row : conn->query("SELECT Till, Trans_type, Trans_id, Row_id, Item_id, Cost FROM Trans_kit_parts "
                                     "ORDER BY Till, Trans_type, Trans_id, Row_id, Item_id")
                             .rows)
    rows += row[0].AsString() + " " + row[1].AsString() + "/" + row[2].AsString() + "/" + row[3].AsString() + " " +
            row[4].AsString() + " " + row[5].AsCurrency().toString() + " | ";
  EXPECT_EQ(rows,
            "0 7/1/1 A 1.2 | 0 7/1/1 B 3.12 | 0 7/1/2 A 1.2 | 0 7/1/2 B 3.12 | 0 7/1/3 A 1.6203 | 0 7/1/3 B 3.1595 | "
            "0 7/1/4 Z 1 | 0 7/2/1 A 1.5 | 0 7/2/1 B 3.9 | 0 7/3/1 A 1.1 | 0 7/3/1 B 3.9 | 0 8/1/1 A 1.5 | "
            "0 8/1/1 B 3.9 | 0 8/2/1 A 1.6203 | 0 8/2/1 B 3.1595 | 0 8/3/1 A 1.1 | 0 8/3/1 B 3.9 | 0 9/1/1 A 1.5 | "
            "0 9/1/1 B 3.9 | 1 7/5/1 A 1.2 | 1 7/5/1 B 3.12 | 1 8/6/1 A 1.2 | 1 8/6/1 B 3.12 | ");
  EXPECT_EQ(schema::ReadSettingText(*conn, schema::kDataVersionSettingId, ""), std::to_string(schema::kDataVersion));
  EXPECT_FALSE(schema::RunSchemaUpgrade(*conn).changed);
}

// An upgrade to data version 3 or 4 costed whole kit lines but left at 0 the parts of a line
// whose other rows were costed as they moved (its quantity raised after its parts were
// recorded at 0). Today's upgrade costs them once: B at its last cost 3.90 on the sale, and on
// its return at what the sale's row of B holds then, 3.90; A keeps its 1.10 on both.
TEST_P(SchemaUpgrade, KitPartsAnEarlierCostingLeftAtZeroGetTheirCostOnce) {
  for (const char* version : {"3", "4"}) {
    SCOPED_TRACE(std::string("data version ") + version);
    auto conn = Fresh();
    auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
    run("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'ر', 'Main') ON CONFLICT DO NOTHING");
    run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) VALUES ('A', 'أ', 'A', 1, 0), "
        "('B', 'ب', 'B', 1, 0), ('K', 'ك', 'K', 1, 1)");
    run("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A', 1, 1, 1.5, 3), ('B', 1, 1, 3.9, 6)");
    run("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K', 'A', 2), ('K', 'B', 1)");
    run("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted, Sales_Store_id, Sales_Trans_ID) "
        "VALUES (1, 8, 3, 20240110, 0, 1, 3)");
    run("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, "
        "Qty_in, Qty_out, Price, Profit, Batch_id, Exp_date, Deleted, Return_id) VALUES "
        "(1, 7, 3, 1, 'K', 20240108, 1, 1, 1, 0, 1, 8, 2, 0, 0, 0, NULL), "
        "(1, 8, 3, 1, 'K', 20240110, 1, 1, 1, 1, 0, 8, 0, 0, 0, 0, 1)");
    run("INSERT INTO Trans_kit_parts (Till, Store_id, Trans_type, Cashier_id, Trans_id, Row_id, Item_id, Batch_id, "
        "Exp_date, Kit_qty, Qty_in, Qty_out, Qty_back, Cost) VALUES "
        "(0, 1, 7, 0, 3, 1, 'A', 0, 0, 1, 0, 2, 0, 1.1), (0, 1, 7, 0, 3, 1, 'B', 0, 0, 1, 0, 1, 0, 0), "
        "(0, 1, 8, 0, 3, 1, 'A', 0, 0, 1, 2, 0, 0, 1.1), (0, 1, 8, 0, 3, 1, 'B', 0, 0, 1, 1, 0, 0, 0)");
    ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
    ASSERT_TRUE(schema::SaveSettingText(*conn, schema::kDataVersionSettingId, "DataVersion", version));
    ASSERT_TRUE(conn->commit());

    const auto r = schema::RunSchemaUpgrade(*conn);
    ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
    EXPECT_TRUE(r.changed);
    std::string rows;
    for (const auto& row : conn->query("SELECT Trans_type, Item_id, Cost FROM Trans_kit_parts ORDER BY Trans_type, "
                                       "Item_id").rows)
      rows += row[0].AsString() + " " + row[1].AsString() + " " + row[2].AsCurrency().toString() + " | ";
    EXPECT_EQ(rows, "7 A 1.1 | 7 B 3.9 | 8 A 1.1 | 8 B 3.9 | ");
    EXPECT_EQ(schema::ReadSettingText(*conn, schema::kDataVersionSettingId, ""), std::to_string(schema::kDataVersion));
    EXPECT_FALSE(schema::RunSchemaUpgrade(*conn).changed);
  }
}

// A part bought by the box is costed as its batch costs in its base unit: S is kept in strips,
// 10 to a box; its batch 9 was bought at 35.00 a box (3.50 a strip) while its last cost is
// 2.50 a strip. W, 2 strips and 1 A (A's batch 7 bought at 2.00), sold at 10.00 earning 1.00,
// cost 9.00 = 2 x 3.50 + 2.00: S 3.50 and A 2.00 (by the last cost the spread would give S
// 2.50 x 9.00 / 7.00 = 3.2143); a return of W, which keeps no profit, gives S 3.50 too. A Pack
// of 2 W sold at 20.00 earning 2.00 cost 18.00 for its 4 strips and 2 A: S 3.50 and A 2.00.
TEST_P(SchemaUpgrade, KitPartsBoughtByTheBoxGetTheirBatchsCostInTheirBaseUnit) {
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  run("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'ر', 'Main') ON CONFLICT DO NOTHING");
  run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) VALUES ('A', 'أ', 'A', 1, 0), ('S', 'س', 'S', 1, 0), "
      "('W', 'و', 'W', 1, 1)");
  run("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A', 1, 1, 1.5, 3), ('S', 1, 1, 2.5, 4), "
      "('S', 2, 10, 25, 40)");
  run("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
      "('A', 1, 7, 20280101, 2, 3), ('S', 2, 9, 20280101, 35, 40), ('S', 1, 9, 20280101, 0, 4)");
  run("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('W', 'S', 2), ('W', 'A', 1)");
  run("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, "
      "Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Profit, Batch_id, Exp_date, Deleted) VALUES "
      "(1, 7, 1, 1, 'W', 20240105, 1, 1, 1, 0, 0, 1, 10, 0, 1, 0, 0, 0), "
      "(1, 7, 1, 2, 'W', 20240105, 2, 2, 1, 0, 0, 2, 20, 0, 2, 0, 0, 0), "
      "(1, 8, 1, 1, 'W', 20240107, 1, 1, 1, 0, 1, 0, 10, 0, 0, 0, 0, 0)");
  run("INSERT INTO Trans_kit_parts (Till, Store_id, Trans_type, Cashier_id, Trans_id, Row_id, Item_id, Batch_id, "
      "Exp_date, Kit_qty, Qty_in, Qty_out, Qty_back, Cost) VALUES "
      "(0, 1, 7, 0, 1, 1, 'S', 9, 20280101, 1, 0, 2, 0, 0), (0, 1, 7, 0, 1, 1, 'A', 7, 20280101, 1, 0, 1, 0, 0), "
      "(0, 1, 7, 0, 1, 2, 'S', 9, 20280101, 2, 0, 4, 0, 0), (0, 1, 7, 0, 1, 2, 'A', 7, 20280101, 2, 0, 2, 0, 0), "
      "(0, 1, 8, 0, 1, 1, 'S', 9, 20280101, 1, 2, 0, 0, 0), (0, 1, 8, 0, 1, 1, 'A', 7, 20280101, 1, 1, 0, 0, 0)");
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(schema::SaveSettingText(*conn, schema::kDataVersionSettingId, "DataVersion", "2"));
  ASSERT_TRUE(conn->commit());

  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  std::string rows;
  for (const auto& row : conn->query("SELECT Trans_type, Row_id, Item_id, Cost FROM Trans_kit_parts ORDER BY "
                                     "Trans_type, Row_id, Item_id").rows)
    rows += row[0].AsString() + "/" + row[1].AsString() + " " + row[2].AsString() + " " +
            row[3].AsCurrency().toString() + " | ";
  EXPECT_EQ(rows, "7/1 A 2 | 7/1 S 3.5 | 7/2 A 2 | 7/2 S 3.5 | 8/1 A 2 | 8/1 S 3.5 | ");
}

TEST_P(SchemaUpgrade, ADatabaseOfThisVersionWithTheOneColumnListIndexesGetsTheWiderOnes) {
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  run("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, 7, 1, 20240101, 0)");
  run("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (2, 7, 2, 20240102, 1)");
  run("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date) VALUES (5, 1, 1, 9, 20240103)");
  NarrowListIndexes(*conn);
  // An index an earlier build made for the bill search and nothing reads now.
  run("CREATE INDEX Trans_a_Key_18 ON Trans_a (Store_id, Trans_type, Trans_ID) WHERE Vendor_id < 0");
  // The till's unpaid sales as an earlier build found them (with goods alone).
  run("CREATE INDEX Trans_pos_a_Key_14 ON Trans_pos_a (Cashier_id, Trans_type, Trans_id) WHERE Items_cost <> 0 AND "
      "Deleted = 0");
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn->commit());

  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  for (const auto& li : kListIndexes) EXPECT_EQ(CatalogueIndexColumns(*conn, li.index), li.columns) << li.index;
  EXPECT_EQ(CatalogueIndexColumns(*conn, "Trans_a_Key_18"), "") << "a retired index is dropped";
  EXPECT_EQ(CatalogueIndexColumns(*conn, "Trans_pos_a_Key_14"), "") << "a retired index is dropped";
  // The documents are as they were, and a list of one kind is read through the new index.
  const auto docs = conn->query("SELECT Trans_ID, Store_id, Deleted FROM Trans_a WHERE Trans_type = 7 ORDER BY Trans_ID");
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs.rows[0][1].AsInteger(), 1);
  EXPECT_EQ(docs.rows[1][1].AsInteger(), 2);
  EXPECT_EQ(docs.rows[1][2].AsInteger(), 1);
  EXPECT_EQ(conn->query("SELECT Cashier_id FROM Trans_pos_a WHERE Trans_type = 1 AND Trans_id = 9").scalar().AsInteger(),
            5);
  EXPECT_EQ(schema::ReadSettingText(*conn, 1, ""), schema::kSchemaVersion);

  const auto second = schema::RunSchemaUpgrade(*conn);
  EXPECT_TRUE(second.outcome.ok) << second.outcome.english;
  EXPECT_FALSE(second.changed);
  for (const auto& li : kListIndexes) EXPECT_EQ(CatalogueIndexColumns(*conn, li.index), li.columns) << li.index;
}

TEST_P(SchemaUpgrade, ADatabaseOfThisVersionWithThePatternNameIndexesGetsTheSortedOnes) {
  if (GetParam() != db::Kind::Postgres) GTEST_SKIP() << "SQLite keeps its name indexes";
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  run("DROP INDEX Items_Name_a_Sorted");
  run("DROP INDEX Items_Name_e_Sorted");
  run("CREATE INDEX Items_Name_a_Prefix ON Items (lower(Name_a) text_pattern_ops)");
  run("CREATE INDEX Items_Name_e_Prefix ON Items (lower(Name_e) text_pattern_ops)");
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn->commit());
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& row : conn->query("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND "
                                       "indexname LIKE 'items\\_name\\_%' AND indexname NOT LIKE '%trgm' "
                                       "ORDER BY indexname")
                               .rows)
      out.push_back(row[0].AsString());
    return out;
  };
  const std::vector<std::string> sorted = {"items_name_a_sorted", "items_name_e_sorted"};

  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(names(), sorted);
  const auto second = schema::RunSchemaUpgrade(*conn);
  EXPECT_TRUE(second.outcome.ok) << second.outcome.english;
  EXPECT_FALSE(second.changed);
  EXPECT_EQ(names(), sorted);
}

// Triggers of an earlier build wrote each logged value through jsonb and the typed
// literal functions did not exist: the upgrade makes both as this version writes them,
// and the log they write reads the same.
TEST_P(SchemaUpgrade, ADatabaseOfThisVersionWithTheJsonbChangeLogsGetsTheTypedOnes) {
  if (GetParam() != db::Kind::Postgres) GTEST_SKIP() << "SQLite's triggers quote values themselves";
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  run("CREATE OR REPLACE FUNCTION Items_inserted_Log_fn() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "INSERT INTO Items_Log (Ch_Date, Ch_Time, SQL_Batch) SELECT 0, 0, 'INSERT INTO Items (Item_id) VALUES (' || "
      "change_log_literal(to_jsonb(r.Item_id)) || ')' FROM new_rows r; RETURN NULL; END $$");
  run("DROP FUNCTION change_log_literal(text)");
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn->commit());
  EXPECT_FALSE(schema::ChangeLogTriggersCurrent(*conn));

  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(schema::ChangeLogTriggersCurrent(*conn));
  const auto second = schema::RunSchemaUpgrade(*conn);
  EXPECT_TRUE(second.outcome.ok) << second.outcome.english;
  EXPECT_FALSE(second.changed);

  run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Group_id) VALUES ('Q''1', 'ص', 'It''s', 1, NULL)");
  run("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('Q''1', 1, 1, 2.5, NULL)");
  const auto logged = conn->query("SELECT SQL_Batch FROM Items_Log ORDER BY P_Id");
  ASSERT_EQ(logged.size(), 2u) << logged.error;
  const std::string item = logged.rows[0][0].AsString(), unit = logged.rows[1][0].AsString();
  EXPECT_NE(item.find("VALUES ('Q''1', 'ص', 'It''s', NULL, 1, "), std::string::npos) << item;
  EXPECT_NE(unit.find("VALUES ('Q''1', 1, 1.0000, 2.5000, NULL)"), std::string::npos) << unit;
}

// A database whose change logs have no reading order yet gets it: the changes logged keep
// their number as their order, so the positions branches and main stocks hold still mean
// the same changes, and a change logged after the upgrade waits to be numbered.
TEST_P(SchemaUpgrade, ChangeLogsWithoutAReadingOrderKeepTheirNumbersAsIt) {
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  for (const char* log : {"Items_Log", "Items_Stock_Log"}) {
    for (const char* index : {"_Seq", "_Unnumbered"}) run(std::string("DROP INDEX ") + log + index);
    run(std::string("ALTER TABLE ") + log + " DROP COLUMN Seq_Id");
    if (GetParam() == db::Kind::Postgres) run(std::string("ALTER TABLE ") + log + " DROP COLUMN Tx_Id");
  }
  run("INSERT INTO Items_Log (P_Id, Ch_Date, Ch_Time, SQL_Batch) VALUES (40, 0, 0, 'a'), (41, 0, 0, 'b')");
  run("INSERT INTO Items_Stock_Log (P_Id, Store_Id, Ch_date, Ch_Time, SQL_Batch) VALUES (7, 3, 0, 0, 'c')");
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn->commit());

  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  auto rows = [&](const std::string& sql) {
    std::string out;
    for (const auto& row : conn->query(sql).rows)
      out += row[0].AsString() + "|" + (row[1].isNull() ? std::string("NULL") : row[1].AsString()) + "\n";
    return out;
  };
  EXPECT_EQ(rows("SELECT P_Id, Seq_Id FROM Items_Log ORDER BY P_Id"), "40|40\n41|41\n");
  EXPECT_EQ(rows("SELECT P_Id, Seq_Id FROM Items_Stock_Log ORDER BY P_Id"), "7|7\n");
  const auto second = schema::RunSchemaUpgrade(*conn);
  EXPECT_TRUE(second.outcome.ok) << second.outcome.english;
  EXPECT_FALSE(second.changed);
  run("INSERT INTO Items_Log (P_Id, Ch_Date, Ch_Time, SQL_Batch) VALUES (42, 0, 0, 'd')");
  EXPECT_EQ(rows("SELECT P_Id, Seq_Id FROM Items_Log WHERE P_Id = 42"), "42|NULL\n");
}

// A database of this version made before the web orders' mail was kept gets its table, and
// a web order's mail can be recorded.
TEST_P(SchemaUpgrade, ADatabaseOfThisVersionWithoutTheOrderMailTableGetsIt) {
  auto conn = Fresh();
  ASSERT_TRUE(conn->exec("DROP TABLE Order_Mail").ok) << conn->lastError();
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn->commit());
  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  const auto mail = conn->exec(
      "INSERT INTO Order_Mail (Store_id, Trans_type, Trans_id, Mail_to, Tries, Next_try) "
      "VALUES (1, 9, 1, 'nour@example.test', 1, 4102444800)");
  EXPECT_TRUE(mail.ok) << mail.error;
  EXPECT_EQ(conn->query("SELECT Next_try FROM Order_Mail").scalar().AsInteger(), 4102444800) << "seconds past 2038";
  conn->rollback();
  EXPECT_FALSE(schema::RunSchemaUpgrade(*conn).changed);
}

// A database of this version made before the line versions gets their table, function and
// triggers; a write of lines then names its documents' writer.
TEST_P(SchemaUpgrade, ADatabaseOfThisVersionWithoutLineVersionsGetsThem) {
  const bool postgres = GetParam() == db::Kind::Postgres;
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  if (postgres) run("DROP FUNCTION line_versions_note() CASCADE");
  run("DROP TABLE Line_versions");
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn->commit());
  EXPECT_FALSE(schema::LineVersionsCurrent(*conn));

  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(schema::LineVersionsCurrent(*conn));
  const auto second = schema::RunSchemaUpgrade(*conn);
  EXPECT_TRUE(second.outcome.ok) << second.outcome.english;
  EXPECT_FALSE(second.changed);
  EXPECT_TRUE(conn->query("SELECT COUNT(*) FROM Line_versions").ok);
  if (!postgres) return;  // no triggers there

  run("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty) "
      "VALUES (1, 2, 3, 1, 'P1', 20260101, 1, 1, 1), (1, 2, 3, 2, 'P1', 20260101, 1, 1, 2), "
      "(1, 2, 4, 1, 'P1', 20260101, 1, 1, 1)");
  const auto noted = conn->query(
      "SELECT Tbl, Store_id, Trans_type, Trans_id, Writer = pg_current_xact_id()::text::bigint, Before_writer IS NULL "
      "FROM Line_versions ORDER BY Trans_id");
  ASSERT_EQ(noted.size(), 2u) << noted.error;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(noted.rows[i][0].AsString(), "trans_b");
    EXPECT_EQ(noted.rows[i][3].AsInteger(), 3 + i);
    EXPECT_TRUE(noted.rows[i][4].AsBoolean());
    EXPECT_TRUE(noted.rows[i][5].AsBoolean());
  }
  conn->rollback();
}

// A database whose line-versions function writes a document's row again at every
// statement gets the one that writes it once per transaction: a unit writing a document's
// lines one statement at a time (each in a subtransaction of its own) leaves the row as its
// first statement wrote it, naming this unit the writer and the last unit before it.
TEST_P(SchemaUpgrade, LineVersionsAreWrittenOncePerTransactionAfterTheUpgrade) {
  if (GetParam() != db::Kind::Postgres) GTEST_SKIP() << "SQLite keeps no line versions";
  auto conn = Fresh();
  auto run = [&](const std::string& sql) { ASSERT_TRUE(conn->exec(sql).ok) << sql << ": " << conn->lastError(); };
  // The function as an earlier version wrote it: an upsert at every statement.
  run("CREATE OR REPLACE FUNCTION line_versions_note() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "INSERT INTO Line_versions AS v (Tbl, Store_id, Trans_type, Trans_id, Writer) "
      "SELECT DISTINCT TG_TABLE_NAME, n.Store_id, n.Trans_type, n.Trans_id, pg_current_xact_id()::text::bigint "
      "FROM new_rows n ON CONFLICT (Tbl, Store_id, Trans_type, Trans_id) DO UPDATE SET "
      "Before_writer = CASE WHEN v.Writer = EXCLUDED.Writer THEN v.Before_writer ELSE v.Writer END, "
      "Writer = EXCLUDED.Writer; RETURN NULL; END $$");
  ASSERT_TRUE(schema::SaveSettingText(*conn, 1, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn->commit());
  EXPECT_FALSE(schema::LineVersionsCurrent(*conn));
  const auto r = schema::RunSchemaUpgrade(*conn);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(schema::LineVersionsCurrent(*conn));

  const std::string line = "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, "
                           "Unit_qty, Qty) VALUES (1, 2, 3, ?, 'P1', 20260101, 1, 1, 1)";
  ASSERT_TRUE(conn->exec(line, {db::Value(int64_t(1))}).ok) << conn->lastError();
  const auto first = conn->query("SELECT pg_current_xact_id()::text::bigint");
  ASSERT_TRUE(conn->commit());
  for (int row = 2; row <= 40; ++row) ASSERT_TRUE(conn->exec(line, {db::Value(int64_t(row))}).ok) << conn->lastError();
  const auto noted = conn->query(
      "SELECT v.Writer = pg_current_xact_id()::text::bigint, v.Before_writer, v.xmin::text = b.xmin::text, "
      "(SELECT COUNT(DISTINCT xmin::text) FROM Trans_b WHERE Trans_id = 3 AND Row_id > 1) "
      "FROM Line_versions v JOIN Trans_b b ON b.Store_id = v.Store_id AND b.Trans_type = v.Trans_type AND "
      "b.Trans_id = v.Trans_id AND b.Row_id = 2 WHERE v.Tbl = 'trans_b' AND v.Trans_id = 3");
  ASSERT_EQ(noted.size(), 1u) << noted.error;
  EXPECT_TRUE(noted.rows[0][0].AsBoolean());
  EXPECT_EQ(noted.rows[0][1].AsInteger(), first.scalar().AsInteger());
  EXPECT_EQ(noted.rows[0][3].AsInteger(), 39) << "each line in a subtransaction of its own";
  EXPECT_TRUE(noted.rows[0][2].AsBoolean()) << "the row is as the unit's first statement wrote it";
  conn->rollback();
}

TEST_P(SchemaUpgrade, AFailingStepLeavesTheDatabaseAsItWas) {
  auto conn = Older("3.0.2");
  // A leftover column of the name the Photo step uses makes that step fail.
  ASSERT_TRUE(conn->exec("ALTER TABLE Items ADD COLUMN Photo_Upgrade VARCHAR(10)").ok);
  ASSERT_TRUE(conn->commit());
  std::vector<std::string> log;
  ui::SetLogSink([&](const std::string& line) { log.push_back(line); });
  const auto r = schema::RunSchemaUpgrade(*conn);
  ui::SetLogSink(nullptr);
  EXPECT_FALSE(r.outcome.ok);
  EXPECT_NE(r.outcome.english.find("could not be upgraded. Nothing in it was changed"), std::string::npos);
  EXPECT_NE(r.outcome.arabic.find("تعذر تحديث قاعدة البيانات. لم يتغير شيء فيها"), std::string::npos);
  // The person reads no SQL: the statement that failed is in the log.
  for (const std::string* text : {&r.outcome.english, &r.outcome.arabic}) {
    EXPECT_EQ(text->find("ALTER TABLE"), std::string::npos) << *text;
    EXPECT_EQ(text->find("Photo_Upgrade"), std::string::npos) << *text;
  }
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("ALTER TABLE Items ADD COLUMN Photo_Upgrade"), std::string::npos) << log.back();
  EXPECT_EQ(schema::ReadSettingText(*conn, 1, ""), "3.0.2");
  EXPECT_FALSE(schema::UpgradeTableExists(*conn, "Stores_user"));
  EXPECT_EQ(conn->query("SELECT Photo FROM Items WHERE Item_id = 'P1'").scalar().AsString(), "pills.jpg");
}

TEST_P(SchemaUpgrade, TwoSessionsStartingAtOnceUpgradeOnce) {
  { auto setup = Older("3.0.10"); }
  std::atomic<int> changed{0}, failed{0};
  auto session = [&] {
    auto conn = Another();
    const auto r = schema::RunSchemaUpgrade(*conn);
    if (!r.outcome.ok) ++failed;
    if (r.changed) ++changed;
  };
  std::thread a(session), b(session);
  a.join();
  b.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(changed.load(), 1);
  auto conn = Another();
  EXPECT_EQ(conn->query("SELECT COUNT(*) FROM Customers WHERE Cust_id = -1").scalar().AsInteger(), 1);
  EXPECT_EQ(schema::ReadSettingText(*conn, 1, ""), "3.0.23");
}

// A database of this version opens while another connection holds the write lock (a
// long import at work): finding it up to date takes reading only, so the short limit of
// the caller is never spent waiting for that lock. Its data version says its rows have
// been through this version's moves of data, so none is read to find out: a barcode in
// Arabic digits and a return without its invoice's store (rows only a scan would find)
// are not looked for.
TEST_P(SchemaUpgrade, ADatabaseUpToDateOpensWhileAnotherConnectionWrites) {
  {
    auto setup = Fresh();
    auto run = [&](const std::string& sql) { ASSERT_TRUE(setup->exec(sql).ok) << sql << ": " << setup->lastError(); };
    run("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A', '٧٧٧')");
    run("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Purch_Rej_InvID) VALUES (3, 6, 1, 20240101, 40)");
    ASSERT_TRUE(schema::SaveSettingText(*setup, 1, "Version", schema::kSchemaVersion));
    ASSERT_TRUE(schema::SaveSettingText(*setup, schema::kDataVersionSettingId, "DataVersion", std::to_string(schema::kDataVersion)));
    ASSERT_TRUE(setup->commit());
  }
  auto writer = Another();
  ASSERT_TRUE(writer->lockNextKey("Settings", "Setting_value")) << writer->lastError();
  ASSERT_TRUE(writer->exec("INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES (900, 'Busy', 'x')").ok);
  auto conn = Another();
  schema::UpgradeResult r;
  {
    // Far above what the check takes on this machine; had it waited for the writer's lock,
    // held past the check, it would be refused whatever the limit.
    db::ScopedAnswerLimit event(testlimits::Patient(std::chrono::seconds(5)));
    r = schema::RunSchemaUpgrade(*conn);
  }
  EXPECT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.fromVersion, "3.0.23");
  EXPECT_FALSE(conn->inUnitOfWork());
  EXPECT_TRUE(writer->commit());
  EXPECT_EQ(conn->query("SELECT BarCode FROM Items_Barcode").scalar().AsString(), "٧٧٧");
}

// An older database is upgraded under the long limit, whatever the caller's: here the
// upgrade's lock is held by another connection for longer than the caller's limit, and the
// upgrade waits for it and goes through. Its steps are reported as they end.
TEST_P(SchemaUpgrade, AnOlderDatabaseIsUpgradedUnderTheLongLimitReportingItsSteps) {
  { auto setup = Older("3.0.10"); }
  auto holder = Another();
  ASSERT_TRUE(holder->lockNextKey("Settings", "Setting_value")) << holder->lastError();
  std::thread release([&] {
    std::this_thread::sleep_for(testlimits::Patient(std::chrono::milliseconds(600)));
    holder->rollback();
  });
  auto conn = Another();
  std::vector<std::pair<int, int>> steps;
  schema::UpgradeWatch watch;
  watch.progress = [&](int done, int count) { steps.emplace_back(done, count); };
  schema::UpgradeResult r;
  {
    db::ScopedAnswerLimit event(testlimits::Patient(std::chrono::milliseconds(100)));
    r = schema::RunSchemaUpgrade(*conn, watch);
  }
  release.join();
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(schema::ReadSettingText(*conn, 1, ""), "3.0.23");
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps.front().first, 0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].first, static_cast<int>(i));
    EXPECT_EQ(steps[i].second, steps.front().second);
  }
  EXPECT_EQ(steps.back().first, steps.back().second);
}

// While one session upgrades, a second one that finds the database old waits for it, says
// so once, and then finds the work done: it writes nothing and reports no steps.
TEST_P(SchemaUpgrade, ASecondSessionWaitsWithAWordAndFindsTheWorkDone) {
  { auto setup = Older("3.0.10"); }
  std::mutex mu;
  std::condition_variable cv;
  bool firstBegan = false, secondWaits = false;
  auto waitFor = [&](bool& flag) {
    std::unique_lock lk(mu);
    return cv.wait_for(lk, testlimits::Patient(std::chrono::seconds(30)), [&] { return flag; });
  };
  auto raise = [&](bool& flag) {
    std::lock_guard lk(mu);
    flag = true;
    cv.notify_all();
  };
  schema::UpgradeResult first, second;
  bool sawSecondWait = false;
  int secondSteps = 0, secondWords = 0;
  std::thread a([&] {
    auto conn = Another();
    schema::UpgradeWatch watch;
    watch.progress = [&](int done, int) {
      if (done != 0) return;
      raise(firstBegan);
      sawSecondWait = waitFor(secondWaits);
    };
    first = schema::RunSchemaUpgrade(*conn, watch);
  });
  std::thread b([&] {
    if (!waitFor(firstBegan)) return;
    auto conn = Another();
    schema::UpgradeWatch watch;
    watch.progress = [&](int, int) { ++secondSteps; };
    watch.waiting = [&] {
      ++secondWords;
      raise(secondWaits);
    };
    second = schema::RunSchemaUpgrade(*conn, watch);
  });
  a.join();
  b.join();
  EXPECT_TRUE(sawSecondWait);
  EXPECT_TRUE(first.outcome.ok) << first.outcome.english;
  EXPECT_TRUE(first.changed);
  EXPECT_TRUE(second.outcome.ok) << second.outcome.english;
  EXPECT_FALSE(second.changed);
  EXPECT_EQ(secondWords, 1);
  EXPECT_EQ(secondSteps, 0);
  auto conn = Another();
  EXPECT_EQ(schema::ReadSettingText(*conn, 1, ""), "3.0.23");
  EXPECT_EQ(conn->query("SELECT COUNT(*) FROM Customers WHERE Cust_id = -1").scalar().AsInteger(), 1);
}

TEST(SchemaVersion, ComparesByNumericComponents) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {{"3.0.3", "3.0.23", -1}, {"3.0.23", "3.0.23", 0}, {"3.0.100", "3.0.23", 1},
                        {"3.1", "3.0.23", 1},     {"3.0", "3.0.0", 0},     {"x", "3.0.0", -1}};
  for (const auto& c : cases) EXPECT_EQ(schema::CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  EXPECT_TRUE(schema::IsWellFormedVersion("3.0.23"));
  EXPECT_FALSE(schema::IsWellFormedVersion("3..1"));
  EXPECT_FALSE(schema::IsWellFormedVersion(""));
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaUpgrade, ::testing::Values(db::Kind::Sqlite, db::Kind::Postgres),
                         [](const auto& info) { return info.param == db::Kind::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
