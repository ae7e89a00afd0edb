// The till headless on both engines: payment and vouchers with the terminal's cash box,
// the lines' stock and item ledger, the locks of a paid invoice, the reuse of an empty
// invoice, the buttons, refusals that leave everything as it was, and two terminals
// selling the last units of one batch at once.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "DocumentSession.h"
#include "engines/stock/ItemChecks.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "platform/db/FieldReads.h"
#include "platform/db/QueryPlans.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PopupMenu.h"
#include "pos/PosBoxCheckOut.h"
#include "pos/PosInvoice.h"
#include "pos/PosLedgerCalls.h"
#include "support/ExpectBooksBalance.h"

namespace docstest {
namespace {

class PosTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Carton')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "6", "10");
    seed->unit("A", 2, "10", "60", "90");
    seed->stockRow(1, "A", 0, 0, "100", "0");
    seed->item("D", "Drops");
    seed->unit("D", 1, "1", "3", "25");
    seed->exec("UPDATE Items SET Use_date = 1 WHERE Item_id = 'D'");
    seed->stockRow(1, "D", 1, 20301231, "10", "0");
    seed->stockRow(1, "D", 2, 20311231, "3", "0");
    seed->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A', '6221000')");
    one = session();
    today = TodayIntDate();
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    two.reset();
    one.reset();
    seed.reset();
    database.reset();
  }

  std::unique_ptr<DocSession> session(int terminal = 1) {
    auto s = std::make_unique<DocSession>(*database);
    s->settings->POSNo = terminal;
    return s;
  }
  TPosInvoice* open(DocSession& s) {
    TPosInvoice* f = nullptr;
    s.t->run([&] {
      OpenPosInvoice();
      f = OpenDocumentScreen<TPosInvoice>();
    });
    return f;
  }
  TPosInvoice* open() { return open(*one); }
  int number(TPosInvoice& f) { return f.CurrentKey().Trans_id; }
  // The till's Go to menu entry of that English caption, clicked.
  void goToMenu(TPosInvoice& f, const char* english) {
    auto* m = dynamic_cast<ui::PopupMenu*>(f.findComponent("Menu"));
    ASSERT_NE(m, nullptr);
    for (const auto& item : m->items())
      if (item->Caption.en == english) {
        ASSERT_TRUE(one->t->event(f, "Menu", "click", "{\"item\":" + std::to_string(item->id) + "}").ok());
        return;
      }
    FAIL() << "no menu entry " << english;
  }
  // The open prompt answered with `text` and OK.
  void answerAskFor(const char* text) {
    ui::testing::TestSession& t = *one->t;
    ui::Form* ask = nullptr;
    for (ui::Form* x : t.session().forms())
      if (x->name() == "UniFormAskFor" && !x->closed()) ask = x;
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(t.setText(*ask, "F1", text).ok());
    ASSERT_TRUE(t.click(*ask, "btnOk").ok());
  }
  bool set(TPosInvoice& f, const char* field, const db::Value& v, DocSession* s = nullptr) {
    return (s ? *s : *one).event([&] {
      if (!f.Header().IsEditing()) f.Header().Edit();
      f.Header().FieldByName(field).setValue(v);
    });
  }
  // Saves the header as the Save button does; true when nothing was refused.
  bool save(TPosInvoice& f) {
    const std::size_t shown = one->t->messages().size();
    one->event([&] { f.SaveInvoice(); });
    return one->t->messages().size() == shown && !f.Header().IsEditing();
  }
  bool pay(TPosInvoice& f, const char* cash, const char* card) {
    EXPECT_TRUE(set(f, "Amount_Cash", std::string(cash)));
    EXPECT_TRUE(set(f, "Amount_Credit", std::string(card)));
    return save(f);
  }
  // An invoice with one line of qty units of A at price (net qty x price).
  TPosInvoice* invoice(const char* qty, const char* price) {
    TPosInvoice* f = open();
    if (!f) return nullptr;
    EXPECT_TRUE(one->addLine(*f, "A", qty, price)) << one->lastMessage();
    return f;
  }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  int count(const std::string& sql, const db::Params& p = {}) {
    return static_cast<int>(one->scalar(sql, p).AsInteger());
  }
  Currency header(int id, const char* column) {
    return money(std::string("SELECT ") + column + " FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ?", {id});
  }
  int headerInt(int id, const char* column) {
    return count(std::string("SELECT COALESCE(") + column + ", 0) FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ?",
                 {id});
  }
  Currency box(int pos = 1) {
    return money("SELECT COALESCE(SUM(Trans_debits - Trans_credits), 0) FROM POS_Cash_ledger WHERE POS_id = ?", {pos});
  }
  Currency voucher(int id, int payMode) {
    return money("SELECT Credits FROM POS_Vouchers WHERE Source_type = 7 AND Source_id = ? AND Pay_mode = ?",
                 {id, payMode});
  }
  int vouchers(int id) { return count("SELECT COUNT(*) FROM POS_Vouchers WHERE Source_type = 7 AND Source_id = ?", {id}); }
  Currency stockOut(const std::string& item = "A", int batch = 0, int exp = 0) {
    return seed->row(1, item, batch, exp)->out;
  }
  Currency ledgerOut(const std::string& item = "A") {
    return money("SELECT COALESCE(SUM(Qty_out), 0) FROM Items_ledger WHERE Store_id = 1 AND Item_id = ?", {item});
  }
  bool goTo(TPosInvoice& f, int id) {
    return one->event([&] { f.GotoNumber(id); }) && number(f) == id;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one, two;
  int today = 0;
};

// ---------------------------------------------------------------------------------------
// Opening and the reuse of an empty invoice

using Opening = PosTest;

TEST_P(Opening, WithoutTerminalNothingOpensAndTheTillSaysWhereToChooseOne) {
  one->settings->POSNo = 0;
  EXPECT_EQ(open(), nullptr);
  ASSERT_EQ(one->t->messages().size(), 1u);
  EXPECT_NE(one->lastMessage().find("Tools > Options, POS"), std::string::npos) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_a"), 0);
}

// One till per terminal: a second session is refused once, with a reason, and takes the
// terminal as soon as the first one lets it go. Another terminal is not held up.
TEST_P(Opening, ATerminalOpenInAnotherSessionIsRefusedUntilItsTillCloses) {
  const books::Baseline seeded = books::TakeBaseline(one->s.conn());
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(open(), nullptr) << "the session's own till opens again";
  EXPECT_TRUE(one->t->messages().empty());
  two = session(1);
  EXPECT_EQ(open(*two), nullptr);
  ASSERT_EQ(two->t->messages().size(), 1u);
  EXPECT_NE(two->lastMessage().find("in use by another session"), std::string::npos) << two->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_a"), 1);
  auto other = session(2);
  EXPECT_NE(open(*other), nullptr);
  one->event([&] { f->Close(); });
  TPosInvoice* g = open(*two);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(number(*g), 1) << "the terminal's empty invoice, taken up again";
  EXPECT_EQ(two->t->messages().size(), 1u);
  EXPECT_TRUE(two->addLine(*g, "A", "1", "10")) << two->lastMessage();
  EXPECT_EQ(stockOut(), C("1"));
  other.reset();
  ExpectBooksBalance(one->s.conn(), &seeded);
}

// The times of the terminal claims for one test, put back after it.
class TerminalTimesFor {
 public:
  TerminalTimesFor(std::chrono::seconds gone, std::chrono::seconds idle) : saved_(pos::TerminalTimes()) {
    pos::SetTerminalTimes({gone, idle});
  }
  ~TerminalTimesFor() { pos::SetTerminalTimes(saved_); }

 private:
  pos::TTerminalTimes saved_;
};

// A till left in a browser that closed: while its session is connected the terminal is
// refused; once it is gone past the grace the next till takes the terminal and goes on
// with the open invoice, whose saved line is there. The till left behind writes nothing
// more and closes, saying who took it, when its session runs again.
TEST_P(Opening, ATillWhoseBrowserHasGoneFreesItsTerminalAndItsInvoiceGoesOn) {
  const TerminalTimesFor times(std::chrono::seconds(0), std::chrono::hours(1));
  TPosInvoice* f = invoice("2", "10");
  ASSERT_NE(f, nullptr);
  const int sale = number(*f);
  two = session(1);
  two->module->UserInfo->User_ID = 8;
  two->module->UserInfo->User_name = "Nadia";
  EXPECT_EQ(open(*two), nullptr) << "a till whose browser is still there keeps its terminal";
  EXPECT_NE(two->lastMessage().find("in use by another session"), std::string::npos) << two->lastMessage();

  one->t->session().setSink(nullptr);  // the browser has gone
  TPosInvoice* g = open(*two);
  ASSERT_NE(g, nullptr) << two->lastMessage();
  EXPECT_EQ(number(*g), sale) << "the open invoice goes on";
  EXPECT_TRUE(two->addLine(*g, "A", "1", "10")) << two->lastMessage();
  two->event([&] { g->FullCashPayment(); });
  EXPECT_EQ(header(sale, "Net_cost"), C("30"));
  EXPECT_EQ(header(sale, "Amount_Cash"), C("30"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ?", {sale}), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_a"), 2) << "the paid sale and the next invoice";
  EXPECT_EQ(stockOut(), C("3"));
  EXPECT_EQ(box(), C("30"));

  // The browser comes back: a payment its till still had on screen writes nothing (the
  // terminal is another's), then the till closes and says who took it.
  std::string told;
  one->t->session().setSink([&told](std::string m) { told += m; });
  EXPECT_FALSE(one->event([&] { f->FullCashPayment(); }));
  one->t->session().setSink(nullptr);
  const auto refused = told.find("Another session took over the POS terminal (1); nothing was saved here.");
  const auto closed = told.find("User Nadia took over the POS terminal (1)");
  EXPECT_NE(refused, std::string::npos) << told;
  EXPECT_NE(closed, std::string::npos) << told;
  EXPECT_LT(refused, closed) << "refused first, then closed";
  EXPECT_TRUE(f->closed());
  EXPECT_EQ(header(sale, "Amount_Cash"), C("30"));
  EXPECT_EQ(box(), C("30"));
  EXPECT_EQ(stockOut(), C("3"));
}

// Who may take over a terminal whose till another session holds: only a user with the
// right, only from a session left idle, his own at once, another user's after Yes.
// A till taken over after its browser has gone goes on with its sale and names the
// terminal's other sales still due, as every opening does.
TEST_P(Opening, ATakeOverNamesTheTerminalsOtherSalesStillDue) {
  const TerminalTimesFor times(std::chrono::seconds(0), std::chrono::hours(1));
  TPosInvoice* f = invoice("2", "10");
  ASSERT_NE(f, nullptr);
  const int left = number(*f);
  ASSERT_TRUE(one->t->click(*f, "btnAdd_db1").ok());
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  const int going = number(*f);
  ASSERT_TRUE(one->addLine(*f, "A", "1", "10")) << one->lastMessage();
  one->t->session().setSink(nullptr);  // the browser has gone
  two = session(1);
  two->module->UserInfo->User_ID = 8;
  two->module->UserInfo->User_name = "Nadia";
  TPosInvoice* g = open(*two);
  ASSERT_NE(g, nullptr) << two->lastMessage();
  EXPECT_EQ(number(*g), going) << "the sale being rung up goes on";
  ASSERT_EQ(two->t->messages().size(), 1U);
  const std::string said = two->lastMessage();
  EXPECT_EQ(said.rfind("Also not paid at this till: invoice " + std::to_string(left) + " of ", 0), 0U) << said;
  EXPECT_NE(said.find(": lines 1, net 20.00."), std::string::npos) << said;
  EXPECT_EQ(said.find("invoice " + std::to_string(going)), std::string::npos) << said;
}

TEST_P(Opening, ATerminalIsTakenOverFromAnIdleTillOnlyWithTheRight) {
  struct Case {
    const char* name;
    bool sameUser, right, idle;
    int answer;       // the answer to the question, when one is asked
    bool asked, taken;
  } cases[] = {
      {"own idle till", true, true, true, 0, false, true},
      {"another user's idle till, Yes", false, true, true, ui::mrYes, true, true},
      {"another user's idle till, No", false, true, true, ui::mrNo, true, false},
      {"without the right", false, false, true, 0, false, false},
      {"own till without the right", true, false, true, 0, false, false},
      {"a till at work", false, true, false, 0, false, false},
  };
  int terminal = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalTimesFor times(std::chrono::hours(1), c.idle ? std::chrono::seconds(0) : std::chrono::hours(1));
    // Each case at a terminal of its own.
    one = session(++terminal);
    TPosInvoice* f = invoice("1", "10");
    ASSERT_NE(f, nullptr);
    const int sale = number(*f);
    two = session(terminal);
    if (!c.sameUser) {
      two->module->UserInfo->User_ID = 8;
      two->module->UserInfo->User_name = "Nadia";
    }
    if (!c.right) two->rights(false, false, false, false, kTakeOverTerminalKey);
    TPosInvoice* g = open(*two);
    const auto boxes = two->t->openDialogs();
    ASSERT_EQ(boxes.size(), c.taken && !c.asked ? 0u : 1u);
    if (c.asked) {
      EXPECT_EQ(boxes[0].kind, "confirm");
      EXPECT_NE(boxes[0].text.find("held by the till of user Clerk"), std::string::npos) << boxes[0].text;
      two->t->answerLast(c.answer);
      two->t->run([&] { g = OpenDocumentScreen<TPosInvoice>(); });
    } else if (!c.taken) {
      EXPECT_NE(boxes[0].text.find("in use by another session"), std::string::npos) << boxes[0].text;
    }
    EXPECT_EQ(g != nullptr, c.taken);
    if (g) {
      EXPECT_EQ(number(*g), sale) << "the taking till goes on with the open invoice";
    }
    one->t->run([] {});
    EXPECT_EQ(f->closed(), c.taken) << "the till taken from closes";
    // The invoice is as it was stored: one line of 10, unpaid.
    EXPECT_EQ(header(sale, "Net_cost"), C("10"));
    EXPECT_EQ(header(sale, "Amount_Cash"), C("0"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ?", {sale}), 1);
    two.reset();
  }
  EXPECT_EQ(stockOut(), C("6"));
}

// In Arabic: the question names the cashier who holds the idle till and how long it has
// been untouched; No leaves the terminal with him, Yes takes it, and his till closes saying
// in Arabic who took it. The open invoice goes on with its saved line.
TEST_P(Opening, InArabicTheTakeoverOfAnotherUsersIdleTillNamesHimAndAsksFirst) {
  const TerminalTimesFor times(std::chrono::hours(1), std::chrono::seconds(0));
  one->module->RTL = true;
  one->module->UserInfo->User_name = "سلمى";
  TPosInvoice* f = invoice("1", "10");
  ASSERT_NE(f, nullptr);
  const int sale = number(*f);
  two = session(1);
  two->module->RTL = true;
  two->module->UserInfo->User_ID = 8;
  two->module->UserInfo->User_name = "نادية";
  const std::string asked =
      "نقطة البيع (1) مفتوحة في شاشة بيع المستخدم سلمى دون استخدام منذ 0 دقيقة. هل تريد تولّيها؟ ستُغلق تلك الشاشة "
      "وتستمر هنا الفاتورة المفتوحة بأصنافها المحفوظة.";
  for (int answer : {ui::mrNo, ui::mrYes}) {
    SCOPED_TRACE(answer);
    TPosInvoice* g = open(*two);
    EXPECT_EQ(g, nullptr) << "nothing opens before the answer";
    const auto boxes = two->t->openDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "confirm");
    EXPECT_EQ(boxes[0].text, asked);
    two->t->answerLast(answer);
    two->t->run([&] { g = OpenDocumentScreen<TPosInvoice>(); });
    one->t->run([] {});
    EXPECT_EQ(g != nullptr, answer == ui::mrYes);
    EXPECT_EQ(f->closed(), answer == ui::mrYes);
    if (g) {
      EXPECT_EQ(number(*g), sale) << "the open invoice goes on";
    }
  }
  EXPECT_EQ(one->lastMessage(),
            "تولّى المستخدم نادية نقطة البيع (1) في جلسة أخرى، فأُغلقت شاشة البيع هنا. أصناف الفاتورة المحفوظة باقية "
            "فيها، أما السطر الذي لم يُحفظ فلم يُحفظ.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ?", {sale}), 1);
  EXPECT_EQ(header(sale, "Net_cost"), C("10"));
  EXPECT_EQ(stockOut(), C("1"));
}

