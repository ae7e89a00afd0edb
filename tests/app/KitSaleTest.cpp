// A kit sold is its parts leaving the shelves: on the cash invoice, the sales invoice and
// the till, the stock, the monthly item ledger, Items' stock, Items' monthly ledger and the
// recalculation all see the parts, times the kit's quantities, and nothing of the kit; a
// part's item transactions list the kits' lines as its own; a kit line costs what its parts
// cost by their batches. Every figure is worked by hand;
// every test ends with the books check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SoldKitLineTest.h"
#include "engines/stock/Stock.h"
#include "foundation/routines/Dates.h"
#include "foundation/session/CartData.h"
#include "frame/dialogs/CartMoney.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "pos/PosInvoice.h"
#include "pos/PosPickers.h"
#include "reports/kit/ReportKit.h"
#include "reports/stock/Rep406.h"
#include "reports/stock/Rep407.h"
#include "reports/stock/Rep408.h"
#include "sales/BookingPost.h"
#include "sales/CashSale.h"
#include "sales/ItemBooking.h"
#include "sales/OfferPost.h"
#include "sales/SalesOffer.h"
#include "sales/SalesInvoice.h"

namespace docstest {
namespace {

// G, a gauze roll (its Piece is the base unit, last cost typed as 1.50); K, the gauze kit:
// three rolls, its card cost typed once as 4.50, sold at 9.99; B, a bandage sold by the
// Piece and bought by the Box of 10; M, a kit of three rolls and two bandages. Store 1,
// customer 1, vendor V100.
class KitSaleTest : public SoldKitLineTest {
 protected:
  void SetUp() override {
    SoldKitLineTest::SetUp();
    if (!ready()) return;
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece'), (3, 'علبة', 'Box')");
    seed->item("G", "Gauze roll", false, "شاش");
    seed->unit("G", 1, "1", "1.50", "2.50");
    seed->item("K", "Gauze kit", true, "طقم شاش");
    seed->unit("K", 1, "1", "4.50", "9.99");
    seed->part("K", "G", "3");
    seed->item("B", "Bandage", false, "رباط");
    seed->unit("B", 1, "1", "1", "1.50");
    seed->unit("B", 3, "10", "10", "15");
    seed->item("M", "Dressing kit", true, "طقم ضماد");
    seed->unit("M", 1, "1", "7", "12");
    seed->part("M", "G", "3");
    seed->part("M", "B", "2");
    today = TodayIntDate();
    startSession();
  }

  // A purchase of the item; the question about its last cost is answered Yes (fix it).
  void purchase(const std::string& item, int unit, const char* qty, const char* cost) {
    ASSERT_GT(PharmacyTest::purchase(item, unit, qty, cost, ui::mrYes), 0) << one->lastMessage();
  }
  std::vector<stocktest::LedgerRow> gauzeMonth() {
    return {{today / 100, C("0"), C("24"), C("16"), C("8")}};
  }

