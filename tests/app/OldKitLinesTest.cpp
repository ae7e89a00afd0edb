// Kit lines sold before kit lines kept what their parts took: after the upgrade each recorded
// part costs what the line was sold at, so repricing, returning and cancelling the return of
// an old line read its real cost, never 0, and cancelling them moves back what they moved. The database is made old either way a pharmacy
// may hold it: without the parts' record at all, or with it written at cost 0 by the previous
// upgrade. Every figure is worked by hand; every test ends with the books check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SoldKitLineTest.h"
#include "foundation/schema/SchemaUpgrade.h"
#include "foundation/schema/SchemaVersion.h"

namespace docstest {
namespace {

// GAUZ, a gauze pad (its Piece, last cost 1.20), and IOD, iodine (last cost 3.12), each kept
// in batch 3 expiring 2027-12-31 (4 pads, 20 bottles) and the pads also without a batch (48);
// DRS, a dressing set of 2 pads and 1 iodine, sells at 8.00. Store 1, customer 1.
class OldKitLinesTest : public SoldKitLineTest {
 protected:
  void SetUp() override {
    SoldKitLineTest::SetUp();
    if (!ready()) return;
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece')");
    seed->item("GAUZ", "Gauze pad", false, "شاش طبي");
    seed->unit("GAUZ", 1, "1", "1.20", "2.50");
    seed->item("IOD", "Iodine", false, "يود");
    seed->unit("IOD", 1, "1", "3.12", "6");
    seed->item("DRS", "Dressing set", true, "طقم ضماد");
    seed->unit("DRS", 1, "1", "0", "8");
    seed->part("DRS", "GAUZ", "2");
    seed->part("DRS", "IOD", "1");
    seed->stockRow(1, "GAUZ", 3, kExp, "4", "0");
    seed->stockRow(1, "GAUZ", 0, 0, "48", "0");
    seed->stockRow(1, "IOD", 3, kExp, "20", "0");
    startSession();
  }

  // The database as the previous version left it: its kit lines without their parts'
  // record, or with the record its upgrade wrote, every part at cost 0. The old line names
  // the batch its parts left.
  void madeOld(bool recordedAtZero, int invoice) {
    db::Connection& c = seed->conn();
    const auto run = [&](const std::string& sql, const db::Params& p = {}) {
      ASSERT_TRUE(c.exec(sql, p).ok) << sql << ": " << c.lastError();
    };
    run("UPDATE Trans_b SET Batch_id = 3, Exp_date = ? WHERE Trans_type = 7 AND Trans_id = ? AND Item_id = 'DRS'",
        {kExp, invoice});
    run(recordedAtZero ? "UPDATE Trans_kit_parts SET Cost = 0" : "DROP TABLE Trans_kit_parts");
    ASSERT_TRUE(schema::SaveSettingText(c, schema::kVersionSettingId, "Version", schema::kSchemaVersion));
    ASSERT_TRUE(schema::SaveSettingText(c, schema::kDataVersionSettingId, schema::kDataVersionSettingName,
                                        recordedAtZero ? "2" : "1"));
    ASSERT_TRUE(c.commit()) << c.lastError();
  }

