// The document frame's rules, through the test document: openers and rights, one unit of
// work per event, numbers, locks, cancel, the removal of a header left without lines,
// go-to, dates and print.
#include <atomic>
#include <latch>
#include <thread>

#include "DocumentSession.h"
#include "frame/documents/LineNames.h"
#include "frame/documents/LineTotals.h"
#include "frame/documents/SavedLine.h"
#include "engines/stock/SessionStock.h"
#include "frame/security/PrintRegistry.h"
#include "platform/ui/MessageBox.h"
#include "frame/dialogs/CalendarForm.h"
#include "foundation/routines/Dates.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"

namespace docstest {
namespace {

int headerCount(DocSession& d, const std::string& where = "1 = 1") {
  return static_cast<int>(d.scalar("SELECT COUNT(*) FROM Trans_a WHERE " + where).AsInteger());
}

// ---------------------------------------------------------------------------------------
// Openers and rights

using Openers = DocumentTest;

TEST_P(Openers, NoStoreShowsPleaseSelectBranchAndOpensNothing) {
  one->module->CurStore_id = 0;
  EXPECT_EQ(one->open(), nullptr);
  EXPECT_EQ(one->lastMessage(), "Please Select Branch");
  EXPECT_EQ(OpenDocumentScreen<TTestDocument>(), nullptr);
  one->t->run([] { EXPECT_EQ(OpenDocumentScreen<TTestDocument>(), nullptr); });
}

TEST_P(Openers, SecondRequestBringsTheOpenScreenForward) {
  TTestDocument* first = one->open();
  ASSERT_NE(first, nullptr);
  one->t->clearMessages();
  TTestDocument* second = one->open();
  EXPECT_EQ(second, first);
  EXPECT_FALSE(one->t->ops("form.front").empty());
  int screens = 0;
  for (ui::Form* f : one->t->session().forms()) screens += dynamic_cast<TTestDocument*>(f) && !f->closed();
  EXPECT_EQ(screens, 1);
  EXPECT_TRUE(first->Header().State() == db::DatasetState::Insert) << "the document being started stays as it was";
}

TEST_P(Openers, WithoutTheOpenRightNoDataOpens) {
  one->rights(false, true, true, true);
  EXPECT_EQ(one->open(), nullptr);
  EXPECT_EQ(one->lastMessage(), "You do not have permission to do this task");
  one->t->run([] { EXPECT_EQ(OpenDocumentScreen<TTestDocument>(), nullptr); });
}

TEST_P(Openers, WithoutTheAddRightNoDocumentIsStarted) {
  one->rights(true, false, true, true);
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id) VALUES (1, 7, 3, 20240105, 1)");
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(one->lastMessage(), "Sorry, you are not permitted to add.");
  EXPECT_EQ(f->Header().State(), db::DatasetState::Browse);
  EXPECT_EQ(f->CurrentKey().Trans_id, 3);
}

TEST_P(Openers, WithoutTheEditRightLinesOfTheNewDocumentCanStillBeEntered) {
  one->rights(true, true, false, true);
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "2", "3")) << one->lastMessage();
  ASSERT_TRUE(one->addLine(*f, "B", "1", "5")) << one->lastMessage();
  EXPECT_EQ(seed->row(1, "A")->out, C("2"));
  EXPECT_EQ(one->scalar("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7").AsCurrency(), C("11"));
  // Once the user leaves the document, its lines ask the Edit right again.
  ASSERT_TRUE(one->event([&] { f->ReopenList(f->CurrentKey()); }));
  EXPECT_FALSE(f->IsNewDocument());
  one->t->clearMessages();
  EXPECT_FALSE(one->addLine(*f, "A", "1", "3"));
  EXPECT_EQ(one->lastMessage(), "Sorry, you are not permitted to edit.");
  EXPECT_EQ(seed->row(1, "A")->out, C("2"));
}

TEST_P(Openers, ANewDocumentJoinsTheEndOfTheListAndTheButtonsFollowTheState) {
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 7, 1, 20240105)");
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  auto enabled = [&](const char* name) { return one->t->comp<ui::Button>(*f, name).Enabled; };
  EXPECT_TRUE(enabled("btnSave_db1"));
  EXPECT_TRUE(enabled("btnCancel_db1"));
  EXPECT_FALSE(enabled("btnAdd_db1"));
  EXPECT_FALSE(enabled("btnDel_db1"));
  EXPECT_FALSE(enabled("btnFirst_db1"));
  ASSERT_TRUE(one->addLine(*f, "A", "2", "3"));
  EXPECT_EQ(f->CurrentKey().Trans_id, 2);
  EXPECT_FALSE(enabled("btnSave_db1"));
  EXPECT_TRUE(enabled("btnDel_db1"));
  ASSERT_TRUE(one->t->click(*f, "btnFirst_db1").ok());
  EXPECT_EQ(f->CurrentKey().Trans_id, 1);
  ASSERT_TRUE(one->t->click(*f, "btnNext_db1").ok());
  EXPECT_EQ(f->CurrentKey().Trans_id, 2);
}

DOCUMENT_SQLITE(Openers);

// ---------------------------------------------------------------------------------------
// One unit of work per event

using UnitOfWork = DocumentTest;

// Everything a line save of the test document writes, as text.
std::string Written(stocktest::StockSession& s) {
  std::string out = s.everything();
  for (const char* sql : {"SELECT Cust_id, Year_id, Month_id, Trans_debits, Trans_credits, End_debits, End_credits "
                          "FROM Cust_ledger ORDER BY Cust_id, Year_id, Month_id",
                          "SELECT Cust_id, Debits, Credits FROM Customers ORDER BY Cust_id",
                          "SELECT Store_id, Trans_type, Trans_ID, Items_cost, Net_cost, Deleted FROM Trans_a "
                          "ORDER BY Store_id, Trans_type, Trans_ID"}) {
    const auto r = s.conn().query(sql);
    EXPECT_TRUE(r.ok) << r.error;
    for (const auto& row : r.rows) {
      for (const auto& v : row) out += (v.isNumber() ? v.AsCurrency().toString() : v.AsString()) + "|";
      out += "\n";
    }
  }
  return out;
}

TEST_P(UnitOfWork, RefusalAfterThePostingsOfALineSaveUndoesAllOfIt) {
  // The second line takes stock out, books the item ledger, re-saves the header and posts
  // the customer's ledger; then the refusal comes, before or after the header is written.
  for (auto where : {TTestDocument::TRefusal::AfterHeaderPosting, TTestDocument::TRefusal::AfterHeaderWritten}) {
    SCOPED_TRACE(static_cast<int>(where));
    TTestDocument* f = one->open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->t->setText(*f, "edtCust_id", "1").ok());
    ASSERT_TRUE(one->addLine(*f, "A", "2", "3")) << one->lastMessage();
    const std::string before = Written(*seed);
    const Currency balance = custBalance(1);

    TTestDocument::Refusal() = where;
    EXPECT_FALSE(one->addLine(*f, "B", "4", "5"));
    EXPECT_EQ(one->lastMessage(), "Refused after the posting");
    EXPECT_EQ(Written(*seed), before);
    EXPECT_FALSE(one->s.conn().inUnitOfWork());
    // The line is still being entered with what the user typed; the header shows what is
    // stored.
    EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert);
    EXPECT_EQ(f->Lines().FieldByName("Item_id").AsString(), "B");
    EXPECT_EQ(f->Lines().FieldByName("Qty").AsCurrency(), C("4"));
    EXPECT_EQ(f->Header().State(), db::DatasetState::Browse);
    EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("6"));

    // Once the refusal is gone the same row saves, once.
    TTestDocument::Refusal() = TTestDocument::TRefusal::None;
    ASSERT_TRUE(one->event([&] { f->Lines().Post(); })) << one->lastMessage();
    EXPECT_EQ(seed->row(1, "B")->out, C("4"));
    EXPECT_EQ(custBalance(1), balance + C("20"));
    EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Trans_b WHERE Trans_id = ?", {f->CurrentKey().Trans_id}).AsInteger(),
              2);
    EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("26"));
    one->t->run([&] { f->Close(); });
    seed->exec("UPDATE Items_stock SET Qty_out = 0");
  }
}

