// Whether a till sale is paid, asked the one way everywhere, headless on both engines: a
// table of the ways a sale is settled or left due (nothing paid, a short tender saved by F12,
// the Save button, Enter or Print, a whole tender by Enter or Print, a tender typed and a scan
// or a Go to before it is saved, cash and
// card, card alone, change, returns in part and in full, a return at another terminal, a
// sale paid after its return, a sale paid on a later day, the rest of a part paid sale handed
// over at the till opened again (short again, whole, with change, by Print, on the next day), a return's line deleted or the
// return cancelled, returns taken by F4 and saved by F12 or the lines' Save button, two
// returns of one sale at once, rows an older version wrote), each read at the till's opening,
// the end of day, the unpaid list, the return and the books (box, cash vouchers by date),
// with figures worked out by hand. The sale is T01 at 1.25 and T02 at 2.10, a net of 3.35.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DocumentSession.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "frame/dialogs/InvoicePickers.h"
#include "frame/security/PrintRegistry.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PopupMenu.h"
#include "pos/PosBoxCheckOut.h"
#include "pos/PosInvoice.h"
#include "pos/PosLedgerCalls.h"
#include "pos/PosReject.h"
#include "pos/SaleDue.h"
#include "pos/UnpaidSales.h"
#include "support/ExpectBooksBalance.h"
#include "support/Patience.h"

namespace docstest {
namespace {

// The till's receipts, as the till asks for them: "sale|tendered|change".
std::vector<std::string>& receipts() {
  static std::vector<std::string> printed;
  static const bool registered = [] {
    RegisterPrint("PrintRep443", [](const db::Params& k) {
      receipts().push_back(k.at(1).AsString() + "|" + k.at(3).AsString() + "|" + k.at(4).AsString());
    });
    return true;
  }();
  (void)registered;
  return printed;
}

class SaleDueTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece')");
    seed->item("T01", "Tape");
    seed->unit("T01", 1, "1", "1", "1.25");
    seed->stockRow(1, "T01", 0, 0, "100", "0");
    seed->item("T02", "Tissue");
    seed->unit("T02", 1, "1", "1", "2.10");
    seed->stockRow(1, "T02", 0, 0, "100", "0");
    today = TodayIntDate();
    yesterday = IncDayInt(today, -1);
    terminals[1] = session(1);
    terminals[2] = session(2);
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    terminals[1].reset();
    terminals[2].reset();
    seed.reset();
    database.reset();
  }

  std::unique_ptr<DocSession> session(int terminal) {
    auto s = std::make_unique<DocSession>(*database);
    s->settings->POSNo = terminal;
    return s;
  }
  DocSession& at(int pos) { return *terminals[pos]; }

