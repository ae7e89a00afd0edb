// A sales offer that holds a kit becomes a sales invoice as a kit sold on the invoice does:
// one line of the kit whose parts leave their own batches, first to expire first, kept with
// the line, costed on those batches, printed as the kit's own line; a return of the line or
// the invoice's deletion brings the parts back where they left. A part the store holds too
// little of refuses the conversion by name, in the session's language. Figures worked by
// hand; every test ends with the books check.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "PharmacyTest.h"
#include "foundation/routines/Dates.h"
#include "frame/dialogs/InvoicePickers.h"
#include "platform/ui/Form.h"
#include "reports/kit/ReportKit.h"
#include "reports/prints/DocumentPrints.h"
#include "sales/OfferPost.h"
#include "sales/SalesOffer.h"
#include "sales/SalesReject.h"

namespace docstest {
namespace {

// G, a gauze roll kept without batches (30 in store, last cost 1.50); D, an antiseptic
// kept in batches: 8102 expiring 2027-11-30 holds 2 bought at 3.00, 8101 expiring
// 2028-01-31 holds 40 bought at 5.00; F, a first-aid kit of 2 rolls and 1 antiseptic. No
// VAT. Store 1, customer 1.
class KitOfferTest : public PharmacyTest {
 protected:
  void SetUp() override {
    PharmacyTest::SetUp();
    if (!ready()) return;
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece')");
    seed->firstAidKit();
    seed->exec("UPDATE Items SET Has_VAT = 0");
    seed->stockRow(1, "G", 0, 0, "30", "0");
    seed->stockRow(1, "D", 8102, 20271130, "2", "0");
    seed->stockRow(1, "D", 8101, 20280131, "40", "0");
    seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
               "('D', 1, 8102, 20271130, 3, 7), ('D', 1, 8101, 20280131, 5, 7)");
    today = TodayIntDate();
    seed->ledger(1, "G", today / 100, "0", "30", "0", "30");
    seed->ledger(1, "D", today / 100, "0", "42", "0", "42");
    startSession();
  }

  struct TOfferLine {
    const char* item;
    const char* qty;
    const char* price;
  };
  // An offer of customer 1 with the lines typed into its grid, saved and closed; its number.
  int offer(const std::vector<TOfferLine>& lines) {
    TOfferEdit* f = one->open<TOfferEdit>(true);
    if (!f) return 0;
    EXPECT_TRUE(one->event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      f->Header().FieldByName("Cust_id").setAsInteger(1);
      f->Header().Post();
    })) << one->lastMessage();
    for (const TOfferLine& l : lines) EXPECT_TRUE(one->addLine(*f, l.item, l.qty, l.price)) << one->lastMessage();
    const int id = f->CurrentKey().Trans_id;
    closeAndSayNo(*f);
    return id;
  }
  // The offer converted with a new book id; the invoice's number (0 when refused).
  int convert(int id) {
    const int before = lastInvoice();
    one->event([&] {
      auto& post = ui::FormInstance<TSalesPost>();
      post.OpenLists();
      post.Convert(1, id, std::to_string(++book));
    });
    const int after = lastInvoice();
    return after == before ? 0 : after;
  }
  int lastInvoice() { return count("SELECT COALESCE(MAX(Trans_ID), 0) FROM Trans_a WHERE Trans_type = 7"); }
  // Each stock row of the parts as "item batch in out".
  std::string shelves() {
    std::string out;
    for (const auto& r : one->s.conn()
                             .query("SELECT Item_id, Batch_id, Qty_in, Qty_out, Qty_book FROM Items_stock "
                                    "WHERE Store_id = 1 ORDER BY Item_id, Batch_id")
                             .rows)
      out += r[0].AsString() + " " + r[1].AsString() + " " + r[2].AsCurrency().toString() + " " +
             r[3].AsCurrency().toString() + " " + r[4].AsCurrency().toString() + " | ";
    return out;
  }
  // What the lines of a document recorded of the kit's parts, as "row item batch expiry
  // kits in out back cost".
  std::string kitParts(int type, int id) {
    std::string out;
    for (const auto& r : one->s.conn()
                             .query("SELECT Row_id, Item_id, Batch_id, Exp_date, Kit_qty, Qty_in, Qty_out, Qty_back, "
                                    "Cost FROM Trans_kit_parts WHERE Till = 0 AND Store_id = 1 AND Trans_type = ? AND "
                                    "Trans_id = ? ORDER BY Row_id, Item_id, Batch_id",
                                    {type, id})
                             .rows) {
      out += r[0].AsString() + " " + r[1].AsString() + " " + r[2].AsString() + " " + r[3].AsString();
      for (int i = 4; i <= 8; ++i) out += " " + r[i].AsCurrency().toString();
      out += " | ";
    }
    return out;
  }
  // A return of qty of invoice line `row` on the sales return screen, picked from the
  // invoice's lines.
  bool returnLine(int invoice, int row, const std::string& qty) {
    TSalesReject* f = one->open<TSalesReject>(true);
    if (!f) return false;
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      f->CheckTypedInvoice(invoice);
      f->Header().Post();
    });
    if (!one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok()) return false;
    TSalesSelectItem* p = nullptr;
    for (ui::Form* x : one->t->session().forms())
      if (auto* i = dynamic_cast<TSalesSelectItem*>(x); i && !i->closed()) p = i;
    if (!p || !p->Rows()) return false;
    int at = 0;
    for (p->Rows()->First(); !p->Rows()->Eof(); p->Rows()->Next(), ++at)
      if (p->Rows()->FieldByName("Row_id").AsInteger() == row) break;
    one->t->event(*p, "G", "gridrow", "{\"row\":" + std::to_string(at) + "}");
    if (!one->t->click(*p, "btnOk").ok()) return false;
    const int r = f->Lines().RecNo() - 1;
    for (const auto& [field, value] : {std::pair<std::string, std::string>{"Qty", qty}, {"Bonus_Qty", "0"}})
      one->t->event(*f, "G", "gridedit",
                    "{\"row\":" + std::to_string(r) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    one->t->event(*f, "G", "gridpost");
    const bool ok = one->t->messages().size() == shown && !f->Lines().IsEditing();
    closeAndSayNo(*f);
    return ok;
  }
  // The invoice deleted on the sales invoice screen.
  bool deleteInvoice(int invoice) {
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    if (!f || !one->event([&] { f->GotoKey({1, 7, invoice}); }) || f->CurrentKey().Trans_id != invoice) return false;
    const std::size_t shown = errors();
    one->event([&] { f->DeleteDocument(); });
    const bool ok = one->t->answerLast(ui::mrYes).ok() && errors() == shown;
    closeAndSayNo(*f);
    return ok;
  }

  // A session of the prints on this test's database.
  reportkit::SessionOptions printing() const {
    const stocktest::TestDatabase* d = database.get();
    return {.store = 1, .connect = [d] { return d->connect(); }};
  }

  int today = 0;
  int book = 500;
};