TEST_P(Opening, ANewInvoiceIsStoredAtOnceAndAnEmptyOneIsTakenUpAgain) {
  seed->exec("INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (1, 'Till 1', 1)");
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  const int first = number(*f);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(headerInt(first, "Cashier_id"), 1);
  EXPECT_EQ(count("SELECT Is_active FROM POS WHERE POS_id = 1"), 0);
  // Closing keeps the stored empty invoice; opening again takes no new number.
  one->event([&] { f->Close(); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_a"), 1);
  f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(number(*f), first);
  // Taken up again, it is the cashier's new invoice: lines need no Edit right.
  one->rights(true, true, false, true, "Pos_Invoice");
  EXPECT_TRUE(one->addLine(*f, "A", "1", "10")) << one->lastMessage();
  // With lines, the next invoice takes the next number.
  one->event([&] { f->StartInvoice(); });
  EXPECT_EQ(number(*f), first + 1);
}

TEST_P(Opening, OverALongHistoryTheTillReadsOnlyItsStoresListAndItsTerminalsDay) {
  // 300 invoices of this terminal in another store today, 300 of it here on earlier days,
  // 300 of another terminal here today, then this terminal's empty invoice of today here:
  // the one the till takes up.
  const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) ";
  const std::string insert = "INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date) ";
  seed->exec(insert + series + "SELECT 1, 2, 7, i, ? FROM n", {today});
  seed->exec(insert + series + "SELECT 1, 1, 7, 300 + i, 20230101 + i % 28 FROM n");
  seed->exec(insert + series + "SELECT 2, 1, 7, 600 + i, ? FROM n", {today});
  seed->exec(insert + "VALUES (1, 1, 7, 901, ?)", {today});
  // A table of this size has the statistics the server keeps on its own (autovacuum);
  // without them PostgreSQL guesses its rows from their width and may take any index.
  if (GetParam() == db::Kind::Postgres) seed->exec("ANALYZE Trans_pos_a");
  TPosInvoice* f = nullptr;
  const auto reads = scratch::ReadsOf("Trans_pos_a", [&] {
    f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(number(*f), 901);
    ASSERT_TRUE(one->addLine(*f, "A", "1", "10")) << one->lastMessage();
    // With a line it is no longer open: the next invoice takes the next number of all stores.
    one->event([&] { f->StartInvoice(); });
  });
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(number(*f), 902);
  EXPECT_EQ(headerInt(902, "Store_id"), 1);
  ASSERT_GE(reads.size(), 3u);
  for (const auto& [sql, p] : reads) {
    SCOPED_TRACE(sql);
    const std::string plan = scratch::QueryPlan(one->s.conn(), sql, p);
    // A window of the list and the one beside it, or a probe of the day's invoices.
    EXPECT_EQ(scratch::PlanFault(GetParam(), plan, "Trans_pos_a", 2 * 40 + 15), "") << plan;
  }
}

// ---------------------------------------------------------------------------------------
// Payment and vouchers

using Payment = PosTest;

TEST_P(Payment, TenderSettlesTheNetWritesVouchersAndMovesTheCashBox) {
  struct Case {
    const char* cash;
    const char* card;
    const char* message;  // empty: accepted
    Currency keptCash, keptCard, change;
  } cases[] = {
      {"100", "0", "", C("80"), C("0"), C("20")},
      {"0", "90", "Paid Amount greater than net cost.  ", C("0"), C("0"), C("0")},
      {"50", "50", "", C("30"), C("50"), C("20")},
      {"80", "0", "", C("80"), C("0"), C("0")},
  };
  Currency inBox;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cash) + " / " + c.card);
    TPosInvoice* f = invoice("8", "10");
    ASSERT_NE(f, nullptr);
    const int id = number(*f);
    ASSERT_EQ(header(id, "Net_cost"), C("80"));
    const bool saved = pay(*f, c.cash, c.card);
    if (*c.message) {
      EXPECT_FALSE(saved);
      EXPECT_EQ(one->lastMessage(), c.message);
      EXPECT_EQ(vouchers(id), 0);
      EXPECT_EQ(header(id, "Amount_Credit"), C("0"));
      EXPECT_EQ(box(), inBox);
      one->event([&] { f->Header().Cancel(); });
      // Given up: its line deleted (its stock back), the sale is empty and taken up again.
      ASSERT_TRUE(one->t->key(*f, "G", "Delete", false, true).ok());
      ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
      EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ?", {id}), 0);
      one->event([&] { f->Close(); });
      continue;
    }
    ASSERT_TRUE(saved) << one->lastMessage();
    // The next invoice is started with Tendered and Change empty; the sale just paid stays
    // in sight in the last sale's bar.
    EXPECT_EQ(f->TenderedAmount(), C(c.cash) + C(c.card));
    EXPECT_EQ(f->ChangeAmount(), c.change);
    auto caption = [&](const char* name) { return dynamic_cast<ui::Label*>(f->findComponent(name))->Caption; };
    EXPECT_EQ(caption("lblTendered"), ui::BiStr()) << "a new invoice shows no tender of the last one";
    EXPECT_EQ(caption("lblChange"), ui::BiStr());
    EXPECT_EQ(caption("lblLastSale").en, "Invoice " + std::to_string(id) + ": paid " + (C(c.cash) + C(c.card)).toFixed(2) +
                                             "  change " + c.change.toFixed(2));
    EXPECT_NE(number(*f), id) << "the next invoice is started";
    EXPECT_EQ(header(id, "Amount_Cash"), c.keptCash);
    EXPECT_EQ(header(id, "Amount_Credit"), c.keptCard);
    EXPECT_EQ(voucher(id, 0), c.keptCash);
    EXPECT_EQ(voucher(id, 2), c.keptCard);
    EXPECT_EQ(vouchers(id), (c.keptCash > Currency{} ? 1 : 0) + (c.keptCard > Currency{} ? 1 : 0));
    inBox += c.keptCash;
    EXPECT_EQ(box(), inBox) << "only cash reaches the terminal's box";
    EXPECT_EQ(headerInt(id, "V_Cash_POS"), c.keptCash > Currency{} ? 1 : 0);
    one->event([&] { f->Close(); });
  }
  // Voucher numbers run per terminal over cash and card alike.
  EXPECT_EQ(count("SELECT MAX(Trans_id) FROM POS_Vouchers WHERE POS_id = 1"), 4);
}

TEST_P(Payment, ChangeIsKeptForTheReceiptOfTheSavedInvoice) {
  TPosInvoice* f = invoice("8", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Amount_Cash", std::string("100")));
  // The header's own save (not the Save button) keeps the invoice on screen.
  ASSERT_TRUE(one->event([&] { f->Header().Post(); }));
  EXPECT_EQ(f->ChangeAmount(), C("20"));
  EXPECT_EQ(f->TenderedAmount(), C("100"));
  // On the invoice they were tendered for, the boxes show them.
  EXPECT_EQ(dynamic_cast<ui::Label*>(f->findComponent("lblTendered"))->Caption.en, "100.00");
  EXPECT_EQ(dynamic_cast<ui::Label*>(f->findComponent("lblChange"))->Caption.en, "20.00");
}

// A strip of a VAT item costs at the till what the sales invoice charges: the line's VAT on
// its discounted price, the header's VAT after its discount, all in the net; an item
// without VAT carries none.
TEST_P(Payment, TheTillChargesTheSalesInvoicesVat) {
  one->settings->SalesTax = C("15");
  seed->exec("UPDATE Items SET Has_VAT = 1 WHERE Item_id = 'A'");
  struct Case {
    const char *qty, *price, *lineDisc, *headerPercent;
    const char *items, *tax, *net;
  } cases[] = {
      {"1", "3", "0", "0", "3", "0.45", "3.45"},
      {"2", "10", "1", "0", "18", "2.70", "20.70"},
      {"10", "3.7", "0", "10", "37", "5.00", "38.30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.qty) + " x " + c.price);
    TPosInvoice* f = open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
    const int row = f->Lines().RecNo() - 1;
    for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
             {"Item_id", "A"}, {"Qty", c.qty}, {"Price", c.price}, {"Disc_a", c.lineDisc}})
      one->t->event(*f, "G", "gridedit",
                    "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    one->t->event(*f, "G", "gridpost");
    ASSERT_FALSE(f->Lines().IsEditing()) << one->lastMessage();
    if (std::string(c.headerPercent) != "0") {
      ASSERT_TRUE(set(*f, "Disc_b", std::string(c.headerPercent)));
      ASSERT_TRUE(one->event([&] { f->Header().Post(); })) << one->lastMessage();
    }
    const int id = number(*f);
    EXPECT_EQ(header(id, "Items_cost"), C(c.items));
    EXPECT_EQ(header(id, "TaxAmount"), C(c.tax));
    EXPECT_EQ(header(id, "Net_cost"), C(c.net));
    ASSERT_TRUE(pay(*f, c.net, "0")) << one->lastMessage();
    EXPECT_EQ(header(id, "Amount_Cash"), C(c.net));
    one->event([&] { f->Close(); });
  }
}

// Each line's VAT to the cent, as on the sales invoice. By hand, at 5 %: 1,000 strips at
// 2.4875 charge goods 2,487.50 and VAT 124.375 -> 124.38, net 2,611.88 (not 0.1244 x 1,000 =
// 124.40); lines of 832.50 and 71.10 charge VAT 41.625 -> 41.63 and 3.555 -> 3.56, together
// 45.19, net 948.79; with 10 % off the header (90.36) the shares are 83.25 and 7.11, VAT 5 %
// of 749.25 = 37.4625 -> 37.46 and of 63.99 = 3.1995 -> 3.20, together 40.66, net 903.60 -
// 90.36 + 40.66 = 853.90. The cash box takes the net.
TEST_P(Payment, EachLinesVatIsChargedToTheCent) {
  one->settings->SalesTax = C("5");
  SeedVatItems(*seed);
  struct Line {
    const char *item, *qty, *price, *gross;
  };
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char *headerPercent, *goods, *vat, *net;
  } cases[] = {
      {"a long line", {{"S", "1000", "2.4875", "2611.88"}}, "0", "2487.50", "124.38", "2611.88"},
      {"two lines' VAT rounded each", {{"B", "1", "832.5", "874.13"}, {"L", "1", "71.1", "74.66"}}, "0", "903.60",
       "45.19", "948.79"},
      {"after the header discount", {{"B", "1", "832.5", "874.13"}, {"L", "1", "71.1", "74.66"}}, "10", "903.60",
       "40.66", "853.90"},
  };
  Currency boxed = box();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPosInvoice* f = open();
    ASSERT_NE(f, nullptr);
    for (const Line& l : c.lines) {
      ASSERT_TRUE(one->addLine(*f, l.item, l.qty, l.price)) << one->lastMessage();
      EXPECT_EQ(f->Lines().FieldByName("Gross").DisplayText(), C(l.gross).toFixed(2)) << l.item;
    }
    if (std::string(c.headerPercent) != "0") {
      ASSERT_TRUE(set(*f, "Disc_b", std::string(c.headerPercent)));
      ASSERT_TRUE(one->event([&] { f->Header().Post(); })) << one->lastMessage();
    }
    const int id = number(*f);
    EXPECT_EQ(header(id, "Items_cost"), C(c.goods));
    EXPECT_EQ(header(id, "TaxAmount"), C(c.vat));
    EXPECT_EQ(header(id, "Net_cost"), C(c.net));
    EXPECT_EQ(f->Header().FieldByName("TaxAmount").DisplayText(), C(c.vat).toFixed(2));
    ASSERT_TRUE(pay(*f, c.net, "0")) << one->lastMessage();
    EXPECT_EQ(box() - boxed, C(c.net));
    boxed = box();
    one->event([&] { f->Close(); });
  }
}