TEST_P(UnitOfWork, StockRefusalOfALineLeavesTheLineInEditAndNothingWritten) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "1", "3"));
  const std::string before = Written(*seed);
  EXPECT_FALSE(one->addLine(*f, "B", "500", "5"));
  EXPECT_NE(one->lastMessage().find("Balance of item (B - Bandage ) is (100)"), std::string::npos)
      << one->lastMessage();
  EXPECT_EQ(Written(*seed), before);
  EXPECT_EQ(f->Lines().FieldByName("Qty").AsCurrency(), C("500"));
}

TEST_P(UnitOfWork, TheInformationBoxOfAFinishedOperationKeepsWhatWasWritten) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "1", "3"));
  // An operation writes a document of its own, then says it is done.
  ASSERT_TRUE(one->event([&] {
    ASSERT_TRUE(one->s.conn().exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) "
                                   "VALUES (1, 7, 50, 20240105)"));
    f->OperationDone("Converted.");
  }));
  EXPECT_EQ(one->t->lastDialog().kind, "info");
  EXPECT_EQ(one->lastMessage(), "Converted.");
  EXPECT_EQ(headerCount(*one, "Trans_ID = 50"), 1);
  EXPECT_EQ(f->Header().RecordCount(), 2) << "the list was reopened";
  EXPECT_EQ(f->CurrentKey().Trans_id, 1);
}

DOCUMENT_ENGINES(UnitOfWork);

// ---------------------------------------------------------------------------------------
// Numbers

using Numbers = DocumentTest;

TEST_P(Numbers, TwoSessionsSavingAtOnceGetTwoNumbers) {
  // A postponed sale shares the range: the next number follows it.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (2, 11, 40, 20240105)");
  DocSession two(*database, 2);
  TTestDocument* a = one->open();
  TTestDocument* b = two.open();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  constexpr int kRounds = 6;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::latch start(2);
    std::atomic<int> saved{0};
    auto save = [&](DocSession& d, TTestDocument& f) {
      if (f.Header().State() != db::DatasetState::Insert) d.event([&] { f.Header().Insert(); });
      start.arrive_and_wait();
      if (d.t->click(f, "btnSave_db1").ok() && f.Header().State() == db::DatasetState::Browse) ++saved;
    };
    std::thread ta(save, std::ref(*one), std::ref(*a)), tb(save, std::ref(two), std::ref(*b));
    ta.join();
    tb.join();
    EXPECT_EQ(saved.load(), 2) << one->lastMessage() << two.lastMessage();
  }
  const auto numbers = seed->conn().query("SELECT Trans_ID FROM Trans_a WHERE Trans_type = 7 ORDER BY Trans_ID");
  ASSERT_EQ(numbers.rows.size(), static_cast<size_t>(2 * kRounds));
  for (int i = 0; i < 2 * kRounds; ++i) EXPECT_EQ(numbers.rows[i][0].AsInteger(), 41 + i);
}

TEST_P(Numbers, LineNumbersFollowEachOtherWithinTheDocument) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "1", "3"));
  ASSERT_TRUE(one->addLine(*f, "B", "1", "5"));
  ASSERT_TRUE(one->addLine(*f, "A", "1", "3"));
  const auto rows = seed->conn().query("SELECT Row_id FROM Trans_b ORDER BY Row_id");
  ASSERT_EQ(rows.rows.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows.rows[i][0].AsInteger(), i + 1);
}

// Two documents sharing items in opposite line orders, cancelled at the same moment, and
// two lines moved from one item to the other in opposite directions: every unit locks its
// rows in one order, so none waits on the other in a circle.
TEST_P(Numbers, SharedItemsInOppositeOrdersNeverDeadlock) {
  one->settings->Show_Del_Document = true;
  DocSession two(*database);
  two.settings->Show_Del_Document = true;
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    TTestDocument* a = one->open();
    TTestDocument* b = two.open();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(one->addLine(*a, "A", "1", "3"));
    ASSERT_TRUE(one->addLine(*a, "B", "1", "5"));
    ASSERT_TRUE(two.addLine(*b, "B", "1", "5"));
    ASSERT_TRUE(two.addLine(*b, "A", "1", "3"));
    std::latch start(2);
    std::atomic<int> cancelled{0};
    auto cancel = [&](DocSession& d, TTestDocument& f) {
      d.t->click(f, "btnDel_db1");
      start.arrive_and_wait();
      if (d.t->answerLast(ui::mrYes).ok() && f.IsDeleted()) ++cancelled;
    };
    std::thread ta(cancel, std::ref(*one), std::ref(*a)), tb(cancel, std::ref(two), std::ref(*b));
    ta.join();
    tb.join();
    EXPECT_EQ(cancelled.load(), 2) << one->lastMessage() << "\n" << two.lastMessage();
    one->t->run([&] { a->Close(); });
    two.t->run([&] { b->Close(); });
  }
  EXPECT_EQ(seed->row(1, "A")->out, C("0"));
  EXPECT_EQ(seed->row(1, "B")->out, C("0"));

  TTestDocument* a = one->open();
  TTestDocument* b = two.open();
  ASSERT_TRUE(one->addLine(*a, "A", "1", "3"));
  ASSERT_TRUE(two.addLine(*b, "B", "1", "5"));
  std::latch start(2);
  std::atomic<int> moved{0};
  auto move = [&](DocSession& d, TTestDocument& f, const char* to) {
    start.arrive_and_wait();
    const int row = f.Lines().RecNo() - 1;
    d.t->event(f, "G", "gridedit",
               "{\"row\":" + std::to_string(row) + ",\"field\":\"Item_id\",\"value\":\"" + to + "\"}");
    if (d.t->event(f, "G", "gridpost").ok() && !f.Lines().IsEditing()) ++moved;
  };
  std::thread ta(move, std::ref(*one), std::ref(*a), "B"), tb(move, std::ref(two), std::ref(*b), "A");
  ta.join();
  tb.join();
  EXPECT_EQ(moved.load(), 2) << one->lastMessage() << "\n" << two.lastMessage();
  EXPECT_EQ(seed->row(1, "A")->out, C("1"));
  EXPECT_EQ(seed->row(1, "B")->out, C("1"));
}

DOCUMENT_ENGINES(Numbers);

// ---------------------------------------------------------------------------------------
// Headers left without lines

using Lineless = DocumentTest;

TEST_P(Lineless, ClosingRemovesTheHeaderAfterTakingBackItsPostings) {
  // Another store's document of the same number stays.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Net_cost) "
             "VALUES (2, 7, 1, 20240105, 2, 9)");
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->t->setText(*f, "edtCust_id", "1").ok());
  ASSERT_TRUE(one->t->setText(*f, "edtExtra_cost", "5").ok());
  ASSERT_TRUE(one->t->click(*f, "btnSave_db1").ok());
  ASSERT_EQ(f->CurrentKey(), (TDocumentKey{1, 7, 2}));
  EXPECT_EQ(custBalance(1), C("5"));

  ASSERT_TRUE(one->t->click(*f, "btnClose").ok());
  EXPECT_TRUE(f->closed());
  EXPECT_EQ(headerCount(*one, "Store_id = 1"), 0);
  EXPECT_EQ(custBalance(1), C("0"));
  EXPECT_EQ(one->scalar("SELECT Debits FROM Customers WHERE Cust_id = 1").AsCurrency(), C("0"));
  EXPECT_EQ(headerCount(*one, "Store_id = 2 AND Trans_ID = 1"), 1);
}

TEST_P(Lineless, AHeaderWithLinesSurvivesTheClose) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "1", "3"));
  ASSERT_TRUE(one->t->click(*f, "btnClose").ok());
  EXPECT_EQ(headerCount(*one), 1);
}

TEST_P(Lineless, DeleteRemovesALinelessHeaderOutright) {
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 7, 8, 20240105)");
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->t->setText(*f, "edtCust_id", "1").ok());
  ASSERT_TRUE(one->t->setText(*f, "edtExtra_cost", "7").ok());
  ASSERT_TRUE(one->t->click(*f, "btnSave_db1").ok());
  EXPECT_EQ(custBalance(1), C("7"));
  ASSERT_TRUE(one->t->click(*f, "btnDel_db1").ok());
  EXPECT_EQ(one->t->lastDialog().text, "Attempt to delete transaction number (9).");
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  EXPECT_EQ(headerCount(*one, "Trans_ID = 9"), 0);
  EXPECT_EQ(custBalance(1), C("0"));
  EXPECT_EQ(f->CurrentKey().Trans_id, 8);
}