// The offer: 2 kits at 12, 1 antiseptic at 7, 1 kit at 12. Its first kit line takes 4 rolls
// and the 2 antiseptics of 8102 (sooner to expire), so the plain antiseptic and the last kit
// take theirs from 8101. Kit line 1 costs 4 x 1.50 + 2 x 3.00 = 12.00 and earns
// 24.00 - 12.00 = 12.00; the antiseptic earns 7.00 - 5.00 = 2.00; kit line 3 costs
// 2 x 1.50 + 5.00 = 8.00 and earns 4.00. The invoice is 24 + 7 + 12 = 43.00. Rolls out
// 6, antiseptic out 2 + 2. Then the kits come back, by either way: the invoice deleted puts
// back every part where it was; the two kits of line 1 returned bring their 4 rolls and
// the 2 antiseptics into 8102, the batch they left, at 3.00. The invoice's print lists the
// three lines as sold, 24.00, 7.00 and 12.00, and its 43.00.
TEST_P(KitOfferTest, AKitOfAnOfferLeavesItsPartsBatchesAndComesBackWhereItLeft) {
  struct TWay {
    const char* name;
    std::function<bool(int invoice)> undo;
    const char* shelves;   // after the undo
    const char* invoice;   // the invoice's kit-part rows after the undo
    const char* returned;  // the return's own
  };
  const std::vector<TWay> ways = {
      {"invoice deleted", [&](int invoice) { return deleteInvoice(invoice); },
       "D 8101 40 0 0 | D 8102 2 0 0 | G 0 30 0 0 | ", "", ""},
      {"kit line returned", [&](int invoice) { return returnLine(invoice, 1, "2"); },
       "D 8101 40 2 0 | D 8102 4 2 0 | G 0 34 6 0 | ",
       "1 D 8102 20271130 2 0 2 2 3 | 1 G 0 0 2 0 4 4 1.5 | 3 D 8101 20280131 1 0 1 0 5 | 3 G 0 0 1 0 2 0 1.5 | ",
       "1 D 8102 20271130 2 2 0 0 3 | 1 G 0 0 2 4 0 0 1.5 | "},
  };
  for (const TWay& w : ways) {
    SCOPED_TRACE(w.name);
    const int id = offer({{"F", "2", "12"}, {"D", "1", "7"}, {"F", "1", "12"}});
    ASSERT_GT(id, 0);
    const int invoice = convert(id);
    ASSERT_GT(invoice, 0) << one->lastMessage();

    // One invoice line per kit line, of batch 0 and expiry 0, its parts' cost.
    expectMoneyRows("SELECT Row_id, Qty, Qty_out, Batch_id, Exp_date, Price, Cost, Profit FROM Trans_b WHERE "
                    "Trans_type = 7 AND Trans_id = ? ORDER BY Row_id",
                    {invoice},
                    {{"1", "2", "2", "0", "0", "12", "12", "12"},
                     {"2", "1", "1", "8101", "20280131", "7", "7", "2"},
                     {"3", "1", "1", "0", "0", "12", "12", "4"}});
    EXPECT_EQ(one->scalar("SELECT Item_id FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ? AND Row_id = 3",
                          {invoice}).AsString(), "F");
    EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {invoice}), C("43"));
    EXPECT_EQ(shelves(), "D 8101 40 2 0 | D 8102 2 2 0 | G 0 30 6 0 | ");
    EXPECT_EQ(kitParts(7, invoice),
              "1 D 8102 20271130 2 0 2 0 3 | 1 G 0 0 2 0 4 0 1.5 | "
              "3 D 8101 20280131 1 0 1 0 5 | 3 G 0 0 1 0 2 0 1.5 | ");
    EXPECT_EQ(seed->ledgerRows(1, "G"), (std::vector<stocktest::LedgerRow>{{today / 100, C("0"), C("30"), C("6"), C("24")}}));
    EXPECT_EQ(seed->ledgerRows(1, "D"), (std::vector<stocktest::LedgerRow>{{today / 100, C("0"), C("42"), C("4"), C("38")}}));
    EXPECT_TRUE(seed->ledgerRows(1, "F").empty()) << "a kit keeps no ledger of its own";
    {
      // Printed: each kit line once, by its own name, unit, quantity, price and amount, no
      // line of its parts; the totals 43.00.
      reportkit::ReportSession s(printing());
      ASSERT_TRUE(s.available());
      const reportkit::ReportRun run = reportkit::RunPrint(s, [&] { PrintRep422({1, invoice}); });
      ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
      std::string printed;
      std::istringstream words(run.text);
      for (std::string word; words >> word;) printed += word + " ";
      for (const char* line :
           {"Amount F First aid kit Piece 2 0 12.00 0.00 12.00 24.00 D Antiseptic Piece 1 0 7.00 0.00 7.00 7.00 "
            "F First aid kit Piece 1 0 12.00 0.00 12.00 12.00 User : Items total 43.00 ",
            " Net 43.00 Paid 0.00 Due 43.00 "})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << run.text;
    }
    booksCheck.Expect();

    ASSERT_TRUE(w.undo(invoice)) << one->lastMessage();
    EXPECT_EQ(shelves(), w.shelves);
    EXPECT_EQ(kitParts(7, invoice), w.invoice);
    EXPECT_EQ(kitParts(8, count("SELECT COALESCE(MAX(Trans_ID), 0) FROM Trans_a WHERE Trans_type = 8")), w.returned);
    booksCheck.Expect();
  }
}

