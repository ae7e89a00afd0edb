// Add, take out and reserve on batch rows: what each movement leaves in Items_stock, what
// it refuses, and that a refusal leaves everything as it was.
#include <optional>
#include <string>
#include <vector>

#include "StockTestBase.h"
#include "support/ExpectBooksBalance.h"

namespace stocktest {
namespace {

using Movements = StockTest;

// Selects which of the three stock calls a step makes; the switch in TableOfMovements maps each
// value to its call.
enum class Op { Add, Out, Reserve };

// One call and what it must leave behind. The error may be left out, since it is compared only
// when ok is false.
struct Step {
  Step(Op o, const char* q, bool k, std::optional<StockRow> a, std::string e = {})
      : op(o), qty(q), ok(k), after(a), error(std::move(e)) {}
  Op op;
  const char* qty;
  bool ok;
  // An empty value means the row must not exist after the step.
  std::optional<StockRow> after;  // row (store 1, item A, batch 7, expiry 20261231) after the step
  std::string error;               // ErrorMsg after a refusal, whole
};

// The steps of a case run in order on the same row, so each expected row includes the effect of
// the steps before it.
struct MovementCase {
  const char* name;
  // Empty starts the case without a row. Only in and out are written from the seed; a booked
  // quantity given here would not reach the table.
  std::optional<StockRow> seed;
  std::vector<Step> steps;
};

// Builds an expected row from quantities in, out and booked. The balance is in minus out; booked
// is already counted in out, so it is not subtracted again.
StockRow R(const char* in, const char* out, const char* book = "0") { return {C(in), C(out), C(book)}; }

// The wording with its placeholders unfilled. The calls whose names end in an underscore return it
// like this, with the balance appended at the end.
const std::string kTemplateEn = "Balance of item (@1 - @2 ) is (@3) disallow operation to be completed. ";
const std::string kBalanceEn = "Balance of item (A - Aspirin ) is (@3) disallow operation to be completed. ";
// Fills the balance into the wording for item A and puts the call's tag on a line of its own,
// ended by CR LF. The text must match to the last character, including the space after the full
// stop.
std::string Refusal(const char* prefix, const char* balance) {
  std::string t = kBalanceEn;
  t.replace(t.find("@3"), 2, balance);
  return std::string(prefix) + "\r\n" + t;
}

TEST_P(Movements, TableOfMovements) {
  // Taking out or reserving from a missing row has its own wording, while a negative add to a
  // missing row is refused as a balance of 0.
  const std::string outNoRow = "[OuTfrxomStock]\r\nOut of stock for item.";
  const std::string out4 = Refusal("[OuTfrxomStock]", "4");
  const std::string add2 = Refusal("[AddToStock]", "2");
  const std::string reserve1 = Refusal("[ReserveStock]", "1");
  // The limit is that out may never exceed in. With 10 in and 8 out, adding -3 would leave 7 in
  // against 8 out and is refused, while -2 ends at 8 and 8. Reserving 3 with 10 in and 2 out
  // raises both out to 5 and booked to 3, and releasing it lowers both again.
  const std::vector<MovementCase> cases = {
      {"add creates the row", std::nullopt, {{Op::Add, "5", true, R("5", "0")}}},
      {"add grows the row", R("10", "6"), {{Op::Add, "2.5", true, R("12.5", "6")}}},
      {"reversal refused, then the smaller one passes",
       R("10", "8"),
       {{Op::Add, "-3", false, R("10", "8"), add2}, {Op::Add, "-2", true, R("8", "8")}}},
      {"reversal of a missing row refused", std::nullopt,
       {{Op::Add, "-1", false, std::nullopt, "[AddToStock]\r\nBalance of item (A - Aspirin ) is (0) disallow operation "
                                             "to be completed. "}}},
      {"take-out beyond the balance refused", R("10", "6"), {{Op::Out, "5", false, R("10", "6"), out4}}},
      {"take-out of the whole balance", R("10", "6"), {{Op::Out, "4", true, R("10", "10")}}},
      {"take-out from a missing row", std::nullopt, {{Op::Out, "1", false, std::nullopt, outNoRow}}},
      {"give-back lowers Qty_out", R("10", "6"), {{Op::Out, "-2", true, R("10", "4")}}},
      {"zero moves nothing", std::nullopt,
       {{Op::Add, "0", true, std::nullopt}, {Op::Out, "0", true, std::nullopt}, {Op::Reserve, "0", true, std::nullopt}}},
      {"reserve and release", R("10", "2"),
       {{Op::Reserve, "3", true, R("10", "5", "3")}, {Op::Reserve, "-3", true, R("10", "2", "0")}}},
      {"reserve beyond the balance refused", R("10", "9"),
       {{Op::Reserve, "2", false, R("10", "9"), reserve1}}},
      {"reserve from a missing row", std::nullopt,
       {{Op::Reserve, "2", false, std::nullopt, "[ReserveStock]\r\nOut of stock for item."}}},
      // Decimal quantities add up exactly on both engines (SQLite keeps them as floating).
      {"tenths sum exactly", R("0.3", "0"),
       {{Op::Out, "0.1", true, R("0.3", "0.1")},
        {Op::Out, "0.1", true, R("0.3", "0.2")},
        {Op::Out, "0.1", true, R("0.3", "0.3")},
        {Op::Out, "0.0001", false, R("0.3", "0.3"), Refusal("[OuTfrxomStock]", "0")}}},
  };
  // The refusal texts quote the item's name, so it must be the one written into kBalanceEn.
  s->item("A", "Aspirin");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases share one database and one key, so a row left by the previous case would change the
    // next one's balance.
    s->exec("DELETE FROM Items_stock");
    if (c.seed) s->stockRow(1, "A", 7, 20261231, c.seed->in.toString().c_str(), c.seed->out.toString().c_str());
    for (const auto& st : c.steps) {
      // Not every refusal sets the message, so text from an earlier step could otherwise pass for
      // this step's.
      stock().ErrorMsg = "";
      bool ok = false;
      switch (st.op) {
        // A cost of 0 means no cost is given, so this call moves quantities only.
        case Op::Add: ok = stock().DoAddToStock("1", "A", 7, 20261231, 1, C("1"), C(st.qty), C("0")); break;
        case Op::Out: ok = stock().DoOuTfrxomStock("1", "A", 7, 20261231, 1, C("1"), C(st.qty)); break;
        case Op::Reserve: ok = stock().DoReserveStock("1", "A", 7, 20261231, 1, C("1"), C(st.qty)); break;
      }
      EXPECT_EQ(ok, st.ok) << st.qty << " " << stock().ErrorMsg;
      // Compared after refusals too, where the expected row equals the one before the step.
      EXPECT_EQ(s->row(1, "A", 7, 20261231), st.after) << st.qty;
      if (!st.ok) {
        EXPECT_EQ(stock().ErrorMsg, st.error);
      }
    }
    EXPECT_FALSE(s->conn().inUnitOfWork()) << "a call outside an event commits its own unit";
  }
}

// Unit lines give the factor and then the last cost. A cost given for one unit is turned into a
// cost per base unit and then multiplied by the factor of each other unit.
TEST_P(Movements, APurchaseCostMovesTheLastCostOfEveryUnitByItsFactor) {
  s->item("A", "Aspirin");
  s->unit("A", 1, "1", "15");
  s->unit("A", 2, "12", "100");
  s->unit("A", 3, "4", "40");
  s->unit("A", 4, "0", "7");  // a unit without a factor keeps its cost
  ASSERT_TRUE(stock().DoAddToStock("1", "A", 0, 0, 1, C("1"), C("3"), C("0")));
  EXPECT_EQ(s->unitCost("A", 1), C("15")) << "no cost, nothing moves";
  EXPECT_EQ(s->unitCost("A", 2), C("100"));
  // The third step shows that rounding comes last: 47.2095 / 4 x 12 is 141.6285, whereas starting
  // from the rounded strip cost 11.8024 would give 141.6288.
  struct Step {
    int unit;
    const char* cost;
    const char *strip, *box12, *box4;  // by hand: cost / bought factor x factor, to 4 decimals
  } steps[] = {
      {1, "12.5", "12.5", "150", "50"},          // the last cost wins, even when lower
      {2, "126", "10.5", "126", "42"},           // 126 / 12 = 10.5 a strip
      {3, "47.2095", "11.8024", "141.6285", "47.2095"},  // 11.802375 rounds half up; 47.2095 x 3
      {3, "48.10", "12.025", "144.3", "48.10"},
  };
  // The steps build on each other, so each one must overwrite the costs the previous one left.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.cost);
    ASSERT_TRUE(stock().DoAddToStock("1", "A", 0, 0, st.unit, C("1"), C("3"), C(st.cost)));
    EXPECT_EQ(s->unitCost("A", 1), C(st.strip));
    EXPECT_EQ(s->unitCost("A", 2), C(st.box12));
    EXPECT_EQ(s->unitCost("A", 3), C(st.box4));
    EXPECT_EQ(s->unitCost("A", 4), C("7"));
  }
  // The recalculation's twin never writes a cost.
  ASSERT_TRUE(stock().DoAddToStock_("1", "A", 0, 0, C("3"), C("99")));
  // Still the cost of the last step, 48.10 / 4, although 99 was passed.
  EXPECT_EQ(s->unitCost("A", 1), C("12.025"));
  // Six additions of 3 make 18, whichever unit was named: the quantity is not multiplied by the
  // unit's factor, only the cost is converted.
  EXPECT_EQ(s->row(1, "A"), R("18", "0"));
}