  // A sales line typed into the grid, its unit chosen as a person does: Space on the unit
  // column, the unit picked from the item's units.
  template <class F>
  bool sellIn(F& f, const std::string& item, int unit, const char* qty, const char* price) {
    const std::size_t shown = one->t->messages().size();
    if (!one->t->event(f, "G", "gridinsert", R"({"append":true})").ok()) return false;
    const int row = f.Lines().RecNo() - 1;
    const auto edit = [&](const std::string& field, const std::string& value) {
      one->t->event(f, "G", "gridedit",
                    "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    };
    edit("Item_id", item);
    SetSalesUnitPicker([unit](const std::string&, std::function<void(int)> answer) { answer(unit); });
    f.Grid().SelectedField = "UnitName";
    one->t->event(f, "G", "keydown", R"({"key":" "})");
    SetSalesUnitPicker(nullptr);
    if (f.Lines().FieldByName("Unit_id").AsInteger() != unit) return false;
    edit("Qty", qty);
    edit("Price", price);
    one->t->event(f, "G", "gridpost");
    return one->t->messages().size() == shown && !f.Lines().IsEditing();
  }
  // Item transactions of an item in store 1 on one day (dd/mm/yyyy): each row as "type/number
  // unit in out =balance", the movement's name, the opening quantity and the printed text.
  struct Moves {
    std::vector<std::string> rows;
    std::vector<std::string> names;
    Currency opening;
    bool kit = false;
    std::string text;
  };
  Moves itemTransactions(const std::string& item, int day) {
    Moves m;
    reportkit::ReportSession s(printing());
    TRep408_& rep = s.open<TRep408_>();
    EXPECT_TRUE(s.t().setText(rep, "F2", item).ok());
    const std::string typed = std::to_string(day % 100 / 10) + std::to_string(day % 10) + "/" +
                              std::to_string(day / 100 % 100 / 10) + std::to_string(day / 100 % 10) + "/" +
                              std::to_string(day / 10000);
    EXPECT_TRUE(s.t().setText(rep, "DateRange_a", typed).ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    EXPECT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    if (!run.shown()) return m;
    const report::MemoryRowSource& r = *rep.Rows();
    const auto at = [&](int row, const char* field) { return r.text(row, r.fieldIndex(field)); };
    const auto amount = [&](int row, const char* field) { return C(at(row, field).c_str()).toString(); };
    for (int row = 0; row < r.rowCount(); ++row) {
      m.rows.push_back(at(row, "Trans_type") + "/" + at(row, "Trans_id") + " " + at(row, "Name_e") + " " +
                       amount(row, "oinqty") + " " + amount(row, "ooutqty") + " =" + at(row, "Balance"));
      m.names.push_back(at(row, "TypeNameE"));
    }
    m.opening = rep.QtyStart();
    m.kit = rep.IsKit();
    m.text = run.text;
    return m;
  }

  // F, a first-aid kit of 2 rolls G and 1 antiseptic D (its Piece, last cost 4.00), sold at 12.
  void firstAidKit() {
    seed->item("D", "Antiseptic", false, "مطهر");
    seed->unit("D", 1, "1", "4", "6");
    seed->item("F", "First aid kit", true, "حقيبة إسعافات");
    seed->unit("F", 1, "1", "0", "12");
    seed->part("F", "G", "2");
    seed->part("F", "D", "1");
  }
  // A new booking for customer 1 of one line; its number, 0 when refused.
  int book(const std::string& item, const char* qty, const char* price) {
    TBookEdit* f = one->open<TBookEdit>(true);
    if (!f) return 0;
    const bool ok = one->event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      f->Header().FieldByName("Cust_id").setAsInteger(1);
      f->Header().Post();
    }) && one->addLine(*f, item, qty, price);
    const int id = ok ? f->CurrentKey().Trans_id : 0;
    closeAndSayNo(*f);
    return id;
  }

  // A web order of store 1 of one row of the item's Piece, as the shop's customer (the
  // session's user 7) places it; the booking's number, 0 when refused.
  int webOrder(const std::string& item, const char* qty, const char* price) {
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (7, 'C7', 'عميل الموقع', "
               "'Web customer') ON CONFLICT DO NOTHING");
    TCartList cart;
    TCart row;
    row.Store_id = 1;
    row.Item_id = item;
    row.MainUnit_id = row.Unit_id = 1;
    row.Unit_qty = C("1");
    row.Qty = C(qty);
    row.Price = C(price);
    row.Trans_date = today;
    cart.Cart.push_back(row);
    int id = 0;
    one->event([&] {
      Currency goods, tax, net;
      id = one->s.stock->InserWebCustBook(cart, goods, tax, net, WebBookingMoneyOf());
    });
    return id;
  }

  // A session of the reports on this test's database.
  reportkit::SessionOptions printing() const {
    const stocktest::TestDatabase* d = database.get();
    return {.store = 1, .connect = [d] { return d->connect(); }};
  }
  // The position in a month list of the month a person reads as n ("3: March").
  static std::string PositionOfMonth(const ui::ComboBox& months, int n) {
    const std::string shown = std::to_string(n) + ": ";
    for (std::size_t i = 0; i < months.Items.size(); ++i)
      if (months.Items[i].text.rfind(shown, 0) == 0) return std::to_string(i);
    return "-1";
  }

  int today = 0;
};

// 24 rolls bought at 1.875. The cash invoice sells 4 rolls at 2.50 and 2 kits at 9.99, the
// sales invoice 1 kit, the till 1 kit: 4 + 3 x (2 + 1 + 1) = 16 rolls out, 8 left. A kit
// costs its 3 rolls, 3 x 1.875 = 5.625 (not its card's 4.50): 2 kits cost 11.25 and earn
// 19.98 - 11.25 = 8.73; one kit earns 9.99 - 5.625 = 4.365.
TEST_P(KitSaleTest, AKitSoldOnEverySalesScreenMovesItsPartsInStockLedgerAndReports) {
  purchase("G", 1, "24", "1.875");
  ASSERT_EQ(seed->row(1, "G")->in, C("24"));

  TSalesCashInvoice* cash = cashInvoice();
  ASSERT_NE(cash, nullptr);
  ASSERT_TRUE(one->addLine(*cash, "G", "4", "2.50")) << one->lastMessage();
  ASSERT_TRUE(one->addLine(*cash, "K", "2", "9.99")) << one->lastMessage();
  EXPECT_EQ(cash->Lines().FieldByName("Profit").AsCurrency(), C("8.73")) << "the screen's kit line";
  EXPECT_EQ(cash->Header().FieldByName("Net_cost").AsCurrency(), C("29.98"));
  const int cashId = cash->CurrentKey().Trans_id;
  closeAndSayNo(*cash);
  // Rolls: 4 x (2.50 - 1.875) = 2.50; kits: Cost holds the net unit price.
  expectMoneyRows("SELECT Qty_out, Cost, Profit FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ? ORDER BY Row_id",
                  {cashId}, {{"4", "2.50", "2.50"}, {"2", "9.99", "8.73"}});
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {cashId}), C("29.98"));
  EXPECT_EQ(seed->row(1, "G")->out, C("10"));

  TSalesInvoice* inv = salesInvoice();
  ASSERT_NE(inv, nullptr);
  ASSERT_TRUE(one->addLine(*inv, "K", "1", "9.99")) << one->lastMessage();
  EXPECT_EQ(inv->Lines().FieldByName("Profit").AsCurrency(), C("4.365"));
  const int invId = inv->CurrentKey().Trans_id;
  closeAndSayNo(*inv);
  expectMoneyRows("SELECT b.Qty_out, b.Profit, a.Net_cost FROM Trans_b b JOIN Trans_a a ON a.Store_id = b.Store_id "
                  "AND a.Trans_type = b.Trans_type AND a.Trans_ID = b.Trans_id WHERE b.Trans_type = 7 AND b.Trans_id = ?",
                  {invId}, {{"1", "4.365", "9.99"}});
  EXPECT_EQ(money("SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = 1"), C("9.99"));

  TPosInvoice* pos = till();
  ASSERT_NE(pos, nullptr);
  ASSERT_TRUE(one->addLine(*pos, "K", "1", "9.99")) << one->lastMessage();
  EXPECT_EQ(pos->Lines().FieldByName("Cost").AsCurrency(), C("5.625")) << "the till keeps the kit's parts' cost";
  EXPECT_EQ(pos->Lines().FieldByName("Profit").AsCurrency(), C("4.365"));
  const int posId = pos->CurrentKey().Trans_id;
  closeAndSayNo(*pos);
  expectMoneyRows("SELECT Qty_out, Cost, Profit FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = ?", {posId},
                  {{"1", "5.625", "4.365"}});