TEST_P(Lineless, ARefusedRemovalKeepsTheScreenOpenAndTheHeader) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->t->setText(*f, "edtCust_id", "1").ok());
  ASSERT_TRUE(one->t->setText(*f, "edtExtra_cost", "5").ok());
  ASSERT_TRUE(one->t->click(*f, "btnSave_db1").ok());
  // Taking back the ledger entry is refused: the customer's months are gone.
  seed->exec("DROP TABLE Cust_ledger");
  one->t->clearMessages();
  one->t->click(*f, "btnClose");
  EXPECT_FALSE(f->closed());
  EXPECT_FALSE(one->lastMessage().empty());
  EXPECT_EQ(headerCount(*one), 1);
}

DOCUMENT_ENGINES(Lineless);

// ---------------------------------------------------------------------------------------
// Typing not saved when the screen closes

using TypingNotSaved = DocumentTest;

constexpr const char* kCloseQuestion =
    "The changes to this record are not saved. Close the window without saving them?";

// Every way of closing the screen: its button, Escape and Alt+X in a box, the title bar's cross.
const std::vector<std::pair<std::string, std::function<ui::testing::Reply(ui::testing::TestSession&, TTestDocument&)>>>&
ClosingWays() {
  static const std::vector<
      std::pair<std::string, std::function<ui::testing::Reply(ui::testing::TestSession&, TTestDocument&)>>>
      ways = {
          {"Close", [](ui::testing::TestSession& t, TTestDocument& f) { return t.click(f, "btnClose"); }},
          {"Escape", [](ui::testing::TestSession& t, TTestDocument& f) { return t.key(f, "edtExtra_cost", "Escape"); }},
          {"Alt+X",
           [](ui::testing::TestSession& t, TTestDocument& f) { return t.key(f, "edtExtra_cost", "x", false, false, true); }},
          {"cross", [](ui::testing::TestSession& t, TTestDocument& f) { return t.closeForm(f); }},
      };
  return ways;
}

TEST_P(TypingNotSaved, AHeaderChangeIsAskedAboutNoKeepsItYesDropsIt) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "1", "3")) << one->lastMessage();
  const TDocumentKey key = f->CurrentKey();
  ASSERT_TRUE(one->t->setText(*f, "edtExtra_cost", "5").ok());
  ASSERT_EQ(f->Header().State(), db::DatasetState::Edit);
  for (const auto& [way, close] : ClosingWays()) {
    SCOPED_TRACE(way);
    const std::size_t asked = one->t->dialogs().size();
    ASSERT_TRUE(close(*one->t, *f).ok());
    EXPECT_FALSE(f->closed());
    ASSERT_EQ(one->t->dialogs().size(), asked + 1);
    EXPECT_EQ(one->t->lastDialog().kind, "confirm");
    EXPECT_EQ(one->t->lastDialog().text, kCloseQuestion);
    ASSERT_TRUE(one->t->answerLast(ui::mrNo).ok());
    EXPECT_FALSE(f->closed());
    EXPECT_EQ(f->Header().State(), db::DatasetState::Edit) << "No keeps the typing";
    EXPECT_EQ(f->Header().FieldByName("Extra_cost").AsCurrency(), C("5"));
  }
  // Kept, then saved: 3 of goods and 5 of extra cost.
  ASSERT_TRUE(one->t->click(*f, "btnSave_db1").ok());
  EXPECT_EQ(one->scalar("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {key.Trans_id}).AsCurrency(),
            C("8"));
  // Typed again and given up: the stored header stays as saved.
  ASSERT_TRUE(one->t->setText(*f, "edtExtra_cost", "9").ok());
  ASSERT_TRUE(one->t->key(*f, "edtExtra_cost", "x", false, false, true).ok());
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  EXPECT_TRUE(f->closed());
  EXPECT_EQ(one->scalar("SELECT Extra_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {key.Trans_id}).AsCurrency(),
            C("5"));
  EXPECT_EQ(one->scalar("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {key.Trans_id}).AsCurrency(),
            C("8"));
  EXPECT_EQ(custBalance(1), C("0")) << "the document has no customer";
}

TEST_P(TypingNotSaved, ALineTypedAndNotSavedIsAskedAboutToo) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "1", "3"));
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  const int row = f->Lines().RecNo() - 1;
  ASSERT_TRUE(one->t->event(*f, "G", "gridedit", "{\"row\":" + std::to_string(row) + R"(,"field":"Item_id","value":"B"})").ok());
  ASSERT_TRUE(f->Lines().IsEditing());
  ASSERT_TRUE(one->t->click(*f, "btnClose").ok());
  EXPECT_FALSE(f->closed());
  EXPECT_EQ(one->t->lastDialog().text, kCloseQuestion);
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  EXPECT_TRUE(f->closed());
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 7").AsInteger(), 1);
  EXPECT_EQ(seed->row(1, "B")->out, C("0"));
  EXPECT_EQ(seed->row(1, "A")->out, C("1"));
}

TEST_P(TypingNotSaved, NothingTypedClosesWithoutAQuestion) {
  // A document only looked at, one put in edit without a change, and a new one nobody typed in.
  for (const std::string how : {"looked at", "edit", "new"}) {
    SCOPED_TRACE(how);
    // The close removes a header left without lines: each visit has its own.
    seed->exec("DELETE FROM Trans_a");
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 7, 4, 20240105)");
    TTestDocument* f = one->open(how == "new");
    ASSERT_NE(f, nullptr);
    if (how == "edit") {
      ASSERT_TRUE(one->t->click(*f, "btnEdit_db1").ok());
    }
    ASSERT_EQ(f->Header().IsEditing(), how != "looked at");
    const std::size_t asked = one->t->dialogs().size();
    ASSERT_TRUE(one->t->key(*f, "edtExtra_cost", "Escape").ok());
    EXPECT_TRUE(f->closed());
    EXPECT_EQ(one->t->dialogs().size(), asked);
  }
}

DOCUMENT_ENGINES(TypingNotSaved);

// ---------------------------------------------------------------------------------------
// Locks and cancel

using Locks = DocumentTest;

TEST_P(Locks, CancelGivesBackStockLedgersAndShowsTheBand) {
  one->settings->Show_Del_Document = true;
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->t->setText(*f, "edtCust_id", "1").ok());
  ASSERT_TRUE(one->addLine(*f, "A", "3", "3"));
  ASSERT_TRUE(one->addLine(*f, "B", "2", "5"));
  EXPECT_EQ(custBalance(1), C("19"));
  ASSERT_TRUE(one->t->click(*f, "btnDel_db1").ok());
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_EQ(seed->row(1, "A")->out, C("0"));
  EXPECT_EQ(seed->row(1, "B")->out, C("0"));
  for (const char* item : {"A", "B"}) {
    const auto months = seed->ledgerRows(1, item);
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].end, C("0"));
  }
  EXPECT_EQ(custBalance(1), C("0"));
  ASSERT_TRUE(f->IsDeleted());
  const auto& band = one->t->comp<ui::Panel>(*f, "Status");
  EXPECT_TRUE(band.Visible);
  EXPECT_EQ(band.Height, 32);
  EXPECT_FALSE(one->t->comp<ui::Toolbar>(*f, "Toolbar2").Enabled);

  // A cancelled document is locked: no line, no edit, no second cancel.
  one->t->clearMessages();
  EXPECT_FALSE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  EXPECT_FALSE(one->event([&] { f->Lines().Append(); }));
  EXPECT_EQ(one->lastMessage(), "This invoice is already deleted.");
  one->t->clearMessages();
  EXPECT_FALSE(one->event([&] { f->Header().Edit(); }));
  EXPECT_EQ(one->lastMessage(), "This invoice is already deleted.");
  one->t->clearMessages();
  one->t->click(*f, "btnDel_db1");
  EXPECT_EQ(one->lastMessage(), "This invoice is already deleted.");
}