// Fixture with one kit, K, made of 2 A and 3 B. Stock is left to each test, so the component that
// limits the kit can be chosen there.
class Kits : public StockTest {
 protected:
  void SetUp() override {
    StockTest::SetUp();
    // A skip raised in the base SetUp only returns from that function, so it has to be checked
    // before the database is used.
    if (IsSkipped()) return;
    s->item("A", "Aspirin");
    s->item("B", "Bandage");
    s->item("K", "First aid kit", true);
    s->part("K", "A", "2");
    s->part("K", "B", "3");
  }
};

TEST_P(Kits, BalanceIsTheWholeKitsTheComponentsAllow) {
  s->stockRow(1, "A", 0, 0, "9", "0");
  s->stockRow(1, "B", 0, 0, "7", "0");
  // Each component's balance is divided by its quantity per kit and rounded down, and the smallest
  // result is the kit's balance.
  EXPECT_EQ(stock().GetCurrentItemAmount("K", 1, 0, 0), C("2"));  // min(4.5 -> 4, 2.33 -> 2)
  s->exec("UPDATE Items_stock SET Qty_out = 9 WHERE Item_id = 'A'");
  EXPECT_EQ(stock().GetCurrentItemAmount("K", 1, 0, 0), C("0")) << "no A: no kit, whatever B holds";
  EXPECT_EQ(stock().GetCurrentItemAmount("K", 2, 0, 0), C("0")) << "no rows in that store";
}