  // The shelves and the ledger: the rolls, nothing of the kit.
  EXPECT_EQ(seed->row(1, "G"), (stocktest::StockRow{C("24"), C("16"), C("0")}));
  EXPECT_EQ(seed->row(1, "K"), std::nullopt);
  EXPECT_EQ(seed->ledgerRows(1, "G"), gauzeMonth());
  EXPECT_TRUE(seed->ledgerRows(1, "K").empty());

  {
    // Items' stock: In 24 - Out 16 = Stock 8 on the rolls' line, and no kit line.
    reportkit::ReportSession s(printing());
    ASSERT_TRUE(s.available());
    TRep406& rep = s.open<TRep406>();
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    const report::MemoryRowSource* rows = rep.Rows();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->text(0, rows->fieldIndex("Item_id")), "G");
    EXPECT_EQ(rows->text(0, rows->fieldIndex("StockIn")), "24");
    EXPECT_EQ(rows->text(0, rows->fieldIndex("StockOut")), "16");
    EXPECT_EQ(rows->text(0, rows->fieldIndex("Stock")), "8");
  }
  {
    // Items' monthly ledger of this month: the rolls open at 0, 24 in, 16 out, end at 8.
    reportkit::ReportSession s(printing());
    TRep407_& rep = s.open<TRep407_>();
    ASSERT_TRUE(s.t().change(rep, "F6", PositionOfMonth(*rep.F6, today / 100 % 100)).ok());
    ASSERT_TRUE(s.t().setText(rep, "F7", std::to_string(today / 10000)).ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    std::vector<std::string> listed;
    db::Dataset* ds = rep.Data("dbx");
    ASSERT_NE(ds, nullptr);
    for (ds->First(); !ds->Eof(); ds->Next())
      listed.push_back(ds->FieldByName("Item_id").AsString() + " " + ds->FieldByName("Qty_start").AsCurrency().toString() +
                       " " + ds->FieldByName("Qty_in").AsCurrency().toString() + " " +
                       ds->FieldByName("Qty_out").AsCurrency().toString() + " " +
                       ds->FieldByName("Qty_end").AsCurrency().toString());
    EXPECT_EQ(listed, std::vector<std::string>{"G 0 24 16 8"});
  }

  // The recalculation rebuilds what the postings left.
  const std::string posted = seed->everything();
  ASSERT_TRUE(seed->stock->RecalcItemsStock(false)) << seed->stock->ErrorMsg;
  EXPECT_EQ(seed->everything(), posted);
}

// A database whose ledger still books kit sales against the kit (the rolls' month ending at
// 20, the kit's at -4, the stock right): the recalculation moves them to the rolls.
TEST_P(KitSaleTest, TheRecalculationMovesAKitsOldLedgerMonthsToItsParts) {
  purchase("G", 1, "24", "1.875");
  TSalesCashInvoice* cash = cashInvoice();
  ASSERT_NE(cash, nullptr);
  ASSERT_TRUE(one->addLine(*cash, "G", "4", "2.50")) << one->lastMessage();
  ASSERT_TRUE(one->addLine(*cash, "K", "4", "9.99")) << one->lastMessage();
  closeAndSayNo(*cash);
  // Written past the engine, as the ledger stood before kits posted their parts.
  db::Connection& c = one->s.conn();
  ASSERT_TRUE(c.exec("UPDATE Items_ledger SET Qty_out = 4, Qty_end = 20 WHERE Item_id = 'G'").ok);
  ASSERT_TRUE(c.exec("INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, "
                     "Qty_end) VALUES (1, 'K', ?, ?, 0, 0, 4, -4)",
                     {today / 10000, today / 100 % 100})
                  .ok);
  if (c.inUnitOfWork()) {
    ASSERT_TRUE(c.commit());
  }
  EXPECT_FALSE(books::Offsets(c).empty()) << "the books check sees the old ledger";

  ASSERT_TRUE(seed->stock->RecalcItemsStock(false)) << seed->stock->ErrorMsg;
  EXPECT_EQ(seed->row(1, "G"), (stocktest::StockRow{C("24"), C("16"), C("0")}));
  EXPECT_EQ(seed->ledgerRows(1, "G"), gauzeMonth());
  EXPECT_TRUE(seed->ledgerRows(1, "K").empty());
}

// A kit of parts bought in different units: 3 rolls at 1.875 and 2 bandages of a strip of 3
// bought at 4.00 (4.00 / 3 a bandage). A kit costs what its parts' lines would: 5.625 +
// 2 x 4.00 / 3 = 8.2917 (never 5.625 + 2 x 1.3333 = 8.2916); 2 kits at 12.00 cost 6 x 1.875
// + 4 x 4.00 / 3 = 11.25 + 5.3333 = 16.5833 and earn 24.00 - 16.5833 = 7.4167 on the sales
// invoice and on the till, whose Cost is the kit's 8.2917.
TEST_P(KitSaleTest, AKitCostsWhatItsPartsCostByTheirBatches) {
  seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (5, 'شريط', 'Strip')");
  seed->unit("B", 5, "3", "3", "4.50");
  purchase("G", 1, "24", "1.875");
  purchase("B", 5, "7", "4");
  ASSERT_EQ(seed->row(1, "B")->in, C("21"));

  TSalesInvoice* inv = salesInvoice();
  ASSERT_NE(inv, nullptr);
  ASSERT_TRUE(one->addLine(*inv, "M", "2", "12")) << one->lastMessage();
  EXPECT_EQ(inv->Lines().FieldByName("Profit").AsCurrency(), C("7.4167")) << "the screen's kit line";
  const int invId = inv->CurrentKey().Trans_id;
  closeAndSayNo(*inv);
  TPosInvoice* pos = till();
  ASSERT_NE(pos, nullptr);
  ASSERT_TRUE(one->addLine(*pos, "M", "2", "12")) << one->lastMessage();
  EXPECT_EQ(pos->Lines().FieldByName("Cost").AsCurrency(), C("8.2917"));
  const int posId = pos->CurrentKey().Trans_id;
  closeAndSayNo(*pos);

  expectMoneyRows("SELECT b.Qty_out, b.Cost, b.Profit, a.Net_cost FROM Trans_b b JOIN Trans_a a ON a.Store_id = "
                  "b.Store_id AND a.Trans_type = b.Trans_type AND a.Trans_ID = b.Trans_id WHERE b.Trans_type = 7 AND "
                  "b.Trans_id = ?",
                  {invId}, {{"2", "12", "7.4167", "24"}});
  expectMoneyRows("SELECT Qty_out, Cost, Profit FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = ?", {posId},
                  {{"2", "8.2917", "7.4167"}});
  // 4 kits: 12 rolls and 8 bandages left the shelves.
  EXPECT_EQ(seed->row(1, "G"), (stocktest::StockRow{C("24"), C("12"), C("0")}));
  EXPECT_EQ(seed->row(1, "B"), (stocktest::StockRow{C("21"), C("8"), C("0")}));
  EXPECT_EQ(seed->ledgerRows(1, "B"), (std::vector<stocktest::LedgerRow>{{today / 100, C("0"), C("21"), C("8"), C("13")}}));
}

// 24 rolls bought; the cash invoice sells 4 rolls, 1 box of 2 kits (6 rolls) and 1.5 boxes
// of 4 rolls (6 rolls), the till 1 kit (3 rolls): 19 rolls out, 5 left. The rolls' item
// transactions list the kits' lines as rolls, by the document that sold them: 24, 20, 14,
// 8, 5, as Items' stock and the month say; the next day opens at 5. The kit's own lists its
// two lines in the units they were sold in, and keeps no balance.
TEST_P(KitSaleTest, ThePartsItemTransactionsListTheKitsLinesAsItsOwn) {
  seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (4, 'علبة طقمين', 'Twin box')");
  seed->unit("K", 4, "2", "9", "19.98");
  seed->unit("G", 3, "4", "6", "10");
  purchase("G", 1, "24", "1.875");
  const int bought = static_cast<int>(one->scalar("SELECT MAX(Trans_id) FROM Trans_b WHERE Item_id = 'G'").AsInteger());

  TSalesCashInvoice* cash = cashInvoice();
  ASSERT_NE(cash, nullptr);
  ASSERT_TRUE(one->addLine(*cash, "G", "4", "2.50")) << one->lastMessage();
  ASSERT_TRUE(sellIn(*cash, "K", 4, "1", "19.98")) << one->lastMessage();
  ASSERT_TRUE(sellIn(*cash, "G", 3, "1.5", "10")) << one->lastMessage();
  const int cashId = cash->CurrentKey().Trans_id;
  closeAndSayNo(*cash);
  expectMoneyRows("SELECT Unit_qty, Qty, Qty_out FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ? ORDER BY Row_id",
                  {cashId}, {{"1", "4", "4"}, {"2", "1", "2"}, {"4", "1.5", "6"}});
  TPosInvoice* pos = till();
  ASSERT_NE(pos, nullptr);
  ASSERT_TRUE(one->addLine(*pos, "K", "1", "9.99")) << one->lastMessage();
  const int posId = pos->CurrentKey().Trans_id;
  closeAndSayNo(*pos);

  const std::string c = std::to_string(cashId), p = std::to_string(posId);
  const Moves rolls = itemTransactions("G", today);
  EXPECT_EQ(rolls.opening, C("0"));
  EXPECT_FALSE(rolls.kit);
  EXPECT_EQ(rolls.rows, (std::vector<std::string>{"5/" + std::to_string(bought) + " Piece 24 0 =24",
                                                  "7/" + c + " Piece 0 4 =20", "7/" + c + " Piece 0 6 =14",
                                                  "7/" + c + " Box 0 1.5 =8", "7/" + p + " Piece 0 3 =5"}));
  EXPECT_EQ(rolls.names, (std::vector<std::string>{"Purchase", "Sales", "Sales", "Sales", "Sales"}));
  EXPECT_NE(rolls.text.find("Closing quantity : 5.00 Piece"), std::string::npos) << rolls.text;

  // What the shelves, Items' stock and the month hold: 5 rolls, 24 in, 19 out.
  EXPECT_EQ(seed->row(1, "G"), (stocktest::StockRow{C("24"), C("19"), C("0")}));
  EXPECT_EQ(seed->ledgerRows(1, "G"),
            (std::vector<stocktest::LedgerRow>{{today / 100, C("0"), C("24"), C("19"), C("5")}}));
  {
    reportkit::ReportSession s(printing());
    TRep406& rep = s.open<TRep406>();
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    const report::MemoryRowSource* rows = rep.Rows();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->text(0, rows->fieldIndex("Stock")), "5");
  }