  TPosInvoice* till(int pos) {
    TPosInvoice* f = nullptr;
    at(pos).t->run([&] {
      OpenPosInvoice();
      f = OpenDocumentScreen<TPosInvoice>();
    });
    return f;
  }
  // Answers Ok to the messages left open (the till's opening names the sales still due).
  void dismiss(ui::testing::TestSession& t) {
    while (!t.openDialogs().empty()) ASSERT_TRUE(t.answerLast(ui::mrOk).ok());
    t.clearMessages();
  }
  // Closes the till, leaving whatever sale it shows as it is stored.
  void closeTill(int pos, TPosInvoice& f) {
    ui::testing::TestSession& t = *at(pos).t;
    dismiss(t);
    ASSERT_TRUE(t.click(f, "btnClose").ok());
    // A sale still due is left only after the question.
    if (!t.openDialogs().empty()) {
      ASSERT_TRUE(t.answerLast(ui::mrYes).ok());
    }
  }
  // A new sale of T01 and T02 at the till of `pos`, left open on the till.
  int ringUp(int pos, TPosInvoice*& f) {
    ui::testing::TestSession& t = *at(pos).t;
    f = till(pos);
    EXPECT_NE(f, nullptr);
    if (!f) return 0;
    dismiss(t);
    bool going = false;
    t.run([&] { going = f->SaleInProgress(); });
    if (going) {
      EXPECT_TRUE(t.click(*f, "btnAdd_db1").ok());
      EXPECT_TRUE(t.answerLast(ui::mrYes).ok());
    }
    t.clearMessages();
    EXPECT_TRUE(at(pos).addLine(*f, "T01", "1", "1.25")) << at(pos).lastMessage();
    EXPECT_TRUE(at(pos).addLine(*f, "T02", "1", "2.10")) << at(pos).lastMessage();
    return f->CurrentKey().Trans_id;
  }
  // Types a tender into the boxes and saves it, as the cashier does: with F12, the Save
  // button, or Print (pressed again when it warns that the sale is not paid).
  enum class SaveBy { F12, Save, Enter, Print };
  void tender(int pos, TPosInvoice& f, const char* cash, const char* card, SaveBy by = SaveBy::F12) {
    ui::testing::TestSession& t = *at(pos).t;
    if (*cash) {
      ASSERT_TRUE(t.setText(f, "xAmount_Cash", cash).ok());
    }
    if (*card) {
      ASSERT_TRUE(t.setText(f, "xAmount_Credit", card).ok());
    }
    switch (by) {
      case SaveBy::F12: ASSERT_TRUE(t.key(f, "xAmount_Cash", "F12").ok()); break;
      case SaveBy::Save: ASSERT_TRUE(t.click(f, "btnSave_db1").ok()); break;
      case SaveBy::Enter: ASSERT_TRUE(t.key(f, "xAmount_Cash", "Enter").ok()); break;
      case SaveBy::Print:
        ASSERT_TRUE(t.key(f, "xAmount_Cash", "F10").ok());
        if (f.WarningShown()) {
          ASSERT_TRUE(t.key(f, "xAmount_Cash", "F10").ok());
        }
        break;
    }
  }
  // Returns qty of each sold row of the sale at the terminal `pos`; the return's cash back.
  // `extra`: an extra cost typed on the return once its lines are in ("" for none).
  Currency giveBack(int pos, int sale, int saleTerminal, const std::vector<int>& rows, const char* extra = "") {
    DocSession& d = at(pos);
    TPOSReject* r = openReturn(pos, sale, saleTerminal);
    if (!r) return {};
    const Currency back = returnRows(pos, *r, rows, extra);
    d.event([&] { r->Close(); });
    return back;
  }
  TPOSReject* openReturn(int pos, int sale, int saleTerminal) {
    TPOSReject* r = nullptr;
    at(pos).t->run([&] {
      ShowPOSReject(sale, 1, saleTerminal);
      r = OpenDocumentScreen<TPOSReject>();
    });
    EXPECT_NE(r, nullptr);
    return r;
  }
  // How a return's line is taken and saved: in one event, or as the cashier does it: F4
  // opens the sold lines, the row is picked, its quantity typed, and F12 or the Save button
  // saves it (the Save button of the lines).
  enum class ReturnBy { Direct, F12, SaveButton };
  // Takes back the rows on the open return `r` at `pos`; the return's cash back.
  Currency returnRows(int pos, TPOSReject& rs, const std::vector<int>& rows, const char* extra = "",
                      ReturnBy by = ReturnBy::Direct) {
    DocSession& d = at(pos);
    TPOSReject* r = &rs;
    for (int row : rows) {
      if (by != ReturnBy::Direct) {
        ui::testing::TestSession& t = *d.t;
        const std::size_t shown = t.messages().size();
        EXPECT_TRUE(t.key(*r, "G", "F4").ok());
        EXPECT_TRUE(PickRow<TSalesSelectPOSItem>(d, row)) << "F4 opens the sold lines";
        const std::string at = std::to_string(r->Lines().RecNo() - 1);
        EXPECT_TRUE(t.event(*r, "G", "gridedit", R"({"row":)" + at + R"(,"field":"Qty","value":"1"})").ok());
        if (by == ReturnBy::F12) {
          EXPECT_TRUE(t.key(*r, "G", "F12").ok());
        } else {
          EXPECT_TRUE(t.click(*r, "btnSave_db2").ok());
        }
        EXPECT_EQ(t.messages().size(), shown) << d.lastMessage();
        continue;
      }
      const std::size_t shown = d.t->messages().size();
      d.event([&] {
        r->Lines().Append();
        r->TakeSoldLine(row);
        r->Lines().FieldByName("Qty").setAsCurrency(C("1"));
        r->Lines().Post();
      });
      EXPECT_EQ(d.t->messages().size(), shown) << d.lastMessage();
    }
    if (*extra) {
      EXPECT_TRUE(d.t->setText(*r, "xExtra_cost", extra).ok()) << d.lastMessage();
      EXPECT_TRUE(d.event([&] { r->Header().Post(); })) << d.lastMessage();
    }
    return FieldMoney(r->Header().FieldByName("Amount_Cash"));
  }

  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = at(1).scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  Currency box(int pos) {
    return money("SELECT COALESCE(SUM(Trans_debits - Trans_credits), 0) FROM POS_Cash_ledger WHERE POS_id = ?", {pos});
  }
  // What a terminal's cash vouchers of one day bring into its box.
  Currency cashOfDay(int pos, int date) {
    return money("SELECT COALESCE(SUM(Credits - Debits), 0) FROM POS_Vouchers WHERE POS_id = ? AND Trans_date = ? AND "
                 "Deleted = 0 AND COALESCE(Pay_mode, 0) = 0",
                 {pos, date});
  }
  pos::TSaleMoney stored(int sale, int pos) {
    const auto r = seed->conn().query(
        "SELECT Items_cost, Net_cost, Amount_Cash, Amount_Credit, AmountRejected, " + pos::SaleDueSql() +
            " FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ? AND Cashier_id = ?",
        {sale, pos});
    EXPECT_TRUE(r.ok && !r.empty()) << r.error;
    if (!r.ok || r.empty()) return {};
    const auto& row = r.rows[0];
    const pos::TSaleMoney m{ValueMoney(row[0]), ValueMoney(row[1]), ValueMoney(row[2]), ValueMoney(row[3]),
                            ValueMoney(row[4])};
    EXPECT_EQ(ValueMoney(row[5]), pos::SaleDue(m)) << "the list's due and the screen's are one figure";
    return m;
  }
  bool listed(int sale, int pos) {
    bool found = false;
    at(pos).t->run([&] {
      for (const pos::TUnpaidSale& s : pos::UnpaidSalesOf(seed->conn(), pos, 0)) found = found || s.Trans_id == sale;
    });
    return found;
  }
  // The end of day of `pos` names the sale.
  bool namedAtEndOfDay(int sale, int pos) {
    ui::testing::TestSession& t = *at(pos).t;
    TPOSBOXCheckOUT* day = nullptr;
    t.run([&] {
      OpenPOSBoxCheckOut();
      day = OpenDocumentScreen<TPOSBOXCheckOUT>();
    });
    EXPECT_NE(day, nullptr);
    if (!day) return false;
    const bool named = day->UnpaidText().find("invoice " + std::to_string(sale) + " of") != std::string::npos;
    at(pos).event([&] { day->Close(); });
    return named;
  }
  // The till of `pos` opens on the sale and says so, naming the cure `cure` when one is given
  // and offering the sale's return (Item Reject) when `returnable` is 1 (-1: not looked at).
  bool opensOn(int sale, int pos, const char* cure = nullptr, int returnable = -1) {
    ui::testing::TestSession& t = *at(pos).t;
    t.clearMessages();
    TPosInvoice* f = till(pos);
    EXPECT_NE(f, nullptr) << at(pos).lastMessage();
    if (!f) return false;
    const bool on = f->CurrentKey().Trans_id == sale;
    if (on) {
      EXPECT_EQ(t.messages().size(), 1U) << testing::PrintToString(t.messages());
      EXPECT_NE(at(pos).lastMessage().find("Invoice " + std::to_string(sale) + " "), std::string::npos);
      if (cure) {
        EXPECT_NE(at(pos).lastMessage().find(cure), std::string::npos) << at(pos).lastMessage();
      }
      if (returnable >= 0) {
        EXPECT_EQ(f->findComponent("btnReject")->Visible, returnable == 1);
      }
    }
    dismiss(t);
    closeTill(pos, *f);
    return on;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> terminals[3];
  int today = 0, yesterday = 0;
};

using Settled = SaleDueTest;

// Each way: how the sale is paid and returned, and what every place then reads of it.
TEST_P(Settled, EveryPlaceReadsTheSameDue) {
  enum class Pay { None, Tender, TenderSave, TenderEnter, TenderPrint, TenderThenScan, TenderThenGoTo, F11, F9,
                   F11AfterReturn };
  // What becomes of the return once saved: kept, its first line (T01) deleted, or cancelled.
  enum class Undo { None, FirstLine, Cancel };
  struct Case {
    const char* name;
    int till;                // the terminal the sale is rung up at
    Pay pay;
    const char *cash, *card;  // the tender typed, for Pay::Tender
    int returnAt;            // the terminal returning (0: none)
    std::vector<int> returned;
    bool soldYesterday;      // left unpaid yesterday, paid today with F11
    const char* returnExtra; // an extra cost typed on the return ("" for none)
    // Worked out by hand:
    Currency cash_, card_, rejected, due, refund, boxIn;  // boxIn: what the sale's terminal's box gained
    const char* shortText;   // said by the save ("" for nothing)
    bool linesOpen = false;  // left due with nothing paid or returned: its lines may still be deleted
    Undo undo = Undo::None;
    Currency kept{};         // with an undo: what stays out of the returning box of the refund
    ReturnBy by = ReturnBy::Direct;
    // Opened again once the first tender is saved (on the next day with soldYesterday), the
    // cashier types what the customer hands over now into Cash and saves it by thenBy; the
    // save says thenText ("" for nothing: paid, the till goes on) and the bar under the lines
    // names what was handed over and the change, thenLast ("" when the sale stays due).
    const char* thenCash = "";
    SaveBy thenBy = SaveBy::F12;
    const char* thenText = "";
    const char* thenLast = "";
    const char* thenReceipt = "";  // with thenBy Print: "sale|tendered|change"
  } cases[] = {
      {"nothing paid", 1, Pay::None, "", "", 0, {}, false, "", C("0"), C("0"), C("0"), C("3.35"), C("0"), C("0"), "", true},
      {"short cash", 1, Pay::Tender, "1", "", 0, {}, false, "", C("1"), C("0"), C("0"), C("2.35"), C("0"), C("1"),
       "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid (Full "
       "Cash Payment [F11])."},
      {"short cash, the Save button", 1, Pay::TenderSave, "1", "", 0, {}, false, "", C("1"), C("0"), C("0"), C("2.35"),
       C("0"), C("1"),
       "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid (Full "
       "Cash Payment [F11])."},
      {"short cash, Enter", 1, Pay::TenderEnter, "1", "", 0, {}, false, "", C("1"), C("0"), C("0"), C("2.35"), C("0"),
       C("1"),
       "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid (Full "
       "Cash Payment [F11])."},
      {"change given, Enter", 1, Pay::TenderEnter, "5", "", 0, {}, false, "", C("3.35"), C("0"), C("0"), C("0"), C("0"),
       C("3.35"), ""},
      // A tender typed and not saved, then the next scan: the line is not taken, nothing is
      // saved, and the sale is due as it was (the scan neither saves the tender unsaid nor
      // meets a sale the typing makes look paid).
      {"short cash typed, then a scan", 1, Pay::TenderThenScan, "1", "", 0, {}, false, "", C("0"), C("0"), C("0"),
       C("3.35"), C("0"), C("0"),
       "A payment is typed for invoice @ and not saved: F12 or Enter saves it, Escape gives it up. The line was not "
       "taken.", true},
      {"whole cash typed, then a scan", 1, Pay::TenderThenScan, "5", "", 0, {}, false, "", C("0"), C("0"), C("0"),
       C("3.35"), C("0"), C("0"),
       "A payment is typed for invoice @ and not saved: F12 or Enter saves it, Escape gives it up. The line was not "
       "taken.", true},
      // A tender typed and not saved, then Go to (the button, then an entry of its menu): the
      // till stays on the sale and saves nothing (a move would have saved the short tender on
      // the way without a word).
      {"short cash typed, then Go to", 1, Pay::TenderThenGoTo, "1", "", 0, {}, false, "", C("0"), C("0"), C("0"),
       C("3.35"), C("0"), C("0"),
       "A payment is typed for invoice @ and not saved: F12 or Enter saves it, Escape gives it up. The till stays on "
       "it.", true},
      // Print warns first; pressed again it saves the short tender and says so, printing nothing.
      {"short cash, Print", 1, Pay::TenderPrint, "1", "", 0, {}, false, "", C("1"), C("0"), C("0"), C("2.35"), C("0"),
       C("1"),
       "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid (Full "
       "Cash Payment [F11])."},
      // A whole tender typed and Print: saved and paid, and its receipt printed once.
      {"change given, Print", 1, Pay::TenderPrint, "5", "", 0, {}, false, "", C("3.35"), C("0"), C("0"), C("0"), C("0"),
       C("3.35"), ""},
      {"cash and card, the Save button", 1, Pay::TenderSave, "2", "1.35", 0, {}, false, "", C("2"), C("1.35"), C("0"),
       C("0"), C("0"), C("2"), ""},
      // A short tender by card alone, and by cash and card together, is said the same way.
      {"short card", 1, Pay::Tender, "", "1", 0, {}, false, "", C("0"), C("1"), C("0"), C("2.35"), C("0"), C("0"),
       "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid (Full "
       "Cash Payment [F11])."},
      {"short cash and card, the Save button", 1, Pay::TenderSave, "1", "1", 0, {}, false, "", C("1"), C("1"), C("0"),
       C("1.35"), C("0"), C("1"),
       "Invoice @: paid 2.00 of 3.35, due 1.35. The sale stays not paid at this till until the rest is paid (Full "
       "Cash Payment [F11])."},
      {"cash and card", 1, Pay::Tender, "2", "1.35", 0, {}, false, "", C("2"), C("1.35"), C("0"), C("0"), C("0"), C("2"), ""},
      {"card only", 1, Pay::F9, "", "", 0, {}, false, "", C("0"), C("3.35"), C("0"), C("0"), C("0"), C("0"), ""},
      {"change given", 1, Pay::Tender, "5", "", 0, {}, false, "", C("3.35"), C("0"), C("0"), C("0"), C("0"), C("3.35"), ""},
      {"paid, returned in part", 1, Pay::F11, "", "", 1, {1}, false, "", C("2.10"), C("0"), C("1.25"), C("0"), C("1.25"),
       C("2.10"), ""},
      {"paid, returned in full", 1, Pay::F11, "", "", 1, {1, 2}, false, "", C("0"), C("0"), C("3.35"), C("0"), C("3.35"),
       C("0"), ""},
      {"card, returned in part", 1, Pay::F9, "", "", 1, {2}, false, "", C("-2.10"), C("3.35"), C("2.10"), C("0"), C("2.10"),
       C("-2.10"), ""},
      {"unpaid, returned in part", 1, Pay::None, "", "", 1, {1}, false, "", C("0"), C("0"), C("1.25"), C("2.10"), C("0"),
       C("0"), ""},
      {"unpaid, returned in full", 1, Pay::None, "", "", 1, {1, 2}, false, "", C("0"), C("0"), C("3.35"), C("0"), C("0"),
       C("0"), ""},
      // The credit pays off the due first: 1.25 of 2.35 due, nothing back.
      {"short, returned in part", 1, Pay::Tender, "1", "", 1, {1}, false, "", C("1"), C("0"), C("1.25"), C("1.10"), C("0"),
       C("1"), "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid "
               "(Full Cash Payment [F11])."},
      // 3.35 credited against 2.35 due: the 1.00 paid comes back.
      {"short, returned in full", 1, Pay::Tender, "1", "", 1, {1, 2}, false, "", C("0"), C("0"), C("3.35"), C("0"), C("1"),
       C("0"), "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid "
               "(Full Cash Payment [F11])."},
      // Returned first, the sale is paid what the return left: 2.10 of 3.35.
      {"unpaid, returned in part, then paid", 2, Pay::F11AfterReturn, "", "", 1, {1}, false, "", C("2.10"), C("0"),
       C("1.25"), C("0"), C("0"), C("2.10"), ""},
      {"unpaid, returned at another terminal", 2, Pay::None, "", "", 1, {1}, false, "", C("0"), C("0"), C("1.25"), C("2.10"),
       C("0"), C("0"), ""},
      {"unpaid yesterday, paid today", 1, Pay::None, "", "", 0, {}, true, "", C("3.35"), C("0"), C("0"), C("0"), C("0"),
       C("3.35"), ""},
      // An extra cost on the return of a sale still due pays off the due and no cash: the
      // customer paid nothing (4.35 credited against 3.35 due), or 1.00 (4.35 against 2.35:
      // the 1.00 comes back, not 2.00); a sale paid in full hands the extra cost over.
      {"unpaid, returned in full with an extra cost", 1, Pay::None, "", "", 1, {1, 2}, false, "1", C("0"), C("0"),
       C("4.35"), C("-1"), C("0"), C("0"), ""},
      {"short, returned in full with an extra cost", 1, Pay::Tender, "1", "", 1, {1, 2}, false, "1", C("0"), C("0"),
       C("4.35"), C("-1"), C("1"), C("0"),
       "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid (Full "
       "Cash Payment [F11])."},
      {"paid, returned in full with an extra cost", 1, Pay::F11, "", "", 1, {1, 2}, false, "1", C("-1"), C("0"),
       C("4.35"), C("0"), C("4.35"), C("-1"), ""},
      // A return of a refund paid out of a card sale pays cash from the returning box, as
      // every refund does (the return names no card): what the card paid covers it.
      {"card, returned in full at another terminal", 2, Pay::F9, "", "", 1, {1, 2}, false, "", C("-3.35"), C("3.35"),
       C("3.35"), C("0"), C("3.35"), C("0"), ""},
      // Paid today for yesterday's sale and returned today: the refund leaves today's box.
      {"unpaid yesterday, paid today, returned in part", 1, Pay::None, "", "", 1, {1}, true, "", C("2.10"), C("0"),
       C("1.25"), C("0"), C("1.25"), C("2.10"), ""},
      // A line of the return deleted: T02's 2.10 is credited alone. Against 2.35 due it pays
      // nothing back, so the 1.00 handed out comes back into the box, and 0.25 is due again.
      {"short, returned in full, a line of the return deleted", 1, Pay::Tender, "1", "", 1, {1, 2}, false, "", C("1"),
       C("0"), C("2.10"), C("0.25"), C("1"), C("1"),
       "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid (Full "
       "Cash Payment [F11]).", false, Undo::FirstLine, C("0")},
      {"short, returned in full, the return cancelled", 1, Pay::Tender, "1", "", 1, {1, 2}, false, "", C("1"), C("0"),
       C("0"), C("2.35"), C("1"), C("1"),
       "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid (Full "
       "Cash Payment [F11]).", false, Undo::Cancel, C("0")},
      {"unpaid, returned in full, the return cancelled", 1, Pay::None, "", "", 1, {1, 2}, false, "", C("0"), C("0"),
       C("0"), C("3.35"), C("0"), C("0"), "", true, Undo::Cancel, C("0")},
      // Paid at terminal 2 and returned at terminal 1, where a line of the return is deleted:
      // 2.10 of the 3.35 handed out stays out of terminal 1's box.
      {"paid, returned at another terminal, a line of the return deleted", 2, Pay::F11, "", "", 1, {1, 2}, false, "",
       C("1.25"), C("0"), C("2.10"), C("0"), C("3.35"), C("3.35"), "", false, Undo::FirstLine, C("2.10")},
      // The return's lines taken by F4 and saved by F12, or by the Save button.
      {"short, returned in full by F4 and F12", 1, Pay::Tender, "1", "", 1, {1, 2}, false, "", C("0"), C("0"), C("3.35"),
       C("0"), C("1"), C("0"),
       "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid (Full "
       "Cash Payment [F11]).", false, Undo::None, {}, ReturnBy::F12},
      {"paid, returned in part at another terminal by the Save button", 2, Pay::F11, "", "", 1, {2}, false, "",
       C("1.25"), C("0"), C("2.10"), C("0"), C("2.10"), C("3.35"), "", false, Undo::None, {}, ReturnBy::SaveButton},
      // Part paid, and the rest handed over later: the Cash box takes what the customer hands
      // over now, the change is worked out over what is still due, and the box gains what
      // the customer paid in all (2.35 due: 2.35 pays it, 3.35 gives 1.00 back, 5 gives 2.65).
      {"short cash, the rest handed over", 1, Pay::Tender, "1", "", 0, {}, false, "", C("3.35"), C("0"), C("0"),
       C("0"), C("0"), C("3.35"), "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until "
       "the rest is paid (Full Cash Payment [F11]).", false, Undo::None, {}, ReturnBy::Direct, "2.35", SaveBy::F12, "",
       "Invoice @: paid 2.35  change 0.00"},
      {"short cash, the whole net handed over", 1, Pay::Tender, "1", "", 0, {}, false, "", C("3.35"), C("0"), C("0"),
       C("0"), C("0"), C("3.35"), "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until "
       "the rest is paid (Full Cash Payment [F11]).", false, Undo::None, {}, ReturnBy::Direct, "3.35", SaveBy::Save, "",
       "Invoice @: paid 3.35  change 1.00"},
      {"short cash, change for the rest", 1, Pay::Tender, "1", "", 0, {}, false, "", C("3.35"), C("0"), C("0"), C("0"),
       C("0"), C("3.35"), "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest "
       "is paid (Full Cash Payment [F11]).", false, Undo::None, {}, ReturnBy::Direct, "5", SaveBy::Enter, "",
       "Invoice @: paid 5.00  change 2.65"},
      {"short cash, short again", 1, Pay::Tender, "1", "", 0, {}, false, "", C("2"), C("0"), C("0"), C("1.35"), C("0"),
       C("2"), "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest is paid "
       "(Full Cash Payment [F11]).", false, Undo::None, {}, ReturnBy::Direct, "1", SaveBy::F12,
       "Invoice @: paid 2.00 of 3.35, due 1.35. The sale stays not paid at this till until the rest is paid (Full Cash "
       "Payment [F11])."},
      {"short card, the rest in cash", 1, Pay::Tender, "", "1", 0, {}, false, "", C("2.35"), C("1"), C("0"), C("0"),
       C("0"), C("2.35"), "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until the rest "
       "is paid (Full Cash Payment [F11]).", false, Undo::None, {}, ReturnBy::Direct, "5", SaveBy::F12, "",
       "Invoice @: paid 5.00  change 2.65"},
      {"short cash, change for the rest, Print", 1, Pay::Tender, "1", "", 0, {}, false, "", C("3.35"), C("0"), C("0"),
       C("0"), C("0"), C("3.35"), "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until "
       "the rest is paid (Full Cash Payment [F11]).", false, Undo::None, {}, ReturnBy::Direct, "10", SaveBy::Print, "",
       "Invoice @: paid 10.00  change 7.65", "@|10.00|7.65"},
      // Part paid yesterday and the rest handed over today: today's box takes it.
      {"short yesterday, change for the rest today", 1, Pay::Tender, "1", "", 0, {}, true, "", C("3.35"), C("0"), C("0"),
       C("0"), C("0"), C("3.35"), "Invoice @: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till until "
       "the rest is paid (Full Cash Payment [F11]).", false, Undo::None, {}, ReturnBy::Direct, "5", SaveBy::F12, "",
       "Invoice @: paid 5.00  change 2.65"},
  };
  // The receipts printed, by hand: the sale, what was tendered and the change handed back.
  const std::map<std::string, std::string> printedReceipts = {{"change given, Print", "@|5.00|1.65"}};
  // The rest of a part paid sale handed over at the till opened again on it.
  const auto payAgain = [&](const Case& c, int sale, TPosInvoice& f) {
    ui::testing::TestSession& t = *at(c.till).t;
    const std::string number = std::to_string(sale);
    auto named = [&](std::string text) { return text.empty() ? text : text.replace(text.find('@'), 1, number); };
    t.clearMessages();
    receipts().clear();
    tender(c.till, f, c.thenCash, "", c.thenBy);
    EXPECT_EQ(receipts(), *c.thenReceipt ? std::vector<std::string>{named(c.thenReceipt)} : std::vector<std::string>{});
    if (*c.thenText) {
      EXPECT_EQ(at(c.till).lastMessage(), named(c.thenText));
      EXPECT_EQ(f.CurrentKey().Trans_id, sale) << "the till stays on the sale still due";
      dismiss(t);
      return;
    }
    EXPECT_TRUE(t.messages().empty()) << testing::PrintToString(t.messages());
    EXPECT_NE(f.CurrentKey().Trans_id, sale) << "paid: the next sale";
    auto* last = dynamic_cast<ui::Label*>(f.findComponent("lblLastSale"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Caption.en, named(c.thenLast));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    receipts().clear();
    Currency bookedYesterday;  // of the sale's money, what its vouchers of yesterday hold
    const Currency box1 = box(1), box2 = box(2);
    const Currency today1 = cashOfDay(1, today), today2 = cashOfDay(2, today);
    ui::testing::TestSession& t = *at(c.till).t;
    TPosInvoice* f = nullptr;
    const int sale = ringUp(c.till, f);
    ASSERT_GT(sale, 0);
    ASSERT_EQ(stored(sale, c.till).Net, C("3.35"));
    t.clearMessages();
    switch (c.pay) {
      case Pay::None:
      case Pay::F11AfterReturn: break;
      case Pay::Tender: tender(c.till, *f, c.cash, c.card); break;
      case Pay::TenderSave: tender(c.till, *f, c.cash, c.card, SaveBy::Save); break;
      case Pay::TenderEnter: tender(c.till, *f, c.cash, c.card, SaveBy::Enter); break;
      case Pay::TenderPrint: tender(c.till, *f, c.cash, c.card, SaveBy::Print); break;
      case Pay::TenderThenScan:
        ASSERT_TRUE(t.setText(*f, "xAmount_Cash", c.cash).ok());
        EXPECT_FALSE(at(c.till).addLine(*f, "T01", "1", "1.25"));
        break;
      case Pay::TenderThenGoTo: {
        ASSERT_TRUE(t.setText(*f, "xAmount_Cash", c.cash).ok());
        ASSERT_TRUE(t.click(*f, "btnGoto").ok());
        if (!t.openDialogs().empty()) {
          ASSERT_TRUE(t.answerLast(ui::mrOk).ok());
        }
        auto* menu = dynamic_cast<ui::PopupMenu*>(f->findComponent("Menu"));
        ASSERT_NE(menu, nullptr);
        const ui::MenuItem* byNumber = nullptr;
        for (const auto& item : menu->items())
          if (item->Caption.en == "By number") byNumber = item.get();
        ASSERT_NE(byNumber, nullptr);
        ASSERT_TRUE(t.event(*f, "Menu", "click", "{\"item\":" + std::to_string(byNumber->id) + "}").ok());
        // Asked for a number, the sale's own is given.
        for (ui::Form* ask : t.session().forms())
          if (ask->name() == "UniFormAskFor" && !ask->closed()) {
            ASSERT_TRUE(t.setText(*ask, "F1", std::to_string(sale)).ok());
            ASSERT_TRUE(t.click(*ask, "btnOk").ok());
            break;
          }
        break;
      }
      case Pay::F11: ASSERT_TRUE(t.key(*f, "G", "F11").ok()); break;
      case Pay::F9: ASSERT_TRUE(t.key(*f, "G", "F9").ok()); break;
    }
    if (*c.shortText) {
      std::string text = c.shortText;
      text.replace(text.find('@'), 1, std::to_string(sale));
      EXPECT_EQ(at(c.till).lastMessage(), text);
      EXPECT_EQ(f->CurrentKey().Trans_id, sale) << "the till stays on the sale still due";
      ASSERT_TRUE(t.answerLast(ui::mrOk).ok());
    } else {
      EXPECT_TRUE(t.messages().empty()) << testing::PrintToString(t.messages());
    }
    std::vector<std::string> printed;
    if (const auto r = printedReceipts.find(c.name); r != printedReceipts.end()) {
      std::string one = r->second;
      one.replace(one.find('@'), 1, std::to_string(sale));
      printed.push_back(one);
    }
    EXPECT_EQ(receipts(), printed);
    closeTill(c.till, *f);
    if (c.soldYesterday) {
      seed->exec("UPDATE Trans_pos_a SET Trans_date = ? WHERE Trans_type = 7 AND Trans_id = ?", {yesterday, sale});
      // What was paid of it went with yesterday's end of day (within the month, as the box's
      // ledger is kept by month): today's payment is a voucher of its own.
      if (yesterday / 100 == today / 100) {
        const Currency before = cashOfDay(c.till, yesterday);
        seed->exec("UPDATE POS_Vouchers SET Trans_date = ? WHERE Source_type = 7 AND Source_id = ? AND POS_id = ?",
                   {yesterday, sale, c.till});
        bookedYesterday = cashOfDay(c.till, yesterday) - before;
      }
      // Opened today, the till goes on with yesterday's sale, and F11 pays it today.
      f = till(c.till);
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(f->CurrentKey().Trans_id, sale);
      dismiss(t);
      if (*c.thenCash) {
        payAgain(c, sale, *f);
      } else {
        ASSERT_TRUE(t.key(*f, "G", "F11").ok());
      }
      EXPECT_NE(f->CurrentKey().Trans_id, sale);
      closeTill(c.till, *f);
      EXPECT_EQ(cashOfDay(c.till, yesterday), bookedYesterday) << "yesterday's box holds only what was paid then";
    } else if (*c.thenCash) {
      // Opened again, the till is on the sale still due.
      f = till(c.till);
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(f->CurrentKey().Trans_id, sale);
      dismiss(t);
      payAgain(c, sale, *f);
      closeTill(c.till, *f);
    }
    Currency refund;
    if (c.returnAt) {
      DocSession& d = at(c.returnAt);
      TPOSReject* r = openReturn(c.returnAt, sale, c.till);
      ASSERT_NE(r, nullptr);
      refund = returnRows(c.returnAt, *r, c.returned, c.returnExtra, c.by);
      if (c.undo != Undo::None) {
        d.t->clearMessages();
        if (c.undo == Undo::FirstLine) {
          d.event([&] { r->Lines().First(); });
          d.event([&] { r->DeleteLine(); });
        } else {
          d.event([&] { r->DeleteDocument(); });
        }
        ASSERT_EQ(d.t->messages().size(), 1U) << "asked first";
        ASSERT_TRUE(d.t->answerLast(ui::mrYes).ok()) << d.lastMessage();
        EXPECT_EQ(d.t->messages().size(), 1U) << "nothing said past the question: "
                                              << testing::PrintToString(d.t->messages());
      }
      d.event([&] { r->Close(); });
    }
    EXPECT_EQ(refund, c.refund);
    if (c.pay == Pay::F11AfterReturn) {
      // The till opens on it with what is left due, and F11 takes that.
      t.clearMessages();
      f = till(c.till);
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(f->CurrentKey().Trans_id, sale);
      EXPECT_NE(at(c.till).lastMessage().find("lines 2, net 3.35, due 2.10."), std::string::npos) << at(c.till).lastMessage();
      dismiss(t);
      ASSERT_TRUE(t.key(*f, "G", "F11").ok());
      EXPECT_TRUE(t.messages().empty()) << at(c.till).lastMessage();
      EXPECT_NE(f->CurrentKey().Trans_id, sale);
      closeTill(c.till, *f);
    }

    const pos::TSaleMoney m = stored(sale, c.till);
    EXPECT_EQ(m.Cash, c.cash_);
    EXPECT_EQ(m.Card, c.card_);
    EXPECT_EQ(m.Returned, c.rejected);
    EXPECT_EQ(pos::SaleDue(m), c.due);
    const bool owes = c.due > Currency{};
    EXPECT_EQ(listed(sale, c.till), owes);
    EXPECT_EQ(namedAtEndOfDay(sale, c.till), owes);
    EXPECT_EQ(opensOn(sale, c.till,
                      c.linesOpen ? "It is shown so that it is paid (Full Cash Payment [F11]) or its lines deleted;"
                                  : "It is shown so that the rest is paid (Full Cash Payment [F11]); part of it was "
                                    "paid or returned, so its lines do not change.",
                      c.linesOpen ? 0 : 1),
              owes);
    if (c.till != 1) {
      EXPECT_FALSE(listed(sale, 1)) << "named at its own till only";
    }
    // Each box moved by the sale's own figures, and by what its cash vouchers of today say.
    auto before = [&](int pos) { return pos == 1 ? box1 : box2; };
    const int other = c.till == 1 ? 2 : 1;
    EXPECT_EQ(box(c.till) - before(c.till), c.boxIn);
    EXPECT_EQ(box(other) - before(other),
              c.returnAt == other ? -(c.undo == Undo::None ? c.refund : c.kept) : Currency{});
    const Currency yesterday1 = c.till == 1 ? bookedYesterday : Currency{}, yesterday2 = c.till == 2 ? bookedYesterday : Currency{};
    EXPECT_EQ(box(1) - box1, cashOfDay(1, today) - today1 + yesterday1) << "money is booked on the day it enters the box";
    EXPECT_EQ(box(2) - box2, cashOfDay(2, today) - today2 + yesterday2);
    booksCheck.Expect();
  }
  // Terminal 1's end of day names sales left with nothing paid and sales part paid or
  // returned: the cure it names works for both.
  ui::testing::TestSession& t = *at(1).t;
  TPOSBOXCheckOUT* day = nullptr;
  t.run([&] {
    OpenPOSBoxCheckOut();
    day = OpenDocumentScreen<TPOSBOXCheckOUT>();
  });
  ASSERT_NE(day, nullptr);
  const std::string named = day->UnpaidText();
  const std::string cure =
      ". Pay them at the till; the lines of one nothing was paid for or returned from may be deleted instead.";
  EXPECT_EQ(named.substr(named.size() - std::min(named.size(), cure.size())), cure) << named;
  at(1).event([&] { day->Close(); });
}

// Rows an older version wrote read right by the same figure: a return of an unpaid sale
// that paid 1.25 out of the box left its cash at -1.25 (due 3.35: the customer holds T02 and
// the 1.25); a paid sale returned in full left 0 cash and 3.35 returned (settled, where the
// old test named it unpaid for ever); a card sale whose return paid cash back left -2.10.
// The two sales left so are paid at the till, the newer by card, the older in cash; a third,
// its other line returned now, owes the cash handed out, and F11 takes it.
TEST_P(Settled, RowsOfTheOlderVersionReadRight) {
  struct Row {
    int id;
    const char *cash, *card, *rejected;
    Currency due;
  } rows[] = {
      {51, "-1.25", "0", "1.25", C("3.35")},
      {52, "0", "0", "3.35", C("0")},
      {53, "-2.10", "3.35", "2.10", C("0")},
      {54, "-1.25", "0", "1.25", C("3.35")},
      {50, "-1.25", "0", "1.25", C("3.35")},
  };
  for (const Row& r : rows) {
    seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
               "Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted) VALUES (1, 1, 7, ?, ?, 3.35, 3.35, ?, ?, ?, 0, 0)",
               {r.id, yesterday, std::string(r.cash), std::string(r.card), std::string(r.rejected)});
    seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, Trans_date, "
               "Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a) VALUES "
               "(1, 7, ?, 1, 1, 'T01', 0, ?, 0, 1, 1, 1, 1, 1, 1.25, 0), (1, 7, ?, 1, 2, 'T02', 0, ?, 0, 1, 1, 1, 0, 1, 2.10, 0)",
               {r.id, yesterday, r.id, yesterday});
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(pos::SaleDue(stored(r.id, 1)), r.due);
    EXPECT_EQ(listed(r.id, 1), r.due > Currency{});
    EXPECT_EQ(namedAtEndOfDay(r.id, 1), r.due > Currency{});
  }
  // Each of them had goods returned: the end of day asks for what is due, never for their
  // lines to be deleted, which their returns refuse.
  {
    TPOSBOXCheckOUT* day = nullptr;
    at(1).t->run([&] {
      OpenPOSBoxCheckOut();
      day = OpenDocumentScreen<TPOSBOXCheckOUT>();
    });
    ASSERT_NE(day, nullptr);
    const std::string named = day->UnpaidText();
    EXPECT_NE(named.find(". Pay what is due of them at the till (Full Cash Payment [F11]): part of each was paid or "
                         "returned, so their lines do not change."),
              std::string::npos)
        << named;
    at(1).event([&] { day->Close(); });
  }
  // The till opens on the newest still due, naming its due beside its net; F9 takes the 3.35
  // the customer owes by card (the 1.25 handed out stays out of the box). Opened again, the
  // till is on the other, and F11 takes its 3.35 into today's box. Both are settled.
  ui::testing::TestSession& t = *at(1).t;
  struct Paying {
    int id;
    const char* key;
    Currency cash, card, boxIn;
  } payings[] = {
      {54, "F9", C("-1.25"), C("3.35"), C("0")},
      {51, "F11", C("2.10"), C("0"), C("3.35")},
  };
  for (const Paying& p : payings) {
    SCOPED_TRACE(p.key);
    const Currency box1 = box(1), today1 = cashOfDay(1, today);
    t.clearMessages();
    TPosInvoice* f = till(1);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->CurrentKey().Trans_id, p.id);
    EXPECT_NE(at(1).lastMessage().find("lines 2, net 3.35. It is shown so that the rest is paid (Full Cash Payment "
                                       "[F11]); part of it was paid or returned, so its lines do not change."),
              std::string::npos)
        << at(1).lastMessage();
    dismiss(t);
    // Its receipt, printed before it is paid (F10 warns, F10 again prints), shows nothing
    // tendered: the 1.25 handed out is no payment of the customer's.
    receipts().clear();
    ASSERT_TRUE(t.key(*f, "G", "F10").ok());
    ASSERT_TRUE(t.key(*f, "G", "F10").ok());
    EXPECT_EQ(receipts(), std::vector<std::string>{std::to_string(p.id) + "|0.00|0.00"});
    ASSERT_TRUE(t.key(*f, "G", p.key).ok());
    EXPECT_TRUE(t.messages().empty()) << at(1).lastMessage();
    EXPECT_NE(f->CurrentKey().Trans_id, p.id) << "paid: the next sale";
    EXPECT_EQ(box(1) - box1, p.boxIn);
    EXPECT_EQ(cashOfDay(1, today) - today1, p.boxIn);
    const pos::TSaleMoney m = stored(p.id, 1);
    EXPECT_EQ(m.Cash, p.cash);
    EXPECT_EQ(m.Card, p.card);
    EXPECT_EQ(pos::SaleDue(m), Currency{});
    EXPECT_FALSE(listed(p.id, 1));
    EXPECT_FALSE(namedAtEndOfDay(p.id, 1));
    closeTill(1, *f);
  }
  // Sale 50's T02 returned now, at terminal 2: its 2.10 pays off what is due and no cash
  // leaves (3.35 due: the customer still owes the 1.25 handed out). Its returns now cover
  // its net while its cash stands at -1.25: 1.25 is due, and F11 takes it into today's box,
  // bringing the cash to 0.
  const Currency box2 = box(2);
  EXPECT_EQ(giveBack(2, 50, 1, {2}), Currency{});
  EXPECT_EQ(box(2), box2);
  EXPECT_EQ(pos::SaleDue(stored(50, 1)), C("1.25"));
  EXPECT_TRUE(listed(50, 1));
  EXPECT_TRUE(namedAtEndOfDay(50, 1));
  const Currency box1 = box(1), today1 = cashOfDay(1, today);
  t.clearMessages();
  TPosInvoice* f = till(1);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->CurrentKey().Trans_id, 50);
  EXPECT_NE(at(1).lastMessage().find("lines 2, net 3.35, due 1.25."), std::string::npos) << at(1).lastMessage();
  dismiss(t);
  ASSERT_TRUE(t.key(*f, "G", "F11").ok());
  EXPECT_TRUE(t.messages().empty()) << at(1).lastMessage();
  EXPECT_NE(f->CurrentKey().Trans_id, 50) << "paid: the next sale";
  EXPECT_EQ(box(1) - box1, C("1.25"));
  EXPECT_EQ(cashOfDay(1, today) - today1, C("1.25"));
  const pos::TSaleMoney m = stored(50, 1);
  EXPECT_EQ(m.Cash, C("0"));
  EXPECT_EQ(m.Returned, C("3.35"));
  EXPECT_EQ(pos::SaleDue(m), Currency{});
  EXPECT_FALSE(listed(50, 1));
  EXPECT_FALSE(namedAtEndOfDay(50, 1));
  closeTill(1, *f);
  booksCheck.Expect();
}


