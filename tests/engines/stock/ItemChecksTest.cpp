// Item checks with their refusals, the barcode lookup and the price-change question.
#include <functional>
#include <string>
#include <vector>

#include "SessionTestBase.h"
#include "engines/stock/ItemChecks.h"
#include "platform/db/Dataset.h"

namespace stocktest {
namespace {

class Checks : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    if (IsSkipped()) return;
    s->item("A", "Aspirin");
    s->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece'), (2, 'علبة', 'Box'), "
            "(3, 'كرتون', 'Carton')");
    s->unit("A", 1, "1", "10", "15");
    s->unit("A", 2, "12", "0", "0");
    line.AddField("Item_id", db::FieldType::Text, 35);
    line.AddField("Unit_id", db::FieldType::Text, 10);
    line.CreateDataSet();
  }
  void set(const std::string& item, const std::string& unit) {
    line.EmptyDataSet();
    line.AppendRecord({item, unit});
  }
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const auto& d : t->dialogs())
      if (d.kind == "error") out.push_back(d.text);
    return out;
  }
  db::Dataset line;
};

TEST_P(Checks, RefusalsInTheSessionLanguage) {
  struct Case {
    std::string item, unit;
    bool ok;
    std::string english;
  };
  const std::vector<Case> cases = {
      {"A", "1", true, ""},
      {"A", "9", false, "Incorrect unit no."},
      {"B", "9", false, "Incorrect unit no."},  // the unit list is asked first
      {"A", "3", false, "The chosen unit is not defined for this item."},
      {"A", "x", false, "Incorrect unit no."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item + "/" + c.unit);
    const size_t before = errors().size();
    set(c.item, c.unit);
    event([&] { EXPECT_EQ(CheckItemUnit(line.FieldByName("Item_id"), line.FieldByName("Unit_id"), true), c.ok); });
    const auto e = errors();
    if (c.ok) {
      EXPECT_EQ(e.size(), before);
    } else {
      ASSERT_EQ(e.size(), before + 1);
      EXPECT_EQ(e.back(), c.english);
    }
  }
  s->exec("UPDATE Items SET Can_buy = 0 WHERE Item_id = 'A'");
  set("A", "1");
  event([&] {
    EXPECT_TRUE(CheckItemId("A", true));
    EXPECT_FALSE(CheckItemIdField(line.FieldByName("Unit_id"), false));  // "1" is no item
    EXPECT_FALSE(CheckCanBuy(line.FieldByName("Item_id"), true));
    EXPECT_TRUE(CheckCanSell(line.FieldByName("Item_id"), true));
  });
  EXPECT_EQ(errors().back(), "The specified item is not allowed to buy.");
  module->RTL = true;
  event([&] { EXPECT_FALSE(CheckItemId("Z", true)); });
  EXPECT_EQ(errors().back(), "رقم الصنف غير صحيح.");
}

TEST_P(Checks, OneStatementRefusesAsTheChecksInARow) {
  s->item("N", "Not for sale");
  s->exec("UPDATE Items SET Can_sell = 1, Can_buy = 1 WHERE Item_id = 'A'");
  s->exec("UPDATE Items SET Can_sell = 0, Can_buy = 1 WHERE Item_id = 'N'");
  s->unit("N", 1, "1");
  struct Case {
    std::string item, unit;
  };
  const std::vector<Case> cases = {{"A", "1"}, {"A", "3"}, {"A", "9"}, {"A", "x"}, {"N", "1"},
                                   {"N", "9"}, {"Z", "1"}, {"Z", "x"}, {"A", ""}};
  for (const TItemUse use : {TItemUse::Any, TItemUse::Sell, TItemUse::Buy})
    for (const bool withUnit : {true, false})
      for (const auto& c : cases) {
        SCOPED_TRACE(c.item + "/" + c.unit + " use " + std::to_string(static_cast<int>(use)) +
                     (withUnit ? " with unit" : ""));
        set(c.item, c.unit);
        const db::Field& item = line.FieldByName("Item_id");
        const db::Field& unit = line.FieldByName("Unit_id");
        const size_t before = errors().size();
        bool inRow = false, once = false;
        event([&] {
          inRow = CheckItemIdField(item, true) &&
                  (use != TItemUse::Sell || CheckCanSell(item, true)) &&
                  (use != TItemUse::Buy || CheckCanBuy(item, true)) && (!withUnit || CheckItemUnit(item, unit, true));
        });
        const auto afterRow = errors();
        const auto statements = s->conn().statementsRun();
        event([&] { once = CheckLineItem(item, withUnit ? &unit : nullptr, use, true); });
        EXPECT_LE(s->conn().statementsRun() - statements, 1u);
        const auto afterOnce = errors();
        EXPECT_EQ(once, inRow);
        ASSERT_EQ(afterOnce.size() - afterRow.size(), afterRow.size() - before);
        if (!inRow) {
          EXPECT_EQ(afterOnce.back(), afterRow.back());
        }
      }
}

