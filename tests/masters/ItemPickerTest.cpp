// The item picker: its flags, the list of the typed beginning of a name (literal, Latin
// case ignored, on both engines), Sort, the list of a caller's condition (the items of a
// shared barcode), OK on an empty list, and the barcode lookup that opens it.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "engines/stock/ItemChecks.h"
#include "masters/ItemPicker.h"
#include "platform/db/AnswerLimit.h"
#include "platform/ui/controls/PopupMenu.h"
#include "support/Patience.h"

namespace masterstest {
namespace {

// Drives the item picker on SQLite and Postgres, from opening it with flags or a caller's
// condition to the item code handed back. The ItemPick fixture stores eight items whose names and
// properties the tests count on, and its show method gathers what the picker answers. Typing in
// xUnitName or choosing a sort from the menu fills the list, the tests read it through Rows, and
// OK, Enter or a double click picks the current row. The barcode and hook tests open the picker by
// their own routes, with callbacks that receive only the item code.
struct ItemAnswer {
  int result = 0;
  std::string item;
};

class ItemPick : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    // A skip in the base SetUp returns from that function only, so it has to be checked here
    // before a session is made.
    if (IsSkipped()) return;
    s = std::make_unique<MasterSession>(GetParam());
    if (!s->available()) GTEST_SKIP();
    // Pa...: simple, buyable and sellable in every combination; Pk...: kits.
    s->exec(
        "Insert Into Items (Item_id, Name_a, Name_e, Unit_id, Is_asm, Can_buy, Can_sell) Values"
        " ('S11', 'بنادول', 'Panadol', 1, 0, 1, 1), ('S10', 'بنادول أطفال', 'Panadol kids', 1, 0, 1, 0),"
        " ('S01', 'بنادول إكسترا', 'panadol extra', 1, 0, 0, 1), ('S00', 'بنسلين', 'Penicillin', 1, 0, 0, 0),"
        " ('K11', 'بنادول عرض', 'Panadol pack', 1, 1, 1, 1), ('K00', 'بنادول هدية', 'Panadol gift', 1, 1, 0, 0),"
        " ('P%', 'نسبة', 'P%_*x', 1, 0, 1, 1), ('Z1', 'زنك', 'Zinc', 1, 0, 1, 1)");
  }
  // Cancel calls back as well, so answers grows by one for every picker closed by a button,
  // whatever the result.
  TUniFormSelectItem* show(unsigned flags) {
    s->t().run([&] { ShowSelectItem([this](TUniFormSelectItem& p, int r) { answers.push_back({r, p.SelItem_id}); }, flags); });
    return s->form<TUniFormSelectItem>();
  }
  // Sorted here so that comparisons don't depend on the order of the list. A picker that has not
  // listed anything yet has no active rows, which counts as empty.
  std::vector<std::string> ids(TUniFormSelectItem& p) {
    if (!p.Rows() || !p.Rows()->Active()) return {};
    auto v = Column(*p.Rows(), "Item_id");
    std::sort(v.begin(), v.end());
    return v;
  }
  // Held by pointer so that SetUp can skip before making it and the Arabic test can replace it.
  std::unique_ptr<MasterSession> s;
  std::vector<ItemAnswer> answers;
};