TEST_P(Kits, TakeOutMovesComponentsOnly) {
  s->stockRow(1, "A", 5, 0, "20", "0");
  s->stockRow(1, "B", 5, 0, "20", "0");
  s->stockRow(1, "K", 5, 0, "1", "0");
  // Four kits take 4 x 2 = 8 of A and 4 x 3 = 12 of B. The kit's own row holds just 1, so the call
  // succeeds only because that row is not consulted.
  ASSERT_TRUE(stock().DoOuTfrxomStock("1", "K", 5, 0, 1, C("1"), C("4"))) << stock().ErrorMsg;
  EXPECT_EQ(s->row(1, "A", 5), R("20", "8"));
  EXPECT_EQ(s->row(1, "B", 5), R("20", "12"));
  EXPECT_EQ(s->row(1, "K", 5), R("1", "0")) << "the kit's own row is not touched";
  ASSERT_TRUE(stock().DoReserveStock("1", "K", 5, 0, 1, C("1"), C("1"))) << stock().ErrorMsg;
  // Reserving one kit books 2 of A and 3 of B and adds the same amounts to their out: 8 + 2 = 10
  // and 12 + 3 = 15.
  EXPECT_EQ(s->row(1, "A", 5), R("20", "10", "2"));
  EXPECT_EQ(s->row(1, "B", 5), R("20", "15", "3"));
}