TEST_P(Payment, DiscountPercentGivesTheAmountAndTheNet) {
  TPosInvoice* f = invoice("20", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Disc_b", std::string("10")));
  ASSERT_TRUE(set(*f, "Extra_cost", std::string("5")));
  ASSERT_TRUE(one->event([&] { f->Header().Post(); })) << one->lastMessage();
  const int id = number(*f);
  EXPECT_EQ(header(id, "Disc_a"), C("20"));
  EXPECT_EQ(header(id, "Net_cost"), C("185"));
  // And back: an amount gives its percent.
  ASSERT_TRUE(set(*f, "Disc_a", std::string("50")));
  EXPECT_EQ(f->Header().FieldByName("Disc_b").AsCurrency(), C("25"));
}

// No sale charges less than nothing. On goods of 12.50 (one box at 12.50): 150 % would take
// 18.75 off and leave a net of -6.25; a discount of 18.75 the same; an extra cost of -20
// would leave -7.50. Each is refused at the box it was typed into, naming it in the
// session's language, the typing kept; Full Card Payment then pays nothing while the box
// still shows it. Given up (Ctrl+Z), the sale is paid at its 12.50.
TEST_P(Payment, ADiscountOrExtraCostThatChargesLessThanNothingIsRefusedAtItsBox) {
  struct Case {
    const char *box, *typed;
    bool arabic;
    const char* message;
  } cases[] = {
      {"xDisc_b", "150", false, "Discount %: a discount is a percent from 0 to 100. ('150')"},
      {"xDisc_b", "150", true, "الخصم %: نسبة الخصم من 0 إلى 100. ('150')"},
      {"xDisc_a", "18.75", false, "Discount: a discount is from 0 up to the goods, 12.50. ('18.75')"},
      {"xDisc_a", "18.75", true, "الخصم: الخصم من 0 حتى قيمة الأصناف 12.50. ('18.75')"},
      {"xExtra_cost", "-20", false, "Extra cost: an extra cost is not below 0. ('-20')"},
      {"xExtra_cost", "-20", true, "مصاريف إضافية: المصاريف الإضافية لا تقل عن 0. ('-20')"},
  };
  seed->exec("UPDATE Items_units SET Price = 12.5 WHERE Item_id = 'A' AND Unit_id = 1");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + (c.arabic ? " in Arabic" : ""));
    one->module->RTL = c.arabic;
    one->t->session().setRtl(c.arabic);
    TPosInvoice* f = invoice("1", "12.5");
    ASSERT_NE(f, nullptr);
    const int id = number(*f);
    const Currency out = stockOut();
    one->t->clearMessages();
    one->t->setText(*f, c.box, c.typed);
    EXPECT_EQ(one->lastMessage(), c.message);
    EXPECT_EQ(one->t->comp<ui::DBEdit>(*f, c.box).shownText(), c.typed) << "the typing is kept";
    EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("12.5"));
    // F9 pays nothing while the box shows what it refused.
    one->event([&] { f->FullCardPayment(); });
    EXPECT_EQ(number(*f), id);
    EXPECT_EQ(vouchers(id), 0);
    for (const char* column : {"Disc_a", "Disc_b", "Extra_cost", "Amount_Credit", "Amount_Cash"})
      EXPECT_EQ(header(id, column), Currency{}) << column;
    EXPECT_EQ(header(id, "Net_cost"), C("12.5"));
    EXPECT_EQ(stockOut(), out);
    // Given up, the sale is paid as it stands.
    ASSERT_TRUE(one->event([&] { f->Header().Cancel(); }));
    ASSERT_TRUE(one->event([&] { f->FullCardPayment(); })) << one->lastMessage();
    EXPECT_EQ(voucher(id, 2), C("12.5"));
    EXPECT_EQ(header(id, "Net_cost"), C("12.5"));
    EXPECT_EQ(header(id, "Amount_Credit"), C("12.5"));
    ASSERT_TRUE(one->event([&] { f->Close(); }));
  }
  EXPECT_EQ(box(), Currency{}) << "card payments move no cash";
}

// A figure that reaches the header without its box (set by the screen, not typed) is held to
// the same rule when the header is saved: the save is refused naming the box that shows it.
TEST_P(Payment, ASaveThatChargesLessThanNothingIsRefusedNamingTheBox) {
  struct Case {
    const char *field, *value, *message;
  } cases[] = {
      {"Extra_cost", "-20", "Extra cost: an extra cost is not below 0. ('-20.00')"},
      {"Disc_b", "150", "Discount %: a discount is a percent from 0 to 100. ('150')"},
  };
  seed->exec("UPDATE Items_units SET Price = 12.5 WHERE Item_id = 'A' AND Unit_id = 1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TPosInvoice* f = invoice("1", "12.5");
    ASSERT_NE(f, nullptr);
    const int id = number(*f);
    ASSERT_TRUE(set(*f, c.field, std::string(c.value)));
    ASSERT_TRUE(set(*f, "Amount_Credit", std::string("12.5")));
    EXPECT_FALSE(save(*f));
    EXPECT_EQ(one->lastMessage(), c.message);
    EXPECT_EQ(vouchers(id), 0);
    EXPECT_EQ(header(id, "Amount_Credit"), Currency{});
    EXPECT_EQ(header(id, "Net_cost"), C("12.5"));
    ASSERT_TRUE(one->event([&] { f->Header().Cancel(); }));
    // Given up: its line deleted (its stock back), the sale is empty and taken up again.
    ASSERT_TRUE(one->t->key(*f, "G", "Delete", false, true).ok());
    ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ?", {id}), 0);
    ASSERT_TRUE(one->event([&] { f->Close(); }));
  }
}