  // The day after: nothing moved, the rolls open at 5.
  const int tomorrow = IncDayInt(today, 1);
  const Moves next = itemTransactions("G", tomorrow);
  EXPECT_EQ(next.opening, C("5"));
  EXPECT_TRUE(next.rows.empty());
  EXPECT_NE(next.text.find("Closing quantity : 5.00 Piece"), std::string::npos) << next.text;

  // The kit: its lines as sold (1 twin box, 1 kit), no opening, no balance of its own.
  const Moves kit = itemTransactions("K", today);
  EXPECT_TRUE(kit.kit);
  EXPECT_EQ(kit.opening, C("0"));
  EXPECT_EQ(kit.rows, (std::vector<std::string>{"7/" + c + " Twin box 0 1 =0", "7/" + p + " Piece 0 1 =0"}));
  EXPECT_NE(kit.text.find("Closing quantity : 0.00"), std::string::npos) << kit.text;
  for (const char* never : {"-1.00", "-2.00", "-3.00"}) EXPECT_EQ(kit.text.find(never), std::string::npos) << kit.text;
}

// F, a first-aid kit of 2 rolls G (kept without batches, 30 in store) and 1 antiseptic D kept
// in batches (8102 expiring 2027-11-30 holds 2, 8101 expiring 2028-01-31 holds 40): every
// screen that takes a kit out takes its antiseptic from the batch sooner to expire, then the
// next, and keeps what it took. One kit each on the cash invoice, the sales invoice, the
// till and a booking: the two kits of 8102 go first, then 8101; the booking's is held.
TEST_P(KitSaleTest, AKitOfADatedPartLeavesThePartsBatchesOnEveryScreenThatSellsIt) {
  firstAidKit();
  seed->stockRow(1, "G", 0, 0, "30", "0");
  seed->stockRow(1, "D", 8102, 20271130, "2", "0");
  seed->stockRow(1, "D", 8101, 20280131, "40", "0");
  const auto batches = [&] {
    std::string out;
    for (const auto& r : one->s.conn().query("SELECT Item_id, Batch_id, Qty_out, Qty_book FROM Items_stock WHERE "
                                             "Item_id IN ('G', 'D', 'F') ORDER BY Item_id, Batch_id").rows)
      out += r[0].AsString() + " " + r[1].AsString() + " " + r[2].AsCurrency().toString() + " " +
             r[3].AsCurrency().toString() + " | ";
    return out;
  };
  struct Screen {
    const char* name;
    std::function<bool()> sell;
    const char* after;
  };
  const std::vector<Screen> screens = {
      {"cash invoice",
       [&] {
         TSalesCashInvoice* f = cashInvoice();
         const bool ok = f && one->addLine(*f, "F", "1", "12");
         if (f) closeAndSayNo(*f);
         return ok;
       },
       "D 8101 0 0 | D 8102 1 0 | G 0 2 0 | "},
      {"sales invoice",
       [&] {
         TSalesInvoice* f = salesInvoice();
         const bool ok = f && one->addLine(*f, "F", "1", "12");
         if (f) closeAndSayNo(*f);
         return ok;
       },
       "D 8101 0 0 | D 8102 2 0 | G 0 4 0 | "},
      {"till",
       [&] {
         TPosInvoice* f = till();
         const bool ok = f && one->addLine(*f, "F", "1", "12");
         if (f) closeAndSayNo(*f);
         return ok;
       },
       "D 8101 1 0 | D 8102 2 0 | G 0 6 0 | "},
      {"booking",
       [&] {
         TBookEdit* f = one->open<TBookEdit>(true);
         if (!f) return false;
         const bool ok = one->event([&] {
           if (!f->Header().IsEditing()) f->Header().Edit();
           f->Header().FieldByName("Cust_id").setAsInteger(1);
           f->Header().Post();
         }) && one->addLine(*f, "F", "1", "12");
         // The booking names the kit and its unit in the session's language.
         EXPECT_EQ(f->Lines().FieldByName("ItemName").AsString(), "First aid kit");
         EXPECT_EQ(f->Lines().FieldByName("UnitName").AsString(), "Piece");
         closeAndSayNo(*f);
         return ok;
       },
       "D 8101 2 1 | D 8102 2 0 | G 0 8 2 | "},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(s.sell()) << one->lastMessage();
    EXPECT_EQ(batches(), s.after);
    booksCheck.Expect();
  }
  // What each line took of the antiseptic, kept with it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_kit_parts WHERE Item_id = 'D' AND Batch_id = 8102 AND Qty_out = 1"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_kit_parts WHERE Item_id = 'D' AND Batch_id = 8101 AND Qty_out = 1"), 2);

  // 11 kits need 22 rolls where 22 are left, and 11 antiseptic of the 38 left: sold. 12 more
  // need 24 rolls of none: refused by name, unit and stock, in the session's language.
  struct Refusal {
    bool arabic;
    const char* text;
  };
  for (const Refusal& r :
       {Refusal{false, "Not enough of part (G - Gauze roll) of kit (F) in this store: the kit needs 2 Piece and the "
                       "store holds 0 Piece."},
        Refusal{true, "لا يكفي رصيد المكوّن (G - شاش) من الطقم (F) في هذا المستودع: يحتاج الطقم 2 قطعة وفي المستودع 0 "
                      "قطعة."}}) {
    one->module->RTL = r.arabic;
    one->t->session().setRtl(r.arabic);
    TSalesCashInvoice* f = cashInvoice();
    ASSERT_NE(f, nullptr);
    if (!r.arabic) {
      ASSERT_TRUE(one->addLine(*f, "F", "11", "12")) << one->lastMessage();
    }
    const std::string before = batches();
    EXPECT_FALSE(one->addLine(*f, "F", "1", "12"));
    EXPECT_EQ(one->lastMessage(), r.text);
    EXPECT_EQ(batches(), before) << "nothing moved";
    one->event([&] {
      if (f->Lines().IsEditing()) f->Lines().Cancel();
    });
    closeAndSayNo(*f);
  }
}