TEST_P(Locks, PostedDocumentIsNeitherEditedNorDeleted) {
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Posted) VALUES (1, 7, 4, 20240105, 1)");
  TTestDocument* f = one->open(false);
  ASSERT_NE(f, nullptr);
  const std::string posted = "Editing or deleteing is not allowed because this transaction is posted to Accounts.";
  EXPECT_FALSE(one->event([&] { f->Header().Edit(); }));
  EXPECT_EQ(one->lastMessage(), posted);
  one->t->clearMessages();
  one->t->click(*f, "btnDel_db1");
  EXPECT_EQ(one->lastMessage(), posted);
  EXPECT_EQ(one->t->lastDialog().kind, "error") << "no confirmation is asked";
  EXPECT_FALSE(one->event([&] { f->Lines().Append(); }));
}

TEST_P(Locks, TheStoreOfADocumentWithLinesStays) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "1", "3"));
  EXPECT_FALSE(one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Store_id").setAsInteger(2);
    f->Header().Post();
  }));
  EXPECT_EQ(one->lastMessage(), "The store can't be changed because the invoice has items.");
  EXPECT_EQ(headerCount(*one, "Store_id = 1"), 1);
}

TEST_P(Locks, DeletingTheLastLineOfADiscountedDocumentClearsTheDiscount) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "2", "3"));
  ASSERT_TRUE(one->t->setText(*f, "edtDisc_a", "4").ok());
  ASSERT_TRUE(one->t->click(*f, "btnSave_db1").ok()) << one->lastMessage();
  EXPECT_EQ(one->scalar("SELECT Net_cost FROM Trans_a").AsCurrency(), C("2"));
  ASSERT_TRUE(one->t->click(*f, "btnDel_db2").ok());
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Trans_b").AsInteger(), 0) << one->lastMessage();
  EXPECT_EQ(one->scalar("SELECT Disc_a FROM Trans_a").AsCurrency(), C("0"));
  EXPECT_EQ(seed->row(1, "A")->out, C("0"));
}

TEST_P(Locks, AConfirmationAnsweredAfterAChangeOfUserDoesNothing) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "2", "3"));
  ASSERT_TRUE(one->t->click(*f, "btnDel_db1").ok());
  one->module->UserInfo->User_ID = 8;  // another user logged in on this browser
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  EXPECT_EQ(one->scalar("SELECT Deleted FROM Trans_a").AsInteger(), 0);
  EXPECT_EQ(seed->row(1, "A")->out, C("2"));
}

DOCUMENT_ENGINES(Locks);

// ---------------------------------------------------------------------------------------
// Go-to, dates, print

using Navigation = DocumentTest;

class NavigationList : public Navigation {
 protected:
  void SetUp() override {
    Navigation::SetUp();
    if (IsSkipped()) return;
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id) VALUES "
               "(1, 7, 3, 20240105, -1), (1, 7, 5, 20240210, 2), (1, 7, 9, 20240301, 1), (2, 7, 11, 20240105, 1)");
    f = one->open(false);
    ASSERT_NE(f, nullptr);
  }
  TTestDocument* f = nullptr;
};

TEST_P(NavigationList, ByNumberPartyAndDate) {
  struct Case {
    const char* what;
    std::function<void()> go;
    int expect;  // 0: not found, the document stays
  };
  auto prompt = [&](int item, const std::string& typed) {
    return [this, item, typed] {
      one->t->clearMessages();
      one->event([&] {
        if (item == 1) f->AskGotoNumber();
        else f->AskGotoParty(item == 3);
      });
      ui::Form* ask = nullptr;
      for (ui::Form* x : one->t->session().forms())
        if (x->name() == "UniFormAskFor" && !x->closed()) ask = x;
      ASSERT_NE(ask, nullptr);
      ASSERT_TRUE(one->t->setText(*ask, "F1", typed).ok());
      ASSERT_TRUE(one->t->click(*ask, "btnOk").ok());
    };
  };
  const std::vector<Case> cases = {
      {"number 5", prompt(1, "5"), 5},
      {"number 9 in Arabic-Indic digits", prompt(1, "٩"), 9},
      {"number 5 in Eastern Arabic-Indic digits", prompt(1, "۵"), 5},
      {"code C1 in Arabic-Indic digits", prompt(2, "C١٠٠"), 9},
      {"code in Eastern Arabic-Indic digits", prompt(2, "C۱"), 9},
      {"number 4 is not in the list", prompt(1, "4"), 0},
      {"number 11 is another store's", prompt(1, "11"), 0},
      {"code C1 begins C100", prompt(2, "C1"), 9},
      {"code with a literal %", prompt(2, "C_2%"), 5},
      {"code % matches no code literally", prompt(2, "%"), 0},
      {"code with the wildcard", prompt(2, "*100"), 9},
      {"name", prompt(3, "second"), 5},
      {"Arabic name", prompt(3, "عميل أ"), 9},
      {"no such party never means party 0", prompt(3, "nobody"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(one->event([&] { f->GotoNumber(3); }));
    c.go();
    if (c.expect) {
      EXPECT_EQ(f->CurrentKey().Trans_id, c.expect);
      EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
    } else {
      EXPECT_EQ(f->CurrentKey().Trans_id, 3);
      EXPECT_EQ(one->lastMessage(), "The specified record number not found.");
    }
    for (const auto& d : one->t->openDialogs()) one->t->answer(d.id, ui::mrOk);
  }
}

TEST_P(NavigationList, ByDateFromTheCalendar) {
  auto pick = [&](int date) {
    one->t->clearMessages();
    ASSERT_TRUE(one->event([&] { f->AskGotoDate(); }));
    ui::Form* cal = nullptr;
    for (ui::Form* x : one->t->session().forms())
      if (dynamic_cast<TTUniFormCalendar*>(x) && !x->closed()) cal = x;
    ASSERT_NE(cal, nullptr);
    ASSERT_TRUE(one->event([&] {
      auto& c = *dynamic_cast<TTUniFormCalendar*>(cal);
      c.SelDate = date;
      c.ModalResult = ui::mrOk;
      c.Close();
    }));
  };
  pick(20240210);
  EXPECT_EQ(f->CurrentKey().Trans_id, 5);
  pick(20240220);
  EXPECT_EQ(one->lastMessage(), "The specified record number not found.");
  EXPECT_EQ(f->CurrentKey().Trans_id, 5);
  pick(ConvertCalendarInt(20240301));  // 1 March 2024 picked in the Hijri calendar
  EXPECT_EQ(f->CurrentKey().Trans_id, 9);
}

TEST_P(NavigationList, TypedDatesAreStoredGregorianAndImpossibleOnesRefused) {
  const int hijri = ConvertCalendarInt(20240315);
  ASSERT_TRUE(IsHijriDateInt(hijri));
  ASSERT_TRUE(one->t->setText(*f, "edtTrans_date", IntDateToStr(hijri)).ok());
  EXPECT_EQ(f->Header().FieldByName("Trans_date").AsInteger(), 20240315);
  // A day its month lacks is refused at the box in words: Dhu al-Hijjah 1448 ends on the
  // 29th, and 2024 is a leap year, its February 29 days long.
  one->t->clearMessages();
  one->t->setText(*f, "edtTrans_date", "30-12-1448");
  EXPECT_EQ(one->lastMessage(), "Day 30 does not exist in month 12 of 1448 AH: that month has 29 days.");
  one->t->setText(*f, "edtTrans_date", "31-02-2024");
  EXPECT_EQ(one->lastMessage(), "Day 31 does not exist in month 2 of 2024: that month has 29 days.");
  EXPECT_EQ(f->Header().FieldByName("Trans_date").AsInteger(), 20240315);
  // The box still shows the impossible date: the save is refused, not made with the one
  // before it.
  const int stored = one->scalar("SELECT Trans_date FROM Trans_a WHERE Trans_ID = 3").AsInteger();
  one->t->click(*f, "btnSave_db1");
  EXPECT_NE(one->lastMessage().find("still shows '31-02-2024', which was refused"), std::string::npos)
      << one->lastMessage();
  EXPECT_EQ(one->scalar("SELECT Trans_date FROM Trans_a WHERE Trans_ID = 3").AsInteger(), stored);
  // Mended, it saves.
  ASSERT_TRUE(one->t->setText(*f, "edtTrans_date", IntDateToStr(hijri)).ok());
  ASSERT_TRUE(one->t->click(*f, "btnSave_db1").ok());
  EXPECT_EQ(one->scalar("SELECT Trans_date FROM Trans_a WHERE Trans_ID = 3").AsInteger(), 20240315);
  // Typed on the saved document, the impossible date is given up with Escape, as the
  // message advises: the box shows the stored date, and the document is saved again.
  one->t->setText(*f, "edtTrans_date", "31-02-2024");
  EXPECT_EQ(one->lastMessage(), "Day 31 does not exist in month 2 of 2024: that month has 29 days.");
  ASSERT_TRUE(one->t->event(*f, "edtTrans_date", "revert").ok());
  EXPECT_EQ(one->t->comp<ui::Edit>(*f, "edtTrans_date").shownText(), f->Header().FieldByName("Trans_date").DisplayText());
  const std::size_t shown = one->t->messages().size();
  if (!f->Header().IsEditing()) {
    ASSERT_TRUE(one->t->click(*f, "btnEdit_db1").ok());
  }
  ASSERT_TRUE(one->t->click(*f, "btnSave_db1").ok());
  EXPECT_EQ(one->t->messages().size(), shown) << one->lastMessage();
  EXPECT_FALSE(f->Header().IsEditing());
  EXPECT_EQ(one->scalar("SELECT Trans_date FROM Trans_a WHERE Trans_ID = 3").AsInteger(), 20240315);
}

TEST_P(NavigationList, PrintHandsTheDocumentsKeysToItsRoutine) {
  ASSERT_TRUE(one->event([&] { f->GotoNumber(5); }));
  ASSERT_TRUE(one->t->click(*f, "btnPrint").ok());
  ASSERT_EQ(TTestDocument::Prints().size(), 1u);
  EXPECT_EQ(TTestDocument::Prints()[0], (db::Params{db::Value(1), db::Value(5)}));
}

DOCUMENT_SQLITE(NavigationList);

// ---------------------------------------------------------------------------------------
// The sums under the lines

using LineSumsOfAnEvent = DocumentTest;

TEST_P(LineSumsOfAnEvent, FollowEveryWriteOfTheEvent) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "2", "3")) << one->lastMessage();
  auto total = [&] { return f->LineTotals().Sums[0]; };
  ASSERT_TRUE(one->event([&] {
    db::Connection& c = one->s.conn();
    ASSERT_TRUE(c.beginUnit());
    EXPECT_EQ(total(), 6);
    EXPECT_EQ(total(), 6);
    ASSERT_TRUE(c.exec("UPDATE Trans_b SET Qty = 5 WHERE Item_id = 'A'").ok);
    EXPECT_EQ(total(), 15) << "a write of the same unit is seen";
    ASSERT_TRUE(c.query("UPDATE Trans_b SET Price = 4 WHERE Item_id = 'A' RETURNING Row_id").ok);
    EXPECT_EQ(total(), 20) << "a writing query too";
    c.rollback();
    ASSERT_TRUE(c.beginUnit());
    EXPECT_EQ(total(), 6) << "and the rollback";
  }));
  // Another session's line, between two events, in and out of a unit of work.
  seed->exec("UPDATE Trans_b SET Qty = 7 WHERE Item_id = 'A'");
  ASSERT_TRUE(one->event([&] {
    ASSERT_TRUE(one->s.conn().beginUnit());
    EXPECT_EQ(total(), 21);
  }));
  seed->exec("UPDATE Trans_b SET Qty = 8 WHERE Item_id = 'A'");
  ASSERT_TRUE(one->event([&] { EXPECT_EQ(total(), 24); }));
}