// A settled sale takes nothing at a payment key, which says why and starts the next sale
// (the keys did nothing there, and the till stayed on a sale no key could close): a sale
// whose lines charge nothing (T01 given at 0, still on the till), one its discount of 100 %
// makes free, one paid, and one returned in full at its own till, each reached again by
// Prior. A sale charging nothing is read settled as the unpaid lists read it: New leaves
// it without a question, and it is named nowhere.
TEST_P(Settled, APaymentKeyOnASettledSaleTakesNothingAndMovesOn) {
  enum class How { ChargesNothing, FreeByDiscount, Paid, ReturnedInFull };
  struct Case {
    const char* name;
    How how;
    const char* key;
    const char* said;  // "@" stands for the sale's number
  } cases[] = {
      {"lines at 0, F11", How::ChargesNothing, "F11",
       "Invoice @ charges nothing, so nothing was taken. The next sale starts."},
      {"lines at 0, F9", How::ChargesNothing, "F9", "Invoice @ charges nothing, so nothing was taken. The next sale starts."},
      {"a discount of 100 %, F9", How::FreeByDiscount, "F9",
       "Invoice @ charges nothing, so nothing was taken. The next sale starts."},
      {"paid, F11", How::Paid, "F11", "Invoice @ is paid. The next sale starts."},
      {"paid, returned in full, F9", How::ReturnedInFull, "F9",
       "Invoice @ has nothing left to pay: its returns cover it. The next sale starts."},
  };
  ui::testing::TestSession& t = *at(1).t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPosInvoice* f = nullptr;
    int sale = 0;
    if (c.how == How::ChargesNothing) {
      f = till(1);
      ASSERT_NE(f, nullptr);
      dismiss(t);
      sale = f->CurrentKey().Trans_id;
      ASSERT_TRUE(at(1).addLine(*f, "T01", "1", "0")) << at(1).lastMessage();
      EXPECT_EQ(stored(sale, 1).Net, Currency{});
    } else {
      sale = ringUp(1, f);
      ASSERT_GT(sale, 0);
      if (c.how == How::FreeByDiscount) {
        ASSERT_TRUE(t.setText(*f, "xDisc_b", "100").ok()) << at(1).lastMessage();
        ASSERT_TRUE(t.key(*f, "xDisc_b", "F12").ok()) << at(1).lastMessage();
      } else {
        ASSERT_TRUE(t.key(*f, "G", "F11").ok()) << at(1).lastMessage();
      }
      ASSERT_NE(f->CurrentKey().Trans_id, sale) << "saved settled, the till went on";
      if (c.how == How::ReturnedInFull) {
        EXPECT_EQ(giveBack(1, sale, 1, {1, 2}), C("3.35"));
      }
      ASSERT_TRUE(t.click(*f, "btnPrior_db1").ok()) << at(1).lastMessage();
      ASSERT_EQ(f->CurrentKey().Trans_id, sale);
    }
    bool going = true;
    t.run([&] { going = f->SaleInProgress(); });
    EXPECT_FALSE(going);
    EXPECT_FALSE(f->findComponent("Lpaied")->Visible) << "not named \"Not paid\"";
    const Currency box1 = box(1);
    const Currency vouchers = money("SELECT COUNT(*) FROM POS_Vouchers");
    const pos::TSaleMoney was = stored(sale, 1);
    t.clearMessages();
    ASSERT_TRUE(t.key(*f, "G", c.key).ok());
    std::string said = c.said;
    said.replace(said.find('@'), 1, std::to_string(sale));
    EXPECT_EQ(at(1).lastMessage(), said);
    EXPECT_EQ(t.messages().size(), 1U) << testing::PrintToString(t.messages());
    dismiss(t);
    EXPECT_NE(f->CurrentKey().Trans_id, sale) << "the next sale";
    const pos::TSaleMoney now = stored(sale, 1);
    EXPECT_EQ(now.Cash, was.Cash);
    EXPECT_EQ(now.Card, was.Card);
    EXPECT_EQ(box(1), box1) << "nothing taken";
    EXPECT_EQ(money("SELECT COUNT(*) FROM POS_Vouchers"), vouchers);
    // The next scan goes into the next sale.
    ASSERT_TRUE(at(1).addLine(*f, "T02", "1", "2.10")) << at(1).lastMessage();
    EXPECT_NE(f->CurrentKey().Trans_id, sale);
    ASSERT_TRUE(t.key(*f, "G", "F11").ok());
    EXPECT_FALSE(listed(sale, 1));
    EXPECT_FALSE(namedAtEndOfDay(sale, 1));
    closeTill(1, *f);
    EXPECT_FALSE(opensOn(sale, 1));
    booksCheck.Expect();
  }
  // A sale of lines at 0 is left by New without a question.
  TPosInvoice* f = till(1);
  ASSERT_NE(f, nullptr);
  dismiss(t);
  const int sale = f->CurrentKey().Trans_id;
  ASSERT_TRUE(at(1).addLine(*f, "T01", "1", "0")) << at(1).lastMessage();
  ASSERT_TRUE(t.click(*f, "btnAdd_db1").ok());
  EXPECT_TRUE(t.openDialogs().empty()) << at(1).lastMessage();
  EXPECT_NE(f->CurrentKey().Trans_id, sale) << "the next sale";
  closeTill(1, *f);
  booksCheck.Expect();
}