// F's antiseptic is kept in five batches, first to expire first: 8201 holds 1 bought at 4.00,
// 8202, 8203 and 8204 hold 3 each at 5.00, 6.00 and 7.00, 8205 holds 40 at 8.00; its rolls
// cost 1.50. Each screen sells 3 kits at 12.00 (36.00), the 6 rolls costing 9.00, and the 3
// antiseptic of each line leave the batches first to expire, one bottle of a batch's last
// and 2 of the next but on the last line:
//   cash invoice   8201 1 x 4 + 8202 2 x 5 = 14.00, kits 23.00, profit 13.00
//   sales invoice  8202 1 x 5 + 8203 2 x 6 = 17.00, kits 26.00, profit 10.00
//   till           8203 1 x 6 + 8204 2 x 7 = 20.00, kits 29.00, profit  7.00 (Cost 9.6667 a kit)
//   booking, then its invoice
//                  8204 1 x 7 + 8205 2 x 8 = 23.00, kits 32.00, profit  4.00
//   web order, then its invoice
//                  8205 3 x 8              = 24.00, kits 33.00, profit  3.00
//   offer converted
//                  8205 3 x 8              = 24.00, kits 33.00, profit  3.00
//   postponed sale typed on 8205 (profit 3.00 as typed); 8200, expiring 2027-01-15, arrives
//   with 3 at 3.00 before its release, which takes them:
//                  8200 3 x 3              =  9.00, kits 18.00, profit 18.00
// (a kit's one unit costed and times 3 would give the cash invoice 3 x (3 + 4) = 21.00, profit
// 15.00). Each line's profit is 36.00 less what its recorded parts cost, row by row.
TEST_P(KitSaleTest, AKitLineCostsWhatItsPartsTookFromEachBatchForItsWholeQuantity) {
  firstAidKit();
  seed->stockRow(1, "G", 0, 0, "42", "0");
  struct Batch {
    int id, exp;
    const char* qty;
    const char* cost;
  };
  const auto arrive = [&](const Batch& b) {
    seed->stockRow(1, "D", b.id, b.exp, b.qty, "0");
    seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
               "('D', 1, ?, ?, ?, 6)",
               {b.id, b.exp, C(b.cost)});
  };
  for (const Batch& b : {Batch{8201, 20270131, "1", "4"}, Batch{8202, 20270630, "3", "5"},
                         Batch{8203, 20270930, "3", "6"}, Batch{8204, 20271231, "3", "7"},
                         Batch{8205, 20280131, "40", "8"}})
    arrive(b);
  struct Path {
    const char* name;
    bool till;
    std::function<int()> sell;  // the number of the sale holding the line
    const char* antiseptic;     // what the line took: batch quantity @ cost
    const char* parts, *profit, *cost;
  };
  // The sales invoice the conversion screen makes of a booking (0 when it made none).
  const auto invoiceOf = [&](int booking, const std::string& bookId) {
    if (!booking || !one->event([&] {
          auto& list = ui::FormInstance<TSalesPost2>();
          list.OpenLists();
          list.Convert(1, booking, bookId);
        }))
      return 0;
    return static_cast<int>(one->scalar("SELECT MAX(Trans_ID) FROM Trans_a WHERE Trans_type = 7").AsInteger());
  };
  const auto onScreen = [&](auto* f) {
    const bool ok = f && one->addLine(*f, "F", "3", "12");
    const int id = ok ? f->CurrentKey().Trans_id : 0;
    if (f) closeAndSayNo(*f);
    return id;
  };
  const std::vector<Path> paths = {
      {"cash invoice", false, [&] { return onScreen(cashInvoice()); }, "8201 1 @ 4 | 8202 2 @ 5 | ", "23", "13", "12"},
      {"sales invoice", false, [&] { return onScreen(salesInvoice()); }, "8202 1 @ 5 | 8203 2 @ 6 | ", "26", "10",
       "12"},
      {"till", true, [&] { return onScreen(till()); }, "8203 1 @ 6 | 8204 2 @ 7 | ", "29", "7", "9.6667"},
      {"booking's invoice", false, [&] { return invoiceOf(book("F", "3", "12"), "700"); },
       "8204 1 @ 7 | 8205 2 @ 8 | ", "32", "4", "12"},
      {"web order's invoice", false, [&] { return invoiceOf(webOrder("F", "3", "12"), "701"); },
       "8205 3 @ 8 | ", "33", "3", "12"},
      {"offer's invoice", false,
       [&] {
         TOfferEdit* f = one->open<TOfferEdit>(true);
         if (!f || !one->event([&] {
               if (!f->Header().IsEditing()) f->Header().Edit();
               f->Header().FieldByName("Cust_id").setAsInteger(1);
               f->Header().Post();
             }) || !one->addLine(*f, "F", "3", "12"))
           return 0;
         const int offer = f->CurrentKey().Trans_id;
         closeAndSayNo(*f);
         const auto last = [&] { return count("SELECT COALESCE(MAX(Trans_ID), 0) FROM Trans_a WHERE Trans_type = 7"); };
         const int before = last();
         one->event([&] {
           auto& post = ui::FormInstance<TSalesPost>();
           post.OpenLists();
           post.Convert(1, offer, "702");
         });
         return last() == before ? 0 : last();
       },
       "8205 3 @ 8 | ", "33", "3", "12"},
      {"postponed sale released", false,
       [&] {
         const int id = postponed(900, today, {{"F", 1, "3", "12"}});
         EXPECT_EQ(money("SELECT Profit FROM Trans_b WHERE Trans_type = 11 AND Trans_id = ?", {id}), C("3"));
         arrive({8200, 20270115, "3", "3"});
         return id && release(id) ? id : 0;
       },
       "8200 3 @ 3 | ", "18", "18", "12"},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    const int id = p.sell();
    ASSERT_GT(id, 0) << one->lastMessage();
    const std::string table = p.till ? "Trans_pos_b" : "Trans_b";
    const db::Params line{p.till ? 1 : 0, id};
    const std::string parts = "FROM Trans_kit_parts k JOIN " + table +
                              " l ON l.Store_id = k.Store_id AND l.Trans_type = k.Trans_type AND l.Trans_id = "
                              "k.Trans_id AND l.Row_id = k.Row_id" +
                              (p.till ? " AND l.Cashier_id = k.Cashier_id" : "") +
                              " WHERE k.Till = ? AND l.Trans_type = 7 AND l.Trans_id = ? AND l.Item_id = 'F'";
    std::string took;
    for (const auto& r : one->s.conn().query("SELECT k.Batch_id, k.Qty_out, k.Cost " + parts +
                                                 " AND k.Item_id = 'D' ORDER BY k.Batch_id",
                                             line)
                             .rows)
      took += r[0].AsString() + " " + r[1].AsCurrency().toString() + " @ " + r[2].AsCurrency().toString() + " | ";
    EXPECT_EQ(took, p.antiseptic);
    EXPECT_EQ(money("SELECT SUM(k.Qty_out * k.Cost) " + parts, line), C(p.parts));
    expectMoneyRows("SELECT Qty_out, Cost, Profit FROM " + table + " WHERE Trans_type = 7 AND Trans_id = ? AND "
                    "Item_id = 'F'",
                    {id}, {{"3", p.cost, p.profit}});
    booksCheck.Expect();
  }
  // 42 rolls and 21 antiseptic gone; what is left of the antiseptic is the last batch's, and
  // nothing stays booked.
  EXPECT_EQ(seed->row(1, "G"), (stocktest::StockRow{C("42"), C("42"), C("0")}));
  EXPECT_EQ(seed->row(1, "D", 8205, 20280131), (stocktest::StockRow{C("40"), C("8"), C("0")}));
  EXPECT_EQ(seed->row(1, "D", 8200, 20270115), (stocktest::StockRow{C("3"), C("3"), C("0")}));
}

