// What a strip costs when its batch was bought by the box, through the documents that take a
// batch's cost, on both engines: the till, the sales invoice and its return, the stocktaking
// sheet and the transfer; the value of stock bought by the box in the items' stock report,
// the stocktaking print and the expiring batches; an adjustment made from a stocktaking
// counted in boxes and strips, the items' stock in Totals against Detailed, and the cash
// invoice's line cost. Every figure is worked by hand; every test ends with the books check.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "PharmacyTest.h"
#include "foundation/routines/Dates.h"
#include "frame/dialogs/InvoicePickers.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "pos/PosInvoice.h"
#include "reports/kit/ReportKit.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/stock/Rep404.h"
#include "reports/stock/Rep406.h"
#include "reports/stock/Rep459.h"
#include "reports/stock/Rep472.h"
#include "sales/CashSale.h"
#include "sales/SalesInvoice.h"
#include "sales/SalesReject.h"
#include "stock/StockAdjust.h"
#include "stock/StockOut.h"
#include "stock/StockTaking.h"
#include "stock/StockTransfer.h"

namespace docstest {
namespace {

// The words of a printed text that follow the last place a label is printed, up to count.
std::vector<std::string> tokensAfter(const std::string& text, const std::string& label, std::size_t count) {
  std::vector<std::string> out;
  const std::size_t at = text.rfind(label);
  if (at == std::string::npos) return out;
  std::istringstream words(text.substr(at + label.size()));
  for (std::string w; out.size() < count && words >> w;) out.push_back(w);
  return out;
}

constexpr int kBatch = 7;
constexpr int kExp = 20301231;

// Item A: Strip (the base unit, last cost 0.90, price 1.45) and Box of 10 (10.00 / 14.50),
// with batches; stores 1 and 2, customer 1, vendor V100.
class CostByUnitTest : public PharmacyTest {
 protected:
  CostByUnitTest() : PharmacyTest(true) {}
  void SetUp() override {
    PharmacyTest::SetUp();
    if (!ready()) return;
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'شريط', 'Strip'), (2, 'علبة', 'Box')");
    seed->item("A", "Amoxicillin");
    seed->exec("UPDATE Items SET Use_date = 1 WHERE Item_id = 'A'");
    seed->unit("A", 1, "1", "0.90", "1.45");
    seed->unit("A", 2, "10", "10", "14.50");
    today = TodayIntDate();
    startSession();
    one->settings->UseExpireDate = true;
  }

  Currency unitCost(int unit) { return money("SELECT Cost FROM Items_units WHERE Item_id = 'A' AND Unit_id = ?", {unit}); }
  Currency batchLeft(int store = 1) {
    auto r = seed->row(store, "A", kBatch, kExp);
    return r ? r->in - r->out : Currency{};
  }

  // A purchase of boxes (or the unit given) of A of the batch at the cost given; a question
  // about the item's last cost is answered No. Its number.
  int purchase(const char* boxes, const char* cost, const std::string& item = "A", int batch = kBatch,
               int exp = kExp, int unit = 2) {
    return PharmacyTest::purchase(item, unit, boxes, cost, ui::mrNo, batch, exp);
  }
  // The sold line of the invoice returned, one strip, through the picker of sold lines.
  bool returnOne(int invoice) {
    TSalesReject* f = one->open<TSalesReject>(true);
    if (!f) return false;
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      f->CheckTypedInvoice(invoice);
      f->Header().Post();
    });
    if (one->t->messages().size() != shown) return false;
    if (!one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok()) return false;
    TSalesSelectItem* p = nullptr;
    for (ui::Form* x : one->t->session().forms())
      if (auto* i = dynamic_cast<TSalesSelectItem*>(x); i && !i->closed()) p = i;
    if (!p || !p->Rows()) return false;
    one->t->event(*p, "G", "gridrow", R"({"row":0})");
    if (!one->t->click(*p, "btnOk").ok()) return false;
    const int row = f->Lines().RecNo() - 1;
    one->t->event(*f, "G", "gridedit", "{\"row\":" + std::to_string(row) + R"(,"field":"Qty","value":"1"})");
    one->t->event(*f, "G", "gridpost");
    return one->t->messages().size() == shown && !f->Lines().IsEditing();
  }

  // A stocktaking of today in store 1 with the lines given (unit, count, batch), entered as
  // the screen takes them; its number, and its screen's totals at cost and at price.
  struct Counted {
    int number = 0;
    std::string totalCost, totalPrice;
    int adjustment = 0;  // the adjustment it was converted to
  };
  struct CountedLine {
    int unit;
    const char* qty;
    int batch;
    const char* item = "A";
  };
  // With adapt, the sheet is converted into an adjustment before its screen closes.
  Counted stocktaking(const std::vector<CountedLine>& lines, bool adapt = false) {
    Counted out;
    TStockTaking* sheet = one->open<TStockTaking>(true);
    EXPECT_NE(sheet, nullptr);
    if (!sheet) return out;
    EXPECT_TRUE(one->event([&] {
      db::Dataset& h = sheet->Header();
      if (!h.IsEditing()) h.Edit();
      h.FieldByName("Trans_date").setAsInteger(today);
      h.Post();
    })) << one->lastMessage();
    for (const CountedLine& c : lines) {
      EXPECT_TRUE(one->event([&] {
        db::Dataset& l = sheet->Lines();
        l.Append();
        l.FieldByName("Item_id").setAsString(c.item);
        l.FieldByName("Unit_id").setAsInteger(c.unit);
        l.FieldByName("Qty").setAsString(c.qty);
        l.FieldByName("Batch_id").setAsInteger(c.batch);
        l.FieldByName("Exp_date").setAsInteger(kExp);
        l.Post();
      })) << one->lastMessage();
    }
    out.number = sheet->CurrentKey().Trans_id;
    one->t->run([&] {
      out.totalCost = sheet->TotalPurchText();
      out.totalPrice = sheet->TotalSalesText();
    });
    if (adapt) {
      EXPECT_TRUE(one->event([&] { sheet->Convert(); })) << one->lastMessage();
      out.adjustment = static_cast<int>(
          one->scalar("SELECT V_Serial_id FROM Stock_a WHERE Trans_id = ?", {out.number}).AsInteger());
    }
    closeAndSayNo(*sheet);
    return out;
  }

  // Item T: the Tablet is its base unit (last cost 0.70, price 0.95), a Strip holds 10
  // (7.00 / 9.50) and a Box 30 (21.00 / 28.50). Batch 11 bought as 12 boxes at 21.00 (360
  // tablets, 0.70 each), batch 12 as 15 strips at 7.40 (150 tablets, 0.74 each).
  static constexpr int kBoxes = 11, kStrips = 12;
  void tabletsBoughtInBoxesAndStrips() {
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (3, 'قرص', 'Tablet')");
    seed->item("T", "Tabs");
    seed->exec("UPDATE Items SET Unit_id = 3, Use_date = 1 WHERE Item_id = 'T'");
    seed->unit("T", 3, "1", "0.70", "0.95");
    seed->unit("T", 1, "10", "7", "9.50");
    seed->unit("T", 2, "30", "21", "28.50");
    booksCheck.Start(*seed);
    ASSERT_GT(purchase("12", "21", "T", kBoxes, kExp, 2), 0);
    ASSERT_GT(purchase("15", "7.40", "T", kStrips, kExp, 1), 0);
    ASSERT_EQ(seed->row(1, "T", kBoxes, kExp)->in, C("360"));
    ASSERT_EQ(seed->row(1, "T", kStrips, kExp)->in, C("150"));
  }

  // Item K: the Capsule is its base unit (last cost 0.70, price 0.95), a Strip holds 14
  // (9.80 / 13.30) and a Box 28 (19.60 / 26.60). Batch 7 bought as 10 boxes at 18.80: 280
  // capsules, 188.00 paid. Kept without batches, the purchase makes 18.80 the box's last
  // cost (the capsule's 18.80 / 28 = 0.6714) and its capsules are batch 0.
  void capsulesBoughtInBoxesOf28(bool batched = true) {
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (5, 'كبسولة', 'Capsule'), (6, 'علبة 28', 'Box28')");
    seed->item("K", "Kapsules");
    seed->exec(std::string("UPDATE Items SET Unit_id = 5, Use_date = ") + (batched ? "1" : "0") + " WHERE Item_id = 'K'");
    seed->unit("K", 5, "1", "0.70", "0.95");
    seed->unit("K", 1, "14", "9.80", "13.30");
    seed->unit("K", 6, "28", "19.60", "26.60");
    booksCheck.Start(*seed);
    if (batched) {
      ASSERT_GT(purchase("10", "18.80", "K", kBatch, kExp, 6), 0);
    } else {
      ASSERT_GT(PharmacyTest::purchase("K", 6, "10", "18.80", ui::mrYes), 0);
    }
    ASSERT_EQ(seed->row(1, "K", batched ? kBatch : 0, batched ? kExp : 0)->in, C("280"));
  }
  // The items' stock of item in Totals or Detailed: each row's stock and value at cost, and
  // the printed text.
  std::pair<std::vector<std::string>, std::string> itemsStock(const std::string& item, bool detailed) {
    reportkit::ReportSession s(printing());
    EXPECT_TRUE(s.available());
    TRep406& rep = s.open<TRep406>();
    EXPECT_TRUE(s.t().change(rep, "C2", "true").ok());
    EXPECT_TRUE(s.t().setText(rep, "F2", item).ok());
    if (detailed) {
      EXPECT_TRUE(s.t().change(rep, "R2", "true").ok());
    }
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    EXPECT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    std::vector<std::string> values;
    if (const report::MemoryRowSource* rows = rep.Rows())
      for (int r = 0; r < rows->rowCount(); ++r)
        values.push_back(rows->text(r, rows->fieldIndex("Stock")) + " " + rows->text(r, rows->fieldIndex("CostValue")));
    return {values, run.text};
  }

  // Each line's "Total Purch." as the voucher's grid shows it.
  std::vector<Currency> shownAtCost(TDocumentScreen& f) {
    std::vector<Currency> out;
    one->event([&] {
      db::Dataset& l = f.Lines();
      for (l.First(); !l.Eof(); l.Next()) out.push_back(l.FieldByName("TotalPurch").AsCurrency());
    });
    return out;
  }
  // A new transfer from store 1 to store 2, its lines still to type.
  TStockTransfer* transferTo2() {
    TStockTransfer* move = one->open<TStockTransfer>(true);
    EXPECT_NE(move, nullptr);
    if (!move) return nullptr;
    EXPECT_TRUE(one->event([&] {
      db::Dataset& h = move->Header();
      if (!h.IsEditing()) h.Edit();
      h.FieldByName("TStore_id").setAsInteger(2);
      h.Post();
    })) << one->lastMessage();
    return move;
  }

  // A session of the prints and reports on this test's database.
  reportkit::SessionOptions printing() const {
    const stocktest::TestDatabase* d = database.get();
    return {.store = 1, .connect = [d] { return d->connect(); }};
  }

  int today = 0;
};