TEST_P(Checks, Barcodes) {
  s->item("B", "Bandage");
  // Databases kept from older versions may still share a barcode between items.
  s->exec("DROP INDEX Item_barcode_Key_2");
  s->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A', '111'), ('B', '222'), ('A', '333'), "
          "('B', '333'), ('B', 'x''y')");
  std::string whereSeen;
  std::vector<db::Value> paramsSeen;
  SetItemPicker([&](const std::string& where, const std::vector<db::Value>& p, TItemPickerAnswer answer) {
    whereSeen = where;
    paramsSeen = p;
    answer("B");
  });
  std::string chosen;
  auto onChoice = [&](const std::string& id) { chosen = id; };
  event([&] {
    std::string id = "stale";
    FindItemByBarcode(onChoice, "999", false, id);
    EXPECT_EQ(id, "");
    FindItemByBarcode(onChoice, "222", false, id);
    EXPECT_EQ(id, "B");
    FindItemByBarcode(onChoice, "x'y", true, id);
    EXPECT_EQ(id, "B");
    FindItemByBarcode(onChoice, "333", false, id);
    EXPECT_EQ(id, "A") << "without search the first item is taken";
    EXPECT_TRUE(whereSeen.empty());
    FindItemByBarcode(onChoice, "333", true, id);
    EXPECT_EQ(id, "") << "two items: the picker decides";
  });
  EXPECT_NE(whereSeen.find("BarCode = ?"), std::string::npos);
  EXPECT_EQ(paramsSeen, std::vector<db::Value>{db::Value("333")});
  EXPECT_EQ(chosen, "B");
  SetItemPicker({});
}

TEST_P(Checks, PriceChangeQuestion) {
  std::vector<std::string> asked;
  std::vector<std::function<void()>> pending;
  TPriceQuestion ask = [&](const std::string& q, std::function<void()> apply) {
    asked.push_back(q);
    pending.push_back(std::move(apply));
  };
  auto unitPrices = [&] {
    Currency p, sp;
    s->stock->GetUnitPrices("A", 1, p, sp);
    return std::pair{p, sp};
  };
  // Different purchase and sales prices: both asked; only the Yes applies.
  event([&] { Check_Item_Prices_Change("A", 1, 0, 0, C("12"), C("16"), true, false, ask); });
  ASSERT_EQ(asked, (std::vector<std::string>{"Fix purchase price(A)", "Fix sales price(A)"}));
  EXPECT_EQ(unitPrices(), std::pair(C("10"), C("15"))) << "nothing before an answer";
  event([&] { pending[1](); });  // Yes to the sales price, No to the purchase price
  EXPECT_EQ(unitPrices(), std::pair(C("10"), C("16")));
  asked.clear();
  // A sales screen does not check the purchase price; equal prices ask nothing.
  event([&] { Check_Item_Prices_Change("A", 1, 0, 0, C("99"), C("16"), false, false, ask); });
  EXPECT_TRUE(asked.empty());
  // A stored 0 is replaced without a question (unit 2), and so is anything with AutoFix.
  event([&] { Check_Item_Prices_Change("A", 2, 0, 0, C("100"), C("0"), true, false, ask); });
  event([&] { Check_Item_Prices_Change("A", 1, 0, 0, C("11"), C("0"), true, true, ask); });
  EXPECT_TRUE(asked.empty());
  // Each last cost moves the other unit by the factors: the box of 12 at 11 a strip is 132.
  EXPECT_EQ(s->unitCost("A", 2), C("132"));
  EXPECT_EQ(s->unitCost("A", 1), C("11"));
  // A batch line without a price row: the new batch takes the line's prices at once, and
  // the unit's cost follows its purchase price (the item's last cost); the unit's differing
  // sales price changes only through its question.
  event([&] { Check_Item_Prices_Change("A", 1, 5, 20260101, C("13"), C("17"), true, false, ask); });
  EXPECT_EQ(asked, (std::vector<std::string>{"Fix sales price(A)"}));
  Currency p, sp;
  s->stock->GetItemPrices("A", 1, 5, 20260101, p, sp);
  EXPECT_EQ(std::pair(p, sp), std::pair(C("13"), C("17")));
  EXPECT_EQ(unitPrices(), std::pair(C("13"), C("16")));
  event([&] { pending.back()(); });
  EXPECT_EQ(unitPrices(), std::pair(C("13"), C("17")));
  // A new batch at the unit's own prices asks nothing.
  asked.clear();
  event([&] { Check_Item_Prices_Change("A", 1, 6, 20260101, C("11"), C("17"), true, false, ask); });
  EXPECT_TRUE(asked.empty());
  s->stock->GetItemPrices("A", 1, 6, 20260101, p, sp);
  EXPECT_EQ(std::pair(p, sp), std::pair(C("11"), C("17")));
  EXPECT_EQ(unitPrices(), std::pair(C("11"), C("17")));
  asked.clear();
  // In an Arabic session the question is Arabic.
  module->RTL = true;
  event([&] { Check_Item_Prices_Change("A", 1, 5, 20260101, C("14"), C("0"), true, false, ask); });
  EXPECT_EQ(asked, std::vector<std::string>{"تثبيت سعر الشراء(A)"});
}