  static constexpr int kExp = 20271231;
};

// 2 sets sold at 8.00 take 4 pads and 2 iodine of batch 3: 4 x 1.20 + 2 x 3.12 = 11.04, profit
// 16.00 - 11.04 = 4.96. The pads' last cost becomes 1.50 and the iodine's 3.90 (a set 6.90),
// then the database is made old and upgraded: the line was sold at 11.04 where its parts cost
// 13.80 now, so each part gets 11.04 / 13.80 = 0.8 of its cost, pads 1.20 and iodine 3.12
// (4 x 1.20 + 2 x 3.12 = 11.04 again). Repriced at 8.50 the line earns 17.00 - 11.04 = 5.96
// (not 17.00 over parts at 0, nor 17.00 - 13.80 = 3.20). One set returned brings 2 pads and 1
// iodine back into batch 3 at 1.20 and 3.12; a set sold again takes those 2 pads, so
// cancelling the return is refused naming batch 3, which holds 0, though the store holds 48
// pads. Once the set sold again is cancelled, the return's cancel and the old invoice's give
// batch 3 back exactly what they moved.
TEST_P(OldKitLinesTest, AnOldKitLineCostsWhatItWasSoldAtAfterTheUpgrade) {
  for (const bool recordedAtZero : {false, true}) {
    SCOPED_TRACE(recordedAtZero ? "upgraded before with its parts at 0" : "upgraded from before kit parts were kept");
    TSalesInvoice* sale = salesInvoice();
    ASSERT_NE(sale, nullptr);
    ASSERT_TRUE(one->addLine(*sale, "DRS", "2", "8")) << one->lastMessage();
    const int invoice = sale->CurrentKey().Trans_id;
    closeAndSayNo(*sale);
    expectMoneyRows("SELECT Qty, Cost, Profit FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ?", {invoice},
                    {{"2", "8", "4.96"}});
    seed->exec("UPDATE Items_units SET Cost = 1.50 WHERE Item_id = 'GAUZ'");
    seed->exec("UPDATE Items_units SET Cost = 3.90 WHERE Item_id = 'IOD'");

    madeOld(recordedAtZero, invoice);
    const schema::UpgradeResult up = schema::RunSchemaUpgrade(seed->conn());
    ASSERT_TRUE(up.outcome.ok) << up.outcome.english;
    EXPECT_TRUE(up.changed);
    ASSERT_TRUE(seed->conn().commit()) << seed->conn().lastError();
    EXPECT_EQ(parts(7, invoice), "GAUZ 3 0 4 @ 1.2 | IOD 3 0 2 @ 3.12 | ");
    booksCheck.Expect();

    reprice(invoice, "8.50");
    expectMoneyRows("SELECT Qty, Cost, Profit FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ?", {invoice},
                    {{"2", "8.5", "5.96"}});
    booksCheck.Expect();

    const int back = returnLine(invoice, "1");
    ASSERT_GT(back, 0) << one->lastMessage();
    EXPECT_EQ(parts(8, back), "GAUZ 3 2 0 @ 1.2 | IOD 3 1 0 @ 3.12 | ");
    expectMoneyRows("SELECT Profit FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ?", {invoice}, {{"5.96"}});
    booksCheck.Expect();

    // A set sold again takes the 2 pads that came back, batch 3 expiring first.
    TSalesInvoice* again = salesInvoice();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(one->addLine(*again, "DRS", "1", "8")) << one->lastMessage();
    const int resold = again->CurrentKey().Trans_id;
    closeAndSayNo(*again);
    EXPECT_EQ(seed->row(1, "GAUZ", 3, kExp), (stocktest::StockRow{C("6"), C("6"), C("0")}));
    EXPECT_EQ(seed->row(1, "GAUZ", 0, 0), (stocktest::StockRow{C("48"), C("0"), C("0")}));

    const std::string before = seed->everything();
    for (const bool arabic : {false, true}) {
      SCOPED_TRACE(arabic ? "Arabic" : "English");
      one->module->RTL = arabic;
      one->t->session().setRtl(arabic);
      TSalesReject* f = one->open<TSalesReject>(true);
      ASSERT_NE(f, nullptr);
      ASSERT_TRUE(one->event([&] {
        if (f->Header().IsEditing()) f->Header().Cancel();
        ASSERT_TRUE(f->GotoKey({1, 8, back}));
      }));
      one->event([&] { f->DeleteDocument(); });
      one->t->answerLast(ui::mrYes);
      EXPECT_EQ(one->lastMessage(),
                arabic ? "المكونات التي أعادها هذا المرتجع من الصنف (GAUZ - شاش طبي) دخلت تشغيلته 3 (تنتهي صلاحيتها "
                         "2027-12-31)، وفيها الآن 0 قطعة: بيعت أو نُقلت منها بعد ذلك، فلا يمكن للمرتجع أن يعيدها."
                       : "The parts this return brought back of item (GAUZ - Gauze pad) went into its batch 3 "
                         "(expiring 31-12-2027), which now holds 0 Piece: they have been sold or moved since, so the "
                         "return cannot give them back.");
      closeAndSayNo(*f);
    }
    one->module->RTL = false;
    one->t->session().setRtl(false);
    EXPECT_EQ(seed->everything(), before) << "nothing of the refused cancel stays";
    EXPECT_EQ(one->scalar("SELECT Deleted FROM Trans_a WHERE Trans_type = 8 AND Trans_ID = ?", {back}).AsInteger(), 0);
    booksCheck.Expect();

    // The set sold again cancelled gives its 2 pads back to batch 3; the return's cancel then
    // takes them and the iodine out again, and the old invoice's cancel gives back all it
    // took: batch 3 holds its 4 pads and 20 iodine as before the sale, its line's parts gone.
    struct Undo {
      const char* name;
      std::function<bool()> cancel;
      stocktest::StockRow pads, iodine;
    };
    for (const Undo& u : {Undo{"the set sold again cancelled", [&] { return cancelInvoice(resold); },
                               {C("6"), C("4"), C("0")}, {C("21"), C("2"), C("0")}},
                          Undo{"the return cancelled", [&] { return cancelReturn(back); }, {C("4"), C("4"), C("0")},
                               {C("20"), C("2"), C("0")}},
                          Undo{"the old invoice cancelled", [&] { return cancelInvoice(invoice); },
                               {C("4"), C("0"), C("0")}, {C("20"), C("0"), C("0")}}}) {
      SCOPED_TRACE(u.name);
      ASSERT_TRUE(u.cancel()) << one->lastMessage();
      EXPECT_EQ(seed->row(1, "GAUZ", 3, kExp), u.pads);
      EXPECT_EQ(seed->row(1, "IOD", 3, kExp), u.iodine);
      EXPECT_EQ(seed->row(1, "GAUZ", 0, 0), (stocktest::StockRow{C("48"), C("0"), C("0")}));
      booksCheck.Expect();
    }
    EXPECT_EQ(parts(7, invoice), "");
    EXPECT_EQ(parts(8, back), "");

    // The next run starts from the costs as they were.
    seed->exec("UPDATE Items_units SET Cost = 1.20 WHERE Item_id = 'GAUZ'");
    seed->exec("UPDATE Items_units SET Cost = 3.12 WHERE Item_id = 'IOD'");
  }
}


// The oldest versions kept no margin on a line: the invoice stored its profit as Qty x (Price -
// Cost - Disc_a) over a Cost that is already the net price, which is the second discount (0
// without one), the cash invoice and the till the whole net. Such a line says nothing of what
// its stock cost, so after the upgrade its kit's parts and its plain stock cost what their
// batches cost: 2 sets at 8.00 took 4 pads and 2 iodine, 4 x 1.20 + 2 x 3.12 = 11.04 (not the
// 16.00 they were sold at), repriced at 8.50 they earn 17.00 - 11.04 = 5.96; 10 pads at 2.50
// cost 10 x 1.20 = 12.00, repriced at 3.00 they earn 30.00 - 12.00 = 18.00 (not 30.00 - 25.00
// = 5.00, nor 30.00 over a cost of 0). With a second discount of 0.50 a unit the sets are
// sold at 7.50 and the pads at 2.00, the old profit 2 x 0.50 = 1.00 and 10 x 0.50 = 5.00;
// repriced they are 8.00 and 2.50 net, earning 16.00 - 11.04 = 4.96 and 25.00 - 12.00 = 13.00
// (not 25.00 - (20.00 - 5.00) = 10.00, nor the sets' parts costed at the 14.00 of 15.00 - 1.00).
TEST_P(OldKitLinesTest, ALineOfAnOlderVersionThatKeptNoMarginCostsWhatItsBatchesCost) {
  using Rows = std::vector<std::vector<const char*>>;
  struct Stored {
    const char* name;
    const char* secondDiscount;
    const char* profit;
    Rows sold, repriced;
  } const cases[] = {
      {"an invoice's profit of 0", "0", "0", {{"2", "8", "4.96"}, {"10", "2.5", "13"}},
       {{"2", "8.5", "5.96"}, {"10", "3", "18"}}},
      {"a cash invoice's profit of the whole net", "0", "Qty * (Price - Disc_a)",
       {{"2", "8", "4.96"}, {"10", "2.5", "13"}}, {{"2", "8.5", "5.96"}, {"10", "3", "18"}}},
      {"an invoice's profit of its second discount", "0.50", "Qty * Disc_a_2",
       {{"2", "7.5", "3.96"}, {"10", "2", "8"}}, {{"2", "8", "4.96"}, {"10", "2.5", "13"}}}};
  for (const Stored& c : cases) {
    SCOPED_TRACE(c.name);
    TSalesInvoice* sale = salesInvoice();
    ASSERT_NE(sale, nullptr);
    ASSERT_TRUE(one->addLine(*sale, "DRS", "2", "8")) << one->lastMessage();
    ASSERT_TRUE(one->addLine(*sale, "GAUZ", "10", "2.50")) << one->lastMessage();
    const int invoice = sale->CurrentKey().Trans_id;
    closeAndSayNo(*sale);
    retype(invoice, "Disc_a_2", c.secondDiscount);
    retype(invoice, "Disc_a_2", c.secondDiscount, 1);
    const std::string lines = "SELECT Qty, Cost, Profit FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ? ORDER BY Row_id";
    expectMoneyRows(lines, {invoice}, c.sold);
    booksCheck.Expect();

    seed->exec(std::string("UPDATE Trans_b SET Profit = ") + c.profit + " WHERE Trans_type = 7 AND Trans_id = " +
               std::to_string(invoice));
    madeOld(false, invoice);
    const schema::UpgradeResult up = schema::RunSchemaUpgrade(seed->conn());
    ASSERT_TRUE(up.outcome.ok) << up.outcome.english;
    ASSERT_TRUE(seed->conn().commit()) << seed->conn().lastError();
    EXPECT_EQ(parts(7, invoice), "GAUZ 3 0 4 @ 1.2 | IOD 3 0 2 @ 3.12 | ");
    booksCheck.Expect();

    reprice(invoice, "8.50");
    reprice(invoice, "3", 1);
    expectMoneyRows(lines, {invoice}, c.repriced);
    booksCheck.Expect();

    // One set returned brings its parts back at what they left at; the return cancelled
    // takes them out again.
    const int back = returnLine(invoice, "1");
    ASSERT_GT(back, 0) << one->lastMessage();
    EXPECT_EQ(parts(8, back), "GAUZ 3 2 0 @ 1.2 | IOD 3 1 0 @ 3.12 | ");
    expectMoneyRows(lines, {invoice}, c.repriced);
    booksCheck.Expect();
    ASSERT_TRUE(cancelReturn(back)) << one->lastMessage();
    EXPECT_EQ(parts(8, back), "");
    booksCheck.Expect();

    ASSERT_TRUE(cancelInvoice(invoice)) << one->lastMessage();
    EXPECT_EQ(seed->row(1, "GAUZ", 3, kExp), (stocktest::StockRow{C("4"), C("0"), C("0")}));
    EXPECT_EQ(seed->row(1, "GAUZ", 0, 0), (stocktest::StockRow{C("48"), C("0"), C("0")}));
    EXPECT_EQ(seed->row(1, "IOD", 3, kExp), (stocktest::StockRow{C("20"), C("0"), C("0")}));
    booksCheck.Expect();
  }
}

DOCUMENT_ENGINES(OldKitLinesTest);

}  // namespace
}  // namespace docstest
