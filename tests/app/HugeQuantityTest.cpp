// A barcode scanned into a line's quantity, or any number whose line total no amount can
// hold, on the till, the sales invoice and the purchase invoice, on both engines: refused
// at the quantity's cell naming it, the typing kept in the cell, nothing stored, and the
// screen goes on to take the quantity meant and save the line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PharmacyTest.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "pos/PosInvoice.h"
#include "purchasing/PurchaseInvoice.h"
#include "sales/SalesInvoice.h"

namespace docstest {
namespace {

class HugeQuantityTest : public PharmacyTest {
 protected:
  void SetUp() override {
    PharmacyTest::SetUp();
    if (!ready()) return;
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'شريط', 'Strip')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "1.25", "1.45");
    seed->stockRow(1, "A", 0, 0, "100", "0");
    startSession();
  }
  // The open message boxes answered, as the user's OK does.
  void answerAll() {
    for (int i = 0; i < 5 && !one->t->openDialogs().empty(); ++i) one->t->answerLast(ui::mrOk);
    one->t->clearMessages();
  }
};

TEST_P(HugeQuantityTest, AQuantityWhoseFiguresPassWhatIsKeptIsRefusedAtItsCellAndTheScreenGoesOn) {
  struct Case {
    const char* name;
    std::function<TDocumentScreen*(DocSession&)> open;
    std::function<void(TDocumentScreen&)> header;
    const char* lines;   // the stored lines of the document
    const char* stored;  // its stored net, by its number
    const char* price = "Price";  // the column of what the line charges a unit
    const char* unit = "1.45";    // typed there
    const char* net = "4.35";     // 3 x the unit, by hand
  } cases[] = {
      {"till",
       [](DocSession& s) -> TDocumentScreen* {
         TPosInvoice* f = nullptr;
         s.t->run([&] {
           OpenPosInvoice();
           f = OpenDocumentScreen<TPosInvoice>();
         });
         return f;
       },
       [](TDocumentScreen&) {}, "Trans_pos_b", "SELECT Net_cost FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = "},
      {"sales invoice", [](DocSession& s) -> TDocumentScreen* { return s.open<TSalesInvoice>(true); },
       [](TDocumentScreen& f) { f.Header().FieldByName("Cust_id").setAsInteger(1); }, "Trans_b",
       "SELECT Net_cost FROM Trans_a WHERE Store_id = 1 AND Trans_type = 7 AND Trans_id = "},
      {"purchase invoice", [](DocSession& s) -> TDocumentScreen* { return s.open<TPurchaseInvoice>(true); },
       [](TDocumentScreen& f) {
         auto& p = static_cast<TPurchaseInvoice&>(f);
         p.VendorCodeBox().Text = "V100";
         p.ResolveVendorCode();
       },
       "Trans_b", "SELECT Net_cost FROM Trans_a WHERE Store_id = 1 AND Trans_type = 5 AND Trans_id = ", "Cost", "1.25",
       "3.75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDocumentScreen* f = c.open(*one);
    ASSERT_NE(f, nullptr) << one->lastMessage();
    ASSERT_TRUE(one->event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      c.header(*f);
      f->Header().Post();
    })) << one->lastMessage();
    const std::string everything = seed->everything();
    const int lines = count(std::string("SELECT COUNT(*) FROM ") + c.lines);
    ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
    const int row = f->Lines().RecNo() - 1;
    auto type = [&](const char* field, const std::string& value) {
      one->t->event(*f, "G", "gridedit",
                    "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    };
    type("Item_id", "A");
    type("Qty", "1");
    type(c.price, c.unit);
    ASSERT_TRUE(f->Lines().IsEditing()) << one->lastMessage();
    const ui::GridColumn* qty = f->Grid().column("Qty");
    ASSERT_NE(qty, nullptr);
    // A barcode (its line total 9,121,950,000,024.65, past every amount) and a number past
    // anything a quantity holds.
    for (const std::string typed : {"6291000000017", "12345678901234567890"}) {
      SCOPED_TRACE(typed);
      answerAll();
      type("Qty", typed);
      ASSERT_EQ(one->t->messages().size(), 1u) << "one message: " << ::testing::PrintToString(one->t->messages());
      const std::string said = one->lastMessage();
      EXPECT_EQ(said.rfind("Qty: ", 0), 0u) << said;
      EXPECT_NE(said.find("('" + typed + "')"), std::string::npos) << said;
      EXPECT_EQ(f->Grid().cellText(row, *qty), typed) << "the typing stays in the cell";
      EXPECT_EQ(f->Lines().FieldByName("Qty").AsCurrency(), C("1")) << "the line keeps its quantity";
      EXPECT_EQ(f->Lines().FieldByName(c.price).AsCurrency(), C(c.unit));
      EXPECT_EQ(f->Grid().SelectedField, "Qty") << "the cell keeps the keyboard";
      // A save of the line as it stands names the refused cell and stores nothing.
      answerAll();
      one->t->event(*f, "G", "gridpost");
      EXPECT_TRUE(f->Lines().IsEditing());
      EXPECT_NE(one->lastMessage().find("Qty still shows '" + typed + "'"), std::string::npos) << one->lastMessage();
      EXPECT_EQ(seed->everything(), everything) << "nothing stored";
    }
    // The screen goes on: the quantity meant is taken and the line saved at 3 units (4.35 at
    // 1.45 a strip sold, 3.75 at 1.25 bought).
    answerAll();
    type("Qty", "3");
    one->t->event(*f, "G", "gridpost");
    EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
    EXPECT_FALSE(f->Lines().FieldByName("Item_id").AsString() == "A" && f->Lines().IsEditing()) << "saved";
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + c.lines), lines + 1);
    EXPECT_EQ(money(std::string("SELECT MAX(Qty) FROM ") + c.lines), C("3"));
    EXPECT_EQ(money(c.stored + std::to_string(f->CurrentKey().Trans_id)), C(c.net));
    one->event([&] {
      if (f->Lines().IsEditing()) f->Lines().Cancel();
      f->Close();
    });
    for (int i = 0; i < 5 && !one->t->openDialogs().empty(); ++i) one->t->answerLast(ui::mrNo);
  }
}

DOCUMENT_ENGINES(HugeQuantityTest);

}  // namespace
}  // namespace docstest
