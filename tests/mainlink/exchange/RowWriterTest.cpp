// The package readers' row writer on a table of a thousand rows and more: the rows and the
// change-log rows are the same as those of one statement per row, in the same order,
// whatever the texts hold; a refused row is named and an import holding one leaves
// nothing behind.
#include "ExchangeFixture.h"
#include "mainlink/exchange/DeferredIndexes.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/PackageDb.h"

namespace exchangetest {
namespace {

using exchange::RowWriter;

const std::vector<std::string> kItemColumns = {"Item_id", "Name_a",  "Name_e",   "Group_id", "Unit_id",
                                               "Use_date", "Is_asm", "Can_buy", "Can_sell", "Country_Of_Origin_id"};

// Texts that an array or a quoted list could mangle: quotes, backslashes, braces, commas,
// the word NULL, the empty text, blanks at the ends, a line break, Arabic.
const char* const kOddTexts[] = {"a \"quoted\" name", "back\\slash\\", "{braces}, commas", "NULL", "",
                                 " blanks ",          "line\nbreak",   "O'Brien",          "دواء \"خاص\"", "}{\\\"',"};

db::Params ItemRow(int i) {
  const std::string odd = kOddTexts[i % 10];
  return {db::Value("B" + std::to_string(i)),
          db::Value(i < 10 ? odd : odd + std::to_string(i)),
          db::Value("E" + std::to_string(i) + (i % 7 == 0 ? odd : "")),
          i % 3 == 0 ? db::Value() : db::Value(i % 5),
          db::Value(1 + i % 2),
          db::Value(i % 2),
          db::Value(0),
          db::Value(1),
          db::Value(i % 4 != 0),
          i % 2 == 0 ? db::Value() : db::Value(20 + i % 3)};
}

std::vector<db::Params> ItemRows(int n) {
  std::vector<db::Params> rows;
  for (int i = 0; i < n; ++i) rows.push_back(ItemRow(i));
  return rows;
}

std::string Items(Side& s) {
  return s.rows("SELECT Item_id, Name_a, Name_e, Group_id, Unit_id, Use_date, Is_asm, Can_buy, Can_sell, "
                "Country_Of_Origin_id FROM Items ORDER BY Item_id");
}
std::string ItemsLog(Side& s) { return s.rows("SELECT SQL_Batch FROM Items_Log ORDER BY P_Id"); }

class RowWriting : public OneSide {};

TEST_P(RowWriting, ManyRowsStoreAndLogWhatOneStatementPerRowDoes) {
  struct Case {
    const char* name;
    std::vector<db::Params> rows;
  };
  // The second case repeats a key far apart: the later row updates the earlier one, as
  // one by one it would.
  std::vector<db::Params> repeated = ItemRows(1200);
  repeated[1000] = ItemRow(10);
  repeated[1000][1] = db::Value("مرة أخرى");
  repeated[1000][2] = db::Value("Again");
  const Case cases[] = {{"distinct keys", ItemRows(1200)}, {"a key repeated", repeated}};
  for (const Case& c : cases) {
    Side oneByOne(GetParam()), written(GetParam());
    ASSERT_TRUE(oneByOne.available() && written.available());
    RowWriter w(written.conn(), "Items", kItemColumns, {"Item_id"}, RowWriter::Mode::Upsert);
    for (const auto& row : c.rows) {
      const auto r = oneByOne.conn().exec(w.rowSql(), row);
      ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    }
    ASSERT_TRUE(oneByOne.conn().commit());

    const auto writesBefore = written.conn().changeCount();
    for (const auto& row : c.rows) ASSERT_TRUE(w.add(row)) << c.name << ": " << w.error();
    ASSERT_TRUE(w.flush()) << c.name << ": " << w.error();
    const auto writes = written.conn().changeCount() - writesBefore;
    ASSERT_TRUE(written.conn().commit());

    const std::string items = Items(written);
    EXPECT_EQ(items, Items(oneByOne)) << c.name;
    EXPECT_NE(items.find("B9|}{\\\"',|"), std::string::npos) << c.name;
    EXPECT_EQ(ItemsLog(written), ItemsLog(oneByOne)) << c.name;
    // On PostgreSQL the rows go as one set: the unit's start and one statement.
    if (GetParam() == db::Kind::Postgres && std::string_view(c.name) == "distinct keys") {
      EXPECT_LE(writes, 2u);
    }
  }
}

TEST_P(RowWriting, ARefusedRowDeepInManyIsNamed) {
  RowWriter w(side->conn(), "Items", kItemColumns, {"Item_id"}, RowWriter::Mode::Upsert);
  std::vector<db::Params> rows = ItemRows(1200);
  rows[900][2] = rows[5][2];  // the English name is taken
  bool ok = true;
  for (const auto& row : rows) ok = ok && w.add(row);
  ok = ok && w.flush();
  EXPECT_FALSE(ok);
  EXPECT_NE(w.error(), "");
  EXPECT_NE(w.statement().find("'B900'"), std::string::npos) << w.statement();
  EXPECT_NE(w.statement().find("'E5'"), std::string::npos) << w.statement();
  side->conn().rollback();
}

// More rows than one set holds: sets are written while the next ones are queued, in
// order, and a set refused while the caller went on is still told and names its row.
TEST_P(RowWriting, SetsWrittenWhileTheNextAreQueuedKeepOrderAndTellFailures) {
  constexpr int kRows = 45000;
  struct Case {
    const char* name;
    int refused;  // the row whose barcode repeats row 5's; -1: none
  };
  for (const Case c : {Case{"all good", -1}, Case{"refused in the second set", 30000}}) {
    Side s(GetParam());
    ASSERT_TRUE(s.available());
    bool ok = true;
    {
      RowWriter w(s.conn(), "Items_Barcode", {"Item_ID", "BarCode"}, {"Item_ID", "BarCode"},
                  RowWriter::Mode::InsertNew);
      for (int i = 0; i < kRows && ok; ++i)
        ok = w.add({db::Value("B" + std::to_string(i)), db::Value("C" + std::to_string(i == c.refused ? 5 : i))});
      ok = ok && w.flush();
      if (c.refused >= 0) {
        EXPECT_NE(w.statement().find("'B30000'"), std::string::npos) << w.statement();
        EXPECT_NE(w.error(), "");
      }
    }
    EXPECT_EQ(ok, c.refused < 0) << c.name;
    if (!ok) {
      s.conn().rollback();
      EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM Items_Barcode").AsInteger(), 0) << c.name;
      continue;
    }
    ASSERT_TRUE(s.conn().commit());
    EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM Items_Barcode").AsInteger(), kRows) << c.name;
    const auto log = s.conn().query("SELECT SQL_Batch FROM Items_Log ORDER BY P_Id");
    ASSERT_EQ(log.rows.size(), static_cast<size_t>(kRows)) << c.name;
    for (int i : {0, 19999, 20000, 40000, kRows - 1})
      EXPECT_NE(log.rows[i][0].AsString().find("'B" + std::to_string(i) + "'"), std::string::npos)
          << c.name << ": " << log.rows[i][0].AsString();
  }
}

// A package of many items with one the database refuses near its end: the import fails
// and the receiver keeps exactly what it had, its change log too.
TEST_P(RowWriting, AnImportRefusedDeepInManyRowsLeavesNothing) {
  side->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('B1', 'قديم', 'Old', 1)");
  const std::string units = side->rows("SELECT Item_id, Name_a FROM LUnit ORDER BY Item_id");
  const std::string items = Items(*side), log = ItemsLog(*side);
  std::string xml = "<ItemsData><Units TN=\"LUnit\"><R I=\"1\" a=\"علبة\" e=\"Box\"/></Units><Items TN=\"Items\" RN=\"1200\">";
  for (int i = 0; i < 1200; ++i) {
    const std::string name = i == 1100 ? "E7" : "E" + std::to_string(i);
    xml += "<R I=\"B" + std::to_string(i) + "\" a=\"ص" + std::to_string(i) + "\" e=\"" + name +
           "\" G=\"Null\" U=\"1\" UD=\"0\" Ia=\"0\" Cb=\"-1\" Cs=\"-1\" C=\"\"/>";
  }
  xml += "</Items></ItemsData>";
  TImportVoucher imp;
  EXPECT_FALSE(imp.Items_Data_Import_All(side->ado(), xml));
  EXPECT_NE(imp.ErrorMsg, "");
  EXPECT_EQ(Items(*side), items);
  EXPECT_EQ(ItemsLog(*side), log);
  EXPECT_EQ(side->rows("SELECT Item_id, Name_a FROM LUnit ORDER BY Item_id"), units);
}

// PostgreSQL: a table filled while empty has its plain indexes made after its rows. They
// are gone only inside the writing unit, never while another session holds the table or
// when the table has rows, and they are there again, the same, after a commit, a refused
// set and a rollback alike.
std::string IndexesOf(Side& s, const char* table) {
  return s.rows("SELECT indexname, indexdef FROM pg_indexes WHERE tablename = ? ORDER BY indexname",
                {db::Value(table)});
}

TEST_P(RowWriting, PlainIndexesAreMadeAfterTheRowsOnlyWhereThatIsSafe) {
  if (GetParam() != db::Kind::Postgres) GTEST_SKIP() << "indexes are kept row by row on SQLite";
  const std::string all = IndexesOf(*side, "items_barcode");
  ASSERT_NE(all.find("item_barcode_key_1"), std::string::npos) << all;  // a plain index
  ASSERT_NE(all.find("item_barcode_key_2"), std::string::npos) << all;  // a unique one
  auto deferNow = [&](Side& s) {
    s.conn().beginUnit();
    exchange::DeferredIndexes d(s.conn(), "Items_Barcode");
    const bool deferred = d.defer();
    const std::string during = IndexesOf(s, "items_barcode");
    EXPECT_TRUE(d.restore()) << d.error();
    EXPECT_EQ(IndexesOf(s, "items_barcode"), all);
    s.conn().rollback();
    return std::make_pair(deferred, during);
  };
  {
    const auto [deferred, during] = deferNow(*side);
    EXPECT_TRUE(deferred);
    EXPECT_EQ(during.find("item_barcode_key_1"), std::string::npos) << during;
    EXPECT_NE(during.find("item_barcode_key_2"), std::string::npos) << during;
    EXPECT_NE(during.find("pk_items_barcode"), std::string::npos) << during;
  }
  {
    // Another session reads the table in its open unit: nothing waits for it.
    auto reader = side->database().connect();
    ASSERT_TRUE(reader->beginUnit());
    ASSERT_TRUE(reader->query("SELECT COUNT(*) FROM Items_Barcode").ok);
    EXPECT_FALSE(deferNow(*side).first);
    reader->rollback();
  }
  side->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('X', 'X1')");
  EXPECT_FALSE(deferNow(*side).first) << "a table with rows";
  side->exec("DELETE FROM Items_Barcode");

  // Through the writer: more rows than a set, committed or refused in the second set.
  for (const int refused : {-1, 30000}) {
    {
      RowWriter w(side->conn(), "Items_Barcode", {"Item_ID", "BarCode"}, {"Item_ID", "BarCode"},
                  RowWriter::Mode::InsertNew);
      bool ok = true;
      for (int i = 0; i < 45000 && ok; ++i)
        ok = w.add({db::Value("B" + std::to_string(i)), db::Value("C" + std::to_string(i == refused ? 5 : i))});
      ok = ok && w.flush();
      EXPECT_EQ(ok, refused < 0) << w.error();
      if (ok) {
        EXPECT_EQ(IndexesOf(*side, "items_barcode"), all);
      }
    }
    if (refused < 0) {
      ASSERT_TRUE(side->conn().commit());
      EXPECT_EQ(side->scalar("SELECT COUNT(*) FROM Items_Barcode WHERE BarCode = 'C44999'").AsInteger(), 1);
      side->exec("DELETE FROM Items_Barcode");
    } else {
      side->conn().rollback();
      EXPECT_EQ(side->scalar("SELECT COUNT(*) FROM Items_Barcode").AsInteger(), 0);
    }
    EXPECT_EQ(IndexesOf(*side, "items_barcode"), all) << refused;
  }
}

EXCHANGE_ENGINES(RowWriting);

}  // namespace
}  // namespace exchangetest