TEST_P(Kits, RefusedComponentUndoesTheComponentsBeforeIt) {
  s->stockRow(1, "A", 0, 0, "20", "0");
  s->stockRow(1, "B", 0, 0, "5", "0");
  const std::string before = s->everything();
  // A can supply the 4 it needs and B cannot supply 6, so the refusal comes after a component has
  // already moved.
  EXPECT_FALSE(stock().DoOuTfrxomStock("1", "K", 0, 0, 1, C("1"), C("2")));  // needs 6 of B
  // A result of 0 from rfind with start 0 means the message begins with this text.
  EXPECT_EQ(stock().ErrorMsg.rfind("[OuTfrxomStock]\r\nBalance of item (B - Bandage ) is (5)", 0), 0u)
      << stock().ErrorMsg;
  EXPECT_EQ(s->everything(), before) << "A was taken first and must be back";
}

TEST_P(Kits, AddingAKitAddsComponentsWithoutTouchingTheirCosts) {
  s->unit("K", 1, "1", "0");
  s->unit("A", 1, "1", "4");
  s->unit("B", 1, "1", "6");
  // The cost of 50 belongs to the kit's own unit. It is not split over the components, whose costs
  // stay at 4 and 6.
  ASSERT_TRUE(stock().DoAddToStock("1", "K", 0, 0, 1, C("1"), C("2"), C("50"))) << stock().ErrorMsg;
  EXPECT_EQ(s->row(1, "K"), std::nullopt) << "a kit holds no stock of its own";
  EXPECT_EQ(s->row(1, "A"), R("4", "0"));
  EXPECT_EQ(s->row(1, "B"), R("6", "0"));
  EXPECT_EQ(s->unitCost("K", 1), C("50"));
  EXPECT_EQ(s->unitCost("A", 1), C("4"));
  EXPECT_EQ(s->unitCost("B", 1), C("6"));
}

// Without a new cost the kit still moves its components, and a reversal one component no
// longer holds leaves the components before it as they were.
TEST_P(Kits, AKitsReversalRefusedByAComponentMovesNothing) {
  ASSERT_TRUE(stock().DoAddToStock("1", "K", 0, 0, 1, C("1"), C("2"), C("0"))) << stock().ErrorMsg;
  EXPECT_EQ(s->row(1, "K"), std::nullopt);
  EXPECT_EQ(s->row(1, "A"), R("4", "0"));
  EXPECT_EQ(s->row(1, "B"), R("6", "0"));
  // B now has 6 in and 4 out, so 2 can be given back, while A could still give back all 4.
  s->exec("UPDATE Items_stock SET Qty_out = 4 WHERE Item_id = 'B'");
  // Taken after the direct update above, so the books check starts from a state that already
  // includes it.
  const books::Baseline baseline = books::TakeBaseline(s->conn());
  const std::string before = s->everything();
  // One kit back means 2 of A, which A can bear, and 3 of B, which it cannot; A's part must be
  // undone.
  EXPECT_FALSE(stock().DoAddToStock("1", "K", 0, 0, 1, C("1"), C("-1"), C("0")));  // B can give back 2, not 3
  EXPECT_EQ(stock().ErrorMsg, "[AddToStock]\r\nBalance of item (B - Bandage ) is (2) disallow operation to be "
                              "completed. ");
  EXPECT_EQ(s->everything(), before);
  ExpectBooksBalance(s->conn(), &baseline);
}