TEST_P(CostByUnitTest, EveryStripOfABatchBoughtByTheBoxCostsItsShareOfTheBox) {
  // 5 boxes at 10.00: owed 50.00; 50 strips of the batch; the strip's last cost moves from
  // 0.90 to its share of the box, 1.00.
  const int bought = purchase("5", "10");
  ASSERT_GT(bought, 0);
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = ?", {bought}), C("50"));
  EXPECT_EQ(money("SELECT SUM(Trans_credits) - SUM(Trans_debits) FROM Vendors_ledger WHERE Vendor_id = 1"), C("50"));
  EXPECT_EQ(batchLeft(), C("50"));
  EXPECT_EQ(unitCost(1), C("1"));
  EXPECT_EQ(unitCost(2), C("10"));

  // The till: the first, second and third strip, each at cost 1.00, profit 0.45; 4.35.
  TPosInvoice* pos = till();
  ASSERT_NE(pos, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(one->addLine(*pos, "A", "1", "1.45", kBatch)) << i << one->lastMessage();
  const int posId = pos->CurrentKey().Trans_id;
  const auto posLines = one->s.conn().query(
      "SELECT Cost, Profit FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = ? ORDER BY Row_id", {posId});
  ASSERT_TRUE(posLines.ok) << posLines.error;
  ASSERT_EQ(posLines.rows.size(), 3u);
  for (const auto& r : posLines.rows) {
    EXPECT_EQ(r[0].AsCurrency(), C("1"));
    EXPECT_EQ(r[1].AsCurrency(), C("0.45"));
  }
  EXPECT_EQ(pos->Lines().FieldByName("Cost").AsCurrency(), C("1")) << "the screen's last line";
  EXPECT_EQ(pos->Lines().FieldByName("Profit").AsCurrency(), C("0.45"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ?", {posId}), C("4.35"));
  EXPECT_EQ(batchLeft(), C("47"));
  closeAndSayNo(*pos);

  // The sales invoice to customer 1: three strips, profit 0.45 each; owed 4.35.
  TSalesInvoice* inv = salesInvoice();
  ASSERT_NE(inv, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(one->addLine(*inv, "A", "1", "1.45", kBatch)) << i << one->lastMessage();
  const int invId = inv->CurrentKey().Trans_id;
  const auto invLines = one->s.conn().query(
      "SELECT Profit FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ? ORDER BY Row_id", {invId});
  ASSERT_TRUE(invLines.ok) << invLines.error;
  ASSERT_EQ(invLines.rows.size(), 3u);
  for (const auto& r : invLines.rows) EXPECT_EQ(r[0].AsCurrency(), C("0.45"));
  EXPECT_EQ(inv->Lines().FieldByName("Profit").AsCurrency(), C("0.45"));
  EXPECT_EQ(inv->Header().FieldByName("Net_cost").AsCurrency(), C("4.35"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {invId}), C("4.35"));
  EXPECT_EQ(money("SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = 1"), C("4.35"));
  closeAndSayNo(*inv);

  // One strip returned: 1.45 back to the customer (2.90 owed), the strip back in the batch.
  ASSERT_TRUE(returnOne(invId)) << one->lastMessage();
  EXPECT_EQ(money("SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = 1"), C("2.90"));
  EXPECT_EQ(batchLeft(), C("45"));

  // The batch's strips still cost 1.00 after all that: a fourth strip at the till.
  TPosInvoice* again = till();
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(one->addLine(*again, "A", "1", "1.45", kBatch)) << one->lastMessage();
  EXPECT_EQ(again->Lines().FieldByName("Cost").AsCurrency(), C("1"));
  EXPECT_EQ(again->Lines().FieldByName("Profit").AsCurrency(), C("0.45"));
  EXPECT_EQ(batchLeft(), C("44"));
  closeAndSayNo(*again);
  // The strip's price row holds the cost its box paid, never 0.
  EXPECT_EQ(money("SELECT Purch_Price FROM Items_prices WHERE Item_id = 'A' AND Unit_id = 1 AND Batch_ID = ?",
                  {kBatch}),
            C("1"));

  // A stocktaking sheet: the batch counted in strips at 1.00, in boxes at 10.00.
  const int sheetId = stocktaking({{1, "4", kBatch}, {2, "4", kBatch}}).number;
  ASSERT_GT(sheetId, 0);
  EXPECT_EQ(money("SELECT cost FROM Stock_b WHERE Item_id = 'A' AND Unit_id = 1"), C("1"));
  EXPECT_EQ(money("SELECT cost FROM Stock_b WHERE Item_id = 'A' AND Unit_id = 2"), C("10"));

  // A transfer of 5 strips of the batch to store 2: cost 1.00 each, 5.00 in all on screen.
  TStockTransfer* move = one->open<TStockTransfer>(true);
  ASSERT_NE(move, nullptr);
  ASSERT_TRUE(one->event([&] {
    db::Dataset& h = move->Header();
    if (!h.IsEditing()) h.Edit();
    h.FieldByName("TStore_id").setAsInteger(2);
    h.FieldByName("Trans_date").setAsInteger(today);
    h.Post();
  })) << one->lastMessage();
  ASSERT_TRUE(one->event([&] {
    db::Dataset& l = move->Lines();
    l.Append();
    l.FieldByName("Item_id").setAsString("A");
    l.FieldByName("Unit_id").setAsInteger(1);
    l.FieldByName("Qty").setAsString("5");
    l.FieldByName("Batch_id").setAsInteger(kBatch);
    l.FieldByName("Exp_date").setAsInteger(kExp);
    l.Post();
  })) << one->lastMessage();
  EXPECT_EQ(money("SELECT Cost FROM Trans_b WHERE Trans_type = 4 AND Item_id = 'A'"), C("1"));
  EXPECT_EQ(move->TotalPurchText(), "5.00");
  EXPECT_EQ(batchLeft(1), C("39"));
  EXPECT_EQ(batchLeft(2), C("5"));
  const int moveId = move->CurrentKey().Trans_id;
  closeAndSayNo(*move);

  // The prints: the transfer's purchase total 5.00 beside its sales total 5 x 1.45 = 7.25;
  // the sheet's counted cost 4 x 10.00 = 40.00 in boxes.
  reportkit::ReportSession s(printing());
  ASSERT_TRUE(s.available());
  const reportkit::ReportRun transfer = reportkit::RunPrint(s, [&] { PrintTransferVoucher({1, 2, moveId, 1}); });
  ASSERT_TRUE(transfer.shown()) << (transfer.messages.empty() ? "" : transfer.messages[0]);
  // Its line: 5.00 strips at cost 1.00 and price 1.45, 5.00 and 7.25 in all; its totals.
  const std::vector<std::string> line = tokensAfter(transfer.text, "Strip", 5);
  EXPECT_EQ(line, (std::vector<std::string>{"5.00", "1.00", "1.45", "5.00", "7.25"})) << transfer.text;
  EXPECT_EQ(tokensAfter(transfer.text, "Total cost", 1), std::vector<std::string>{"5.00"}) << transfer.text;
  EXPECT_EQ(tokensAfter(transfer.text, "Total price", 1), std::vector<std::string>{"7.25"}) << transfer.text;
  const reportkit::ReportRun counted = reportkit::RunPrint(s, [&] { PrintStocktaking({1, sheetId}); });
  ASSERT_TRUE(counted.shown()) << (counted.messages.empty() ? "" : counted.messages[0]);
  // Each line: its book balance (44 strips), the difference, batch, expiry, price, cost,
  // the difference at price and at cost, the count at price and at cost: 4 strips at 1.00
  // (40 short: 58.00 and 40.00; 5.80 and 4.00), 4 boxes at 10.00 (58.00 and 40.00).
  EXPECT_EQ(tokensAfter(counted.text, "Strip", 10),
            (std::vector<std::string>{"44.00", "40.00", "7", "31/12/2030", "1.45", "1.00", "58.00", "40.00", "5.80",
                                      "4.00"}))
      << counted.text;
  EXPECT_EQ(tokensAfter(counted.text, "Box", 10),
            (std::vector<std::string>{"44.00", "0.00", "7", "31/12/2030", "14.50", "10.00", "0.00", "0.00", "58.00",
                                      "40.00"}))
      << counted.text;
}

// A strip price row as the first sale wrote it before (its sales price alone, purchase
// price 0) reads its cost from the box the batch was bought in: such databases heal
// without a migration. The batch (50 strips) and its rows as an older version left them.
TEST_P(CostByUnitTest, AStoredStripRowWithoutACostReadsItsShareOfTheBox) {
  seed->stockRow(1, "A", kBatch, kExp, "50", "1");
  seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
             "('A', 2, ?, ?, 12, 14.50), ('A', 1, ?, ?, 0, 1.45)",
             {kBatch, kExp, kBatch, kExp});
  booksCheck.Start(*seed);
  TPosInvoice* pos = till();
  ASSERT_NE(pos, nullptr);
  ASSERT_TRUE(one->addLine(*pos, "A", "2", "1.45", kBatch)) << one->lastMessage();
  // 12.00 a box of 10: 1.20 a strip; two strips at 1.45 make 0.50.
  EXPECT_EQ(pos->Lines().FieldByName("Cost").AsCurrency(), C("1.20"));
  EXPECT_EQ(money("SELECT Profit FROM Trans_pos_b WHERE Trans_type = 7"), C("0.50"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_pos_a WHERE Trans_type = 7"), C("2.90"));
  closeAndSayNo(*pos);
  TSalesInvoice* inv = salesInvoice();
  ASSERT_NE(inv, nullptr);
  ASSERT_TRUE(one->addLine(*inv, "A", "3", "1.45", kBatch)) << one->lastMessage();
  // 3 x (1.45 - 1.20) = 0.75; the customer owes 4.35.
  EXPECT_EQ(money("SELECT Profit FROM Trans_b WHERE Trans_type = 7"), C("0.75"));
  EXPECT_EQ(money("SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = 1"), C("4.35"));
  EXPECT_EQ(batchLeft(), C("44"));
}

// Stock bought only by the box is valued at what its box cost: a strip of a box of 4 at the
// last box cost over 4. 15 boxes bought at 47.2095, 46.35 and 48.10: 60 strips worth
// 60 x 48.10 / 4 = 721.50 (the strip's card cost of 10.10 would say 606.00).
TEST_P(CostByUnitTest, StockBoughtByTheBoxIsValuedAtTheBoxsLastCostInTheItemsStockReport) {
  seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (3, 'علبة 4', 'Box of 4')");
  seed->item("AMX625", "Amoxicillin 625");
  seed->unit("AMX625", 1, "1", "10.10", "14");
  seed->unit("AMX625", 3, "4", "40.40", "56");
  booksCheck.Start(*seed);
  const struct {
    const char* cost;
    const char* strip;  // by hand: the box's cost / 4, to 4 decimals
  } buys[] = {{"47.2095", "11.8024"}, {"46.35", "11.5875"}, {"48.10", "12.025"}};
  for (const auto& b : buys) {
    SCOPED_TRACE(b.cost);
    TPurchaseInvoice* f = one->open<TPurchaseInvoice>(false);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->event([&] { f->AddInvoice(); }));
    ASSERT_TRUE(one->event([&] {
      f->VendorCodeBox().Text = "V100";
      f->ResolveVendorCode();
    }));
    ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
    const int row = f->Lines().RecNo() - 1;
    for (const auto& [field, value] : {std::pair{"Item_id", "AMX625"}, std::pair{"Unit_id", "3"},
                                       std::pair{"Qty", "5"}, std::pair{"Cost", b.cost}})
      one->t->event(*f, "G", "gridedit",
                    "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    one->t->event(*f, "G", "gridpost");
    ASSERT_FALSE(f->Lines().IsEditing()) << one->lastMessage();
    // The box's cost differs from its last: Yes to fixing it.
    ASSERT_FALSE(one->t->openDialogs().empty());
    EXPECT_EQ(one->lastMessage(), "Fix purchase price(AMX625)");
    one->t->answerLast(ui::mrYes);
    EXPECT_TRUE(one->t->openDialogs().empty()) << one->lastMessage();
    one->event([&] { f->Close(); });
    EXPECT_EQ(money("SELECT Cost FROM Items_units WHERE Item_id = 'AMX625' AND Unit_id = 1"), C(b.strip));
    EXPECT_EQ(money("SELECT Cost FROM Items_units WHERE Item_id = 'AMX625' AND Unit_id = 3"), C(b.cost));
  }
  EXPECT_EQ(seed->row(1, "AMX625")->in, C("60"));

  reportkit::ReportSession s(printing());
  ASSERT_TRUE(s.available());
  TRep406& rep = s.open<TRep406>();
  ASSERT_TRUE(s.t().change(rep, "C2", "true").ok());
  ASSERT_TRUE(s.t().setText(rep, "F2", "AMX625").ok());
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  ASSERT_EQ(rep.Rows()->rowCount(), 1);
  EXPECT_EQ(rep.Rows()->text(0, rep.Rows()->fieldIndex("CostValue")), "721.5");
  EXPECT_NE(run.text.find("721.50"), std::string::npos) << run.text;
  EXPECT_EQ(run.text.find("606.00"), std::string::npos) << run.text;
}

// A stocktaking line counted in boxes keeps its count, cost and price in boxes, but its book
// quantity and difference are strips: the print values those at a strip's share of the
// box. Batch 7: 5 boxes bought at 10.00 (50 strips), counted as 4 boxes; batch 8: 3 boxes
// bought at 12.00 (30 strips, 1.20 a strip), counted as 25 strips.
TEST_P(CostByUnitTest, TheStocktakingPrintValuesStripsOfABoxLineAtTheStripsShare) {
  ASSERT_GT(purchase("5", "10"), 0);
  ASSERT_GT(purchase("3", "12", "A", 8), 0);
  EXPECT_EQ(batchLeft(), C("50"));
  EXPECT_EQ(seed->row(1, "A", 8, kExp)->in, C("30"));
  const Counted sheet = stocktaking({{2, "4", kBatch}, {1, "25", 8}});
  ASSERT_GT(sheet.number, 0);
  // Stored: the box line 50 strips on the books, 50 - 40 = 10 short, 10.00 and 14.50 a box;
  // the strip line 30 on the books, 5 short, 1.20 (12.00 / 10) and 1.45 a strip.
  expectMoneyRows(
      "SELECT Unit_qty, Qty, Qty_Stock, Difference, cost, Price FROM Stock_b WHERE Trans_id = ? ORDER BY Batch_id",
      {sheet.number}, {{"10", "4", "50", "10", "10", "14.50"}, {"1", "25", "30", "5", "1.20", "1.45"}});
  // The screen: counted 4 x 10.00 + 25 x 1.20 = 70.00 at cost, 4 x 14.50 + 25 x 1.45 = 94.25
  // at price.
  EXPECT_EQ(sheet.totalCost, "70.00");
  EXPECT_EQ(sheet.totalPrice, "94.25");

  reportkit::ReportSession s(printing());
  ASSERT_TRUE(s.available());
  const reportkit::ReportRun counted = reportkit::RunPrint(s, [&] { PrintStocktaking({1, sheet.number}); });
  ASSERT_TRUE(counted.shown()) << (counted.messages.empty() ? "" : counted.messages[0]);
  // Each line: book, difference, batch, expiry, price, cost, the difference at price and at
  // cost, the count at price and at cost. The box line's 10 strips short are worth
  // 10 x 1.45 = 14.50 and 10 x 1.00 = 10.00; the strip line's 5 are 7.25 and 6.00.
  EXPECT_EQ(tokensAfter(counted.text, "Box", 10),
            (std::vector<std::string>{"50.00", "10.00", "7", "31/12/2030", "14.50", "10.00", "14.50", "10.00", "58.00",
                                      "40.00"}))
      << counted.text;
  EXPECT_EQ(tokensAfter(counted.text, "Strip", 10),
            (std::vector<std::string>{"30.00", "5.00", "8", "31/12/2030", "1.45", "1.20", "7.25", "6.00", "36.25",
                                      "30.00"}))
      << counted.text;
  // The totals: short 14.50 + 7.25 = 21.75 at price and 10.00 + 6.00 = 16.00 at cost;
  // counted 94.25 and 70.00 as on the screen; on the books 50 x 1.45 + 30 x 1.45 = 116.00
  // and 50 x 1.00 + 30 x 1.20 = 86.00, which are the counted plus the short.
  EXPECT_EQ(tokensAfter(counted.text, "Totals", 4), (std::vector<std::string>{"21.75", "16.00", "94.25", "70.00"}))
      << counted.text;
  EXPECT_EQ(tokensAfter(counted.text, "Total Stock price", 1), std::vector<std::string>{"116.00"}) << counted.text;
  EXPECT_EQ(tokensAfter(counted.text, "Total Stock cost", 1), std::vector<std::string>{"86.00"}) << counted.text;
}

// The expiring batches list every batch with stock, whatever unit it was bought in, each at
// a strip's cost: batch 7 bought as 5 boxes at 12.00 (1.20 a strip), batch 9 as 20 strips at
// 0.95, which leaves 0.95 the strip's last cost.
TEST_P(CostByUnitTest, TheExpiringBatchesListABatchBoughtByTheBoxAtItsStripsCost) {
  ASSERT_GT(purchase("5", "12"), 0);
  ASSERT_GT(purchase("20", "0.95", "A", 9, kExp, 1), 0);
  EXPECT_EQ(batchLeft(), C("50"));
  EXPECT_EQ(seed->row(1, "A", 9, kExp)->in, C("20"));
  EXPECT_EQ(unitCost(1), C("0.95"));

  reportkit::ReportSession s(printing());
  ASSERT_TRUE(s.available());
  TRep459& rep = s.open<TRep459>();
  ASSERT_TRUE(s.t().setText(rep, "DateRange", "31/12/2030").ok());
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  db::Dataset* ds = rep.Data("dsExpired");
  ASSERT_NE(ds, nullptr);
  std::vector<std::string> rows;
  for (ds->First(); !ds->Eof(); ds->Next())
    rows.push_back(ds->FieldByName("Batch_id").AsString() + " " + ds->FieldByName("Purch_Price").AsCurrency().toString());
  EXPECT_EQ(rows, (std::vector<std::string>{"7 1.2", "9 0.95"}));
  // Printed: unit, batch, expiry, stock in strips and a strip's cost.
  std::string printed;
  std::istringstream words(run.text);
  for (std::string w; words >> w;) printed += w + " ";
  for (const char* line : {"Strip 7 31/12/2030 50.00 1.20 ", "Strip 9 31/12/2030 20.00 0.95 ", "Batches : 2 "})
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << run.text;
}

// A stocktaking counted in boxes and strips becomes an adjustment in tablets, each tablet
// at its share of what its batch cost. Of batch 11 (12 boxes at 21.00) 125 tablets are
// sold, of batch 12 (15 strips at 7.40) 40; the count finds 7 boxes (210 of 235, 25 short)
// and 10 strips (100 of 110, 10 short).
TEST_P(CostByUnitTest, AnAdjustmentFromAStocktakingInBoxesAndStripsCostsEachTabletItsShare) {
  tabletsBoughtInBoxesAndStrips();
  TPosInvoice* pos = till();
  ASSERT_NE(pos, nullptr);
  ASSERT_TRUE(one->addLine(*pos, "T", "125", "0.95", kBoxes)) << one->lastMessage();
  ASSERT_TRUE(one->addLine(*pos, "T", "40", "0.95", kStrips)) << one->lastMessage();
  closeAndSayNo(*pos);
  ASSERT_EQ(seed->row(1, "T", kBoxes, kExp)->out, C("125"));
  ASSERT_EQ(seed->row(1, "T", kStrips, kExp)->out, C("40"));

  const Counted sheet = stocktaking({{2, "7", kBoxes, "T"}, {1, "10", kStrips, "T"}}, true);
  ASSERT_GT(sheet.adjustment, 0);
  // The sheet keeps its box and strip: 21.00 / 28.50 a box, 7.40 / 9.50 a strip.
  expectMoneyRows("SELECT Unit_qty, Difference, cost, Price FROM Stock_b WHERE Trans_id = ? ORDER BY Batch_id",
                  {sheet.number}, {{"30", "25", "21", "28.50"}, {"10", "10", "7.40", "9.50"}});

  // The adjustment's lines, in tablets: 25 at 21.00 / 30 = 0.70 and 28.50 / 30 = 0.95;
  // 10 at 7.40 / 10 = 0.74 and 9.50 / 10 = 0.95.
  expectMoneyRows(
      "SELECT Batch_id, Unit_id, Unit_qty, Qty_out, Cost, Price FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ? "
      "ORDER BY Row_id",
      {sheet.adjustment}, {{"11", "3", "1", "25", "0.70", "0.95"}, {"12", "3", "1", "10", "0.74", "0.95"}});
  EXPECT_EQ(seed->row(1, "T", kBoxes, kExp)->out, C("150"));   // 125 sold + 25 short
  EXPECT_EQ(seed->row(1, "T", kStrips, kExp)->out, C("50"));   // 40 sold + 10 short
  EXPECT_EQ(money("SELECT SUM(Qty_out) FROM Items_ledger WHERE Item_id = 'T'"), C("200"));

  // Its screen: 25 x 0.70 + 10 x 0.74 = 17.50 + 7.40 = 24.90 at cost, 35 x 0.95 = 33.25 at
  // price.
  TStockAdjust* adj = one->open<TStockAdjust>(false);
  ASSERT_NE(adj, nullptr);
  ASSERT_TRUE(one->event([&] { ASSERT_TRUE(adj->GotoNumber(sheet.adjustment)); }));
  EXPECT_EQ(adj->TotalPurchText(), "24.90");
  EXPECT_EQ(adj->TotalSalesText(), "33.25");
  one->event([&] { adj->Close(); });

  // The sheet's print values the shortages the same: 17.50 and 7.40 at cost.
  reportkit::ReportSession s(printing());
  ASSERT_TRUE(s.available());
  const reportkit::ReportRun print = reportkit::RunPrint(s, [&] { PrintStocktaking({1, sheet.number}); });
  ASSERT_TRUE(print.shown()) << (print.messages.empty() ? "" : print.messages[0]);
  // Each line: book, difference, batch, expiry, price, cost, the difference at price and at
  // cost, the count at price and at cost (7 x 28.50 = 199.50, 7 x 21.00 = 147.00; 10 x 9.50
  // = 95.00, 10 x 7.40 = 74.00).
  EXPECT_EQ(tokensAfter(print.text, "Box", 10),
            (std::vector<std::string>{"235.00", "25.00", "11", "31/12/2030", "28.50", "21.00", "23.75", "17.50",
                                      "199.50", "147.00"}))
      << print.text;
  EXPECT_EQ(tokensAfter(print.text, "Strip", 10),
            (std::vector<std::string>{"110.00", "10.00", "12", "31/12/2030", "9.50", "7.40", "9.50", "7.40", "95.00",
                                      "74.00"}))
      << print.text;

  // Additions & Outlays lists the adjustment as 24.90 out at cost, its net -24.90 at cost and
  // -33.25 at price: the stock went down by as much.
  TRep404_& rep = s.open<TRep404_>();
  ASSERT_TRUE(s.t().change(rep, "C6", "true").ok());
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  db::Dataset* listed = rep.Data("dbx");
  ASSERT_NE(listed, nullptr);
  ASSERT_EQ(listed->RecordCount(), 1);
  listed->First();
  EXPECT_EQ(listed->FieldByName("CostIn").AsCurrency(), C("0"));
  EXPECT_EQ(listed->FieldByName("CostOut").AsCurrency(), C("24.90"));
  EXPECT_EQ(listed->FieldByName("Netpurch").AsCurrency(), C("-24.90"));
  EXPECT_EQ(listed->FieldByName("NetSale").AsCurrency(), C("-33.25"));
  EXPECT_NE(run.text.find("-24.90"), std::string::npos) << run.text;
  EXPECT_NE(run.text.find("-33.25"), std::string::npos) << run.text;
  EXPECT_EQ(run.text.find("599.00"), std::string::npos) << run.text;
}

// The items' stock values an item once: its Totals line is the sum of its batches, each at
// what it cost, as Detailed lists them. 360 tablets at 0.70 = 252.00 and 150 at 0.74 =
// 111.00: 363.00 for the 510 (at the tablet's last cost the Totals said otherwise); at the
// tablet's price 510 x 0.95 = 484.50.
TEST_P(CostByUnitTest, TheItemsStockTotalsLineIsTheSumOfItsBatches) {
  tabletsBoughtInBoxesAndStrips();
  const struct {
    bool detailed;
    std::vector<std::string> values;  // stock, cost value, price value per row
  } cases[] = {
      {true, {"360 252 342", "150 111 142.5"}},
      {false, {"510 363 484.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detailed ? "Detailed" : "Totals");
    reportkit::ReportSession s(printing());
    ASSERT_TRUE(s.available());
    TRep406& rep = s.open<TRep406>();
    ASSERT_TRUE(s.t().change(rep, "C2", "true").ok());
    ASSERT_TRUE(s.t().setText(rep, "F2", "T").ok());
    if (c.detailed) {
      ASSERT_TRUE(s.t().change(rep, "R2", "true").ok());
    }
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    const report::MemoryRowSource* rows = rep.Rows();
    std::vector<std::string> values;
    for (int r = 0; r < rows->rowCount(); ++r)
      values.push_back(rows->text(r, rows->fieldIndex("Stock")) + " " + rows->text(r, rows->fieldIndex("CostValue")) +
                       " " + rows->text(r, rows->fieldIndex("PriceValue")));
    EXPECT_EQ(values, c.values);
    EXPECT_NE(run.text.find("363.00"), std::string::npos) << "the report's total\n" << run.text;
    EXPECT_NE(run.text.find("484.50"), std::string::npos) << run.text;
  }
}

// The cash invoice keeps on its lines the cost a sales invoice keeps: the net unit price.
// Three strips of batch 7 (5 boxes bought at 10.00: 1.00 a strip) at 1.45 less 0.05:
// Cost 1.40, profit 3 x (1.40 - 1.00) = 1.20, net 3 x 1.40 = 4.20, on both invoices.
TEST_P(CostByUnitTest, TheCashInvoiceKeepsItsLinesCostAsTheSalesInvoiceDoes) {
  ASSERT_GT(purchase("5", "10"), 0);
  TSalesCashInvoice* cash = cashInvoice();
  ASSERT_NE(cash, nullptr);
  TSalesInvoice* inv = nullptr;
  const TypedLine line = {{"Item_id", "A"}, {"Batch_id", "7"}, {"Qty", "3"}, {"Price", "1.45"}, {"Disc_a", "0.05"}};
  typeLines(*cash, {line});
  const int cashId = cash->CurrentKey().Trans_id;
  closeAndSayNo(*cash);
  inv = salesInvoice();
  ASSERT_NE(inv, nullptr);
  typeLines(*inv, {line});
  const int invId = inv->CurrentKey().Trans_id;
  closeAndSayNo(*inv);

  for (const auto& [name, id] : {std::pair{"cash invoice", cashId}, std::pair{"sales invoice", invId}}) {
    SCOPED_TRACE(name);
    expectMoneyRows("SELECT b.Cost, b.Profit, b.Qty_out, a.Net_cost FROM Trans_b b JOIN Trans_a a ON a.Store_id = "
                    "b.Store_id AND a.Trans_type = b.Trans_type AND a.Trans_ID = b.Trans_id WHERE b.Trans_type = 7 AND "
                    "b.Trans_id = ?",
                    {id}, {{"1.40", "1.20", "3", "4.20"}});
  }
  // The cash customer owes the cash invoice's 4.20, customer 1 the sales invoice's.
  EXPECT_EQ(money("SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = 0"), C("4.20"));
  EXPECT_EQ(money("SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = 1"), C("4.20"));
  EXPECT_EQ(batchLeft(), C("44"));
}

// A batch bought in a big unit is worth to the cent what was paid for it, however it is
// counted: 10 boxes of 28 capsules at 18.80 are 280 capsules worth 188.00, where the
// capsule's cost kept to 4 decimals (18.80 / 28 = 0.6714) would make them 187.99. A strip
// of 14 sold costs half a box, 9.40; the 266 capsules left are worth 266 x 18.80 / 28 =
// 178.60 (not 178.59); a count of 260 of them values the book at 178.60, the count at
// 260 x 18.80 / 28 = 174.5714 (174.57) and the 6 short at 4.0286 (4.03).
TEST_P(CostByUnitTest, ABatchBoughtInBoxesOf28IsWorthWhatItsBoxesCostToTheCent) {
  capsulesBoughtInBoxesOf28();
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5"), C("188"));
  for (const bool detailed : {true, false}) {
    SCOPED_TRACE(detailed ? "Detailed" : "Totals");
    const auto [values, text] = itemsStock("K", detailed);
    EXPECT_EQ(values, std::vector<std::string>{"280 188"});
    EXPECT_NE(text.find("188.00"), std::string::npos) << text;
    EXPECT_EQ(text.find("187.99"), std::string::npos) << text;
  }

  // A strip sold on a sales invoice at 13.30: cost 9.40, profit 3.90; the customer owes 13.30.
  TSalesInvoice* inv = salesInvoice();
  ASSERT_NE(inv, nullptr);
  ASSERT_NO_FATAL_FAILURE(
      typeLines(*inv, {{{"Item_id", "K"}, {"Unit_id", "1"}, {"Batch_id", "7"}, {"Qty", "1"}, {"Price", "13.30"}}}));
  EXPECT_EQ(inv->Lines().FieldByName("Profit").AsCurrency(), C("3.90"));
  const int invId = inv->CurrentKey().Trans_id;
  closeAndSayNo(*inv);
  expectMoneyRows("SELECT b.Qty_out, b.Profit, a.Net_cost FROM Trans_b b JOIN Trans_a a ON a.Store_id = b.Store_id AND "
                  "a.Trans_type = b.Trans_type AND a.Trans_ID = b.Trans_id WHERE b.Trans_type = 7 AND b.Trans_id = ?",
                  {invId}, {{"14", "3.90", "13.30"}});
  EXPECT_EQ(money("SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = 1"), C("13.30"));
  for (const bool detailed : {true, false}) {
    SCOPED_TRACE(detailed ? "Detailed after the sale" : "Totals after the sale");
    const auto [values, text] = itemsStock("K", detailed);
    EXPECT_EQ(values, std::vector<std::string>{"266 178.6"});
    EXPECT_NE(text.find("178.60"), std::string::npos) << text;
  }

  // The count in capsules: the sheet's capsule at its share of the box, 0.6714.
  const Counted sheet = stocktaking({{5, "260", kBatch, "K"}});
  ASSERT_GT(sheet.number, 0);
  expectMoneyRows("SELECT Unit_qty, Qty, Qty_Stock, Difference, cost FROM Stock_b WHERE Trans_id = ?", {sheet.number},
                  {{"1", "260", "266", "6", "0.6714"}});
  reportkit::ReportSession s(printing());
  ASSERT_TRUE(s.available());
  const reportkit::ReportRun counted = reportkit::RunPrint(s, [&] { PrintStocktaking({1, sheet.number}); });
  ASSERT_TRUE(counted.shown()) << (counted.messages.empty() ? "" : counted.messages[0]);
  // Book, difference, batch, expiry, price, cost, the difference at price (6 x 0.95) and at
  // cost, the count at price (260 x 0.95) and at cost.
  EXPECT_EQ(tokensAfter(counted.text, "Capsule", 10),
            (std::vector<std::string>{"266.00", "6.00", "7", "31/12/2030", "0.95", "0.67", "5.70", "4.03", "247.00",
                                      "174.57"}))
      << counted.text;
  EXPECT_EQ(tokensAfter(counted.text, "Total Stock cost", 1), std::vector<std::string>{"178.60"}) << counted.text;
  // The sheet's screen says what its print says for the count at cost: 260 x 18.80 / 28 =
  // 174.5714, never 260 x 0.6714 = 174.564.
  EXPECT_EQ(sheet.totalCost, "174.57");
}

// Many capsules of a batch bought by the box, sold on one line, cost what their boxes cost,
// rounded once, on the sales invoice, the cash invoice and the till. 30 boxes of 28 at 18.80
// (840 capsules); each document sells 200 capsules at 0.95: 190.00 taken, cost 200 x 18.80 /
// 28 = 134.2857, profit 55.7143 (55.71). The capsule's cost kept to 4 decimals would make
// the cost 200 x 0.6714 = 134.28 and the profit 55.72.
TEST_P(CostByUnitTest, ManyCapsulesSoldOnOneLineCostWhatTheirBoxesCost) {
  capsulesBoughtInBoxesOf28();
  ASSERT_GT(purchase("20", "18.80", "K", kBatch, kExp, 6), 0);
  ASSERT_EQ(seed->row(1, "K", kBatch, kExp)->in, C("840"));
  const auto sell = [&](TDocumentScreen& f) {
    // In capsules, the item's own unit (each document's Qty_out below says 200).
    ASSERT_NO_FATAL_FAILURE(typeLines(f, {{{"Item_id", "K"}, {"Batch_id", "7"}, {"Qty", "200"}, {"Price", "0.95"}}}));
    EXPECT_EQ(f.Lines().FieldByName("Profit").AsCurrency(), C("55.7143")) << "the screen's line";
  };

  TSalesInvoice* inv = salesInvoice();
  ASSERT_NE(inv, nullptr);
  sell(*inv);
  const int invId = inv->CurrentKey().Trans_id;
  closeAndSayNo(*inv);
  TSalesCashInvoice* cash = cashInvoice();
  ASSERT_NE(cash, nullptr);
  sell(*cash);
  const int cashId = cash->CurrentKey().Trans_id;
  closeAndSayNo(*cash);
  TPosInvoice* pos = till();
  ASSERT_NE(pos, nullptr);
  sell(*pos);
  const int posId = pos->CurrentKey().Trans_id;
  closeAndSayNo(*pos);

  for (const auto& [name, id] : {std::pair{"sales invoice", invId}, std::pair{"cash invoice", cashId}}) {
    SCOPED_TRACE(name);
    expectMoneyRows("SELECT b.Cost, b.Profit, b.Qty_out, a.Net_cost FROM Trans_b b JOIN Trans_a a ON a.Store_id = "
                    "b.Store_id AND a.Trans_type = b.Trans_type AND a.Trans_ID = b.Trans_id WHERE b.Trans_type = 7 AND "
                    "b.Trans_id = ?",
                    {id}, {{"0.95", "55.7143", "200", "190"}});
  }
  // The till keeps the capsule's cost in its line; its profit is the line's, all the same.
  expectMoneyRows("SELECT b.Cost, b.Profit, b.Qty_out, a.Net_cost FROM Trans_pos_b b JOIN Trans_pos_a a ON "
                  "a.Store_id = b.Store_id AND a.Trans_type = b.Trans_type AND a.Trans_id = b.Trans_id WHERE "
                  "b.Trans_type = 7 AND b.Trans_id = ?",
                  {posId}, {{"0.6714", "55.7143", "200", "190"}});
  // 840 - 3 x 200 = 240 capsules left, worth 240 x 18.80 / 28 = 161.1429.
  EXPECT_EQ(seed->row(1, "K", kBatch, kExp)->in - seed->row(1, "K", kBatch, kExp)->out, C("240"));
  const auto [values, text] = itemsStock("K", true);
  EXPECT_EQ(values, std::vector<std::string>{"240 161.1429"});
}

// An item kept without batches, bought in boxes of 28 at 18.80, is worth what its boxes cost
// to the cent: the box's last cost is 18.80 and the capsule's 18.80 / 28 = 0.6714; 280
// capsules are worth 188.00 (never 280 x 0.6714 = 187.99). 200 sold on the till at 0.95:
// 190.00 taken, cost 200 x 18.80 / 28 = 134.2857, profit 55.7143; the 80 left are worth
// 80 x 18.80 / 28 = 53.7143 (53.71; 53.712 at 0.6714).
TEST_P(CostByUnitTest, AnItemKeptWithoutBatchesIsWorthWhatItsBoxesCostToTheCent) {
  capsulesBoughtInBoxesOf28(false);
  expectMoneyRows("SELECT Unit_id, Cost FROM Items_units WHERE Item_id = 'K' ORDER BY Unit_id", {},
                  {{"1", "9.40"}, {"5", "0.6714"}, {"6", "18.80"}});
  for (const bool detailed : {true, false}) {
    SCOPED_TRACE(detailed ? "Detailed" : "Totals");
    const auto [values, text] = itemsStock("K", detailed);
    EXPECT_EQ(values, std::vector<std::string>{"280 188"});
    EXPECT_NE(text.find("188.00"), std::string::npos) << text;
  }
  TPosInvoice* pos = till();
  ASSERT_NE(pos, nullptr);
  ASSERT_NO_FATAL_FAILURE(typeLines(*pos, {{{"Item_id", "K"}, {"Qty", "200"}, {"Price", "0.95"}}}));
  EXPECT_EQ(pos->Lines().FieldByName("Profit").AsCurrency(), C("55.7143")) << "the screen's line";
  const int posId = pos->CurrentKey().Trans_id;
  closeAndSayNo(*pos);
  expectMoneyRows("SELECT b.Cost, b.Profit, b.Qty_out, a.Net_cost FROM Trans_pos_b b JOIN Trans_pos_a a ON "
                  "a.Store_id = b.Store_id AND a.Trans_type = b.Trans_type AND a.Trans_id = b.Trans_id WHERE "
                  "b.Trans_type = 7 AND b.Trans_id = ?",
                  {posId}, {{"0.6714", "55.7143", "200", "190"}});
  const auto [values, text] = itemsStock("K", true);
  EXPECT_EQ(values, std::vector<std::string>{"80 53.7143"});
  EXPECT_NE(text.find("53.71"), std::string::npos) << text;
}

// An adjustment made from a count that finds some and loses some is listed by Additions &
// Outlays with what it found and what it lost apart, and its net. Of batch 11 (360 tablets
// at 0.70) 390 are counted: 30 found, 21.00 in at cost, 28.50 at price; of batch 12 (150
// at 0.74) 130: 20 lost, 14.80 out, 19.00 at price. Net 21.00 - 14.80 = 6.20 at cost and
// 28.50 - 19.00 = 9.50 at price (never the one figure 35.80 or 47.50).
TEST_P(CostByUnitTest, AdditionsAndOutlaysListACountsGainsAndLossesApartWithTheirNet) {
  tabletsBoughtInBoxesAndStrips();
  const Counted sheet = stocktaking({{2, "13", kBoxes, "T"}, {1, "13", kStrips, "T"}}, true);
  ASSERT_GT(sheet.adjustment, 0);
  expectMoneyRows(
      "SELECT Batch_id, Qty_in, Qty_out, Cost, Price FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ? ORDER BY Row_id",
      {sheet.adjustment}, {{"11", "30", "0", "0.70", "0.95"}, {"12", "0", "20", "0.74", "0.95"}});
  EXPECT_EQ(seed->row(1, "T", kBoxes, kExp)->in, C("390"));
  EXPECT_EQ(seed->row(1, "T", kStrips, kExp)->out, C("20"));

  reportkit::ReportSession s(printing());
  ASSERT_TRUE(s.available());
  TRep404_& rep = s.open<TRep404_>();
  ASSERT_TRUE(s.t().change(rep, "C6", "true").ok());
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  db::Dataset* listed = rep.Data("dbx");
  ASSERT_NE(listed, nullptr);
  ASSERT_EQ(listed->RecordCount(), 1);
  listed->First();
  const struct {
    const char* field;
    const char* value;
  } figures[] = {{"CostIn", "21"},    {"CostOut", "14.80"}, {"Netpurch", "6.20"}, {"SaleIn", "28.50"},
                 {"SaleOut", "19"},   {"NetSale", "9.50"},  {"LiveChange", "6.20"}};
  for (const auto& f : figures) EXPECT_EQ(listed->FieldByName(f.field).AsCurrency(), C(f.value)) << f.field;
  // Printed: the voucher's in, out, net sale and net; the type's and the report's in and out;
  // the stock's change.
  std::string printed;
  std::istringstream words(run.text);
  for (std::string w; words >> w;) printed += w + " ";
  for (const char* line : {"21.00 14.80 9.50 6.20 ", "Total Adjustment (1) 21.00 14.80 6.20 ",
                           "Report total 21.00 14.80 ", "Stock change at cost 6.20 "})
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << run.text;
  EXPECT_EQ(printed.find("35.80"), std::string::npos) << run.text;
}

// The stock vouchers value a batch bought in boxes of 28 as its stock is valued. Batch 7 of
// K: 20 boxes at 18.80 (560 capsules, 376.00), the capsule's cost kept as 18.80 / 28 =
// 0.6714. A count of 380: 380 x 18.80 / 28 = 255.1429 on its screen (at the kept 0.6714,
// 255.132 would show 255.13); 180 short, an adjustment out worth 180 x 18.80 / 28 =
// 120.8571 (120.852 at 0.6714), at price 180 x 0.95 = 171.00. An outlay of 266 capsules at
// that share: 266 x 18.80 / 28 = 178.60 (178.5924 at 0.6714). An adjustment typed by hand:
// 200 capsules in at the share the batch gives them, 200 x 18.80 / 28 = 134.2857 (134.28 at
// 0.6714), and 10 at a cost typed by hand, 0.70, no share of any box: 10 x 0.70 = 7.00;
// 141.2857 in. In all 141.29 in, 120.8571 + 178.60 = 299.46 out, a change of -158.17 (the
// old way 141.28, 299.44 and -158.16). A transfer of 266 capsules to store 2 is 178.60 too.
TEST_P(CostByUnitTest, StockVouchersValueABatchBoughtInBoxesOf28ToTheCent) {
  capsulesBoughtInBoxesOf28();
  ASSERT_GT(purchase("10", "18.80", "K", kBatch, kExp, 6), 0);
  ASSERT_EQ(seed->row(1, "K", kBatch, kExp)->in, C("560"));

  const Counted sheet = stocktaking({{5, "380", kBatch, "K"}}, true);
  ASSERT_GT(sheet.adjustment, 0);
  EXPECT_EQ(sheet.totalCost, "255.14");
  expectMoneyRows("SELECT Unit_qty, Qty_in, Qty_out, Cost, Price FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ?",
                  {sheet.adjustment}, {{"1", "0", "180", "0.6714", "0.95"}});
  EXPECT_EQ(seed->row(1, "K", kBatch, kExp)->out, C("180"));

  TStockAdjust* adj = one->open<TStockAdjust>(false);
  ASSERT_NE(adj, nullptr);
  ASSERT_TRUE(one->event([&] { ASSERT_TRUE(adj->GotoNumber(sheet.adjustment)); }));
  EXPECT_EQ(adj->TotalPurchText(), "120.86");
  EXPECT_EQ(adj->TotalSalesText(), "171.00");
  EXPECT_EQ(adj->Lines().FieldByName("TotalPurch").AsCurrency(), C("120.8571"));
  one->event([&] { adj->Close(); });

  const std::string exp = std::to_string(kExp);

  TStockOut* out = one->open<TStockOut>(true);
  ASSERT_NE(out, nullptr);
  typeLines(*out, {{{"Item_id", "K"}, {"Unit_id", "5"}, {"Batch_id", "7"}, {"Exp_date", exp.c_str()}, {"Qty", "266"}}});
  const TDocumentKey outKey = out->CurrentKey();
  EXPECT_EQ(shownAtCost(*out), std::vector<Currency>{C("178.60")});
  closeAndSayNo(*out);
  expectMoneyRows("SELECT Unit_qty, Qty, Qty_out, Cost FROM Trans_b WHERE Trans_type = 2 AND Trans_id = ?",
                  {outKey.Trans_id}, {{"1", "266", "266", "0.6714"}});

  TStockAdjust* typed = one->open<TStockAdjust>(true);
  ASSERT_NE(typed, nullptr);
  typeLines(*typed, {{{"Item_id", "K"}, {"Unit_id", "5"}, {"Batch_id", "7"}, {"Exp_date", exp.c_str()}, {"Qty_in", "200"}},
                     {{"Item_id", "K"}, {"Unit_id", "5"}, {"Batch_id", "7"}, {"Exp_date", exp.c_str()}, {"Qty_in", "10"},
                      {"Cost", "0.70"}}});
  const TDocumentKey typedKey = typed->CurrentKey();
  EXPECT_EQ(shownAtCost(*typed), (std::vector<Currency>{C("134.2857"), C("7")}));
  EXPECT_EQ(typed->TotalPurchText(), "141.29");
  closeAndSayNo(*typed);
  expectMoneyRows("SELECT Unit_qty, Qty_in, Qty_out, Cost FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ? ORDER BY Row_id",
                  {typedKey.Trans_id}, {{"1", "200", "0", "0.6714"}, {"1", "10", "0", "0.70"}});
  EXPECT_EQ(seed->row(1, "K", kBatch, kExp)->in, C("770"));   // 560 bought + 210 found
  EXPECT_EQ(seed->row(1, "K", kBatch, kExp)->out, C("446"));  // 180 short + 266 out

  // The adjustments' prints: the count's line out at cost 120.86; the typed one's lines in
  // at 134.29 and 7.00, 141.29 in all.
  reportkit::ReportSession s(printing());
  ASSERT_TRUE(s.available());
  const reportkit::ReportRun countPrint = reportkit::RunPrint(s, [&] { PrintStockAdjustVoucher({sheet.adjustment}); });
  ASSERT_TRUE(countPrint.shown()) << (countPrint.messages.empty() ? "" : countPrint.messages[0]);
  EXPECT_NE(countPrint.text.find("120.86"), std::string::npos) << countPrint.text;
  EXPECT_EQ(countPrint.text.find("120.85"), std::string::npos) << countPrint.text;
  const reportkit::ReportRun typedPrint = reportkit::RunPrint(s, [&] { PrintStockAdjustVoucher({typedKey.Trans_id}); });
  ASSERT_TRUE(typedPrint.shown()) << (typedPrint.messages.empty() ? "" : typedPrint.messages[0]);
  for (const char* figure : {"134.29", "7.00", "141.29"})
    EXPECT_NE(typedPrint.text.find(figure), std::string::npos) << figure << "\n" << typedPrint.text;
  for (const char* old : {"134.28", "141.28"}) EXPECT_EQ(typedPrint.text.find(old), std::string::npos) << old;

  // A transfer of 266 more capsules to store 2: 178.60 at cost on its screen and its print
  // (178.59 at 0.6714); at price 266 x 0.95 = 252.70.
  TStockTransfer* move = transferTo2();
  ASSERT_NE(move, nullptr);
  typeLines(*move, {{{"Item_id", "K"}, {"Unit_id", "5"}, {"Batch_id", "7"}, {"Exp_date", exp.c_str()}, {"Qty", "266"}}});
  const TDocumentKey moveKey = move->CurrentKey();
  EXPECT_EQ(shownAtCost(*move), std::vector<Currency>{C("178.60")});
  EXPECT_EQ(move->TotalPurchText(), "178.60");
  closeAndSayNo(*move);
  EXPECT_EQ(seed->row(1, "K", kBatch, kExp)->out, C("712"));  // and 266 sent
  EXPECT_EQ(seed->row(2, "K", kBatch, kExp)->in, C("266"));
  const reportkit::ReportRun movePrint =
      reportkit::RunPrint(s, [&] { PrintTransferVoucher({1, 2, moveKey.Trans_id, 1}); });
  ASSERT_TRUE(movePrint.shown()) << (movePrint.messages.empty() ? "" : movePrint.messages[0]);
  EXPECT_EQ(tokensAfter(movePrint.text, "Capsule", 5),
            (std::vector<std::string>{"266.00", "0.6714", "0.95", "178.60", "252.70"}))
      << movePrint.text;
  EXPECT_EQ(tokensAfter(movePrint.text, "Total cost", 1), std::vector<std::string>{"178.60"}) << movePrint.text;

  // Additions & Outlays, by type: the outlay 178.60 out; the count's adjustment 120.86 out,
  // -120.86 net; the typed one 141.29 in and net.
  TRep404_& rep = s.open<TRep404_>();
  for (const char* type : {"C4", "C6"}) ASSERT_TRUE(s.t().change(rep, type, "true").ok());
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  db::Dataset* listed = rep.Data("dbx");
  ASSERT_NE(listed, nullptr);
  std::vector<std::vector<Currency>> rows;
  for (listed->First(); !listed->Eof(); listed->Next())
    rows.push_back({listed->FieldByName("CostIn").AsCurrency(), listed->FieldByName("CostOut").AsCurrency(),
                    listed->FieldByName("Netpurch").AsCurrency()});
  EXPECT_EQ(rows, (std::vector<std::vector<Currency>>{{C("0"), C("178.60"), C("178.60")},
                                                      {C("0"), C("120.8571"), C("-120.8571")},
                                                      {C("141.2857"), C("0"), C("141.2857")}}));
  std::string printed;
  std::istringstream words(run.text);
  for (std::string w; words >> w;) printed += w + " ";
  for (const char* line : {"Total Outlay (1) 0.00 178.60 178.60 ", "Total Adjustment (2) 141.29 120.86 20.43 ",
                           "Report total 141.29 299.46 ", "Stock change at cost -158.17 "})
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << run.text;
}

// Items transfers value each line as its batch is valued, in every form. Batch 7 of K: 10
// boxes of 28 capsules at 18.80; 266 capsules sent to store 2 are worth 266 x 18.80 / 28 =
// 178.60 (266 x 0.6714 = 178.5924 would print 178.59), at price 266 x 0.95 = 252.70. Batch
// 7 of A bought per strip at 0.93: 7 strips sent are 7 x 0.93 = 6.51, at price 7 x 1.45 =
// 10.15. The transfer: 185.11 at cost (the old way 185.10), 262.85 at price.
TEST_P(CostByUnitTest, ItemsTransfersValueABatchBoughtInBoxesOf28ToTheCent) {
  capsulesBoughtInBoxesOf28();
  ASSERT_GT(purchase("50", "0.93", "A", kBatch, kExp, 1), 0);
  const std::string exp = std::to_string(kExp);
  TStockTransfer* move = transferTo2();
  ASSERT_NE(move, nullptr);
  typeLines(*move, {{{"Item_id", "K"}, {"Unit_id", "5"}, {"Batch_id", "7"}, {"Exp_date", exp.c_str()}, {"Qty", "266"}},
                    {{"Item_id", "A"}, {"Unit_id", "1"}, {"Batch_id", "7"}, {"Exp_date", exp.c_str()}, {"Qty", "7"}}});
  const TDocumentKey moved = move->CurrentKey();
  closeAndSayNo(*move);
  ASSERT_GT(moved.Trans_id, 0);
  expectMoneyRows("SELECT Unit_qty, Qty, Qty_out, Cost, Price FROM Trans_b WHERE Trans_type = 4 AND Trans_id = ? "
                  "ORDER BY Row_id",
                  {moved.Trans_id}, {{"1", "266", "266", "0.6714", "0.95"}, {"1", "7", "7", "0.93", "1.45"}});
  EXPECT_EQ(seed->row(2, "K", kBatch, kExp)->in, C("266"));
  EXPECT_EQ(seed->row(2, "A", kBatch, kExp)->in, C("7"));

  const std::string number = std::to_string(moved.Trans_id);
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", today % 100, today / 100 % 100, today / 10000);
  const struct {
    const char* form;
    const char* dataset;
    const char* costField;
    std::vector<std::vector<const char*>> rows;  // each row's figure at cost and at price
    const char* priceField;
    // The words printed after each label: an item's name, a voucher's group or the columns'
    // captions, the total's caption.
    std::vector<std::pair<std::string, std::vector<std::string>>> printed;
  } forms[] = {
      // Item totals, by item: the item's own unit, the quantity sent, at cost, at price.
      {"R1",
       "dbxTotal",
       "ICost",
       {{"6.51", "10.15"}, {"178.60", "252.70"}},
       "IPrice",
       {{"Amoxicillin", {"Strip", "7.00", "6.51", "10.15"}},
        {"Kapsules", {"Capsule", "266.00", "178.60", "252.70"}},
        {"Total cost", {"185.11"}}}},
      // Item details, by line: voucher, item, batch, expiry, unit, quantity, at cost.
      {"R2",
       "dbx",
       "CostValue",
       {{"6.51"}, {"178.60"}},
       nullptr,
       {{"Amoxicillin", {number, "A", "7", "31/12/2030", "Strip", "7.00", "6.51"}},
        {"Kapsules", {number, "K", "7", "31/12/2030", "Capsule", "266.00", "178.60"}},
        {"Total cost", {"185.11"}}}},
      // Voucher totals, under their stores: date, voucher, to store, at cost, at price.
      {"RTotal",
       "dbx3",
       "Netpurch",
       {{"185.11", "262.85"}},
       "NetSale",
       {{"From Main to Branch", {date, number, "Branch", "185.11", "262.85"}}, {"Total", {"185.11"}}}},
      // The summary, under its columns' captions: date, voucher, to store, at cost.
      {"rSummary",
       "dbx3",
       "Netpurch",
       {{"185.11"}},
       nullptr,
       {{"Cost", {date, number, "Branch", "185.11"}}, {"Total", {"185.11"}}}},
  };
  reportkit::ReportSession s(printing());
  ASSERT_TRUE(s.available());
  TRep472& screen = s.open<TRep472>();
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    TRep472& rep = screen;
    ASSERT_TRUE(s.t().change(rep, f.form, "true").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    ASSERT_EQ(rep.DatasetUsed(), f.dataset);
    db::Dataset* listed = rep.Data(f.dataset);
    ASSERT_NE(listed, nullptr);
    std::vector<std::vector<Currency>> rows, expected;
    for (listed->First(); !listed->Eof(); listed->Next()) {
      rows.push_back({listed->FieldByName(f.costField).AsCurrency()});
      if (f.priceField) rows.back().push_back(listed->FieldByName(f.priceField).AsCurrency());
    }
    for (const auto& r : f.rows) {
      expected.emplace_back();
      for (const char* v : r) expected.back().push_back(C(v));
    }
    EXPECT_EQ(rows, expected);
    for (const auto& [label, words] : f.printed)
      EXPECT_EQ(tokensAfter(run.text, label, words.size()), words) << label << "\n" << run.text;
    EXPECT_EQ(run.text.find("178.59"), std::string::npos) << run.text;
    EXPECT_EQ(run.text.find("185.10"), std::string::npos) << run.text;
  }

  // The Arabic details print the same figures.
  reportkit::SessionOptions arabic = printing();
  arabic.arabic = true;
  reportkit::ReportSession ar(arabic);
  ASSERT_TRUE(ar.available());
  TRep472& rep = ar.open<TRep472>();
  ASSERT_TRUE(ar.t().change(rep, "R2", "true").ok());
  const reportkit::ReportRun run = reportkit::RunReport(ar, rep);
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  for (const char* figure : {"178.60", "6.51", "185.11"})
    EXPECT_NE(run.text.find(figure), std::string::npos) << figure << "\n" << run.text;
  EXPECT_EQ(run.text.find("178.59"), std::string::npos) << run.text;
}

DOCUMENT_ENGINES(CostByUnitTest);

}  // namespace
}  // namespace docstest