TEST_P(ItemPick, TheFlagsRestrictTheTypedListAndBit0WinsOverBit1) {
  // Five seeded names begin with Pana. Bit 1 keeps simple items, 2 kits, 4 those that can be
  // bought, 8 those that can be sold. Flags 5 join 1 and 4: of S01, S10 and S11 only the last two
  // can be bought. Flags 3 give the same list as 1.
  struct Case {
    unsigned flags;
    std::vector<std::string> ids;
  } cases[] = {{0, {"K00", "K11", "S01", "S10", "S11"}}, {1, {"S01", "S10", "S11"}}, {2, {"K00", "K11"}},
               {3, {"S01", "S10", "S11"}},               {4, {"K11", "S10", "S11"}}, {5, {"S10", "S11"}},
               {8, {"K11", "S01", "S11"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    TUniFormSelectItem* p = show(c.flags);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(ids(*p).empty()) << "nothing listed before typing";
    // Upper case on purpose: it must also find "panadol extra", which is stored in lower case.
    s->t().setText(*p, "xUnitName", "PANA");
    EXPECT_EQ(ids(*p), c.ids);
    s->t().click(*p, "btnCancel");
  }
}

TEST_P(ItemPick, TypingNarrowsLiterallyClearingEmptiesAndSortListsEveryItemTheFlagsPass) {
  // Flags 4 keep only items that can be bought, so K00, S01 and S00 stay out of every list below.
  TUniFormSelectItem* p = show(4);
  ASSERT_NE(p, nullptr);
  s->t().setText(*p, "xUnitName", "p");
  EXPECT_EQ(ids(*p), (std::vector<std::string>{"K11", "P%", "S10", "S11"}));
  s->t().setText(*p, "xUnitName", "Panadol k");
  EXPECT_EQ(ids(*p), std::vector<std::string>{"S10"});
  // Shorter than the text before it, so the list has to grow again; filtering the single row left
  // by "Panadol k" would miss K11 and S11.
  s->t().setText(*p, "xUnitName", "Pan");
  EXPECT_EQ(ids(*p), (std::vector<std::string>{"K11", "S10", "S11"})) << "the list of the newest text";
  // As a pattern, "P%" would also list the Panadol items; only the name P%_*x begins with these
  // characters.
  for (const char* literal : {"P%", "P%_*"}) {
    s->t().setText(*p, "xUnitName", literal);
    EXPECT_EQ(ids(*p), std::vector<std::string>{"P%"}) << literal;
  }
  // Each of these would match some stored name if _, * or % were a wildcard.
  for (const char* literal : {"P_", "P*x", "%a"}) {
    s->t().setText(*p, "xUnitName", literal);
    EXPECT_TRUE(ids(*p).empty()) << literal << " is no wildcard here";
  }
  s->t().setText(*p, "xUnitName", "");
  EXPECT_TRUE(ids(*p).empty());
  s->t().setText(*p, "xUnitName", "Zi");
  // Menu item 1 sorts by name and item 0 by number. The sorted list drops the typed "Zi" but keeps
  // the flags, hence five items and not one or eight.
  s->t().run([&] { p->Menu->items()[1]->OnClick(); });
  EXPECT_EQ(Column(*p->Rows(), "Name_e"),
            (std::vector<std::string>{"P%_*x", "Panadol", "Panadol kids", "Panadol pack", "Zinc"}));
  // Makes S10 the current row, which is the one Enter in the grid returns.
  s->t().run([&] { p->Rows()->Locate("Item_id", db::Value("S10")); });
  s->t().key(*p, "G", "Enter");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].result, ui::mrOk);
  EXPECT_EQ(answers[0].item, "S10");
}

// A big pharmacy's items sorted by name or number, all of them, take longer to read than a
// person's key press may wait (here 50 ms for 30,000 items): Sort reads them under the long
// limit, every one in the order asked.
TEST_P(ItemPick, SortListsAWholeBigPharmacyPastAKeyPresssLimit) {
  // The SQL below repeats this number as a literal, so the two must change together.
  constexpr int kMany = 30000;
  // Codes rise while names fall: i = 1 gives M100001 with Medicine 199999, i = 30000 gives M130000
  // with Medicine 170000. The two sorts therefore yield opposite orders and can't be mistaken for
  // each other.
  s->exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) With Recursive n(i) As (Select 1 Union All Select "
          "i + 1 From n Where i < 30000) Select 'M' || (100000 + i), 'دواء ' || (200000 - i), 'Medicine ' || "
          "(200000 - i), 1 From n");
  TUniFormSelectItem* p = show(0);
  ASSERT_NE(p, nullptr);
  // The old limit is put back right after the two sorts. No ASSERT stands in between, because its
  // early return would leave the short limit in force.
  const auto before = db::EventAnswerLimit();
  db::SetEventAnswerLimit(testlimits::Patient(std::chrono::milliseconds(50)));
  const bool byName = s->t().run([&] { p->Menu->items()[1]->OnClick(); }).empty();
  const std::vector<std::string> names = p->Rows() ? Column(*p->Rows(), "Name_e") : std::vector<std::string>{};
  const bool byNumber = s->t().run([&] { p->Menu->items()[0]->OnClick(); }).empty();
  db::SetEventAnswerLimit(before);
  EXPECT_TRUE(byName);
  EXPECT_TRUE(byNumber);
  // The eight items of the test and the many; by name the many count down from the last one.
  ASSERT_EQ(names.size(), kMany + 8u);
  EXPECT_EQ(names.front(), "Medicine 170000");
  EXPECT_EQ(names[kMany - 1], "Medicine 199999");
  const std::vector<std::string> numbers = Column(*p->Rows(), "Item_id");
  ASSERT_EQ(numbers.size(), kMany + 8u);
  EXPECT_EQ(numbers.front(), "K00");
  EXPECT_EQ(numbers[2], "M100001");
  // K00 and K11 take places 0 and 1, so the M codes run from 2 to 30001, which is kMany + 1.
  EXPECT_EQ(numbers[kMany + 1], "M130000");
}