// A tender short of the net is kept, said, and the sale stays due on the till: its payment
// may still change on the day it was taken, never below what an earlier day took.
TEST_P(Payment, VoucherLifeCycleOfAPartlyPaidInvoice) {
  TPosInvoice* f = invoice("8", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  const std::string no = std::to_string(id);
  auto payShort = [&](const char* cash, const char* card, const std::string& said) {
    EXPECT_TRUE(set(*f, "Amount_Cash", std::string(cash)));
    EXPECT_TRUE(set(*f, "Amount_Credit", std::string(card)));
    EXPECT_FALSE(save(*f));
    EXPECT_EQ(one->lastMessage(), "Invoice " + no + ": paid " + said + " of 80.00, due " +
                                      (C("80") - C(said.c_str())).toFixed(2) +
                                      ". The sale stays not paid at this till until the rest is paid (Full Cash "
                                      "Payment [F11]).");
    EXPECT_TRUE(one->t->answerLast(ui::mrOk).ok());
    EXPECT_EQ(number(*f), id) << "the till stays on the sale";
  };
  payShort("30", "20", "50.00");
  EXPECT_EQ(box(), C("30"));
  // Partly paid: still open to payment. Cash 30 -> 0: the box gives 30 back, the voucher goes.
  payShort("0", "20", "20.00");
  EXPECT_EQ(box(), C("0"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM POS_Vouchers WHERE Source_id = ? AND Pay_mode = 0", {id}), 0);
  EXPECT_EQ(headerInt(id, "V_Cash_Id"), 0);
  EXPECT_EQ(voucher(id, 2), C("20"));
  // Card -> 0 removes the card voucher only.
  payShort("10", "0", "10.00");
  EXPECT_EQ(count("SELECT COUNT(*) FROM POS_Vouchers WHERE Source_id = ? AND Pay_mode = 2", {id}), 0);
  EXPECT_EQ(headerInt(id, "V_Credit_ID"), 0);
  EXPECT_EQ(voucher(id, 0), C("10"));
  EXPECT_EQ(box(), C("10"));
  // Taken yesterday, the 10 went with yesterday's end of day: lowering it is refused in
  // words, and the rest paid today is today's voucher beside it.
  seed->exec("UPDATE POS_Vouchers SET Trans_date = ? WHERE Source_id = ?", {IncDayInt(today, -1), id});
  ASSERT_TRUE(set(*f, "Amount_Cash", std::string("5")));
  EXPECT_FALSE(save(*f));
  EXPECT_EQ(one->lastMessage(), "Part of invoice " + no + " was paid on an earlier day and is not taken back by "
                                "lowering the payment; to give money back, return its items. Nothing was saved.");
  one->event([&] { f->Header().Cancel(); });
  ASSERT_TRUE(one->t->key(*f, "G", "F11").ok());
  EXPECT_NE(number(*f), id) << "paid: the next sale";
  EXPECT_EQ(header(id, "Amount_Cash"), C("80"));
  EXPECT_EQ(money("SELECT SUM(Credits) FROM POS_Vouchers WHERE Source_id = ? AND Trans_date = ?", {id, today}), C("70"));
  EXPECT_EQ(money("SELECT SUM(Credits) FROM POS_Vouchers WHERE Source_id = ?", {id}), C("80"));
  EXPECT_EQ(box(), C("80"));
}

TEST_P(Payment, LoweringCashBelowWhatTheBoxHoldsChangesNothing) {
  TPosInvoice* f = invoice("8", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  EXPECT_FALSE(pay(*f, "30", "0")) << "short: said";
  EXPECT_EQ(one->lastMessage().rfind("Invoice " + std::to_string(id) + ": paid 30.00 of 80.00, due 50.00.", 0), 0U);
  ASSERT_TRUE(one->t->answerLast(ui::mrOk).ok());
  // 25 drawn from the box since: 5 left.
  booksCheck.ByHand([&] { ASSERT_TRUE(one->event([&] { ASSERT_TRUE(POSUpdateCashLedgerAt(today, "(POS_ID=1)", Currency{}, C("25"))); })); });
  ASSERT_EQ(box(), C("5"));
  ASSERT_TRUE(set(*f, "Amount_Cash", std::string("0")));
  EXPECT_FALSE(save(*f));
  EXPECT_EQ(one->lastMessage(), "Cash becomes negative amount. Can't continue this process.");
  EXPECT_EQ(box(), C("5"));
  EXPECT_EQ(voucher(id, 0), C("30"));
  EXPECT_EQ(header(id, "Amount_Cash"), C("30"));
  EXPECT_GT(headerInt(id, "V_Cash_Id"), 0);
}

TEST_P(Payment, FullPaymentButtonsActOnlyOnAnUnpaidInvoiceWithLinesAndANet) {
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  const int empty = number(*f);
  one->event([&] { f->FullCashPayment(); });
  EXPECT_EQ(number(*f), empty) << "no lines: nothing";
  // Net 0: nothing is taken; the key says so and the next sale starts.
  ASSERT_TRUE(one->addLine(*f, "A", "1", "0")) << one->lastMessage();
  one->t->clearMessages();
  one->event([&] { f->FullCardPayment(); });
  EXPECT_EQ(vouchers(empty), 0);
  EXPECT_EQ(one->lastMessage(),
            "Invoice " + std::to_string(empty) + " charges nothing, so nothing was taken. The next sale starts.");
  one->t->answerLast(ui::mrOk);
  const int sale = number(*f);
  EXPECT_NE(sale, empty);
  // A line with a price: the card pays it all.
  ASSERT_TRUE(one->addLine(*f, "A", "2", "10")) << one->lastMessage();
  one->event([&] { f->FullCardPayment(); });
  EXPECT_EQ(voucher(sale, 2), C("20"));
  EXPECT_EQ(box(), Currency{});
  EXPECT_NE(number(*f), sale);
  // Already paid: nothing more.
  ASSERT_TRUE(goTo(*f, sale));
  one->event([&] { f->FullCashPayment(); });
  EXPECT_EQ(vouchers(sale), 1);
  EXPECT_EQ(header(sale, "Amount_Cash"), Currency{});
}

// A tender the cash box refused (three decimals) stays in the box, and F11 and F9 pay
// nothing while it shows there: each is refused naming the box, in the session's language,
// and the invoice, its vouchers and the box stay unpaid. Escape in the box gives the typing
// up, and F11 then pays the net of 20.00 in cash.
TEST_P(Payment, PaymentKeysAreRefusedWhileTheCashBoxShowsARefusedTender) {
  const books::Baseline seeded = books::TakeBaseline(one->s.conn());
  TPosInvoice* f = invoice("2", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  ui::testing::TestSession& t = *one->t;
  for (bool arabic : {false, true}) {
    t.session().setRtl(arabic);
    ASSERT_TRUE(t.setText(*f, "xAmount_Cash", "20.005").ok());
    ASSERT_EQ(t.messages().size(), 1U) << "the tender itself is refused";
    t.answerLast(ui::mrOk);
    for (const char* key : {"F11", "F9"}) {
      SCOPED_TRACE(key);
      t.clearMessages();
      ASSERT_TRUE(t.key(*f, "xAmount_Cash", key).ok());
      EXPECT_EQ(t.messages(),
                std::vector<std::string>{arabic ? "«نقدي» ما زال يعرض «20.005» وقد رُفض: اكتب قيمة يقبلها، أو اضغط "
                                                  "Escape للتراجع عن التعديل."
                                                : "Cash still shows '20.005', which was refused: type a value it "
                                                  "takes, or press Escape to give up the change."});
      t.answerLast(ui::mrOk);
      EXPECT_EQ(t.comp<ui::Edit>(*f, "xAmount_Cash").shownText(), "20.005") << "the typing stays";
      EXPECT_EQ(number(*f), id);
      EXPECT_EQ(header(id, "Amount_Cash"), Currency{});
      EXPECT_EQ(header(id, "Amount_Credit"), Currency{});
      EXPECT_EQ(vouchers(id), 0);
      EXPECT_EQ(box(), Currency{});
    }
  }
  t.session().setRtl(false);
  t.clearMessages();
  ASSERT_TRUE(t.event(*f, "xAmount_Cash", "revert").ok());
  EXPECT_EQ(t.comp<ui::Edit>(*f, "xAmount_Cash").shownText(), "0.00");
  ASSERT_TRUE(t.key(*f, "xAmount_Cash", "F11").ok());
  EXPECT_TRUE(t.messages().empty()) << one->lastMessage();
  EXPECT_EQ(header(id, "Amount_Cash"), C("20"));
  EXPECT_EQ(voucher(id, 0), C("20"));
  EXPECT_EQ(box(), C("20"));
  EXPECT_NE(number(*f), id) << "paid: the next invoice waits";
  ExpectBooksBalance(one->s.conn(), &seeded);
}

TEST_P(Payment, AFullyPaidInvoiceIsClosedAndItsLinesToo) {
  TPosInvoice* f = invoice("2", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  ASSERT_TRUE(pay(*f, "20", "0"));
  ASSERT_TRUE(goTo(*f, id));
  const std::string paid = "Invoice " + std::to_string(id) + " is paid; its lines and its payment do not change.";
  EXPECT_FALSE(set(*f, "Remarks", std::string("x")));
  EXPECT_EQ(one->lastMessage(), paid);
  EXPECT_FALSE(one->addLine(*f, "A", "1", "10"));
  EXPECT_EQ(one->lastMessage(), paid);
  EXPECT_FALSE(one->event([&] { f->Lines().Edit(); }));
  EXPECT_EQ(one->lastMessage(), paid);
  EXPECT_FALSE(one->event([&] { f->Lines().Delete(); }));
  EXPECT_EQ(one->lastMessage(), paid);
  EXPECT_EQ(stockOut(), C("2"));
}

// Printing never leaves a sale: the second press prints the unpaid sale's receipt and the
// till stays on it, its next line waiting; F11 then pays it and moves on.
TEST_P(Payment, PrintOnAnUnpaidInvoiceWarnsFirstThenPrintsAndStaysOnIt) {
  TPosInvoice* f = invoice("2", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  ASSERT_TRUE(one->t->key(*f, "G", "F10").ok());
  EXPECT_TRUE(f->WarningShown());
  EXPECT_EQ(number(*f), id);
  ASSERT_TRUE(one->t->key(*f, "G", "F10").ok());
  EXPECT_FALSE(f->WarningShown());
  EXPECT_EQ(number(*f), id);
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert);
  EXPECT_EQ(header(id, "Amount_Cash"), Currency{}) << "printing pays nothing";
  ASSERT_TRUE(one->t->key(*f, "G", "F11").ok());
  EXPECT_EQ(header(id, "Amount_Cash"), C("20"));
  EXPECT_NE(number(*f), id);
  EXPECT_EQ(box(), C("20"));
}

// ---------------------------------------------------------------------------------------
// Lines

using Lines = PosTest;

// More than the store holds is refused in the cashier's words, never with the stock
// routine's own name before them, and nothing leaves.
TEST_P(Lines, AQuantityOverTheStockIsRefusedInWordsAlone) {
  const books::Baseline seeded = books::TakeBaseline(one->s.conn());
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(one->addLine(*f, "A", "101", "10"));
  EXPECT_EQ(one->lastMessage(), "Balance of item (A - Aspirin ) is (100) disallow operation to be completed. ");
  EXPECT_EQ(stockOut(), C("0"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b"), 0);
  ExpectBooksBalance(one->s.conn(), &seeded);
}

TEST_P(Lines, AScannedBarcodeFillsTheLineAndItsStockLeaves) {
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  ASSERT_TRUE(one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Item_id","value":"6221000"})").ok());
  db::Dataset& l = f->Lines();
  EXPECT_EQ(l.FieldByName("Item_id").AsString(), "A");
  EXPECT_EQ(l.FieldByName("Unit_id").AsInteger(), 1);
  EXPECT_EQ(l.FieldByName("Price").AsCurrency(), C("10"));
  EXPECT_EQ(l.FieldByName("Qty").AsCurrency(), C("1"));
  ASSERT_TRUE(one->t->event(*f, "G", "gridpost").ok()) << one->lastMessage();
  EXPECT_EQ(stockOut(), C("1"));
  EXPECT_EQ(ledgerOut(), C("1"));
  const int id = number(*f);
  EXPECT_EQ(header(id, "Items_cost"), C("10"));
  // The purchase cost of the unit, no batch price stored: the unit's own cost.
  EXPECT_EQ(money("SELECT Cost FROM Trans_pos_b WHERE Trans_id = ?", {id}), C("6"));
  EXPECT_EQ(money("SELECT Profit FROM Trans_pos_b WHERE Trans_id = ?", {id}), C("4"));
}

// A barcode is kept in 0-9: the cashier's keyboard of either Arabic digit set names the item
// the scanner names, and each line sells it.
TEST_P(Lines, ABarcodeTypedWithArabicDigitsSellsWhatTheScannerSells) {
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  for (const char* typed : {"6221000", "٦٢٢١٠٠٠", "۶۲۲۱۰۰۰"})
    EXPECT_TRUE(one->addLine(*f, typed, "1", "10")) << typed << ": " << one->lastMessage();
  // Three lines of one box of A at 10: 3 boxes leave the store, the goods are 3 x 10 = 30.
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Trans_pos_b WHERE Item_id = 'A'").AsInteger(), 3);
  EXPECT_EQ(stockOut(), C("3"));
  EXPECT_EQ(ledgerOut(), C("3"));
  EXPECT_EQ(header(number(*f), "Items_cost"), C("30"));
  booksCheck.Expect();
}

// A barcode scanned into a new line and saved in one event, as a scanner with Enter does:
// the line's names come with the save's own read of its prices, never read apart while the
// code is taken (outside the save's unit PostgreSQL cannot tell they still hold, and each
// read there is an exchange of its own). The code itself, barcode or item, is one read. The
// new line holds the records it names (its item and store) against a deletion: three
// statements more, travelling with the line's own; and the sale's money is read with its row
// held, so that a return at another till since the till read it closes its lines: one more.
// The statements of each such save, on either engine.
TEST_P(Lines, AScanSavedInOneEventReadsItsNamesWithTheSave) {
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  db::Dataset& l = f->Lines();
  db::Connection& c = one->s.conn();
  std::vector<std::uint64_t> statements;
  for (int i = 0; i < 3; ++i) {
    const std::uint64_t before = c.statementsRun();
    ASSERT_TRUE(one->event([&] {
      if (l.State() != db::DatasetState::Insert) l.Append();
      l.FieldByName("Item_id").setAsString("6221000");
      l.Post();
    })) << one->lastMessage();
    statements.push_back(c.statementsRun() - before);
  }
  const std::vector<std::uint64_t> expected =
      GetParam() == db::Kind::Postgres ? std::vector<std::uint64_t>{17, 17, 17} : std::vector<std::uint64_t>{15, 14, 14};
  EXPECT_EQ(statements, expected);
  EXPECT_EQ(stockOut(), C("3"));
  EXPECT_EQ(header(number(*f), "Items_cost"), C("30"));
  EXPECT_EQ(l.FieldByName("ItemName").AsString(), "Aspirin") << "the names shown are the ones the save read";
  booksCheck.Expect();
}

// Whatever the cashier scans or types into the item cell is answered by one read, then the
// grid reads the names it shows: a barcode names its item, an item's own code names it, a
// barcode of an item that is gone and a code of nothing fill nothing and are refused, the
// cell left as it was. A barcode that is also another item's code names the barcode's item.
TEST_P(Lines, AScannedCodeIsOneReadWhicheverItNames) {
  seed->item("B", "Balm");
  seed->unit("B", 1, "1", "2", "7.5");
  seed->stockRow(1, "B", 0, 0, "5", "0");
  seed->item("6221001", "Cream");
  seed->unit("6221001", 1, "1", "3", "12");
  seed->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('B', '6221001'), ('GONE', '6221009')");
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  db::Dataset& l = f->Lines();
  db::Connection& c = one->s.conn();
  struct Case {
    const char* scanned;
    const char* item;  // what the cell holds after the scan
    int unit;          // 0: nothing filled
    const char* price;
  };
  for (const Case& k : {Case{"6221000", "A", 1, "10"}, Case{"A", "A", 1, "10"}, Case{"6221001", "B", 1, "7.5"},
                        Case{"6221009", "", 0, "0"}, Case{"NOPE", "", 0, "0"}}) {
    SCOPED_TRACE(k.scanned);
    ASSERT_TRUE(one->event([&] {
      if (l.State() != db::DatasetState::Insert) l.Append();
    }));
    const std::uint64_t before = c.statementsRun();
    const bool known = k.unit != 0;
    EXPECT_EQ(one->event([&] { l.FieldByName("Item_id").setAsString(k.scanned); }), known) << one->lastMessage();
    EXPECT_EQ(c.statementsRun() - before, known ? 2u : 1u) << "the code's read, and the names shown of an item";
    EXPECT_EQ(l.FieldByName("Item_id").AsString(), k.item);
    EXPECT_EQ(l.FieldByName("Unit_id").IsNull() ? 0 : l.FieldByName("Unit_id").AsInteger(), k.unit);
    EXPECT_EQ(l.FieldByName("Price").IsNull() ? Currency{} : l.FieldByName("Price").AsCurrency(), C(k.price));
    ASSERT_TRUE(one->event([&] { l.Cancel(); }));
  }
  // A barcode two items share (a database from before barcodes were unique) opens the item
  // picker on those two; the one chosen fills the line and is sold.
  seed->exec("DROP INDEX Item_barcode_Key_2");
  seed->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('6221001', '6221001')");
  std::string where;
  std::vector<db::Value> params;
  TItemPickerAnswer answer;
  SetItemPicker([&](const std::string& w, const std::vector<db::Value>& p, TItemPickerAnswer a) {
    where = w;
    params = p;
    answer = std::move(a);
  });
  ASSERT_TRUE(one->event([&] {
    l.Append();
    l.FieldByName("Item_id").setAsString("6221001");
  })) << one->lastMessage();
  SetItemPicker({});
  ASSERT_TRUE(answer);
  EXPECT_EQ(params.size(), 1u);
  const auto listed = one->s.conn().query("SELECT Item_id FROM Items WHERE " + where + " ORDER BY Item_id", params);
  ASSERT_TRUE(listed.ok) << listed.error;
  ASSERT_EQ(listed.rows.size(), 2u);
  EXPECT_EQ(listed.rows[0][0].AsString(), "6221001");
  EXPECT_EQ(listed.rows[1][0].AsString(), "B");
  ASSERT_TRUE(one->event([&] { answer("B"); })) << one->lastMessage();
  EXPECT_EQ(l.FieldByName("Item_id").AsString(), "B");
  EXPECT_EQ(l.FieldByName("Price").AsCurrency(), C("7.5"));
  ASSERT_TRUE(one->event([&] { l.Post(); })) << one->lastMessage();
  EXPECT_EQ(stockOut("B"), C("1"));
  EXPECT_EQ(header(number(*f), "Items_cost"), C("7.5"));
  booksCheck.Expect();
}

// A scanned item is read with its unit, price and stock in one statement: when that read
// fails the cashier reads that the database failed, in the session's language, never a line
// left empty as if the item had no unit or price.
TEST_P(Lines, AFailedItemReadIsADatabaseFailureNotAnEmptyLine) {
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  db::Dataset& l = f->Lines();
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    one->module->RTL = arabic;
    one->t->session().setRtl(arabic);
    one->t->clearMessages();
    // The stock rows are read by the item's own statement alone while the code is taken.
    seed->exec("ALTER TABLE Items_stock RENAME TO Items_stock_away");
    one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Item_id","value":"A"})");
    seed->exec("ALTER TABLE Items_stock_away RENAME TO Items_stock");
    const auto shown = one->t->messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], arabic ? "تعذر فتح البيانات: رفضت قاعدة البيانات الطلب. التفاصيل في سجل البرنامج."
                               : "The data could not be opened: the database refused the request. The details are "
                                 "in the program's log.");
    EXPECT_TRUE(l.FieldByName("Unit_id").IsNull() || l.FieldByName("Unit_id").AsInteger() == 0);
    EXPECT_TRUE(l.FieldByName("Price").IsNull() || l.FieldByName("Price").AsCurrency() == Currency{});
    while (!one->t->openDialogs().empty()) one->t->answerLast(ui::mrOk);
  }
  one->module->RTL = false;
  one->t->session().setRtl(false);
  // The database answers again: the same scan fills the line and the line is sold.
  ASSERT_TRUE(one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Item_id","value":"6221000"})").ok());
  EXPECT_EQ(l.FieldByName("Unit_id").AsInteger(), 1);
  EXPECT_EQ(l.FieldByName("Price").AsCurrency(), C("10"));
  ASSERT_TRUE(one->t->event(*f, "G", "gridpost").ok()) << one->lastMessage();
  EXPECT_EQ(stockOut(), C("1"));
  EXPECT_EQ(header(number(*f), "Items_cost"), C("10"));
}

TEST_P(Lines, TheItemNameDropDownFindsTheTextAnywhereAndThePickedItemFillsTheLine) {
  seed->item("N", "Aspirin Nasal Spray");
  seed->exec("UPDATE Items SET Can_sell = 0 WHERE Item_id = 'N'");
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  ASSERT_TRUE(one->t->event(*f, "G", "gridsearch", R"({"field":"ItemName","text":"SPIR"})").ok());
  const auto found = one->t->ops("grid.search");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].find(R"("items":[["A","A - Aspirin"]])"), std::string::npos) << found[0];  // N may not be sold
  ASSERT_TRUE(one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"ItemName","value":"A"})").ok());
  db::Dataset& l = f->Lines();
  EXPECT_EQ(l.FieldByName("Item_id").AsString(), "A");
  EXPECT_EQ(l.FieldByName("Price").AsCurrency(), C("10"));
  // A text wiped out names no item: the line keeps its item.
  ASSERT_TRUE(one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"ItemName","value":""})").ok());
  EXPECT_EQ(l.FieldByName("Item_id").AsString(), "A");
  ASSERT_TRUE(one->t->event(*f, "G", "gridpost").ok()) << one->lastMessage();
  EXPECT_EQ(stockOut(), C("1"));
}