// A kit line whose price or quantity changes after its part's cost moved costs what each take
// cost, on every screen a line is changed on: F (2 rolls G kept without batches, last cost
// 1.50, and 1 antiseptic D of 8101 at 4.00) sold 3 at 12.00 takes 6 rolls (9.00) and 3 D
// (12.00): 21.00, profit 15.00. The rolls' last cost becomes 2.00; the line repriced at 13.00
// moves nothing and earns 39.00 - 21.00 = 18.00 (not 39.00 - 12.00 - 12.00 = 15.00 over rolls
// taken again at 2.00); raised to 4 it takes 2 rolls more at 2.00 and 1 D: 6 x 1.50 + 2 x 2.00
// = 13.00 of rolls (1.625 a roll), 16.00 of D, 29.00, profit 52.00 - 29.00 = 23.00 (not
// 8 x 2.00 + 16.00 = 32.00, profit 20.00). Lowered to 2 it gives back 4 rolls and 2 D, the
// rolls kept at the 1.625 they took at: 6.50 + 8.00 = 14.50, profit 26.00 - 14.50 = 11.50.
// The till's Cost is what a kit cost: 7.00, 7.00, 7.25, 7.25.
TEST_P(KitSaleTest, AKitLineChangedAfterItsPartsCostMovedCostsWhatEachTakeCost) {
  firstAidKit();
  seed->stockRow(1, "G", 0, 0, "90", "0");
  seed->stockRow(1, "D", 8101, 20280131, "40", "0");
  seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
             "('D', 1, 8101, 20280131, 4, 6)");
  struct Change {
    const char* field;
    const char* value;
    const char* took;
    const char* profit;
    const char* qty;
  };
  const std::vector<Change> changes = {{"Price", "13", "D 3 @ 4 | G 6 @ 1.5 | ", "18", "3"},
                                       {"Qty", "4", "D 4 @ 4 | G 8 @ 1.625 | ", "23", "4"},
                                       {"Qty", "2", "D 2 @ 4 | G 4 @ 1.625 | ", "11.5", "2"}};
  struct Screen {
    const char* name;
    bool till;
    std::function<TDocumentScreen*()> open;
    std::vector<const char*> costs;  // the line's Cost as sold, then after each change
  };
  for (const Screen& s : {Screen{"sales invoice", false, [&] { return salesInvoice(); }, {"12", "13", "13", "13"}},
                          Screen{"cash invoice", false, [&] { return cashInvoice(); }, {"12", "13", "13", "13"}},
                          Screen{"till", true, [&] { return till(); }, {"7", "7", "7.25", "7.25"}}}) {
    SCOPED_TRACE(s.name);
    seed->exec("UPDATE Items_units SET Cost = 1.50 WHERE Item_id = 'G'");
    const std::string table = s.till ? "Trans_pos_b" : "Trans_b";
    const Currency rollsBefore = seed->row(1, "G")->out;
    TDocumentScreen* f = s.open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->addLine(*f, "F", "3", "12")) << one->lastMessage();
    const int id = f->CurrentKey().Trans_id;
    const auto took = [&] {
      std::string out;
      for (const auto& r : one->s.conn().query("SELECT Item_id, Qty_out, Cost FROM Trans_kit_parts WHERE Till = ? AND "
                                               "Trans_type = 7 AND Trans_id = ? ORDER BY Item_id",
                                               {s.till ? 1 : 0, id}).rows)
        out += r[0].AsString() + " " + r[1].AsCurrency().toString() + " @ " + r[2].AsCurrency().toString() + " | ";
      return out;
    };
    const std::string line = "SELECT Qty_out, Cost, Profit FROM " + table + " WHERE Trans_type = 7 AND Trans_id = ?";
    EXPECT_EQ(took(), "D 3 @ 4 | G 6 @ 1.5 | ");
    expectMoneyRows(line, {id}, {{"3", s.costs[0], "15"}});
    booksCheck.Expect();
    seed->exec("UPDATE Items_units SET Cost = 2 WHERE Item_id = 'G'");
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const Change& c = changes[i];
      SCOPED_TRACE(std::string("the line's ") + c.field + " changed to " + c.value);
      const std::size_t shown = errors();
      ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
      one->t->event(*f, "G", "gridedit",
                    std::string(R"({"row":0,"field":")") + c.field + R"(","value":")" + c.value + "\"}");
      one->t->event(*f, "G", "gridpost");
      ASSERT_EQ(errors(), shown) << one->lastMessage();
      EXPECT_EQ(took(), c.took);
      expectMoneyRows(line, {id}, {{c.qty, s.costs[i + 1], c.profit}});
      EXPECT_EQ(seed->row(1, "G")->out - rollsBefore, C(c.qty) + C(c.qty));
      booksCheck.Expect();
    }
    closeAndSayNo(*f);
  }
}