// A return at another till credits the sale while its own till pays it with F11: the return
// has taken T01 back (1.25) and not committed yet when F11 reads the sale. The payment waits
// for it and is refused naming what is due now; nothing is charged for the returned T01.
TEST_P(Settled, APaymentWaitsForAReturnInProgressAndIsRefused) {
  ui::testing::TestSession& t = *at(2).t;
  TPosInvoice* f = nullptr;
  const int sale = ringUp(2, f);
  ASSERT_GT(sale, 0);
  db::Connection& other = seed->conn();
  ASSERT_TRUE(other.beginUnit());
  ASSERT_TRUE(other.exec("UPDATE Trans_pos_a SET AmountRejected = 1.25 WHERE Trans_type = 7 AND Trans_id = ? AND "
                         "Cashier_id = 2",
                         {sale})
                  .ok);
  bool keyed = false;
  std::atomic<bool> answered{false};
  std::thread paying([&] {
    keyed = t.key(*f, "G", "F11").ok();
    answered = true;
  });
  // Until the payment waits for the return's row (PostgreSQL shows it waiting), or a moment
  // (SQLite, whose waiting writer shows nowhere): the return commits while F11 is under way.
  if (GetParam() == db::Kind::Postgres) {
    const auto watch = database->connect();
    const bool waits = testlimits::WaitUntil([&] {
      return answered || watch->query("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                                      "datname = current_database()")
                                 .scalar()
                                 .AsInteger() > 0;
    });
    EXPECT_TRUE(waits && !answered) << "the payment did not wait for the return in progress";
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(answered) << "the payment did not wait for the return in progress";
  }
  ASSERT_TRUE(other.commit());
  paying.join();
  EXPECT_TRUE(keyed);
  EXPECT_EQ(at(2).lastMessage(), "Items of invoice " + std::to_string(sale) +
                                     " were returned elsewhere since it was shown here; what is due now is 2.10. Press "
                                     "Escape and pay again. Nothing was saved.");
  EXPECT_EQ(stored(sale, 2).Cash, Currency{});
  EXPECT_EQ(box(2), Currency{});
  // The credit was this test's own stand-in for the return: taken back for the books.
  seed->exec("UPDATE Trans_pos_a SET AmountRejected = 0 WHERE Trans_type = 7 AND Trans_id = ?", {sale});
  dismiss(t);
  ASSERT_TRUE(t.key(*f, "G", "Escape").ok());
  closeTill(2, *f);
  booksCheck.Expect();
}


// Two returns of one sale short paid (1.00 paid) saved at once at two terminals, T01 at
// terminal 1 and T02 at terminal 2: whichever saves second sees the first's credit, so the
// two credits pay off what is due and only the 1.00 paid comes back, once (each return read
// alone would take it as still due and give nothing back, leaving the sale 1.00 over). With
// an extra cost of 1.00 on the sale (a net of 4.35), the return that completes it credits
// the extra cost too, whichever commits first.
TEST_P(Settled, TwoReturnsOfOneSaleAtOnceSeeEachOther) {
  struct Case {
    const char* extra;  // the sale's extra cost ("" for none)
    Currency returned;  // by hand: what the two returns credit together
  } cases[] = {{"", C("3.35")}, {"1", C("4.35")}};
  // Terminal 2's box holds a paid sale's 3.35, so either terminal can pay the 1.00 back.
  TPosInvoice* f = nullptr;
  ASSERT_GT(ringUp(2, f), 0);
  ASSERT_TRUE(at(2).t->key(*f, "G", "F11").ok());
  closeTill(2, *f);
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.extra ? "with an extra cost" : "without an extra cost");
    const int sale = ringUp(1, f);
    ASSERT_GT(sale, 0);
    if (*c.extra) {
      ASSERT_TRUE(at(1).t->setText(*f, "xExtra_cost", c.extra).ok());
    }
    tender(1, *f, "1", "");
    dismiss(*at(1).t);
    closeTill(1, *f);
    ASSERT_EQ(stored(sale, 1).Net, c.returned);
    const Currency boxes = box(1) + box(2);
    TPOSReject* one = openReturn(1, sale, 1);
    TPOSReject* two = openReturn(2, sale, 1);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    Currency back1, back2;
    std::thread a([&] { back1 = returnRows(1, *one, {1}); });
    std::thread b([&] { back2 = returnRows(2, *two, {2}); });
    a.join();
    b.join();
    at(1).event([&] { one->Close(); });
    at(2).event([&] { two->Close(); });
    const pos::TSaleMoney m = stored(sale, 1);
    EXPECT_EQ(m.Returned, c.returned);
    EXPECT_EQ(m.Cash, Currency{});
    EXPECT_EQ(pos::SaleDue(m), Currency{});
    // The refunds as stored: each return's cash back, as its later restating left it.
    EXPECT_EQ(money("SELECT COALESCE(SUM(Amount_Cash), 0) FROM Trans_pos_a WHERE Trans_type = 8 AND Deleted = 0 AND "
                    "Rej_Trans_id = ?",
                    {sale}),
              C("1"));
    EXPECT_EQ(box(1) + box(2), boxes - C("1"));
    EXPECT_FALSE(listed(sale, 1));
    booksCheck.Expect();
  }
}