TEST_P(Lines, ChangedQuantityUnitAndBatchMoveOnlyTheDifference) {
  one->settings->UseExpireDate = true;
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "2", "10")) << one->lastMessage();
  // The carton: ten base units each.
  ASSERT_TRUE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Unit_id").setAsInteger(2);
    f->Lines().FieldByName("Price").setAsString("90");
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(stockOut(), C("20"));
  ASSERT_TRUE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsString("5");
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(stockOut(), C("50")) << "2 -> 5 cartons takes 30 more";
  EXPECT_EQ(ledgerOut(), C("50"));

  // A dated item: batch 1 -> batch 2 gives back to 1 and takes from 2.
  ASSERT_TRUE(one->addLine(*f, "D", "2", "25", 1, 20301231)) << one->lastMessage();
  EXPECT_EQ(stockOut("D", 1, 20301231), C("2"));
  ASSERT_TRUE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Batch_id").setAsInteger(2);
    f->Lines().FieldByName("Exp_date").setAsInteger(20311231);
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(stockOut("D", 1, 20301231), C("0"));
  EXPECT_EQ(stockOut("D", 2, 20311231), C("2"));
  // More than batch 2 holds: refused, and both batches stay as they were.
  const bool refused = !one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsString("4");  // batch 2 holds 3
    f->Lines().Post();
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(stockOut("D", 1, 20301231), C("0"));
  EXPECT_EQ(stockOut("D", 2, 20311231), C("2"));
  EXPECT_EQ(ledgerOut("D"), C("2"));
  EXPECT_EQ(header(number(*f), "Items_cost"), C("500"));
}

TEST_P(Lines, ProfitUsesTheBatchCostWhereOneIsStored) {
  one->settings->UseExpireDate = true;
  seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) "
             "VALUES ('D', 1, 1, 20301231, 4, 25)");
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "D", "2", "25", 1, 20301231)) << one->lastMessage();
  ASSERT_TRUE(one->addLine(*f, "D", "1", "25", 2, 20311231)) << one->lastMessage();
  const int id = number(*f);
  // Batch 1 has its own cost; batch 2 has none stored and takes the unit's.
  EXPECT_EQ(money("SELECT Cost FROM Trans_pos_b WHERE Trans_id = ? AND Batch_id = 1", {id}), C("4"));
  EXPECT_EQ(money("SELECT Profit FROM Trans_pos_b WHERE Trans_id = ? AND Batch_id = 1", {id}), C("42"));
  EXPECT_EQ(money("SELECT Cost FROM Trans_pos_b WHERE Trans_id = ? AND Batch_id = 2", {id}), C("3"));
  EXPECT_EQ(money("SELECT Profit FROM Trans_pos_b WHERE Trans_id = ? AND Batch_id = 2", {id}), C("22"));
}

// After a line is saved its price is compared with the stored one: a stored 0 takes it at
// once, a different one only after the question is answered Yes; a batch without a stored
// price takes the line's at once, and its unit is asked about on its own.
TEST_P(Lines, ASavedLinesPriceIsComparedWithTheStoredOne) {
  one->settings->UseExpireDate = true;
  struct Case {
    const char* name;
    const char* item;        // A has no batches, D has
    const char* storedUnit;  // the unit's price before the line
    const char* price;       // the line's
    int answer;              // 0: no question expected
    const char* unitAfter;
  } cases[] = {
      {"same price, nothing asked", "A", "25", "25", 0, "25"},
      {"stored 0 taken at once", "A", "0", "14", 0, "14"},
      {"different, Yes replaces", "A", "25", "30", ui::mrYes, "30"},
      {"different, No keeps", "A", "25", "30", ui::mrNo, "25"},
      {"new batch takes it, unit asked, Yes", "D", "25", "27", ui::mrYes, "27"},
      {"new batch takes it, unit asked, No", "D", "25", "27", ui::mrNo, "25"},
  };
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  int lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool dated = std::string(c.item) == "D";
    seed->exec("DELETE FROM Items_prices");
    seed->exec("UPDATE Items_units SET Price = ? WHERE Item_id = ? AND Unit_id = 1", {std::string(c.storedUnit), c.item});
    const std::size_t dialogs = one->t->dialogs().size();
    one->addLine(*f, c.item, "1", c.price, dated ? 1 : 0, dated ? 20301231 : 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b"), ++lines);
    if (c.answer) {
      ASSERT_EQ(one->t->dialogs().size(), dialogs + 1);
      EXPECT_EQ(one->t->lastDialog().text, std::string("Fix sales price(") + c.item + ")");
      ASSERT_TRUE(one->t->answerLast(c.answer).ok());
    } else {
      EXPECT_EQ(one->t->dialogs().size(), dialogs);
    }
    EXPECT_EQ(money("SELECT Price FROM Items_units WHERE Item_id = ? AND Unit_id = 1", {c.item}), C(c.unitAfter));
    // A batch without a stored price took the line's at once, whatever the answer.
    if (dated) {
      EXPECT_EQ(money("SELECT Sales_Price FROM Items_prices WHERE Item_id = 'D' AND Unit_id = 1 AND Batch_ID = 1 "
                      "AND Exp_Date = 20301231"),
                C(c.price));
    }
  }
}

TEST_P(Lines, DeletingTheOnlyLineGivesTheStockBackAndClearsTheDiscount) {
  TPosInvoice* f = invoice("1", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  ASSERT_TRUE(set(*f, "Disc_a", std::string("5")));
  ASSERT_TRUE(one->event([&] { f->Header().Post(); })) << one->lastMessage();
  ASSERT_TRUE(one->event([&] { f->Lines().Delete(); })) << one->lastMessage();
  EXPECT_EQ(stockOut(), C("0"));
  EXPECT_EQ(ledgerOut(), C("0"));
  EXPECT_EQ(header(id, "Items_cost"), C("0"));
  EXPECT_EQ(header(id, "Disc_a"), C("0"));
  EXPECT_EQ(header(id, "Net_cost"), C("0"));
  // The keyboard is on a new line, not on a saved one.
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert);
  EXPECT_EQ(f->Grid().SelectedField, "Item_id");
}

// Ctrl+Del on a saved line of two asks, deletes it and leaves the keyboard on a new line:
// the next scan is a new line, and the saved line beside the deleted one stays as it was.
// Every move from a sale with a scanned line not saved yet (First, Prior, Next, Last and each
// go-to), onto a paid sale or another one still due: the line is saved into its own sale
// first, and nothing is said of the sale moved to. The sales: one left unpaid (2 x 10), one
// paid for "Ali" (2 x 10), and the one waiting after it.
TEST_P(Lines, EveryMoveFromAScannedLineKeepsItInItsSale) {
  ui::testing::TestSession& t = *one->t;
  TPosInvoice* f = invoice("2", "10");
  ASSERT_NE(f, nullptr);
  const int held = number(*f);
  ASSERT_TRUE(t.click(*f, "btnAdd_db1").ok());
  ASSERT_TRUE(t.answerLast(ui::mrYes).ok());
  const int paid = number(*f);
  ASSERT_TRUE(one->addLine(*f, "A", "2", "10")) << one->lastMessage();
  ASSERT_TRUE(set(*f, "Remarks", std::string("Ali")));
  ASSERT_TRUE(t.key(*f, "G", "F11").ok());
  const int waiting = number(*f);
  ASSERT_NE(waiting, paid);
  auto askFor = [&](const char* text) { answerAskFor(text); };
  auto menu = [&](const char* english) { goToMenu(*f, english); };
  const struct Way {
    const char* name;
    int from;
    std::function<void()> press;
    int lands;
  } ways[] = {
      {"Prior", waiting, [&] { t.click(*f, "btnPrior_db1"); }, paid},
      {"First", waiting, [&] { t.click(*f, "btnFirst_db1"); }, held},
      {"Next", held, [&] { t.click(*f, "btnNext_db1"); }, paid},
      {"Last", held, [&] { t.click(*f, "btnLast_db1"); }, waiting},
      {"Go to by number",
       waiting,
       [&] {
         menu("By number");
         askFor(std::to_string(paid).c_str());
       },
       paid},
      {"Go to by customer",
       held,
       [&] {
         menu("Customer");
         askFor("Ali");
       },
       paid},
      {"Go to by date", waiting, [&] { one->event([&] { f->GotoTypedDate(std::to_string(today)); }); }, held},
  };
  std::map<int, int> lines{{held, 1}, {paid, 1}, {waiting, 0}};
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    ASSERT_TRUE(goTo(*f, w.from));
    ASSERT_TRUE(one->event([&] { f->StartLine(); }));
    ASSERT_EQ(f->Lines().State(), db::DatasetState::Insert);
    const std::string row = std::to_string(f->Lines().RecNo() - 1);
    ASSERT_TRUE(t.event(*f, "G", "gridedit", R"({"row":)" + row + R"(,"field":"Item_id","value":"A"})").ok());
    t.clearMessages();
    w.press();
    EXPECT_TRUE(t.messages().empty()) << one->lastMessage();
    EXPECT_EQ(number(*f), w.lands);
    ++lines[w.from];
    for (const auto& [sale, n] : lines)
      EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ?", {sale}), n) << "sale " << sale;
  }
  EXPECT_EQ(stockOut(), C("4") + Currency::fromInt(static_cast<int>(std::size(ways))));
  EXPECT_EQ(header(paid, "Amount_Cash"), C("20"));
  EXPECT_EQ(box(), C("20"));
}