// The totals a line save moves instead of reading the lines again stay the totals of the
// stored lines, through inserts, edits, nulls, deletes, refusals and others' writes.
TEST_P(LineSumsOfAnEvent, KeptTotalsStayTheStoredLinesTotals) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  const auto stored = [&](const char* expr) {
    return one->scalar(std::string("SELECT COALESCE(SUM(") + expr + "), 0) FROM Trans_b WHERE Trans_id = ?",
                       {f->CurrentKey().Trans_id}).AsFloat();
  };
  const auto check = [&](const std::string& step) {
    SCOPED_TRACE(step);
    one->t->run([&] {
      const TLineTotals& t = f->LineTotals();
      EXPECT_NEAR(t.Sums[0], stored("Qty * Price"), 1e-9);
      EXPECT_NEAR(t.Sums[1], stored("Qty * (Price + TaxAmount - Disc_a)"), 1e-9);
      EXPECT_EQ(t.Any, stored("1") > 0);
    });
    EXPECT_EQ(one->scalar("SELECT Items_cost FROM Trans_a WHERE Trans_ID = ?", {f->CurrentKey().Trans_id}).AsCurrency(),
              Currency::fromDouble(stored("Qty * (Price - Disc_a - Disc_a_2)")).rounded(2));
  };
  const auto editLine = [&](const char* item, const std::function<void(db::Dataset&)>& change) {
    return one->event([&] {
      db::Dataset& l = f->Lines();
      ASSERT_TRUE(l.Locate("Item_id", db::Value(item)));
      l.Edit();
      change(l);
      l.Post();
    });
  };
  ASSERT_TRUE(one->addLine(*f, "A", "2", "3.25")) << one->lastMessage();
  check("first line");
  ASSERT_TRUE(one->addLine(*f, "B", "3", "1.1")) << one->lastMessage();
  check("second line");
  ASSERT_TRUE(editLine("A", [](db::Dataset& l) {
    l.FieldByName("Qty").setAsInteger(5);
    l.FieldByName("Disc_a").setAsCurrency(Currency::fromDouble(0.75));
    l.FieldByName("TaxAmount").setAsFloat(0.4875);
  }));
  check("quantity, discount and tax changed");
  ASSERT_TRUE(editLine("B", [](db::Dataset& l) { l.FieldByName("TaxAmount").Clear(); }));
  check("a null tax leaves the line out of the second sum");
  ASSERT_TRUE(editLine("B", [](db::Dataset& l) { l.FieldByName("TaxAmount").setAsFloat(0.2); }));
  check("and back");
  // A refused save (the stock cannot give 500) changes nothing.
  EXPECT_FALSE(editLine("B", [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(500); }));
  ASSERT_TRUE(one->event([&] { f->Lines().Cancel(); }));
  check("after a refused save");
  // A save refused after the header was written is rolled back whole.
  TTestDocument::Refusal() = TTestDocument::TRefusal::AfterHeaderWritten;
  EXPECT_FALSE(editLine("A", [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(1); }));
  TTestDocument::Refusal() = TTestDocument::TRefusal::None;
  ASSERT_TRUE(one->event([&] { f->Lines().Cancel(); }));
  check("after a save rolled back");
  // Another session changes a line between two saves of this one (a write of the books, not
  // a seeding: the next save of this document takes it into its header).
  ASSERT_TRUE(seed->conn().exec("UPDATE Trans_b SET Price = 10 WHERE Item_id = 'B'"));
  ASSERT_TRUE(seed->conn().commit());
  ASSERT_TRUE(editLine("A", [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(4); }));
  check("after another session's write");
  ASSERT_TRUE(one->event([&] {
    db::Dataset& l = f->Lines();
    ASSERT_TRUE(l.Locate("Item_id", db::Value("B")));
    l.Delete();
  }));
  check("a line deleted");
}