// A check whose read fails says the data could not be read, in the session's language; it
// never reads as a wrong item or unit, or as an item that may not be sold or bought. The
// tables the checks read are taken away (as a database that cannot answer them), and each
// item is one no check read before, so nothing kept from an earlier read answers for it.
TEST_P(Checks, AFailedReadIsSaidAsOneNeverAsAWrongItem) {
  for (const char* id : {"R1", "R2", "R3", "R4", "R5", "R6", "R7"}) {
    s->item(id, std::string("Ready ") + id);
    s->unit(id, 1, "1", "10", "15");
  }
  s->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('R7', '6281000000017')");
  for (const char* table : {"Items", "Items_units", "LUnit", "Items_Barcode"})
    s->exec(std::string("ALTER TABLE ") + table + " RENAME TO " + table + "_away");
  auto field = [&](const char* item, const char* unit) -> db::Dataset& {
    set(item, unit);
    return line;
  };
  struct Case {
    const char* what;
    std::function<void()> check;
  };
  std::string found;
  const std::vector<Case> cases = {
      {"item", [] { CheckItemId("R1", true); }},
      {"for sale", [&] { CheckCanSell(field("R2", "1").FieldByName("Item_id"), true); }},
      {"to buy", [&] { CheckCanBuy(field("R3", "1").FieldByName("Item_id"), true); }},
      {"line item", [&] {
         db::Dataset& l = field("R4", "1");
         CheckLineItem(l.FieldByName("Item_id"), &l.FieldByName("Unit_id"), TItemUse::Sell, true);
       }},
      {"unit", [&] {
         db::Dataset& l = field("R5", "1");
         CheckItemUnit(l.FieldByName("Item_id"), l.FieldByName("Unit_id"), true);
       }},
      {"balance", [&] { stock().GetCurItemQty("R6", 1); }},
      {"barcode", [&] { FindItemByBarcode({}, "6281000000017", false, found); }},
  };
  for (const bool arabic : {false, true}) {
    module->RTL = arabic;
    t->session().setRtl(arabic);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (arabic ? " in Arabic" : " in English"));
      const size_t before = errors().size();
      EXPECT_FALSE(event(c.check)) << "the event goes no further than the failed read";
      const auto e = errors();
      ASSERT_EQ(e.size(), before + 1);
      EXPECT_EQ(e.back(), arabic ? "تعذر فتح البيانات: رفضت قاعدة البيانات الطلب. التفاصيل في سجل البرنامج."
                                 : "The data could not be opened: the database refused the request. The details are "
                                   "in the program's log.");
    }
  }
  // The database answers again: the same checks pass.
  for (const char* table : {"Items", "Items_units", "LUnit", "Items_Barcode"})
    s->exec(std::string("ALTER TABLE ") + table + "_away RENAME TO " + table);
  module->RTL = false;
  t->session().setRtl(false);
  const size_t before = errors().size();
  EXPECT_TRUE(event([&] {
    EXPECT_TRUE(CheckItemId("R1", true));
    EXPECT_TRUE(CheckCanSell(field("R2", "1").FieldByName("Item_id"), true));
    db::Dataset& l = field("R5", "1");
    EXPECT_TRUE(CheckItemUnit(l.FieldByName("Item_id"), l.FieldByName("Unit_id"), true));
    FindItemByBarcode({}, "6281000000017", false, found);
  }));
  EXPECT_EQ(found, "R7");
  EXPECT_EQ(errors().size(), before);
}

STOCK_ENGINES(Checks);

// The session's connection to PostgreSQL is cut while a till scans, as when the server stops:
// the scan says the data could not be read, never "Incorrect item number.", and once the
// server takes connections again the next scan finds the item on a new connection.
class LostServer : public SessionTest {};

TEST_P(LostServer, AScanWhileTheServerIsAwayIsADatabaseFailure) {
  if (GetParam() != db::Kind::Postgres) GTEST_SKIP() << "a connection to a server";
  s->item("P1", "Paracetamol");
  const auto pid = s->conn().query("SELECT pg_backend_pid()").scalar().AsInteger();
  auto other = database->connect();
  ASSERT_TRUE(other->query("SELECT pg_terminate_backend(?)", {pid}).ok);
  std::vector<std::string> errors;
  EXPECT_FALSE(event([] { CheckItemId("P1", true); }));
  for (const auto& d : t->dialogs())
    if (d.kind == "error") errors.push_back(d.text);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].find("Incorrect item number"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("cannot be reached"), std::string::npos) << errors[0];
  EXPECT_TRUE(event([] { EXPECT_TRUE(CheckItemId("P1", true)); }));
}

STOCK_ENGINES(LostServer);

}  // namespace
}  // namespace stocktest
