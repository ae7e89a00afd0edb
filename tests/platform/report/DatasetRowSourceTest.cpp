/*
 * Wraps a dataset in DatasetRowSource and reads it in two ways: directly by row and column, then
 * through a prepared report that finds it by name. Numbers come out as whole ten-thousandths, and
 * the dataset's own cursor must stay where it was.
 */
#include <gtest/gtest.h>

#include "platform/db/Dataset.h"
#include "platform/report/DatasetRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/TemplateXml.h"

namespace report {
namespace {

TEST(ReportDatasetRowSource, ReportsReadDatasetsByName) {
  db::Dataset ds;
  ds.Name = "GeneralSearch";
  ds.AddField("Item_id", db::FieldType::Text, 15);
  ds.AddField("Qty", db::FieldType::Integer);
  ds.AddField("Price", db::FieldType::Currency);
  ds.AddField("Rate", db::FieldType::Float);
  ds.AddField("Paid", db::FieldType::Boolean);
  ds.CreateDataSet();
  ds.AppendRecord({db::Value("00123"), db::Value(3), db::Value(db::Currency::fromRaw(125000)), db::Value(0.5), db::Value(true)});
  ds.AppendRecord({db::Value("00124"), db::Value(nullptr), db::Value(db::Currency::fromRaw(-7)), db::Value(nullptr), db::Value(false)});
  // Puts the cursor on record 1, the position the last check expects after the report has read
  // both rows.
  ds.First();

  DatasetRowSource rows(ds);
  EXPECT_EQ(rows.name(), "GeneralSearch");
  ASSERT_EQ(rows.rowCount(), 2);
  EXPECT_EQ(rows.fieldIndex("PRICE"), 2);
  EXPECT_EQ(rows.fieldType(0), FieldType::Text);
  EXPECT_EQ(rows.fieldType(2), FieldType::Number);
  EXPECT_EQ(rows.text(0, 0), "00123");
  EXPECT_EQ(rows.number(0, 2), 125000);
  EXPECT_EQ(rows.number(1, 2), -7);
  // 0.5 times 10000; true reads as 10000 in the same way, which is 1 on this scale.
  EXPECT_EQ(rows.number(0, 3), 5000);
  EXPECT_EQ(rows.number(0, 4), 10000);
  EXPECT_EQ(rows.number(1, 4), 0);
  // A null has no number, unlike the false above, which is a real 0.
  EXPECT_EQ(rows.number(1, 1), std::nullopt);
  EXPECT_EQ(rows.text(5, 0), "");  // out of range reads as empty

  TemplateLoad t = ParseTemplateXml(R"(<Report><Bands>
    <Band kind="MasterData" name="MD" dataset="GeneralSearch" height="5"><Text name="v" width="50" height="5">[GeneralSearch."Item_id"]:[GeneralSearch."Qty" * GeneralSearch."Price"]</Text></Band>
    <Band kind="ReportSummary" name="S" height="5"><Text name="s" width="50" height="5">[SUM(GeneralSearch."Price")]</Text></Band>
    </Bands></Report>)");
  ASSERT_TRUE(t.value);
  Report r(std::move(*t.value));
  r.addDataset(rows);
  ASSERT_TRUE(r.prepare());
  std::vector<std::string> texts;
  for (const PreparedItem& i : r.prepared().pages[0].items) texts.push_back(i.text);
  // 3 * 12.5 is 37.5, the null quantity makes its product 0, and the total is 12.5 - 0.0007 =
  // 12.4993.
  EXPECT_EQ(texts, (std::vector<std::string>{"00123:37.5", "00124:0", "12.4993"}));
  EXPECT_EQ(ds.RecNo(), 1);  // the dataset's cursor did not move
}

}  // namespace
}  // namespace report