TEST_P(Kits, AKitThatContainsItselfIsRefusedNotFollowedForever) {
  // K contains A and A now contains K, so following the parts without a check would never end.
  s->part("A", "K", "1");
  s->exec("UPDATE Items SET Is_asm = 1 WHERE Item_id = 'A'");
  // Enough of B for the kit, so a shortage of B cannot be the reason for the refusal.
  s->stockRow(1, "B", 0, 0, "100", "0");
  const std::string before = s->everything();
  EXPECT_FALSE(stock().DoOuTfrxomStock("1", "K", 0, 0, 1, C("1"), C("1")));
  EXPECT_NE(stock().ErrorMsg.find("contain the kit itself"), std::string::npos) << stock().ErrorMsg;
  EXPECT_EQ(s->everything(), before);
  // The balance query must also come to an end on the loop, and it answers 0 instead of failing.
  EXPECT_EQ(stock().GetCurrentItemAmount("K", 1, 0, 0), C("0"));
}

TEST_P(Movements, CallsJoinTheCallersUnitOfWork) {
  s->item("A", "Aspirin");
  s->stockRow(1, "A", 0, 0, "10", "0");
  ASSERT_TRUE(s->conn().beginUnit());
  ASSERT_TRUE(stock().DoOuTfrxomStock("1", "A", 0, 0, 1, C("1"), C("4")));
  // 10 - 4 leaves 6, so 7 is refused while the caller's unit is still open.
  EXPECT_FALSE(stock().DoOuTfrxomStock("1", "A", 0, 0, 1, C("1"), C("7")));
  EXPECT_TRUE(s->conn().inUnitOfWork()) << "a refusal must not end the caller's unit";
  EXPECT_EQ(s->row(1, "A"), R("10", "4")) << "the refusal undid only itself";
  ASSERT_TRUE(s->conn().rollback());
  // The row itself was written before the unit began, so it survives the rollback with nothing
  // taken out.
  EXPECT_EQ(s->row(1, "A"), R("10", "0")) << "the caller's rollback takes the movement with it";
}

TEST_P(Movements, StoreTextThatIsNoNumberIsRefused) {
  s->item("A", "Aspirin");
  // The item exists, so the store text is the only thing that can be refused. It is rejected
  // whole, not read as store 1 from its leading digit.
  EXPECT_FALSE(stock().DoAddToStock("1 OR 1=1", "A", 0, 0, 1, C("1"), C("1"), C("0")));
  EXPECT_EQ(stock().ErrorMsg, "Incorrect store number: 1 OR 1=1");
  EXPECT_EQ(s->row(1, "A"), std::nullopt);
}

TEST_P(Movements, ItemValuesAreBound) {
  const std::string odd = "O'Brien; DROP TABLE Items_stock; --";
  // The quote and semicolon would end or break a statement built by joining text, so this id must
  // come through each call unchanged.
  s->item(odd, "Quote's item");
  ASSERT_TRUE(stock().DoAddToStock("1", odd, 0, 0, 1, C("1"), C("3"), C("0"))) << stock().ErrorMsg;
  // Asking for 5 when 3 are there forces a refusal, which also checks that the id and name appear
  // in the message as stored.
  EXPECT_FALSE(stock().DoOuTfrxomStock("1", odd, 0, 0, 1, C("1"), C("5")));
  EXPECT_EQ(stock().ErrorMsg, "[OuTfrxomStock]\r\nBalance of item (" + odd + " - Quote's item ) is (3) disallow "
                              "operation to be completed. ");
  EXPECT_EQ(stock().GetCurrentItemAmount(odd, 1, 0, 0), C("3"));
}