TEST_P(Lines, AfterCtrlDelTheNextScanIsANewLine) {
  ui::testing::TestSession& t = *one->t;
  TPosInvoice* f = invoice("1", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  ASSERT_TRUE(one->addLine(*f, "A", "2", "10")) << one->lastMessage();
  db::Dataset& l = f->Lines();
  ASSERT_TRUE(t.key(*f, "G", "F4").ok());
  ASSERT_EQ(l.State(), db::DatasetState::Insert);
  // Ctrl+Del on the new line waiting gives it up only: a new line waits again.
  ASSERT_TRUE(t.key(*f, "G", "Delete", false, true).ok());
  EXPECT_TRUE(t.openDialogs().empty());
  EXPECT_EQ(l.State(), db::DatasetState::Insert);
  // On the second saved line: asked, deleted.
  ASSERT_TRUE(t.event(*f, "G", "gridrow", R"({"row":1})").ok());
  ASSERT_EQ(l.State(), db::DatasetState::Browse);
  ASSERT_TRUE(t.key(*f, "G", "Delete", false, true).ok());
  ASSERT_EQ(t.openDialogs().size(), 1U);
  ASSERT_TRUE(t.answerLast(ui::mrYes).ok());
  EXPECT_EQ(l.State(), db::DatasetState::Insert);
  EXPECT_EQ(f->Grid().SelectedField, "Item_id");
  const std::string row = std::to_string(l.RecNo() - 1);
  t.clearMessages();
  ASSERT_TRUE(t.event(*f, "G", "gridedit", R"({"row":)" + row + R"(,"field":"Item_id","value":"6221000","next":1})").ok());
  ASSERT_TRUE(t.key(*f, "G", "F12").ok());
  EXPECT_TRUE(t.messages().empty()) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ? AND Qty = 1", {id}), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ?", {id}), 2);
  EXPECT_EQ(header(id, "Net_cost"), C("20"));
  EXPECT_EQ(stockOut(), C("2"));
}

TEST_P(Lines, ChecksRefuseInOrderAndWriteNothing) {
  struct Case {
    const char* item;
    const char* qty;
    const char* price;
    const char* message;
  } cases[] = {
      {"NOPE", "1", "10", "Incorrect item number."},
      {"A", "0", "10", "Invalid quantity."},
      {"A", "1", "-1", "Invalid price."},
      {"A", "500", "10", ""},  // more than in stock: the stock engine's reason
  };
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item + std::string(" ") + c.qty);
    EXPECT_FALSE(one->addLine(*f, c.item, c.qty, c.price));
    if (*c.message) {
      EXPECT_EQ(one->lastMessage(), c.message);
    }
    one->event([&] {
      if (f->Lines().IsEditing()) f->Lines().Cancel();
    });
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b"), 0);
  EXPECT_EQ(stockOut(), C("0"));
  EXPECT_EQ(ledgerOut(), C("0"));
  EXPECT_EQ(header(number(*f), "Items_cost"), C("0"));
}

TEST_P(Lines, AReturnedQuantityLocksItsLine) {
  TPosInvoice* f = invoice("3", "10");
  ASSERT_NE(f, nullptr);
  seed->exec("UPDATE Trans_pos_b SET Qty_in = 1");
  one->event([&] { f->RefreshDocument(); });
  one->event([&] { f->Lines().Requery(); });
  EXPECT_FALSE(one->event([&] { f->Lines().Edit(); }));
  EXPECT_EQ(one->lastMessage(), "Some quantity has been rejected. Can't edit or delete record.");
}

// A cashier's scan of a dated item, Enter ending it as a scanner does: the only batch in the
// store is taken at once and the quantity is next; several open the batch picker, whose
// Enter saves the line and starts the next one; with no batch in stock the line is refused
// as a wrong batch, never as out of stock. F12 saves a line and the item cell of the next
// one is where the keyboard goes.
TEST_P(Lines, AScannedDatedItemTakesItsOnlyBatchOrOpensItsPicker) {
  one->settings->UseExpireDate = true;
  seed->item("S", "Syrup");
  seed->unit("S", 1, "1", "4", "20");
  seed->item("E", "Eye gel");
  seed->unit("E", 1, "1", "4", "15");
  seed->exec("UPDATE Items SET Use_date = 1 WHERE Item_id IN ('S', 'E')");
  seed->stockRow(1, "S", 5, 20320101, "20", "0");
  seed->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('S', '6221005'), ('D', '6221004'), ('E', '6221006')");
  const books::Baseline seeded = books::TakeBaseline(one->s.conn());
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ui::DBGrid& g = f->Grid();
  db::Dataset& l = f->Lines();
  EXPECT_EQ(l.State(), db::DatasetState::Insert) << "the till opens on a new line";
  EXPECT_EQ(g.SelectedField, "Item_id");
  auto scan = [&](const char* barcode) {
    const std::string row = std::to_string(l.RecNo() - 1);
    return one->t->event(*f, "G", "gridedit",
                         R"({"row":)" + row + R"(,"field":"Item_id","value":")" + barcode + R"(","next":1})");
  };
  auto picker = [&]() -> ui::Form* {
    for (ui::Form* x : one->t->session().forms())
      if (x->name() == "UniFormSelectItemStock" && x->showing()) return x;
    return nullptr;
  };
  // One batch: taken, no picker, the quantity next; F12 saves and starts the next line.
  ASSERT_TRUE(scan("6221005").ok());
  EXPECT_EQ(l.FieldByName("Batch_id").AsInteger(), 5);
  EXPECT_EQ(l.FieldByName("Exp_date").AsInteger(), 20320101);
  EXPECT_EQ(picker(), nullptr);
  EXPECT_EQ(g.SelectedField, "Qty");
  ASSERT_TRUE(one->t->key(*f, "G", "F12").ok());
  EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
  EXPECT_EQ(stockOut("S", 5, 20320101), C("1"));
  EXPECT_EQ(l.State(), db::DatasetState::Insert);
  EXPECT_EQ(g.SelectedField, "Item_id");
  // Two batches: the batch cell and its picker; Enter there chooses, saves, starts the next.
  ASSERT_TRUE(scan("6221004").ok());
  EXPECT_EQ(g.SelectedField, "Batch_id");
  ui::Form* p = picker();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(one->t->key(*p, "G", "Enter", false, false, false, R"({"row":1})").ok());
  EXPECT_EQ(picker(), nullptr);
  EXPECT_EQ(stockOut("D", 2, 20311231), C("1"));
  EXPECT_EQ(l.State(), db::DatasetState::Insert);
  EXPECT_EQ(l.FieldByName("Item_id").AsString(), "");
  EXPECT_EQ(g.SelectedField, "Item_id");
  // No batch in stock: the line stays with the cashier and is refused as a wrong batch.
  ASSERT_TRUE(scan("6221006").ok());
  EXPECT_EQ(picker(), nullptr);
  EXPECT_EQ(g.SelectedField, "Batch_id");
  const std::string before = seed->everything();
  one->t->key(*f, "G", "F12");
  EXPECT_EQ(one->lastMessage(), "Either batch number or expire date incorrect.");
  EXPECT_EQ(seed->everything(), before);
  EXPECT_TRUE(l.IsEditing());
  ExpectBooksBalance(one->s.conn(), &seeded);
}

// F11 with a line still in edit saves that line first and then takes the whole net in cash;
// the next invoice is waiting on a new line.
TEST_P(Lines, FullCashPaymentSavesTheLineInEditFirst) {
  const books::Baseline seeded = books::TakeBaseline(one->s.conn());
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  const std::string row = std::to_string(f->Lines().RecNo() - 1);
  ASSERT_TRUE(one->t->event(*f, "G", "gridedit", R"({"row":)" + row + R"(,"field":"Item_id","value":"6221000","next":1})").ok());
  ASSERT_TRUE(f->Lines().IsEditing());
  ASSERT_TRUE(one->t->key(*f, "G", "F11").ok());
  EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
  EXPECT_EQ(header(id, "Amount_Cash"), C("10"));
  EXPECT_EQ(voucher(id, 0), C("10"));
  EXPECT_EQ(box(), C("10"));
  EXPECT_EQ(stockOut(), C("1"));
  EXPECT_EQ(number(*f), id + 1);
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert);
  EXPECT_NE(one->t->comp<ui::Label>(*f, "lblLastSale").Caption.en.find("paid 10.00"), std::string::npos);
  ExpectBooksBalance(one->s.conn(), &seeded);
}

TEST_P(Lines, ABatchLabelFillsItemBatchAndExpiryAndSavesTheLine) {
  one->settings->UseExpireDate = true;
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  ASSERT_TRUE(one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Item_id","value":"D$2$311231"})").ok());
  one->event([&] {
    f->Lines().FieldByName("Unit_id").setAsInteger(1);
    f->Lines().FieldByName("Price").setAsString("25");
  });
  f->Grid().SelectedField = "Item_id";
  ASSERT_TRUE(one->t->key(*f, "G", " ").ok()) << one->lastMessage();
  EXPECT_EQ(stockOut("D", 2, 20311231), C("1"));
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert) << "the next line is started";
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Item_id = 'D' AND Batch_id = 2"), 1);
}

// A batch number typed into the till's batch cell: one of the store's takes its expiry and
// the line sells out of it; a number the store has no batch of is refused naming it, the
// typing kept in the cell, and nothing is sold.
TEST_P(Lines, ATypedBatchTakesItsExpiryAndAnUnknownOneIsRefused) {
  one->settings->UseExpireDate = true;
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "D", "1", "25", 2)) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Item_id = 'D' AND Batch_id = 2 AND Exp_date = 20311231"), 1);
  EXPECT_EQ(stockOut("D", 2, 20311231), C("1"));
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  const int row = f->Lines().RecNo() - 1;
  auto type = [&](const char* field, const char* value) {
    one->t->event(*f, "G", "gridedit",
                  "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
  };
  type("Item_id", "D");
  const std::size_t shown = one->t->messages().size();
  type("Batch_id", "5");
  EXPECT_EQ(one->lastMessage(), "There is no batch 5 of item D in this store. Type a batch the item has here, or press "
                                "Space in the batch cell to choose one.");
  EXPECT_EQ(one->t->messages().size(), shown + 1);
  EXPECT_EQ(f->Grid().cellText(row, *f->Grid().column("Batch_id")), "5");
  EXPECT_EQ(f->Lines().FieldByName("Exp_date").AsInteger(), 0);
  // Saved as it stands, the line names no batch and is refused.
  one->t->event(*f, "G", "gridpost");
  EXPECT_TRUE(f->Lines().IsEditing());
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Item_id = 'D'"), 1);
  EXPECT_EQ(stockOut("D", 1, 20301231), C("0"));
  EXPECT_EQ(stockOut("D", 2, 20311231), C("1"));
  one->event([&] { f->Lines().Cancel(); });
}