// The header's save after a line keeps the totals it read through the ledger's posting,
// and reads them again when its own postings write the lines, kept or rolled back.
TEST_P(LineSumsOfAnEvent, TheHeaderSaveSeesWhatItsPostingsDoToTheLines) {
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "A", "2", "3")) << one->lastMessage();
  struct Hooks {
    ~Hooks() {
      TTestDocument::MoreHeaderPosting() = nullptr;
      TTestDocument::Saved() = nullptr;
    }
  } reset;
  std::vector<double> shown;
  TTestDocument::Saved() = [&](TTestDocument& d) { shown.push_back(d.LineTotals().Sums[0]); };
  const auto stored = [&] {
    return one->scalar("SELECT SUM(Qty * Price) FROM Trans_b WHERE Trans_id = ?", {f->CurrentKey().Trans_id}).AsFloat();
  };
  const auto setQty = [&](int qty) {
    return one->event([&] {
      f->Lines().Edit();
      f->Lines().FieldByName("Qty").setAsInteger(qty);
      f->Lines().Post();
    });
  };
  struct Case {
    const char* name;
    std::function<void(db::Connection&)> posting;
    double expected;
  } cases[] = {
      {"the ledger's posting alone", [](db::Connection&) {}, 3 * 3},
      {"a line written by the posting",
       [](db::Connection& c) { ASSERT_TRUE(c.exec("UPDATE Trans_b SET Price = Price + 1").ok); }, 4 * 4},
      {"a line written in a savepoint rolled back",
       [](db::Connection& c) {
         ASSERT_TRUE(c.BeginTrans());
         ASSERT_TRUE(c.exec("UPDATE Trans_b SET Price = Price + 1").ok);
         ASSERT_TRUE(c.RollbackTrans());
       },
       5 * 4},
  };
  int qty = 3;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TTestDocument::MoreHeaderPosting() = [&](TTestDocument&, TPosting p) {
      if (p == TPosting::Apply) k.posting(one->s.conn());
    };
    shown.clear();
    ASSERT_TRUE(setQty(qty++)) << one->lastMessage();
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(shown.back(), k.expected, 1e-9);
    EXPECT_NEAR(shown.back(), stored(), 1e-9);
  }
}

// Totals kept from one unit of work to the next hold only while no other session wrote the
// document's lines: between two saves, or within a save after this session read the line it
// is about to write and before it wrote it. Each case ends with the totals of the stored
// lines, read the keeper's way and by a plain sum.
TEST_P(LineSumsOfAnEvent, KeptTotalsSeeAnotherSessionsWriteAtAnyMomentOfASave) {
  enum class When { Never, BetweenSaves, AfterTheLineWasRead };
  struct Case {
    const char* name;
    When when;
    const char* other;  // on line B of the document; nothing for Never
    bool adds;          // the saves add lines (else they change line A)
  } cases[] = {
      {"no other session", When::Never, "", false},
      {"no other session, lines added", When::Never, "", true},
      {"a price changed between two saves", When::BetweenSaves, "UPDATE Trans_b SET Price = Price + 1 WHERE Item_id = 'B'",
       false},
      {"a line removed between two saves", When::BetweenSaves, "DELETE FROM Trans_b WHERE Item_id = 'B'", false},
      {"a line moved to another document between two saves", When::BetweenSaves,
       "UPDATE Trans_b SET Trans_id = Trans_id + 1000 WHERE Item_id = 'B'", false},
      {"a price changed before lines are added", When::BetweenSaves,
       "UPDATE Trans_b SET Price = Price + 1 WHERE Item_id = 'B'", true},
      {"a quantity changed within the save", When::AfterTheLineWasRead,
       "UPDATE Trans_b SET Qty = Qty + 2 WHERE Item_id = 'B'", false},
      {"a line removed within the save", When::AfterTheLineWasRead, "DELETE FROM Trans_b WHERE Item_id = 'B'", false},
      {"a quantity changed while a line is added", When::AfterTheLineWasRead,
       "UPDATE Trans_b SET Qty = Qty + 2 WHERE Item_id = 'B'", true},
  };
  TTestDocument* f = one->open();
  ASSERT_NE(f, nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // SQLite lets one writer at a time: nobody writes inside another's save there.
    if (k.when == When::AfterTheLineWasRead && GetParam() == db::Kind::Sqlite) continue;
    // A new document for each case (the screen opened on one).
    if (&k != cases) {
      ASSERT_TRUE(one->t->click(*f, "btnAdd_db1").ok()) << one->lastMessage();
    }
    ASSERT_TRUE(one->addLine(*f, "A", "2", "3")) << one->lastMessage();
    ASSERT_TRUE(one->addLine(*f, "B", "1", "5")) << one->lastMessage();
    const TDocumentKey key = f->CurrentKey();
    db::Connection& c = one->s.conn();
    TLineTotalsKeeper keeper("Trans_b", {{{"Price"}, {}}}, {"Store_id", "Trans_type", "Trans_id", "Row_id"});
    const std::string where = "Store_id = ? AND Trans_type = ? AND Trans_id = ?";
    const db::Params doc{key.Store_id, key.Trans_type, key.Trans_id};
    const auto stored = [&] {
      return c.query("SELECT COALESCE(SUM(Qty * Price), 0) FROM Trans_b WHERE Store_id = ? AND Trans_type = ? AND "
                     "Trans_id = ?",
                     doc)
          .scalar()
          .AsFloat();
    };
    db::Params rowA = doc;
    rowA.push_back(c.query("SELECT Row_id FROM Trans_b WHERE Trans_id = ? AND Item_id = 'A'", {key.Trans_id}).scalar());
    const auto other = [&](When now) {
      if (k.when == now && now != When::Never) {
        ASSERT_TRUE(seed->conn().exec(k.other));
        ASSERT_TRUE(seed->conn().commit());
      }
    };

    ASSERT_TRUE(c.beginUnit());
    EXPECT_NEAR(keeper.Totals(c, key, where, doc).Sums[0], stored(), 1e-9);
    ASSERT_TRUE(c.commit());
    // The lines are written here beside the screen, which would have taken them into the
    // document's header: for the books they are written by hand.
    booksCheck.ByHand([&] {
      other(When::BetweenSaves);
      for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(c.beginUnit());
        db::Params written = rowA;
        keeper.BeforeLineWrite(c, key, k.adds ? db::Params{} : rowA, k.adds, false);
        other(save == 0 ? When::AfterTheLineWasRead : When::Never);
        if (k.adds) {
          written.back() = db::Value(100 + save);
          ASSERT_TRUE(c.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, "
                             "Unit_id, Unit_qty, Qty, Price) SELECT Store_id, Trans_type, Trans_id, ?, Item_id, "
                             "Trans_date, Unit_id, Unit_qty, 3, 7 FROM Trans_b WHERE Store_id = ? AND "
                             "Trans_type = ? AND Trans_id = ? AND Row_id = ?",
                             {written.back(), rowA[0], rowA[1], rowA[2], rowA[3]})
                          .ok)
              << c.lastError();
        } else {
          ASSERT_TRUE(c.exec("UPDATE Trans_b SET Qty = Qty + 1 WHERE Store_id = ? AND Trans_type = ? AND "
                             "Trans_id = ? AND Row_id = ?",
                             rowA)
                          .ok);
        }
        keeper.AfterLineWrite(c, key, written);
        EXPECT_NEAR(keeper.Totals(c, key, where, doc).Sums[0], stored(), 1e-9) << "save " << save;
        ASSERT_TRUE(c.commit());
      }
    });
    ASSERT_TRUE(c.beginUnit());
    EXPECT_NEAR(keeper.Totals(c, key, where, doc).Sums[0], stored(), 1e-9) << "after the saves";
    c.rollback();
  }
}

// Two sessions adding lines to one document, at the same moment and one after the other.
// Each keeps the totals between its saves; a save that comes second sees the other's line
// or is refused, never writes a header from totals that miss it. At the end both screens'
// totals and the stored header are the sums of the stored lines.
TEST_P(LineSumsOfAnEvent, TwoSessionsAddingLinesToOneDocumentAtOnceKeepItsTotals) {
  TTestDocument* a = one->open();
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(one->addLine(*a, "A", "1", "3")) << one->lastMessage();
  DocSession two(*database);
  TTestDocument* b = two.open(false);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->CurrentKey() == a->CurrentKey());
  const int trans = a->CurrentKey().Trans_id;
  const auto stored = [&] {
    return seed->conn()
        .query("SELECT COALESCE(SUM(Qty * Price), 0) FROM Trans_b WHERE Trans_id = ?", {trans})
        .scalar()
        .AsFloat();
  };
  constexpr int kRounds = 6;
  std::atomic<int> saved{0};
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::latch start(2);
    auto add = [&](DocSession& d, TTestDocument& f, const char* item, const char* price) {
      start.arrive_and_wait();
      if (d.addLine(f, item, "1", price)) ++saved;
      // A refused line is given up; the screen shows the stored document again.
      d.event([&] {
        if (f.Lines().IsEditing()) f.Lines().Cancel();
      });
      d.t->click(f, "btnRefresh");
    };
    std::thread ta(add, std::ref(*one), std::ref(*a), "A", "2.5"), tb(add, std::ref(two), std::ref(*b), "B", "1.25");
    ta.join();
    tb.join();
  }
  EXPECT_GE(saved.load(), kRounds);
  // One after the other: the second adds its line after showing the first's header again,
  // with totals it kept from before the first's line.
  ASSERT_TRUE(two.addLine(*b, "B", "2", "1.25")) << two.lastMessage();
  ASSERT_TRUE(one->t->click(*a, "btnRefresh").ok());
  ASSERT_TRUE(one->addLine(*a, "A", "2", "2.5")) << one->lastMessage();
  for (auto [d, f] : {std::pair{one.get(), a}, std::pair{&two, b}}) {
    d->event([&] { EXPECT_NEAR(f->LineTotals().Sums[0], stored(), 1e-9); });
  }
  EXPECT_EQ(seed->conn().query("SELECT Items_cost FROM Trans_a WHERE Trans_ID = ?", {trans}).scalar().AsCurrency(),
            Currency::fromDouble(stored()).rounded(4));
}