TEST_P(ItemPick, ArabicSessionsSearchTheArabicNames) {
  // Replaces the session made by SetUp; the lists below hold only the two items inserted here.
  s = std::make_unique<MasterSession>(GetParam(), Options{.arabic = true});
  s->exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('A1', 'بنادول', 'Panadol', 1),"
          " ('A2', 'بنسلين', 'Penicillin', 1)");
  TUniFormSelectItem* p = show(0);
  ASSERT_NE(p, nullptr);
  s->t().setText(*p, "xUnitName", "بن");
  EXPECT_EQ(ids(*p), (std::vector<std::string>{"A1", "A2"}));
  s->t().setText(*p, "xUnitName", "بنا");
  EXPECT_EQ(ids(*p), std::vector<std::string>{"A1"});
  s->t().setText(*p, "xUnitName", "Pan");
  EXPECT_TRUE(ids(*p).empty());
}

TEST_P(ItemPick, TheTypedWindowIsTheDatabasesOrderOfTheNameIgnoringCase) {
  // More matches than the window holds, in names whose order differs between the
  // characters' codes and a linguistic order (case, spaces, punctuation, accents, digits).
  const char* pieces[] = {"a", "B", " ", "-", "_", "\u00e9", "e", "1", "Z"};
  std::string values;
  // 40 more than the window holds, so the list must be cut, and a wrong order would show as
  // different names in it.
  for (int i = 0; i < TUniFormSelectItem::kTypedRows + 40; ++i) {
    std::string name = (i % 2) ? "Q" : "q";
    // Picks three pieces by the base 9 digits of i * 7 + 3. For i = 0 that is 3, 0, 0, giving
    // "q-aa0"; for i = 1 it is 10, giving "QBBa1". The number after the three pieces keeps the
    // names distinct even when case is ignored.
    for (int k = 0, v = i * 7 + 3; k < 3; ++k, v /= 9) name += pieces[v % 9];
    name += std::to_string(i);
    values += std::string(values.empty() ? "" : ",") + "('W" + std::to_string(i) + "', '" + name + "', '" + name +
              "', 1, 0, 1, 1)";
  }
  s->exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, Is_asm, Can_buy, Can_sell) Values " + values);
  const std::string order = GetParam() == Engine::Sqlite ? "Name_e COLLATE NOCASE" : "lower(Name_e)";
  // The database under test works out the expected window itself, so no order is written into the
  // test. The inner query sorts and cuts, the outer one joins the names; the W codes keep the
  // fixture's own items out.
  const std::string expected =
      s->scalar("Select " + std::string(GetParam() == Engine::Sqlite ? "group_concat(Name_e, '|')" : "string_agg(Name_e, '|')") +
                " From (Select Name_e From Items Where Item_id Like 'W%' Order By " + order + " Limit " +
                std::to_string(TUniFormSelectItem::kTypedRows) + ") x")
          .AsString();
  TUniFormSelectItem* p = show(0);
  ASSERT_NE(p, nullptr);
  s->t().setText(*p, "xUnitName", "q");
  ASSERT_TRUE(p->Rows() && p->Rows()->Active());
  std::string listed;
  for (const auto& n : Column(*p->Rows(), "Name_e")) listed += (listed.empty() ? "" : "|") + n;
  EXPECT_EQ(listed, expected);
}