// A refusal of a line in a unit bigger than the base one says the balance in both; a line in
// the base unit, a unit the item lacks, and a kit's component keep the plain number.
TEST_P(Movements, BalanceRefusalsSayTheLinesUnit) {
  // The first column holds the unit number here, the same 1, 2 and 3 that the unit lines below
  // use.
  s->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'شريط', 'Strip'), (2, 'علبة', 'Box'), (3, 'كرتونة', '')");
  s->item("A", "Aspirin");
  s->item("K", "Kit", true);
  s->part("K", "A", "1");
  s->unit("A", 1, "1", "0");
  s->unit("A", 2, "10", "0");
  s->unit("A", 3, "100", "0");
  // The kit has a bigger unit of its own, so its plain number below is not just the result of a
  // missing unit.
  s->unit("K", 2, "10", "0");
  s->stockRow(1, "A", 0, 0, "85", "0");
  const books::Baseline baseline = books::TakeBaseline(s->conn());
  // The balance is divided by the line's factor for the first figure: 85 / 10 = 8.5 and 85 / 100 =
  // 0.85.
  struct Case {
    const char* item;
    int unit;
    std::string balance;
  } cases[] = {
      {"A", 2, "8.5 Box = 85 Strip"},
      {"A", 3, "0.85 كرتونة = 85 Strip"},  // a unit without an English name takes the Arabic one
      {"A", 1, "85"},
      {"A", 9, "85"},
      {"K", 2, "85"},  // the refusal names the component, whose balance is in its own units
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.balance);
    // The 90 is in base units whatever unit is named, so it exceeds the 85 in each case; for K it
    // means 90 of A.
    EXPECT_FALSE(stock().DoOuTfrxomStock("1", c.item, 0, 0, c.unit, C("1"), C("90")));
    EXPECT_EQ(stock().ErrorMsg, "[OuTfrxomStock]\r\nBalance of item (A - Aspirin ) is (" + c.balance +
                                    ") disallow operation to be completed. ");
  }
  // The unit is the line's only while its movement runs.
  EXPECT_FALSE(stock().DoOuTfrxomStock_("1", "A", 0, 0, C("90")));
  // The last call before this one named unit 2. If that unit were kept, the balance here would be
  // worded in it instead of as a plain 85.
  EXPECT_EQ(stock().ErrorMsg, "[OuTfrxomStock]\r\n" + kTemplateEn + "85");
  EXPECT_EQ(s->row(1, "A"), R("85", "0"));
  ExpectBooksBalance(s->conn(), &baseline);
}

// Besides their shorter texts, these calls differ in what they do to ErrorMsg when the row is
// missing, so a caller cannot rely on the message alone and must use the returned value.
TEST_P(Movements, TerseTwinsWordTheirRefusalsForTheRecalculation) {
  s->item("A", "Aspirin");
  s->stockRow(1, "A", 0, 0, "10", "6");
  stock().ErrorMsg = "earlier";
  EXPECT_FALSE(stock().DoOuTfrxomStock_("1", "A", 0, 1, C("1")));  // no such row
  // With no row, the take-out returns false and leaves the earlier message standing.
  EXPECT_EQ(stock().ErrorMsg, "earlier");
  EXPECT_FALSE(stock().DoOuTfrxomStock_("1", "A", 0, 0, C("5")));
  EXPECT_EQ(stock().ErrorMsg, "[OuTfrxomStock]\r\n" + kTemplateEn + "4");
  EXPECT_FALSE(stock().DoAddToStock_("1", "A", 0, 0, C("-5"), C("0")));
  EXPECT_EQ(stock().ErrorMsg, "[AddToStock]\r\n" + kTemplateEn + "4");
  EXPECT_FALSE(stock().DoReserveStock_("1", "A", 0, 0, C("5")));
  // Reserving has its own sentence here instead of the shared template, with the same balance of
  // 10 - 6 = 4.
  EXPECT_EQ(stock().ErrorMsg, "[ReserveStock]\r\nCan't make this operation.Current item amount is : 4");
  EXPECT_FALSE(stock().DoReserveStock_("1", "A", 0, 1, C("1")));
  // Unlike the take-out, reserving from a missing row overwrites the message, but with the tag
  // alone.
  EXPECT_EQ(stock().ErrorMsg, "[ReserveStock]\r\n");
  EXPECT_EQ(s->row(1, "A"), R("10", "6"));
}

STOCK_ENGINES(Movements);
STOCK_ENGINES(Kits);

}  // namespace
}  // namespace stocktest