DOCUMENT_ENGINES(LineSumsOfAnEvent);

// ---------------------------------------------------------------------------------------
// A long list: the screen reads a header when it shows it

class LongList : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Documents 2, 4 .. 600 of store 1, every hundredth cancelled, stored from the last to
    // the first; another store's 601 and a postponed sale 603 share the number range but
    // not the list. Party 2 and the dates of 2025 belong to a few documents.
    // A document's net is its extra cost (it has no lines).
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Deleted, Extra_cost, "
               "Net_cost) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
               "SELECT 1, 7, 602 - 2 * i, 20240101 + i % 28, 1, CASE WHEN i % 50 = 1 THEN 1 ELSE 0 END, i, i "
               "FROM n");
    seed->exec("UPDATE Trans_a SET Cust_id = 2 WHERE Trans_ID IN (450, 350)");
    seed->exec("UPDATE Trans_a SET Trans_date = 20250101 WHERE Trans_ID IN (502, 498)");
    seed->exec("UPDATE Trans_a SET Trans_date = 20250202 WHERE Trans_ID = 100");
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id) VALUES "
               "(2, 7, 601, 20250303, 1), (1, 11, 603, 20250303, 1)");
    f = one->open(false);
    ASSERT_NE(f, nullptr);
  }

  // What the screen shows of its header, against what is stored for that number.
  void expectShown(int number) {
    ASSERT_EQ(f->CurrentKey().Trans_id, number);
    const auto r = one->s.conn().query("SELECT Trans_date, Cust_id, Extra_cost FROM Trans_a "
                                       "WHERE Store_id = 1 AND Trans_type = 7 AND Trans_ID = ?", {number});
    ASSERT_TRUE(r.ok && !r.rows.empty()) << r.error;
    const db::Dataset& h = f->Header();
    EXPECT_EQ(h.FieldByName("Trans_date").AsInteger(), r.rows[0][0].AsInteger());
    EXPECT_EQ(h.FieldByName("Cust_id").AsInteger(), r.rows[0][1].AsInteger());
    EXPECT_EQ(h.FieldByName("Extra_cost").AsCurrency(), r.rows[0][2].AsCurrency());
  }

  void gotoParty(const std::string& code) {
    one->t->clearMessages();
    ASSERT_TRUE(one->event([&] { f->AskGotoParty(false); }));
    ui::Form* ask = nullptr;
    for (ui::Form* x : one->t->session().forms())
      if (x->name() == "UniFormAskFor" && !x->closed()) ask = x;
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(one->t->setText(*ask, "F1", code).ok());
    ASSERT_TRUE(one->t->click(*ask, "btnOk").ok());
  }

  TTestDocument* f = nullptr;
};

TEST_P(LongList, MovesAndGoesToAnyDocumentShowingItsStoredHeader) {
  struct Step {
    const char* what;
    std::function<void()> go;
    int expect;  // the document shown after the step
    bool found = true;
  };
  auto click = [&](const char* button) { return [this, button] { ASSERT_TRUE(one->t->click(*f, button).ok()); }; };
  auto number = [&](int n) { return [this, n] { one->event([&] { f->GotoNumber(n); }); }; };
  auto date = [&](const char* typed) { return [this, typed] { one->event([&] { f->GotoTypedDate(typed); }); }; };
  const std::vector<Step> steps = {
      {"the list opens on its first document", [] {}, 2},
      {"last: 600 is cancelled", click("btnLast_db1"), 598},
      {"prior", click("btnPrior_db1"), 596},
      {"first", click("btnFirst_db1"), 2},
      {"next", click("btnNext_db1"), 4},
      {"number in the middle", number(398), 398},
      {"next skips the cancelled 400", click("btnNext_db1"), 402},
      {"a cancelled number is not listed", number(100), 402, false},
      {"another store's number", number(601), 402, false},
      {"a postponed sale is not listed", number(603), 402, false},
      {"date of two documents: the first by number", date("20250101"), 498},
      {"date of a cancelled document only", date("20250202"), 498, false},
      {"date of other lists only", date("20250303"), 498, false},
      {"party of two documents: the first by number", [&] { gotoParty("C_2%"); }, 350},
      {"prior after a go-to", click("btnPrior_db1"), 348},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    one->t->clearMessages();
    s.go();
    expectShown(s.expect);
    if (s.found) EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
    else EXPECT_EQ(one->lastMessage(), "The specified record number not found.");
    for (const auto& d : one->t->openDialogs()) one->t->answer(d.id, ui::mrOk);
  }
}

// A go-to by party says what went wrong with the search: a text longer than any code is
// refused before the query, a query the database refuses is a search that could not be run
// (never "could not be saved"), and the screen stays on its document.
TEST_P(LongList, AFindThatCannotRunSaysSoInTheSessionsLanguage) {
  auto find = [&](const std::string& typed) {
    one->t->clearMessages();
    one->event([&] { f->AskGotoParty(false); });
    ui::Form* ask = nullptr;
    for (ui::Form* x : one->t->session().forms())
      if (x->name() == "UniFormAskFor" && !x->closed()) ask = x;
    if (!ask) return std::string("no prompt");
    one->t->setText(*ask, "F1", typed);
    one->t->click(*ask, "btnOk");
    return one->lastMessage();
  };
  const std::string tooLongE = "The text to find is too long: at most 250 characters. Nothing was searched.";
  const std::string tooLongA = "النص المطلوب البحث عنه طويل جداً: 250 حرفاً على الأكثر. لم يتم البحث.";
  const std::string failedE = "The search could not be run: the database refused it, and nothing was changed. The "
                              "details are in the program's log.";
  const std::string failedA = "تعذر إجراء البحث: رفضت قاعدة البيانات الطلب، ولم يتغير شيء. التفاصيل في سجل البرنامج.";
  expectShown(2);
  EXPECT_EQ(find(std::string(100000, '7')), tooLongE);
  EXPECT_EQ(find(std::string(251, 'C')), tooLongE);
  // Up to the limit, counted in letters of either alphabet, the text is searched.
  std::string arabic;
  for (int i = 0; i < 250; ++i) arabic += "ص";
  EXPECT_EQ(find(arabic), "The specified record number not found.");
  EXPECT_EQ(find(std::string(250, 'Q')), "The specified record number not found.");
  seed->exec("ALTER TABLE Customers RENAME TO Customers_away");
  EXPECT_EQ(find("C_2"), failedE);
  one->module->RTL = true;
  one->t->session().setRtl(true);
  EXPECT_EQ(find(std::string(100000, '7')), tooLongA);
  EXPECT_EQ(find("C_2"), failedA);
  one->module->RTL = false;
  one->t->session().setRtl(false);
  seed->exec("ALTER TABLE Customers_away RENAME TO Customers");
  // The database answers again: the search runs (and finds no such code).
  EXPECT_EQ(find(std::string(250, 'Q')), "The specified record number not found.");
  expectShown(2);
}