// More sales left due than a list holds (23, the list naming 20): the end of day and the
// till's opening name the newest and count the rest, so none goes unnamed, and a newer
// header without lines is neither named nor counted. The cure the end of day names holds for
// the sales past the list too.
TEST_P(Settled, SalesPastTheListsLimitAreCounted) {
  for (int id = 1; id <= 23; ++id) {
    seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
               "Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted) VALUES (1, 1, 7, ?, ?, 1.25, 1.25, 0, 0, 0, "
               "0, 0)",
               {id, yesterday});
    seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, "
               "Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a) VALUES "
               "(1, 7, ?, 1, 1, 'T01', 0, ?, 0, 1, 1, 1, 0, 1, 1.25, 0)",
               {id, yesterday});
  }
  // A header whose lines are gone (an older version's row) charges nothing whatever its
  // goods say: it is neither named nor counted.
  seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
             "Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted) VALUES (1, 1, 7, 24, ?, 1.25, 1.25, 0, 0, 0, "
             "0, 0)",
             {yesterday});
  ui::testing::TestSession& t = *at(1).t;
  TPOSBOXCheckOUT* day = nullptr;
  t.run([&] {
    OpenPOSBoxCheckOut();
    day = OpenDocumentScreen<TPOSBOXCheckOUT>();
  });
  ASSERT_NE(day, nullptr);
  const std::string named = day->UnpaidText();
  EXPECT_NE(named.find("invoice 23 of "), std::string::npos) << named;
  EXPECT_NE(named.find("invoice 4 of "), std::string::npos) << named;
  EXPECT_EQ(named.find("invoice 3 of "), std::string::npos) << named;
  EXPECT_NE(named.find("; and 3 more not paid. Pay them at the till or delete their lines."), std::string::npos) << named;
  at(1).event([&] { day->Close(); });
  t.clearMessages();
  TPosInvoice* f = till(1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->CurrentKey().Trans_id, 23);
  const std::string said = at(1).lastMessage();
  EXPECT_NE(said.find(" Also not paid at this till: invoice 22 of "), std::string::npos) << said;
  EXPECT_NE(said.find("; and 3 more not paid."), std::string::npos) << said;
  // Sale 1, past the list, is paid 0.25 by card: its lines are closed, so the end of day's
  // cure no longer asks for every sale's lines to be deleted.
  dismiss(t);
  ASSERT_TRUE(at(1).event([&] { f->GotoNumber(1); }));
  ASSERT_EQ(f->CurrentKey().Trans_id, 1);
  ASSERT_TRUE(t.setText(*f, "xAmount_Credit", "0.25").ok());
  ASSERT_TRUE(t.key(*f, "xAmount_Credit", "F12").ok());
  EXPECT_EQ(at(1).lastMessage(), "Invoice 1: paid 0.25 of 1.25, due 1.00. The sale stays not paid at this till until "
                                 "the rest is paid (Full Cash Payment [F11]).");
  closeTill(1, *f);
  t.run([&] {
    OpenPOSBoxCheckOut();
    day = OpenDocumentScreen<TPOSBOXCheckOUT>();
  });
  ASSERT_NE(day, nullptr);
  const std::string mixed = day->UnpaidText();
  EXPECT_NE(mixed.find("; and 3 more not paid. Pay them at the till; the lines of one nothing was paid for or returned "
                       "from may be deleted instead."),
            std::string::npos)
      << mixed;
  at(1).event([&] { day->Close(); });
  booksCheck.Expect();
}