// A plain line keeps what its stock cost when it left in the same way: 3 rolls G (kept
// without batches, last cost 1.50, its Box of 10 15.00) sold at their price, 5.00, cost 4.50
// and earn 10.50. The rolls' last cost becomes 2.00 (a purchase; the Box 20.00); the line
// repriced at 6.00 moves nothing and earns 18.00 - 4.50 = 13.50 (not 18.00 - 6.00 = 12.00);
// raised to 4 it takes one roll more at 2.00: 6.50, 1.625 a roll, profit 24.00 - 6.50 =
// 17.50; lowered to 2 it gives back 2 rolls at the 1.625 they took at: 3.25, profit 12.00 -
// 3.25 = 8.75. Its unit changed to the Box (picked as a person picks it, the Box's price
// 50.00 coming with it on every screen) keeps its 2 rolls and takes 18 more at 2.00: 3.25 +
// 36.00 = 39.25, profit 100.00 - 39.25 = 60.75 (not 2 Boxes at 20.00, 60.00). The till's
// Cost is a unit's cost: 19.625 a Box.
TEST_P(KitSaleTest, APlainLineChangedAfterItsCostMovedCostsWhatItTook) {
  seed->stockRow(1, "G", 0, 0, "90", "0");
  seed->unit("G", 3, "10", "15", "50");
  struct Change {
    const char* field;  // "unit": the unit picked on the unit's column
    const char* value;
    const char* profit;
    const char* qty;
  };
  const std::vector<Change> changes = {{"Price", "6", "13.5", "3"},
                                       {"Qty", "4", "17.5", "4"},
                                       {"Qty", "2", "8.75", "2"},
                                       {"unit", "3", "60.75", "20"}};
  struct Screen {
    const char* name;
    bool till;
    std::function<TDocumentScreen*()> open;
    const char* unitColumn;
    std::vector<const char*> costs;  // the line's Cost as sold, then after each change
  };
  SetSalesUnitPicker([](const std::string&, std::function<void(int)> answer) { answer(3); });
  SetPosUnitPicker([](const std::string&, std::function<void(int)> answer) { answer(3); });
  for (const Screen& s :
       {Screen{"sales invoice", false, [&] { return salesInvoice(); }, "Unit_id", {"5", "6", "6", "6", "50"}},
        Screen{"cash invoice", false, [&] { return cashInvoice(); }, "UnitName", {"5", "6", "6", "6", "50"}},
        Screen{"till", true, [&] { return till(); }, "UnitName", {"1.5", "1.5", "1.625", "1.625", "19.625"}}}) {
    SCOPED_TRACE(s.name);
    seed->exec("UPDATE Items_units SET Cost = 1.50 * Qty, Price = 5 * Qty WHERE Item_id = 'G'");
    const std::string table = s.till ? "Trans_pos_b" : "Trans_b";
    TDocumentScreen* f = s.open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->addLine(*f, "G", "3", "5")) << one->lastMessage();
    const int id = f->CurrentKey().Trans_id;
    const std::string line = "SELECT Qty_out, Cost, Profit FROM " + table + " WHERE Trans_type = 7 AND Trans_id = ?";
    expectMoneyRows(line, {id}, {{"3", s.costs[0], "10.5"}});
    booksCheck.Expect();
    seed->exec("UPDATE Items_units SET Cost = 2 * Qty WHERE Item_id = 'G'");
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const Change& c = changes[i];
      SCOPED_TRACE(std::string("the line's ") + c.field + " changed to " + c.value);
      const std::size_t shown = errors();
      ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
      if (std::string(c.field) == "unit") {
        f->Grid().SelectedField = s.unitColumn;
        one->t->event(*f, "G", "keydown", R"({"key":" "})");
        ASSERT_EQ(f->Lines().FieldByName("Unit_id").AsInteger(), 3);
      } else {
        one->t->event(*f, "G", "gridedit",
                      std::string(R"({"row":0,"field":")") + c.field + R"(","value":")" + c.value + "\"}");
      }
      one->t->event(*f, "G", "gridpost");
      ASSERT_EQ(errors(), shown) << one->lastMessage();
      expectMoneyRows(line, {id}, {{c.qty, s.costs[i + 1], c.profit}});
      booksCheck.Expect();
    }
    closeAndSayNo(*f);
  }
  SetSalesUnitPicker(nullptr);
  SetPosUnitPicker(nullptr);
}

DOCUMENT_ENGINES(KitSaleTest);

}  // namespace
}  // namespace docstest