// A part short refuses the conversion before its book id is asked, naming the part, its unit,
// what the kit needs and what the store holds, in the session's language: 16 kits need 32
// rolls of 30; 41 antiseptics on a line before 2 kits leave 1 of 42 for the kits' 2. The
// conversion itself refuses the same way, and nothing is written.
TEST_P(KitOfferTest, APartShortRefusesTheConversionByName) {
  struct TCase {
    std::vector<TOfferLine> lines;
    const char* english;
    const char* arabic;
  };
  const std::vector<TCase> cases = {
      {{{"F", "16", "12"}},
       "Not enough of part (G - Gauze roll) of kit (F) in this store: the kit needs 32 Piece and the store holds 30 "
       "Piece.",
       "لا يكفي رصيد المكوّن (G - شاش) من الطقم (F) في هذا المستودع: يحتاج الطقم 32 قطعة وفي المستودع 30 قطعة."},
      {{{"D", "41", "7"}, {"F", "2", "12"}},
       "Not enough of part (D - Antiseptic) of kit (F) in this store: the kit needs 2 Piece and the store holds 1 "
       "Piece.",
       "لا يكفي رصيد المكوّن (D - مطهر) من الطقم (F) في هذا المستودع: يحتاج الطقم 2 قطعة وفي المستودع 1 قطعة."},
  };
  for (const TCase& c : cases) {
    const int id = offer(c.lines);
    ASSERT_GT(id, 0);
    const std::string before = seed->everything();
    for (const bool arabic : {false, true}) {
      SCOPED_TRACE(std::string(c.english) + (arabic ? " (Arabic)" : ""));
      one->module->RTL = arabic;
      one->t->session().setRtl(arabic);
      const std::size_t dialogs = one->t->dialogs().size();
      one->event([&] {
        auto& post = ui::FormInstance<TSalesPost>();
        post.OpenLists();
        post.Show();
        post.ConvertCurrent();
      });
      one->t->answerLast(ui::mrYes);
      EXPECT_EQ(one->lastMessage(), arabic ? c.arabic : c.english);
      EXPECT_EQ(one->t->dialogs().size(), dialogs + 2) << "the question and the refusal; no book id is asked";
      EXPECT_EQ(convert(id), 0);
      EXPECT_EQ(one->lastMessage(), arabic ? c.arabic : c.english);
      one->event([&] { ui::FormInstance<TSalesPost>().Close(); });
    }
    EXPECT_EQ(seed->everything(), before) << "nothing moved";
    EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_kit_parts"), 0);
    // The next case's offer is the only one open.
    seed->exec("UPDATE Offers_a SET Deleted = 1 WHERE Trans_id = ?", {id});
  }
  one->module->RTL = false;
  one->t->session().setRtl(false);
}

DOCUMENT_ENGINES(KitOfferTest);

}  // namespace
}  // namespace docstest