// A sale on its till's screen while another terminal returns all of it: nothing is due any
// more, whatever the till read. F11 and F9 then read the sale as stored, take no money, say
// why and go on to the next sale, where the next scan lands; Print (F10 or its button) does
// the same after printing its receipt at the first press, with no warning of a sale not paid;
// New and Close leave it without asking (they asked to leave a sale "not paid"), and the till
// opens on a new sale.
TEST_P(Settled, ASaleReturnedElsewhereWhileShownIsDoneWith) {
  struct Case {
    const char* key;  // or the button clicked
    bool button;
    const char* said;  // "" for nothing
    bool prints;       // its receipt, at the first press
  } cases[] = {
      {"F11", false, "Invoice @ has nothing left to pay: its returns cover it. The next sale starts.", false},
      {"F9", false, "Invoice @ has nothing left to pay: its returns cover it. The next sale starts.", false},
      {"F10", false, "Invoice @ has nothing left to pay: its returns cover it. The next sale starts.", true},
      {"btnPrint", true, "Invoice @ has nothing left to pay: its returns cover it. The next sale starts.", true},
      {"btnAdd_db1", true, "", false},
      {"btnClose", true, "", false},
  };
  ui::testing::TestSession& t = *at(2).t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TPosInvoice* f = nullptr;
    const int sale = ringUp(2, f);
    ASSERT_GT(sale, 0);
    // The next line waits, as after every scan.
    ASSERT_TRUE(t.key(*f, "G", "F4").ok());
    ASSERT_EQ(f->Lines().State(), db::DatasetState::Insert);
    const Currency box2 = box(2);
    EXPECT_EQ(giveBack(1, sale, 2, {1, 2}), Currency{});
    t.clearMessages();
    receipts().clear();
    if (c.button) {
      ASSERT_TRUE(t.click(*f, c.key).ok());
    } else {
      ASSERT_TRUE(t.key(*f, "G", c.key).ok());
    }
    EXPECT_TRUE(t.openDialogs().empty() || *c.said) << "no question: " << at(2).lastMessage();
    std::string said = c.said;
    if (!said.empty()) said.replace(said.find('@'), 1, std::to_string(sale));
    EXPECT_EQ(at(2).lastMessage(), said);
    if (c.prints) {
      EXPECT_FALSE(f->WarningShown()) << "printed at the first press, without a warning";
    }
    // Nothing of the customer's money is held for it: nothing tendered, no change.
    EXPECT_EQ(receipts(), c.prints ? std::vector<std::string>{std::to_string(sale) + "|0.00|0.00"}
                                   : std::vector<std::string>{});
    dismiss(t);
    if (std::string(c.key) == "btnClose") {
      TPosInvoice* open = nullptr;
      t.run([&] { open = OpenDocumentScreen<TPosInvoice>(); });
      EXPECT_EQ(open, nullptr) << "closed without a question";
      f = till(2);
      ASSERT_NE(f, nullptr);
      EXPECT_TRUE(t.openDialogs().empty()) << at(2).lastMessage();
    }
    EXPECT_NE(f->CurrentKey().Trans_id, sale);
    const pos::TSaleMoney m = stored(sale, 2);
    EXPECT_EQ(m.Cash, Currency{});
    EXPECT_EQ(m.Returned, C("3.35"));
    EXPECT_EQ(box(2), box2);
    EXPECT_FALSE(listed(sale, 2));
    // The next scan lands in the next sale, paid and done with.
    ASSERT_TRUE(at(2).addLine(*f, "T02", "1", "2.10")) << at(2).lastMessage();
    EXPECT_NE(f->CurrentKey().Trans_id, sale);
    ASSERT_TRUE(t.key(*f, "G", "F11").ok());
    EXPECT_EQ(box(2), box2 + C("2.10"));
    closeTill(2, *f);
    booksCheck.Expect();
  }
}

