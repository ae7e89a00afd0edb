// The items found by a text typed anywhere in their code or name, on both engines, over
// the substring index kept in step with the items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/schema/SchemaFixtures.h"
#include "frame/data/ItemSearch.h"

namespace {

using namespace schematest;
using Codes = std::vector<std::string>;

// Each test runs once per engine on a new schema holding five items picked for their edge cases: a
// code with both LIKE wildcards in it, a name with a percent sign and double quotes, and two names
// whose first word differs only in case.
class ItemSearch : public ::testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    conn_ = fresh_.open(GetParam());
    if (!conn_) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    Run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES "
        "('A100', 'باراسيتامول أقراص', 'Paracetamol Tablets', 1), "
        "('B200', 'أموكسيسيلين', 'Amoxicillin 500', 1), "
        "('X%_1', 'مرهم', 'Cream 50% \"Extra\"', 1), "
        "('C300', 'شراب', 'Syrup 50 ml', 1), "
        "('D400', 'كريم أساس', 'cream base', 1)");
  }

  // An ASSERT in a helper returns from the helper alone, so after a failed statement the calling
  // test runs on with the failure recorded. Each statement is committed on its own.
  void Run(const std::string& sql) {
    const auto r = conn_->exec(sql);
    ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    ASSERT_TRUE(conn_->commit());
  }

  // Gives back the codes in the order the search returned them, so a comparison checks the sorting
  // as well as the matches.
  Codes Find(const std::string& text, bool arabic = false, const std::string& criteria = {},
             int limit = kItemSearchRows) {
    const auto r = ItemsContaining(*conn_, text, arabic, criteria, limit);
    EXPECT_TRUE(r.ok) << r.error;
    Codes codes;
    for (const auto& row : r.rows) codes.push_back(row[0].AsString());
    return codes;
  }

  FreshSchema fresh_;
  std::unique_ptr<db::Connection> conn_;
};

TEST_P(ItemSearch, TypedTextsFindTheItemsContainingThem) {
  struct Case {
    const char* what;
    std::string text;
    bool arabic;
    Codes expected;
  };
  // In these cases three or more characters match anywhere, while one or two match only the start
  // of a name: "mo" is inside "Amoxicillin 500" yet finds nothing, and "Am" finds it. "50%" must
  // not reach "Amoxicillin 500" or "Syrup 50 ml", as it would if the percent sign were a wildcard.
  const Case cases[] = {
      {"the middle of a name", "cetam", false, {"A100"}},
      {"Latin case ignored", "CETAM", false, {"A100"}},
      {"the code", "200", false, {"B200"}},
      {"several, by name with case ignored", "rea", false, {"X%_1", "D400"}},
      {"Arabic text in the Arabic name", "سيتام", true, {"A100"}},
      {"the Arabic name only in Arabic", "سيتام", false, {}},
      {"the English name only in English", "cetam", true, {}},
      {"% matches itself", "50%", false, {"X%_1"}},
      {"% and _ in a code match themselves", "%_1", false, {"X%_1"}},
      {"double quotes match themselves", "\"Extra\"", false, {"X%_1"}},
      {"an unbalanced quote", "0% \"E", false, {"X%_1"}},
      {"FTS operators are plain text", "Syrup AND", false, {}},
      {"two characters: names beginning with them", "Am", false, {"B200"}},
      {"two characters inside a name find nothing", "mo", false, {}},
      {"one Arabic character begins a name", "ش", true, {"C300"}},
      {"a % alone is no wildcard", "%", false, {}},
      {"nothing typed", "", false, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.text, c.arabic), c.expected) << c.what;
}

TEST_P(ItemSearch, TheIndexFollowsRenamedRecodedAddedAndDeletedItems) {
  Run("UPDATE Items SET Name_e = 'Ibuprofen Tablets' WHERE Item_id = 'A100'");
  Run("UPDATE Items SET Item_id = 'Z999' WHERE Item_id = 'C300'");
  Run("DELETE FROM Items WHERE Item_id = 'B200'");
  Run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('E500', 'سيتامول شراب', 'Cetamol Syrup', 1)");
  Run("UPDATE Items SET Location = 'Shelf 3' WHERE Item_id = 'D400'");  // another column: still found

  EXPECT_EQ(Find("cetam"), Codes{"E500"});
  EXPECT_EQ(Find("uprof"), Codes{"A100"});
  EXPECT_EQ(Find("ablet"), Codes{"A100"});
  EXPECT_EQ(Find("moxi"), Codes{});
  EXPECT_EQ(Find("C300"), Codes{});
  EXPECT_EQ(Find("999"), Codes{"Z999"});
  // A100 lost only its English name, so its Arabic one still matches; it comes before E500 because
  // its Arabic name begins with an earlier letter.
  EXPECT_EQ(Find("سيتام", true), (Codes{"A100", "E500"}));
  EXPECT_EQ(Find("base"), Codes{"D400"});
}

TEST_P(ItemSearch, ConditionOfTheCallerAndTheCap) {
  Run("UPDATE Items SET Can_sell = 0 WHERE Item_id = 'D400'");
  EXPECT_EQ(Find("rea", false, "Can_sell <> 0"), Codes{"X%_1"});
  // Both creams match "rea" when the caller adds no condition; a cap of one keeps the first by
  // name, so the limit has to apply after the sorting.
  EXPECT_EQ(Find("rea", false, {}, 1), Codes{"X%_1"});
}

INSTANTIATE_TEST_SUITE_P(Engines, ItemSearch, ::testing::Values(db::Kind::Sqlite, db::Kind::Postgres),
                         [](const auto& info) { return info.param == db::Kind::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