// A code no item has, scanned in the middle of a sale: nothing is added, the till says so
// beside the amount due without a box (a box would take the next scan), and the keyboard
// stays in the item cell of the new line, the code there marked refused. F12 and F11 are
// refused in words while it shows; Escape gives it up and a new line waits; the next scan,
// an item's own code, takes its place. The saved line before it never changes, and F11 takes
// the money of both lines: 10.00 + 25.00 = 35.00.
TEST_P(Lines, AnUnknownCodeAddsNothingSaysSoAndTheNextScanLandsInANewLine) {
  ui::testing::TestSession& t = *one->t;
  seed->item("5001", "Balm");
  seed->unit("5001", 1, "1", "15", "25");
  seed->stockRow(1, "5001", 0, 0, "10", "0");
  TPosInvoice* f = open();
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  db::Dataset& l = f->Lines();
  ui::DBGrid& g = f->Grid();
  auto& said = t.comp<ui::Label>(*f, "lblRefusedScan");
  auto scan = [&](const std::string& code) {
    const std::string row = std::to_string(l.RecNo() - 1);
    return t.event(*f, "G", "gridedit", R"({"row":)" + row + R"(,"field":"Item_id","value":")" + code + R"(","next":1})");
  };
  // The stored lines as row:item:qty x price.
  auto lines = [&] {
    const auto r = one->s.conn().query(
        "SELECT Row_id, Item_id, Qty, Price FROM Trans_pos_b WHERE Trans_id = ? ORDER BY Row_id", {id});
    EXPECT_TRUE(r.ok) << r.error;
    std::string out;
    for (const auto& x : r.rows)
      out += x[0].AsString() + ":" + x[1].AsString() + ":" + x[2].AsCurrency().toFixed(2) + "x" +
             x[3].AsCurrency().toFixed(2) + ";";
    return out;
  };
  ASSERT_TRUE(scan("6221000").ok());
  ASSERT_TRUE(t.key(*f, "G", "F12").ok());
  ASSERT_TRUE(t.messages().empty()) << one->lastMessage();
  const std::string sold = lines();
  for (const char* unknown : {"99999", "٩٩٩٩٨"}) {
    SCOPED_TRACE(unknown);
    ASSERT_TRUE(scan(unknown).ok());
    EXPECT_TRUE(t.messages().empty()) << "no box to take the next scan: " << one->lastMessage();
    EXPECT_TRUE(said.Visible);
    EXPECT_NE(said.Caption.en.find("Incorrect item number."), std::string::npos) << said.Caption.en;
    EXPECT_NE(said.Caption.ar.find("رقم الصنف غير صحيح."), std::string::npos) << said.Caption.ar;
    EXPECT_EQ(l.State(), db::DatasetState::Insert) << "the new line, not a saved one";
    EXPECT_EQ(g.SelectedField, "Item_id") << "the keyboard stays in the item cell";
    EXPECT_EQ(l.FieldByName("Item_id").AsString(), "");
    // F12 and F11 say why they do nothing; nothing is stored or paid.
    for (const char* key : {"F12", "F11"}) {
      t.clearMessages();
      ASSERT_TRUE(t.key(*f, "G", key).ok());
      ASSERT_EQ(t.messages().size(), 1U) << key;
      EXPECT_NE(t.messages()[0].find("still shows"), std::string::npos) << t.messages()[0];
      t.answerLast(ui::mrOk);
    }
    EXPECT_EQ(lines(), sold);
    EXPECT_EQ(header(id, "Amount_Cash"), Currency{});
    EXPECT_EQ(number(*f), id);
    // Escape gives the code up: a new line waits, the till stays open.
    t.clearMessages();
    ASSERT_TRUE(t.key(*f, "G", "Escape").ok());
    EXPECT_FALSE(f->closed());
    EXPECT_FALSE(said.Visible);
    EXPECT_EQ(l.State(), db::DatasetState::Insert);
    EXPECT_EQ(g.SelectedField, "Item_id");
    EXPECT_EQ(lines(), sold);
  }
  // Scanned again and then at once an item's own code: the refused line takes it.
  ASSERT_TRUE(scan("99999").ok());
  ASSERT_TRUE(scan("5001").ok());
  EXPECT_FALSE(said.Visible);
  EXPECT_EQ(l.FieldByName("Item_id").AsString(), "5001");
  ASSERT_TRUE(t.key(*f, "G", "F12").ok());
  ASSERT_TRUE(t.key(*f, "G", "F11").ok());
  EXPECT_TRUE(t.messages().empty()) << one->lastMessage();
  EXPECT_EQ(sold, "1:A:1.00x10.00;");
  EXPECT_EQ(lines(), "1:A:1.00x10.00;2:5001:1.00x25.00;");
  EXPECT_EQ(header(id, "Net_cost"), C("35"));
  EXPECT_EQ(header(id, "Amount_Cash"), C("35"));
  EXPECT_EQ(box(), C("35"));
  EXPECT_EQ(stockOut(), C("1"));
  EXPECT_EQ(stockOut("5001"), C("1"));
}

// ---------------------------------------------------------------------------------------
// Leaving the till

using Leaving = PosTest;

// Escape gives up what is typed and never leaves a sale; Alt+X, Close and the window's own
// close ask first while the sale has lines and is not paid, naming its lines and net. An
// empty till closes on each without a question.
TEST_P(Leaving, NoKeyLeavesASaleInProgressUnasked) {
  ui::testing::TestSession& t = *one->t;
  struct Way {
    const char* name;
    std::function<ui::testing::Reply(TPosInvoice&)> press;
    bool escape;
  } ways[] = {
      {"Escape", [&](TPosInvoice& f) { return t.key(f, "G", "Escape"); }, true},
      {"Alt+X", [&](TPosInvoice& f) { return t.key(f, "G", "x", false, false, true); }, false},
      {"Close", [&](TPosInvoice& f) { return t.click(f, "btnClose"); }, false},
      {"the window's close", [&](TPosInvoice& f) { return t.closeForm(f); }, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Nothing sold: the till closes at once.
    TPosInvoice* f = open();
    ASSERT_NE(f, nullptr);
    t.clearMessages();
    ASSERT_TRUE(way.press(*f).ok());
    EXPECT_TRUE(t.openDialogs().empty());
    EXPECT_TRUE(f->closed());
    // A sale of 2 x 10.00 and a tender of 100 typed into Cash, not saved.
    f = open();
    ASSERT_NE(f, nullptr);
    const int id = number(*f);
    ASSERT_TRUE(one->addLine(*f, "A", "2", "10")) << one->lastMessage();
    ASSERT_TRUE(t.setText(*f, "xAmount_Cash", "١٠٠").ok());
    ASSERT_TRUE(f->Header().IsEditing());
    ASSERT_TRUE(way.press(*f).ok());
    if (way.escape) {
      // The tender is given up, the sale stays and a new line waits; once more, the same.
      EXPECT_TRUE(t.openDialogs().empty());
      EXPECT_FALSE(f->closed());
      EXPECT_FALSE(f->Header().IsEditing());
      EXPECT_EQ(t.comp<ui::Edit>(*f, "xAmount_Cash").shownText(), "0.00");
      ASSERT_TRUE(way.press(*f).ok());
      EXPECT_TRUE(t.openDialogs().empty());
      EXPECT_FALSE(f->closed());
      EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert);
      one->event([&] { f->Close(); });
    } else {
      const auto boxes = t.openDialogs();
      ASSERT_EQ(boxes.size(), 1U);
      EXPECT_EQ(boxes[0].kind, "confirm");
      EXPECT_EQ(boxes[0].text, "Invoice " + std::to_string(id) +
                                   " is not paid: lines 1, net 20.00. Close the till and leave it unpaid? The till "
                                   "shows it again when it opens.");
      // No: the sale stays with the tender typed.
      ASSERT_TRUE(t.answerLast(ui::mrNo).ok());
      EXPECT_FALSE(f->closed());
      EXPECT_TRUE(f->Header().IsEditing());
      EXPECT_EQ(FieldMoney(f->Header().FieldByName("Amount_Cash")), C("100"));
      // Yes: closed, the sale stored unpaid as it was.
      ASSERT_TRUE(way.press(*f).ok());
      ASSERT_TRUE(t.answerLast(ui::mrYes).ok());
      EXPECT_TRUE(f->closed());
    }
    EXPECT_EQ(header(id, "Net_cost"), C("20"));
    EXPECT_EQ(header(id, "Amount_Cash"), Currency{});
    // Opened again, the till shows the unpaid sale and says so; F11 pays it.
    t.clearMessages();
    f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(number(*f), id);
    ASSERT_EQ(t.messages().size(), 1U);
    EXPECT_EQ(t.messages()[0], "Invoice " + std::to_string(id) +
                                   " of today at this till is not paid: lines 1, net 20.00. It is shown so that it is "
                                   "paid (Full Cash Payment [F11]) or its lines deleted; New starts another sale and "
                                   "leaves it unpaid.");
    t.answerLast(ui::mrOk);
    EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert);
    ASSERT_TRUE(t.key(*f, "G", "F11").ok());
    EXPECT_EQ(header(id, "Amount_Cash"), C("20"));
    EXPECT_NE(number(*f), id);
    one->event([&] { f->Close(); });
  }
  EXPECT_EQ(box(), C("80"));
  EXPECT_EQ(stockOut(), C("8"));
}

// In Arabic the question and the note at opening name the sale in Arabic.
TEST_P(Leaving, InArabicTheQuestionAndTheNoteNameTheSale) {
  ui::testing::TestSession& t = *one->t;
  one->module->RTL = true;
  t.session().setRtl(true);
  TPosInvoice* f = invoice("3", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  ASSERT_TRUE(t.key(*f, "G", "x", false, false, true).ok());
  ASSERT_EQ(t.openDialogs().size(), 1U);
  EXPECT_EQ(t.openDialogs()[0].text, "الفاتورة " + std::to_string(id) +
                                         " غير مسددة: عدد الأصناف 1، الصافي 30.00. هل تريد إغلاق شاشة البيع وتركها غير "
                                         "مسددة؟ ستعرضها شاشة البيع عند فتحها مرة أخرى.");
  ASSERT_TRUE(t.answerLast(ui::mrYes).ok());
  ASSERT_TRUE(f->closed());
  t.clearMessages();
  f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(t.messages().size(), 1U);
  EXPECT_EQ(t.messages()[0].rfind("الفاتورة " + std::to_string(id) + " من فواتير اليوم", 0), 0U) << t.messages()[0];
  EXPECT_NE(t.messages()[0].find("الصافي 30.00"), std::string::npos) << t.messages()[0];
  t.answerLast(ui::mrOk);
  one->event([&] { f->Close(); });
}

// ---------------------------------------------------------------------------------------
// A till owns its sales

using OwnSales = PosTest;

// Terminal 2 leaves a sale of two lines unpaid. Every way terminal 1's till chooses the sale
// it acts on (the moves, each go-to, New, Print, Escape, a reload, its opening) stays among
// terminal 1's sales, and terminal 2's sale is as its cashier left it.
TEST_P(OwnSales, EveryWayToASaleStaysAmongThisTerminalsSales) {
  ui::testing::TestSession& t = *one->t;
  two = session(2);
  TPosInvoice* g = open(*two);
  ASSERT_NE(g, nullptr);
  const int other = number(*g);
  ASSERT_TRUE(two->addLine(*g, "A", "2", "10")) << two->lastMessage();
  ASSERT_TRUE(two->addLine(*g, "A", "1", "10")) << two->lastMessage();
  ASSERT_TRUE(set(*g, "Remarks", std::string("Ali"), two.get()));
  ASSERT_TRUE(two->event([&] { g->SaveInvoice(); }));
  ASSERT_TRUE(two->t->key(*g, "G", "x", false, false, true).ok());
  ASSERT_TRUE(two->t->answerLast(ui::mrYes).ok());
  ASSERT_TRUE(g->closed());

  // Terminal 1: a sale paid (5 x 10.00), then an empty one waiting.
  TPosInvoice* f = invoice("5", "10");
  ASSERT_NE(f, nullptr);
  const int paid = number(*f);
  ASSERT_TRUE(t.key(*f, "G", "F11").ok());
  const int waiting = number(*f);
  ASSERT_NE(waiting, paid);
  ASSERT_NE(waiting, other);
  t.clearMessages();

  auto askFor = [&](const char* text) { answerAskFor(text); };
  auto menu = [&](const char* english) { goToMenu(*f, english); };
  const struct Way {
    const char* name;
    std::function<void()> press;
    int lands;  // the sale the till shows afterwards
  } ways[] = {
      {"First", [&] { t.click(*f, "btnFirst_db1"); }, paid},
      {"Next", [&] { t.click(*f, "btnNext_db1"); }, waiting},
      {"Next past the last", [&] { t.click(*f, "btnNext_db1"); }, waiting},
      {"Prior", [&] { t.click(*f, "btnPrior_db1"); }, paid},
      {"Last", [&] { t.click(*f, "btnLast_db1"); }, waiting},
      {"Go to by number",
       [&] {
         menu("By number");
         askFor(std::to_string(other).c_str());
       },
       waiting},
      {"Go to by customer",
       [&] {
         menu("Customer");
         askFor("Ali");
       },
       waiting},
      {"Go to by date", [&] { one->event([&] { f->GotoTypedDate(std::to_string(today)); }); }, paid},
      {"New", [&] { t.click(*f, "btnAdd_db1"); }, waiting},
      {"Print", [&] { t.key(*f, "G", "F10"); }, waiting},
      {"a new line", [&] { t.key(*f, "G", "F4"); }, waiting},
      {"a reload", [&] { t.hello(); }, waiting},
      {"Close and open again",
       [&] {
         one->event([&] { f->Close(); });
         f = open();
       },
       waiting},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    way.press();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->closed());
    EXPECT_EQ(number(*f), way.lands);
    EXPECT_EQ(FieldInt(f->Header().FieldByName("Cashier_id")), 1);
    // Nothing asked; a message (not found) is answered.
    for (const auto& box : t.openDialogs()) {
      EXPECT_NE(box.kind, "confirm") << box.text;
      t.answer(box.id, ui::mrOk);
    }
  }
  // Only the go-tos that named the other terminal's sale said anything: not found.
  ASSERT_EQ(t.messages().size(), 2U);
  for (const auto& m : t.messages()) EXPECT_EQ(m, "The specified record number not found.");

  // Terminal 2's sale is as its cashier left it, and its till opens on it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ? AND Cashier_id = 2", {other}), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ?", {other}), 2);
  EXPECT_EQ(header(other, "Net_cost"), C("30"));
  EXPECT_EQ(header(other, "Amount_Cash"), Currency{});
  two->t->clearMessages();
  g = open(*two);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(number(*g), other);
  ASSERT_EQ(two->t->messages().size(), 1U) << testing::PrintToString(two->t->messages());
  EXPECT_EQ(two->t->messages()[0].rfind("Invoice " + std::to_string(other) + " of today at this till is not paid: lines 2, net 30.00.", 0), 0U)
      << two->t->messages()[0];
  two->t->answerLast(ui::mrOk);
  ASSERT_TRUE(two->t->key(*g, "G", "F11").ok());
  EXPECT_EQ(box(1), C("50"));
  EXPECT_EQ(box(2), C("30"));
  EXPECT_EQ(stockOut(), C("8"));
  one->event([&] { f->Close(); });
  two->event([&] { g->Close(); });
}