// A sale on its till's screen while another terminal returns T01 of it: its lines are closed
// as if the till had read the return. The next scan and deleting T02 are refused naming
// what is due now, nothing is saved, and F11 takes that due.
TEST_P(Settled, ASaleReturnedInPartElsewhereWhileShownTakesNoMoreLines) {
  ui::testing::TestSession& t = *at(2).t;
  TPosInvoice* f = nullptr;
  const int sale = ringUp(2, f);
  ASSERT_GT(sale, 0);
  EXPECT_EQ(giveBack(1, sale, 2, {1}), Currency{});
  const std::string refused = "Items of invoice " + std::to_string(sale) +
                              " were returned elsewhere since it was shown here, so its lines no longer change; what "
                              "is due now is 2.10 (Full Cash Payment [F11]). Nothing was saved.";
  t.clearMessages();
  EXPECT_FALSE(at(2).addLine(*f, "T02", "1", "2.10"));
  EXPECT_EQ(at(2).lastMessage(), refused);
  dismiss(t);
  ASSERT_TRUE(t.key(*f, "G", "Escape").ok());
  // T02, the second saved line.
  ASSERT_TRUE(at(2).event([&] {
    f->Lines().First();
    f->Lines().Next();
  }));
  ASSERT_EQ(f->Lines().FieldByName("Item_id").AsString(), "T02");
  EXPECT_TRUE(t.key(*f, "G", "Delete", false, true).ok());
  ASSERT_TRUE(t.answerLast(ui::mrYes).ok());  // "This record will be deleted"
  EXPECT_EQ(at(2).lastMessage(), refused);
  dismiss(t);
  pos::TSaleMoney m = stored(sale, 2);
  EXPECT_EQ(m.Net, C("3.35"));
  EXPECT_EQ(pos::SaleDue(m), C("2.10"));
  EXPECT_EQ(money("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = ? AND Deleted = 0", {sale}),
            C("2"));
  ASSERT_TRUE(t.key(*f, "G", "F11").ok());
  EXPECT_TRUE(t.messages().empty()) << at(2).lastMessage();
  m = stored(sale, 2);
  EXPECT_EQ(m.Cash, C("2.10"));
  EXPECT_EQ(pos::SaleDue(m), Currency{});
  EXPECT_EQ(box(2), C("2.10"));
  closeTill(2, *f);
  booksCheck.Expect();
}



}  // namespace