TEST_P(ItemPick, OkOnAnEmptyListAnswersOneWithAnEmptyCode) {
  TUniFormSelectItem* p = show(0);
  ASSERT_NE(p, nullptr);
  s->t().setText(*p, "xUnitName", "Qq");
  s->t().click(*p, "btnFind");
  EXPECT_FALSE(s->answer(ui::mrOk, "x")) << "Find asks nothing";
  s->t().click(*p, "btnOk");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].result, ui::mrOk);
  // OK answers mrOk even with no row to pick, so a caller must be ready for an empty code.
  EXPECT_EQ(answers[0].item, "");
}

TEST_P(ItemPick, ASharedBarcodeListsExactlyItsItemsAlsoAfterSortingWithoutTheNameBox) {
  s->exec("Insert Into Items_Barcode (Item_ID, BarCode) Values ('S11', '622'), ('Z1', '999'), ('S00', 'x''1')");
  // The barcode is unique in this schema; a shared one comes from a database that allowed it.
  s->exec("Drop Index Item_barcode_Key_2");
  s->exec("Insert Into Items_Barcode (Item_ID, BarCode) Values ('K00', '622'), ('S01', '622')");
  // Starts with a text no lookup returns, so the first check proves that the call wrote the item.
  std::string item = "untouched";
  std::vector<std::string> picked;
  // Exactly one match is written straight to item and the callback is not used. With no match, or
  // with several, item is emptied; only several open the picker, whose answer comes later through
  // the callback.
  s->t().run([&] { FindItemByBarcode([&picked](const std::string& i) { picked.push_back(i); }, "999", true, item); });
  EXPECT_EQ(item, "Z1");
  s->t().run([&] { FindItemByBarcode([&picked](const std::string& i) { picked.push_back(i); }, "nope", true, item); });
  EXPECT_EQ(item, "");
  EXPECT_EQ(s->form<TUniFormSelectItem>(), nullptr);
  s->t().run([&] { FindItemByBarcode([&picked](const std::string& i) { picked.push_back(i); }, "622", true, item); });
  EXPECT_EQ(item, "");
  TUniFormSelectItem* p = s->form<TUniFormSelectItem>();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->findComponent("pnlName")->Visible);
  EXPECT_EQ(ids(*p), (std::vector<std::string>{"K00", "S01", "S11"}));
  // Sorting reads the list anew and must keep the barcode's condition, or all items would appear.
  s->t().run([&] { p->Menu->items()[0]->OnClick(); });
  EXPECT_EQ(Column(*p->Rows(), "Item_id"), (std::vector<std::string>{"K00", "S01", "S11"}));
  s->t().run([&] { p->Rows()->Locate("Item_id", db::Value("S01")); });
  s->t().dblclick(*p, "G");
  // A single entry also shows that the lookups of "999" and "nope" never called back.
  EXPECT_EQ(picked, std::vector<std::string>{"S01"});
}

TEST_P(ItemPick, AScreenOpeningItThroughTheStockEnginesHookTypesWithinItsCondition) {
  std::vector<std::string> picked;
  // The condition is joined to what is typed: the list is that of flag 8 above. Unlike the shared
  // barcode, this way in keeps the name box and lists nothing until something is typed.
  s->t().run([&] { ShowItemPicker("Items.Can_sell <> 0", {}, [&picked](const std::string& i) { picked.push_back(i); }); });
  TUniFormSelectItem* p = s->form<TUniFormSelectItem>();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->findComponent("pnlName")->Visible);
  EXPECT_TRUE(ids(*p).empty()) << "nothing listed before typing";
  s->t().setText(*p, "xUnitName", "pana");
  EXPECT_EQ(ids(*p), (std::vector<std::string>{"K11", "S01", "S11"}));
  s->t().run([&] { p->Rows()->Locate("Item_id", db::Value("S01")); });
  s->t().key(*p, "G", "Enter");
  EXPECT_EQ(picked, std::vector<std::string>{"S01"});
}

TEST_P(ItemPick, AnAnswerAfterTheUserChangedDoesNothing) {
  TUniFormSelectItem* p = show(0);
  ASSERT_NE(p, nullptr);
  s->t().setText(*p, "xUnitName", "Zi");
  // Zinc is already listed and OK would return it, so the missing answer is due to the change of
  // user alone.
  s->changeUser(7);
  s->t().click(*p, "btnOk");
  EXPECT_TRUE(answers.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, ItemPick, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
}  // namespace masterstest
