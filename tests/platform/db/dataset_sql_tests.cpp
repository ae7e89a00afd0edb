// Reading SELECT text for the writable table, column defaults and declared sizes.
#include <gtest/gtest.h>

#include "platform/db/DatasetInternal.h"
#include "platform/db/DatasetSql.h"

namespace {

// One SELECT and the name expected back for it, in the spelling of the text but without its
// brackets or quotes.
struct TableCase {
  const char* sql;
  const char* table;  // "" = read-only
};

class DatasetBaseTable : public testing::TestWithParam<TableCase> {};

TEST_P(DatasetBaseTable, FoundOnlyForPlainSingleTableSelects) {
  // Value-parameterized cases are named by index, so the SQL is printed to show which one failed.
  EXPECT_EQ(db::DetectBaseTable(GetParam().sql), GetParam().table) << GetParam().sql;
}

// Words count only at the outer level: a JOIN or FROM inside parentheses, a string or a comment
// leaves Items writable. A join, comma list, aggregate, GROUP BY, DISTINCT, UNION, derived table
// or WITH gives the empty name. A closing semicolon is accepted, but a second statement after it
// is not. A schema prefix stays, so main.Items comes back whole.
const TableCase kTableCases[] = {
    {"SELECT * FROM Items", "Items"},
    {"select * from [secUsers]  Where User_ID=5", "secUsers"},
    {"Select * from secUsers where User_ID>0", "secUsers"},
    {"SELECT a, b FROM Items i WHERE i.a = 1 ORDER BY b", "Items"},
    {"SELECT a FROM Items AS i ORDER BY a;", "Items"},
    {"SELECT a FROM \"Items\" LIMIT 5", "Items"},
    {"SELECT a, (SELECT MAX(x) FROM Other) AS m FROM Items", "Items"},
    {"SELECT * FROM Items WHERE a IN (SELECT a FROM B JOIN C ON 1=1)", "Items"},
    {"SELECT * FROM Items WHERE name = 'x FROM y JOIN z'", "Items"},
    {"SELECT * FROM Items -- JOIN Other\n WHERE a = 1", "Items"},
    {"SELECT * FROM main.Items", "main.Items"},
    {"SELECT * FROM Items i JOIN Stock s ON s.id = i.id", ""},
    {"SELECT * FROM Items i LEFT OUTER JOIN Stock s ON s.id = i.id", ""},
    {"SELECT * FROM Items, Stock", ""},
    {"SELECT COUNT(*) FROM Items", ""},
    {"SELECT Sum (Qty) As The_Sum_Amount FROM Items", ""},
    {"SELECT a FROM Items GROUP BY a", ""},
    {"SELECT DISTINCT a FROM Items", ""},
    {"SELECT a FROM Items UNION SELECT a FROM Old", ""},
    {"SELECT * FROM (SELECT * FROM Items) q", ""},
    {"WITH x AS (SELECT 1) SELECT * FROM x", ""},
    {"UPDATE Items SET a = 1", ""},
    {"SELECT 1", ""},
    {"SELECT * FROM Items; DELETE FROM Items", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, DatasetBaseTable, testing::ValuesIn(kTableCases));

TEST(DatasetSql, FieldNamesSplitAtSemicolons) {
  EXPECT_EQ(db::SplitFieldNames("Trans_Id;Trans_Type"), (std::vector<std::string>{"Trans_Id", "Trans_Type"}));
  // Pieces are trimmed and blank ones dropped, so four pieces give two names.
  EXPECT_EQ(db::SplitFieldNames(" a ; ;b;"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(db::SplitFieldNames(";").empty());
  EXPECT_TRUE(db::SameName("Item_ID", "item_id"));
  // Letter case is ignored but length is not: a name that is a prefix of the other does not match.
  EXPECT_FALSE(db::SameName("Item_ID", "item_i"));
}

struct DefaultCase {
  const char* expr;
  db::FieldType type;
  // A null Value here means that no constant was taken, or that the default is NULL itself.
  db::Value expected;
};

class DatasetColumnDefault : public testing::TestWithParam<DefaultCase> {};

TEST_P(DatasetColumnDefault, ConstantsAreTakenExpressionsLeftToTheDatabase) {
  const DefaultCase& c = GetParam();
  db::Value v = db::ParseColumnDefault(c.expr, c.type);
  // The type is checked apart from the value because Value equality crosses numeric types: an
  // Integer 0 equals a Currency 0, so the next check alone would accept the wrong type for a money
  // column.
  EXPECT_EQ(v.type(), c.expected.type()) << c.expr;
  EXPECT_TRUE(v == c.expected) << c.expr << " gave " << v.AsString();
}

// Outer parentheses and a trailing cast are peeled off and a doubled quote becomes one. nextval
// also holds a quoted literal and a cast, yet gives null because it is a call.
const DefaultCase kDefaultCases[] = {
    {"0", db::FieldType::Integer, db::Value(0)},
    {"((0))", db::FieldType::Integer, db::Value(0)},
    {"-1", db::FieldType::Integer, db::Value(-1)},
    {"'none'::character varying", db::FieldType::Text, db::Value("none")},
    {"'it''s'", db::FieldType::Text, db::Value("it's")},
    {"0::numeric", db::FieldType::Currency, db::Value(db::Currency())},
    {"1.5", db::FieldType::Float, db::Value(1.5)},
    {"TRUE", db::FieldType::Boolean, db::Value(true)},
    {"NULL", db::FieldType::Integer, db::Value()},
    {"nextval('items_item_id_seq'::regclass)", db::FieldType::Integer, db::Value()},
    {"CURRENT_TIMESTAMP", db::FieldType::Text, db::Value()},
    {"'abc'", db::FieldType::Integer, db::Value()},  // does not fit the column: left to the database
};

INSTANTIATE_TEST_SUITE_P(Cases, DatasetColumnDefault, testing::ValuesIn(kDefaultCases));

// Zero means no declared text length. Numbers in parentheses are not enough: numeric(19,4) is no
// character type.
TEST(DatasetSql, DeclaredTextSize) {
  EXPECT_EQ(db::DeclaredTextSize("varchar(50)"), 50);
  EXPECT_EQ(db::DeclaredTextSize("character varying(128)"), 128);
  EXPECT_EQ(db::DeclaredTextSize("TEXT"), 0);
  EXPECT_EQ(db::DeclaredTextSize("numeric(19,4)"), 0);
}

}  // namespace