// A sale whose lines charge nothing but which carries an extra cost (a delivery at 2.00 for
// T01 given away) charges its extra cost: it is due until paid, named at its till's opening,
// its end of day and its list, and F11 takes the 2.00 into today's box (the till said it
// charged nothing and took nothing, and named it nowhere).
TEST_P(Settled, ASaleChargingOnlyItsExtraCostIsDueUntilPaid) {
  ui::testing::TestSession& t = *at(1).t;
  TPosInvoice* f = till(1);
  ASSERT_NE(f, nullptr);
  dismiss(t);
  const int sale = f->CurrentKey().Trans_id;
  ASSERT_TRUE(at(1).addLine(*f, "T01", "1", "0")) << at(1).lastMessage();
  ASSERT_TRUE(t.setText(*f, "xExtra_cost", "2").ok());
  ASSERT_TRUE(t.key(*f, "xExtra_cost", "F12").ok());
  EXPECT_TRUE(t.messages().empty()) << at(1).lastMessage();
  const pos::TSaleMoney m = stored(sale, 1);
  EXPECT_EQ(m.Goods, Currency{});
  EXPECT_EQ(m.Net, C("2"));
  EXPECT_EQ(pos::SaleDue(m), C("2"));
  EXPECT_FALSE(pos::SalePaid(m));
  bool going = false;
  t.run([&] { going = f->SaleInProgress(); });
  EXPECT_TRUE(going) << "New and Close ask before leaving it";
  EXPECT_TRUE(f->findComponent("Lpaied")->Visible) << "named \"Not paid\"";
  closeTill(1, *f);
  EXPECT_TRUE(listed(sale, 1));
  EXPECT_TRUE(namedAtEndOfDay(sale, 1));
  EXPECT_TRUE(opensOn(sale, 1, "It is shown so that it is paid (Full Cash Payment [F11]) or its lines deleted;", 0));
  // Opened on it again, F11 takes the 2.00.
  const Currency box1 = box(1), today1 = cashOfDay(1, today);
  f = till(1);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->CurrentKey().Trans_id, sale);
  dismiss(t);
  ASSERT_TRUE(t.key(*f, "G", "F11").ok());
  EXPECT_TRUE(t.messages().empty()) << at(1).lastMessage();
  EXPECT_NE(f->CurrentKey().Trans_id, sale) << "paid: the next sale";
  EXPECT_EQ(box(1) - box1, C("2"));
  EXPECT_EQ(cashOfDay(1, today) - today1, C("2"));
  const pos::TSaleMoney paid = stored(sale, 1);
  EXPECT_EQ(paid.Cash, C("2"));
  EXPECT_TRUE(pos::SalePaid(paid));
  EXPECT_FALSE(listed(sale, 1));
  EXPECT_FALSE(namedAtEndOfDay(sale, 1));
  // An extra cost typed on a sale of lines at 0 and F11 pressed at once: the 1.50 is saved
  // and taken in one press.
  const int next = f->CurrentKey().Trans_id;
  ASSERT_TRUE(at(1).addLine(*f, "T01", "1", "0")) << at(1).lastMessage();
  ASSERT_TRUE(t.setText(*f, "xExtra_cost", "1.5").ok());
  ASSERT_TRUE(t.key(*f, "xExtra_cost", "F11").ok());
  EXPECT_TRUE(t.messages().empty()) << at(1).lastMessage();
  EXPECT_NE(f->CurrentKey().Trans_id, next) << "paid: the next sale";
  const pos::TSaleMoney quick = stored(next, 1);
  EXPECT_EQ(quick.Net, C("1.5"));
  EXPECT_EQ(quick.Cash, C("1.5"));
  EXPECT_EQ(box(1) - box1, C("3.5"));
  EXPECT_EQ(cashOfDay(1, today) - today1, C("3.5"));
  EXPECT_FALSE(listed(next, 1));
  closeTill(1, *f);
  EXPECT_FALSE(opensOn(sale, 1));
  booksCheck.Expect();
}

INSTANTIATE_TEST_SUITE_P(Engines, Settled, testing::Values(db::Kind::Sqlite, db::Kind::Postgres),
                         [](const auto& info) { return info.param == db::Kind::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace docstest