TEST_P(LongList, TheLastDocumentRemovedThenANewOneJoinsTheEnd) {
  // 598, the last listed and without lines, is removed: the document before it is shown.
  ASSERT_TRUE(one->t->click(*f, "btnLast_db1").ok());
  ASSERT_TRUE(one->t->click(*f, "btnDel_db1").ok());
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  EXPECT_EQ(headerCount(*one, "Trans_ID = 598"), 0);
  expectShown(596);
  ASSERT_TRUE(one->t->click(*f, "btnLast_db1").ok());
  expectShown(596);
  ASSERT_TRUE(one->t->click(*f, "btnAdd_db1").ok());
  ASSERT_TRUE(one->addLine(*f, "A", "2", "3")) << one->lastMessage();
  EXPECT_EQ(f->CurrentKey().Trans_id, 604) << "the number after the range's largest, 603";
  ASSERT_TRUE(one->t->click(*f, "btnPrior_db1").ok());
  expectShown(596);
  ASSERT_TRUE(one->t->click(*f, "btnLast_db1").ok());
  EXPECT_EQ(f->CurrentKey().Trans_id, 604);
  EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("6"));
  ASSERT_TRUE(one->t->click(*f, "btnNext_db1").ok());
  EXPECT_EQ(f->CurrentKey().Trans_id, 604) << "past the last the screen stays on it";
}

TEST_P(LongList, ShowDeletedDocumentListsTheCancelledOnes) {
  one->settings->Show_Del_Document = true;
  ASSERT_TRUE(one->event([&] { f->ReopenList(); }));
  ASSERT_TRUE(one->t->click(*f, "btnLast_db1").ok());
  expectShown(600);
  EXPECT_TRUE(f->IsDeleted());
  ASSERT_TRUE(one->event([&] { f->GotoTypedDate("20250202"); }));
  expectShown(100);
  ASSERT_TRUE(one->t->click(*f, "btnNext_db1").ok());
  expectShown(102);
  EXPECT_FALSE(f->IsDeleted());
}

DOCUMENT_ENGINES(LongList);

TEST(PrintRegistry, AnUnregisteredNameAnswersLikeAnUnregisteredProcedure) {
  ui::testing::TestSession t;
  t.run([] { CallPrint("PrintNobody", {db::Value(1)}); });
  EXPECT_EQ(t.lastDialog().text, "The specified procedure [PrintNobody] not registered.");
}

// ---------------------------------------------------------------------------------------
// Names a screen read with a statement of its own serve a line's display only while they
// cannot have gone stale.

using KeptLineNames = DocumentTest;

TEST_P(KeptLineNames, ServeTheLineUntilAWriteOrAnotherCommitMayHaveChangedThem) {
  db::Connection& c = one->s.conn();
  const documents::TLineNames kept{"محفوظ", "Kept", "و", "Unit kept"};
  auto keep = [&] { documents::KeepLineNames(c, "A", 1, kept, c.othersVersion()); };
  auto shownE = [&](const std::string& item, int unit) { return documents::ReadLineNames(c, item, unit).ItemE; };

  ASSERT_TRUE(c.beginUnit());
  keep();
  EXPECT_EQ(shownE("A", 1), "Kept");
  EXPECT_EQ(shownE("B", 1), "Bandage") << "another line reads its own";
  EXPECT_EQ(documents::ReadLineNames(c, "A", 2).UnitE, "") << "another unit reads its own";
  // A write of this connection to the items.
  ASSERT_TRUE(c.exec("UPDATE Items SET Name_e = 'Aspirin 500' WHERE Item_id = 'A'").ok);
  EXPECT_EQ(shownE("A", 1), "Aspirin 500");
  keep();
  ASSERT_TRUE(c.commit());
  // Outside a unit PostgreSQL cannot tell whether another connection committed since;
  // SQLite can, and nothing was.
  EXPECT_EQ(shownE("A", 1), GetParam() == db::Kind::Postgres ? "Aspirin 500" : "Kept");
  keep();
  seed->exec("UPDATE Items SET Name_e = 'Aspirin forte' WHERE Item_id = 'A'");
  EXPECT_EQ(shownE("A", 1), "Aspirin forte") << "another connection's commit";
  // A line just started names nothing: nothing is read.
  const std::uint64_t before = c.statementsRun();
  EXPECT_EQ(shownE("", 0), "");
  EXPECT_EQ(c.statementsRun(), before);
}

DOCUMENT_ENGINES(KeptLineNames);

// ---------------------------------------------------------------------------------------
// The prices a line's checks read

using KeptPricesRead = DocumentTest;

// Sent with a later statement inside a unit of work they are the prices as they stood when
// sent; asked for another time, or outside a unit, they are read at once.
TEST_P(KeptPricesRead, SentWithTheNextStatementOrReadAtOnce) {
  db::Connection& c = seed->conn();
  ASSERT_TRUE(c.commit());
  documents::TSavedLine line;
  line.Store_id = 1;
  line.Item_id = "A";
  line.Unit_id = 1;
  documents::TKeptPrices prices;
  for (int i = 0; i < 3; ++i) {  // outside a unit: every read its own
    ASSERT_TRUE(prices.Read(c, line));
    EXPECT_EQ(prices.Stored().UnitCost, C("2"));
    EXPECT_EQ(prices.Stored().UnitPrice, C("3"));
    EXPECT_TRUE(prices.ItemHasUnit());
  }
  ASSERT_TRUE(c.beginUnit());
  prices.Send(c, line);
  ASSERT_TRUE(c.exec("UPDATE Items_units SET Cost = 7 WHERE Item_id = 'A'").ok) << c.lastError();
  ASSERT_TRUE(prices.Read(c, line));
  EXPECT_EQ(prices.Stored().UnitCost, C("2")) << "read before the update it went with";
  ASSERT_TRUE(prices.Read(c, line));
  EXPECT_EQ(prices.Stored().UnitCost, C("7")) << "read again, now";
  // A read sent for another line serves none but that line.
  documents::TSavedLine other = line;
  other.Item_id = "B";
  prices.Send(c, other);
  ASSERT_TRUE(prices.Read(c, line));
  EXPECT_EQ(prices.Stored().UnitCost, C("7"));
  ASSERT_TRUE(c.rollback());
}

DOCUMENT_ENGINES(KeptPricesRead);

// ---------------------------------------------------------------------------------------
// The stock label's read sent with a line's write

using KeptStockRead = DocumentTest;

// Sent once a line's stock is posted, the read answers the label after the save without a
// statement of its own; a stock write since, or another line, and the label reads anew.
TEST_P(KeptStockRead, AnswersTheLabelUnlessStockWasWrittenSince) {
  documents::TSavedLine a, b;
  a.Store_id = b.Store_id = 1;
  a.Unit_id = b.Unit_id = 1;
  a.Item_id = "A";
  b.Item_id = "B";
  ASSERT_TRUE(one->event([&] {
    TTStock* stock = SessionStock();
    ASSERT_NE(stock, nullptr);
    db::Connection& c = stock->Db();
    ASSERT_TRUE(c.beginUnit());
    documents::TKeptStock kept;
    const documents::TSavedLineAsks label{.Stock = true};

    ASSERT_TRUE(c.exec("UPDATE Items_stock SET Qty_out = 10 WHERE Item_id = 'A'").ok) << c.lastError();
    kept.Send(c, a);
    ASSERT_TRUE(c.query("SELECT COUNT(*) FROM Items").ok);  // the read goes with it
    const std::uint64_t before = c.statementsRun();
    EXPECT_EQ(documents::AfterLineSaved(a, label, nullptr, &kept), C("90"));
    EXPECT_EQ(c.statementsRun(), before) << "answered by the read sent with the write";

    kept.Send(c, a);
    ASSERT_TRUE(c.exec("UPDATE Items_stock SET Qty_out = 30 WHERE Item_id = 'A'").ok) << c.lastError();
    EXPECT_EQ(documents::AfterLineSaved(a, label, nullptr, &kept), C("70")) << "stock written since: read anew";

    kept.Send(c, a);
    EXPECT_EQ(documents::AfterLineSaved(b, label, nullptr, &kept), C("100")) << "another line's read serves not";
    EXPECT_EQ(documents::AfterLineSaved(a, label, nullptr, &kept), C("70")) << "taken once";
    ASSERT_TRUE(c.rollback());
  }));
}

DOCUMENT_ENGINES(KeptStockRead);

}  // namespace
}  // namespace docstest

int registerOnce = (RegisterTestDocument(), 0);