// Whatever brings another terminal's sale to a till, nothing is written into it: a line, a
// payment or a header's change is refused in words that name the sale and both terminals,
// and the stock, the vouchers and both boxes stay as they were.
TEST_P(OwnSales, AWriteIntoAnotherTerminalsSaleIsRefusedNamingIt) {
  ui::testing::TestSession& t = *one->t;
  TPosInvoice* f = invoice("2", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  // The sale as terminal 2's (a till whose list read another terminal's sale).
  ASSERT_TRUE(one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Cashier_id").setAsInteger(2);
  }));
  const std::string refusal = "Invoice " + std::to_string(id) +
                              " belongs to the POS terminal (2); this till sells at the POS terminal (1) only. "
                              "Nothing was saved.";
  const struct Way {
    const char* name;
    std::function<void()> press;
  } ways[] = {
      {"F12 on the header", [&] { t.key(*f, "G", "F12"); }},
      {"a line", [&] { one->addLine(*f, "A", "1", "10"); }},
      {"F11", [&] { t.key(*f, "G", "F11"); }},
      {"F9", [&] { t.key(*f, "G", "F9"); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    t.clearMessages();
    way.press();
    ASSERT_EQ(t.messages().size(), 1U);
    EXPECT_EQ(t.messages()[0], refusal);
    t.answerLast(ui::mrOk);
  }
  EXPECT_EQ(headerInt(id, "Cashier_id"), 1);
  EXPECT_EQ(header(id, "Amount_Cash"), Currency{});
  EXPECT_EQ(header(id, "Amount_Credit"), Currency{});
  EXPECT_EQ(vouchers(id), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ?", {id}), 1);
  EXPECT_EQ(stockOut(), C("2"));
  EXPECT_EQ(box(1), Currency{});
  EXPECT_EQ(box(2), Currency{});
  // Given up, the sale is the till's own again and F11 pays it into terminal 1's box.
  ASSERT_TRUE(t.key(*f, "G", "Escape").ok());
  ASSERT_TRUE(t.key(*f, "G", "F11").ok());
  EXPECT_EQ(header(id, "Amount_Cash"), C("20"));
  EXPECT_EQ(box(1), C("20"));
}

// A till sale is dated by the day it is sold on: the date box takes no typing and has no
// calendar, and a date sent for it anyway changes nothing stored.
TEST_P(OwnSales, TheSalesDateIsTheDayItIsSoldOn) {
  ui::testing::TestSession& t = *one->t;
  TPosInvoice* f = invoice("2", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  auto& date = t.comp<ui::DBEdit>(*f, "edtTrans_date");
  EXPECT_TRUE(date.ReadOnly);
  EXPECT_FALSE(date.SideButton);
  EXPECT_FALSE(t.setText(*f, "edtTrans_date", "01/01/2024").ok());
  EXPECT_EQ(headerInt(id, "Trans_date"), today);
  // Written into the record all the same: the save refuses it.
  t.clearMessages();
  ASSERT_TRUE(one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Trans_date").setAsInteger(20240101);
  }));
  ASSERT_TRUE(t.key(*f, "G", "F12").ok());
  ASSERT_EQ(t.messages().size(), 1U);
  EXPECT_EQ(t.messages()[0],
            "A till sale is dated by the day it is sold on; its date does not change. Nothing was saved.");
  ASSERT_TRUE(t.key(*f, "G", "Escape").ok());
  ASSERT_TRUE(t.key(*f, "G", "F11").ok());
  EXPECT_EQ(headerInt(id, "Trans_date"), today);
  EXPECT_EQ(count("SELECT COUNT(*) FROM POS_Vouchers WHERE Source_id = ? AND Trans_date = ?", {id, today}), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ? AND Trans_date = ?", {id, today}), 1);
}

// New on a sale with lines not paid asks, naming it, with No as the default: No keeps the
// sale and its next line, Yes starts the next sale. Closed and opened again, the till shows
// the sale left unpaid, not the newer empty one, and says so; F11 pays it.
TEST_P(OwnSales, NewAsksAndTheUnpaidSaleIsNotHiddenBehindANewerEmptyOne) {
  ui::testing::TestSession& t = *one->t;
  TPosInvoice* f = invoice("2", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  ASSERT_TRUE(one->addLine(*f, "A", "1", "10")) << one->lastMessage();
  ASSERT_TRUE(t.click(*f, "btnAdd_db1").ok());
  const auto boxes = t.openDialogs();
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].kind, "confirm");
  EXPECT_EQ(boxes[0].text, "Invoice " + std::to_string(id) +
                               " is not paid: lines 2, net 30.00. Start a new sale and leave it unpaid? The till shows "
                               "it again when it opens.");
  EXPECT_NE(t.ops("dialog").back().find("\"default\":7"), std::string::npos) << t.ops("dialog").back();
  ASSERT_TRUE(t.answerLast(ui::mrNo).ok());
  EXPECT_EQ(number(*f), id);
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert);
  ASSERT_TRUE(t.click(*f, "btnAdd_db1").ok());
  ASSERT_TRUE(t.answerLast(ui::mrYes).ok());
  const int next = number(*f);
  EXPECT_GT(next, id);
  // New on the empty sale asks nothing and takes no number.
  ASSERT_TRUE(t.click(*f, "btnAdd_db1").ok());
  EXPECT_TRUE(t.openDialogs().empty());
  EXPECT_EQ(number(*f), next);
  one->event([&] { f->Close(); });
  t.clearMessages();
  f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(number(*f), id);
  ASSERT_EQ(t.messages().size(), 1U);
  EXPECT_EQ(t.messages()[0].rfind("Invoice " + std::to_string(id) + " of today at this till is not paid: lines 2, net 30.00.", 0), 0U)
      << t.messages()[0];
  t.answerLast(ui::mrOk);
  ASSERT_TRUE(t.key(*f, "G", "F11").ok());
  EXPECT_EQ(header(id, "Amount_Cash"), C("30"));
  // Paid, the till goes on with the empty sale waiting: no number is taken.
  EXPECT_EQ(number(*f), next);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_a"), 2);
  EXPECT_EQ(box(), C("30"));
  EXPECT_EQ(stockOut(), C("3"));
}

// A sale left unpaid on an earlier day is shown when the till opens, named with its day,
// lines and net, with every other one of the terminal left so; the end of day names the
// terminal's unpaid sales of any day too (never another terminal's), and asks with them
// before it draws the box.
TEST_P(OwnSales, UnpaidSalesOfAnyDayAreShownAtOpeningAndAtTheEndOfDay) {
  ui::testing::TestSession& t = *one->t;
  TPosInvoice* f = invoice("1", "10");
  ASSERT_NE(f, nullptr);
  const int earlier = number(*f);
  ASSERT_TRUE(t.click(*f, "btnAdd_db1").ok());
  ASSERT_TRUE(t.answerLast(ui::mrYes).ok());
  const int older = number(*f);
  ASSERT_TRUE(one->addLine(*f, "A", "3", "10")) << one->lastMessage();
  ASSERT_TRUE(t.click(*f, "btnAdd_db1").ok());
  ASSERT_TRUE(t.answerLast(ui::mrYes).ok());
  const int empty = number(*f);
  one->event([&] { f->Close(); });
  // Rung up on the first of January 2024 and on the 2nd.
  seed->exec("UPDATE Trans_pos_a SET Trans_date = 20240101 WHERE Trans_id = ?", {earlier});
  seed->exec("UPDATE Trans_pos_a SET Trans_date = 20240102 WHERE Trans_id = ?", {older});
  // Terminal 2's unpaid sale is its own business.
  two = session(2);
  TPosInvoice* g = open(*two);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(two->addLine(*g, "A", "4", "10")) << two->lastMessage();
  const int others = number(*g);
  two->event([&] { g->Close(); });

  t.clearMessages();
  f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(number(*f), older);
  ASSERT_EQ(t.messages().size(), 1U);
  EXPECT_EQ(t.messages()[0], "Invoice " + std::to_string(older) +
                                 " of 02/01/2024 at this till is not paid: lines 1, net 30.00. It is shown so that it is "
                                 "paid (Full Cash Payment [F11]) or its lines deleted; New starts another sale and "
                                 "leaves it unpaid. Also not paid at this till: invoice " +
                                 std::to_string(earlier) + " of 01/01/2024: lines 1, net 10.00.");
  t.answerLast(ui::mrOk);

  TPOSBOXCheckOUT* day = nullptr;
  t.run([&] {
    OpenPOSBoxCheckOut();
    day = OpenDocumentScreen<TPOSBOXCheckOUT>();
  });
  ASSERT_NE(day, nullptr);
  const std::string unpaid = "Not paid at this till: invoice " + std::to_string(older) +
                             " of 02/01/2024: lines 1, net 30.00; invoice " + std::to_string(earlier) +
                             " of 01/01/2024: lines 1, net 10.00. Pay them at the till or delete their lines.";
  EXPECT_EQ(day->UnpaidText(), unpaid);
  EXPECT_EQ(unpaid.find(std::to_string(others) + " of"), std::string::npos);
  ASSERT_TRUE(t.click(*day, "btncheckall").ok());
  EXPECT_EQ(t.lastDialog().text.rfind(unpaid + "\n", 0), 0U) << t.lastDialog().text;
  ASSERT_TRUE(t.answerLast(ui::mrNo).ok());
  // Paid at the till, it leaves the end of day's list; the other one stays.
  ASSERT_TRUE(t.key(*f, "G", "F11").ok());
  EXPECT_EQ(number(*f), empty);
  ASSERT_TRUE(t.click(*day, "btnGetdata").ok());
  EXPECT_EQ(day->UnpaidText(), "Not paid at this till: invoice " + std::to_string(earlier) +
                                   " of 01/01/2024: lines 1, net 10.00. Pay them at the till or delete their lines.");
  EXPECT_EQ(box(), C("30"));
  EXPECT_EQ(day->Cash(), C("30"));
  one->event([&] { day->Close(); });
  one->event([&] { f->Close(); });
}

// After the page is drawn again whole (a reload), the keys go back to the new line's item
// cell, and the next scan and F12 save a line of the sale.
TEST_P(OwnSales, AfterAReloadTheKeysAreInTheNewLinesItemCell) {
  ui::testing::TestSession& t = *one->t;
  TPosInvoice* f = invoice("1", "10");
  ASSERT_NE(f, nullptr);
  const int id = number(*f);
  // The next line waits, with a price typed into it and not saved.
  ASSERT_TRUE(t.key(*f, "G", "F4").ok());
  const std::string state = t.hello();
  const auto opened = state.find("\"op\":\"form.open\"");
  const auto focus = state.find("{\"comp\":\"G\",\"form\":\"" + f->id() + "\",\"op\":\"focus\"}");
  ASSERT_NE(focus, std::string::npos) << state.substr(0, 400);
  EXPECT_LT(opened, focus);
  EXPECT_EQ(f->Grid().SelectedField, "Item_id");
  ASSERT_EQ(f->Lines().State(), db::DatasetState::Insert);
  const std::string row = std::to_string(f->Lines().RecNo() - 1);
  ASSERT_TRUE(t.event(*f, "G", "gridedit", "{\"row\":" + row + ",\"field\":\"Item_id\",\"value\":\"6221000\"}").ok());
  ASSERT_TRUE(t.key(*f, "G", "F12").ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = ?", {id}), 2);
  EXPECT_EQ(stockOut(), C("2"));
}

// ---------------------------------------------------------------------------------------
// Two terminals, the last units of one batch

using Concurrency = PosTest;

TEST_P(Concurrency, TwoTerminalsSellingTheLastUnitsOneIsRefused) {
  two = session(2);
  TPosInvoice* f = open();
  TPosInvoice* g = open(*two);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(g, nullptr);
  seed->exec("UPDATE Items_stock SET Qty_out = 94 WHERE Item_id = 'A'");  // 6 left
  std::atomic<int> saved{0};
  std::thread a([&] { saved += one->addLine(*f, "A", "4", "10") ? 1 : 0; });
  std::thread b([&] { saved += two->addLine(*g, "A", "4", "10") ? 1 : 0; });
  a.join();
  b.join();
  EXPECT_EQ(saved.load(), 1);
  EXPECT_EQ(stockOut(), C("98"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Items_stock WHERE Qty_out > Qty_in"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_pos_b"), 1);
}

DOCUMENT_ENGINES(Opening);
DOCUMENT_ENGINES(Payment);
DOCUMENT_ENGINES(Lines);
DOCUMENT_ENGINES(Leaving);
DOCUMENT_ENGINES(OwnSales);
DOCUMENT_ENGINES(Concurrency);

}  // namespace
}  // namespace docstest
