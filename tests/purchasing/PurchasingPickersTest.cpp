// The purchase-invoice picker, the vendor bill search and the document lines viewer.
#include <gtest/gtest.h>

#include "frame/dialogs/CalendarForm.h"
#include "frame/documents/DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "purchasing/InvoiceDetails.h"
#include "purchasing/VendorBillSearch.h"
#include "purchasing/VendorInvoicePicker.h"

namespace docstest {
namespace {

// Drives the purchasing pickers and the lines viewer through a headless session. Each fixture
// seeds rows through seed, opens a screen inside one->event, finds the open form with OpenForm and
// reads its dataset with Numbers. Answers come back through the callback given when the screen is
// opened, so a test closes the form with a key or a button before it reads them. BillSearch also
// shares the current form, a held vendor pick and the collected answers between SetUp and its
// tests.
template <class F>
F* OpenForm(DocSession& d) {
  // A closed form can still be in the session's list, so it is passed over; a test that opens the
  // same screen twice then gets the second one.
  for (ui::Form* f : d.t->session().forms())
    if (auto* x = dynamic_cast<F*>(f); x && !x->closed()) return x;
  return nullptr;
}

// Walks the whole dataset and leaves its cursor at the end, so a test that reads a field
// afterwards calls Locate first. The numbers keep the dataset's order, and a null dataset gives an
// empty list.
std::vector<int> Numbers(db::Dataset* ds, const char* field = "Trans_id") {
  std::vector<int> out;
  if (!ds) return out;
  for (ds->First(); !ds->Eof(); ds->Next()) out.push_back(static_cast<int>(ds->FieldByName(field).AsInteger()));
  return out;
}

// ---------------------------------------------------------------------------------------

class InvoicePicker : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the seeding
    // below would still run.
    if (IsSkipped()) return;
    // Invoice 4 is inserted before 1 so that the expected ascending order cannot come from the
    // insertion order. Number 2 is the only postponed row and also the only one of store 2, 3 is
    // flagged deleted, 5 belongs to vendor 8 and 6 has another type.
    seed->exec(
        "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Net_cost, Amount, Postponed, "
        "Deleted) VALUES "
        "(1, 5, 4, 20240104, 7, 50, 50, 0, 0), (1, 5, 1, 20240101, 7, 1000, 400, 0, 0), "
        "(2, 5, 2, 0, 7, 80, 0, 1, 0), (1, 5, 3, 20240103, 7, 90, 0, 0, 1), (1, 5, 5, 20240105, 8, 10, 0, 0, 0), "
        "(1, 6, 6, 20240106, 7, 5, 0, 0, 0)");
  }
  // The callback runs when the form closes, after show has returned, and it holds the two pointers
  // by value. What they point to must therefore outlive the form; either may be null when the test
  // does not need it.
  TUniFormVendorInvoice* show(const std::string& criteria, int* result = nullptr, int* chosen = nullptr) {
    one->event([&] {
      ShowSelectVendorInvoice(
          [result, chosen](TUniFormVendorInvoice& f, int r) {
            if (result) *result = r;
            if (chosen) *chosen = f.SelTrans_id;
          },
          criteria);
    });
    return OpenForm<TUniFormVendorInvoice>(*one);
  }
};

TEST_P(InvoicePicker, WithAVendorEveryInvoiceOfHisWithoutOnlyThoseNotPostponed) {
  TUniFormVendorInvoice* f = show("Vendor_id=7");
  ASSERT_NE(f, nullptr);
  // Postponed invoice 2 and deleted invoice 3 are both listed once a vendor is given; 6 is left
  // out for its type.
  EXPECT_EQ(Numbers(f->Rows()), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_TRUE(f->Rows()->Locate("Trans_id", db::Value(1)));
  // Due is the net cost less the amount paid: 1000 - 400 = 600.
  EXPECT_EQ(f->Rows()->FieldByName("Due").AsCurrency(), C("600"));
  ASSERT_TRUE(f->Rows()->Locate("Trans_id", db::Value(2)));
  EXPECT_EQ(f->Rows()->FieldByName("TransDate").AsString(), "") << "an invoice dated 0 shows no date";
  // The first picker has to be closed here, or OpenForm would return it again for the next show.
  ASSERT_TRUE(one->t->click(*f, "btnCancel").ok());

  f = show("");
  ASSERT_NE(f, nullptr);
  // Without a criterion vendor 8's invoice 5 comes in and postponed invoice 2 drops out.
  EXPECT_EQ(Numbers(f->Rows()), (std::vector<int>{1, 3, 4, 5}));
}

TEST_P(InvoicePicker, ChoosingAnswersTheNumberAndAnEmptyListZero) {
  int result = 0, chosen = -1;
  TUniFormVendorInvoice* f = show("Vendor_id=8", &result, &chosen);
  ASSERT_NE(f, nullptr);
  // Enter on a grid row accepts it as btnOk would; row 0 is invoice 5, the only one of vendor 8.
  ASSERT_TRUE(one->t->event(*f, "G", "keydown", R"({"key":"Enter","row":0})").ok());
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(chosen, 5);

  // Vendor 9 has no invoices: the form still opens, with an error message over it. OK then answers
  // mrOk with number 0, so a caller has to test the number and not the result alone.
  f = show("Vendor_id=9", &result, &chosen);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(one->t->lastDialog().kind, "error");
  EXPECT_EQ(one->lastMessage(), "No records.");
  ASSERT_TRUE(one->t->click(*f, "btnOk").ok());
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(chosen, 0);
}

DOCUMENT_SQLITE(InvoicePicker);

// ---------------------------------------------------------------------------------------

class BillSearch : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (IsSkipped()) return;
    // Vendor 0 is a real vendor here, which is why the search uses -1 and not 0 for no vendor
    // chosen.
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES "
               "(0, 'V0', 'مورد عام', 'General vendor'), (7, 'V7', 'مورد سبعة', 'Vendor seven')");
    // Documents 1 and 5 carry the same vendor invoice number, 555, but 5 is in store 2 and must
    // not be found. Rows 4 and 6, with vendor -1 and NULL, share the date of 1 and 3, so a search
    // by date alone has to leave them out.
    seed->exec(
        "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Net_cost, Amount, "
        "Vendor_Inv_ID) VALUES "
        "(1, 5, 1, 20240301, 7, 100, 30, 555), (1, 6, 2, 20240302, 7, 20, 0, NULL), (1, 5, 3, 20240301, 0, 40, 0, 0), "
        "(1, 8, 4, 20240301, -1, 12, 0, NULL), (2, 5, 5, 20240301, 7, 9, 0, 555), (1, 7, 6, 20240301, NULL, 15, 0, 0)");
    // The vendors' picker, as the vendors' screens install it: here it answers vendor 7.
    SetBillSearchVendorPicker([this](std::function<void(int)> onPicked) { pending = std::move(onPicked); });
    one->event([&] { ShowSearchVendorInvoice([this](TSelectVendorInvoice& f, int r) { answers.emplace_back(r, f.SelTrans_id); }, ""); });
    f = OpenForm<TSelectVendorInvoice>(*one);
    // A fatal failure in SetUp keeps the test body from running, so the tests use f without
    // checking it again.
    ASSERT_NE(f, nullptr);
  }
  void TearDown() override {
    // The installed picker captures this fixture, so it is taken out before the fixture is
    // destroyed; left in place it would point to a dead object.
    SetBillSearchVendorPicker({});
    DocumentTest::TearDown();
  }
  std::vector<int> listed() { return Numbers(f->List()); }
  // Not owned here; a test that opens the search again must point it at the new form, since
  // listed() reads through it.
  TSelectVendorInvoice* f = nullptr;
  // The vendor picker only stores its callback, so the test decides when the pick arrives, as it
  // would after a user's choice.
  std::function<void(int)> pending;
  // One pair of modal result and chosen number for each search closed, in closing order.
  std::vector<std::pair<int, int>> answers;
};

TEST_P(BillSearch, NothingUntilACriterionIsGiven) {
  // Neither the sales return (vendor -1) nor the sale (no vendor) is a vendor's bill.
  EXPECT_EQ(f->FilterText(), "");
  EXPECT_TRUE(listed().empty());
}

TEST_P(BillSearch, VendorPickedThenClearedWithDelete) {
  // A space typed in the code box calls for the vendor picker, which fills pending.
  ASSERT_TRUE(one->t->key(*f, "edVendorCode", " ").ok());
  // Calling an empty std::function throws, so the test stops here if the picker was not asked.
  ASSERT_TRUE(pending);
  one->event([&] { pending(7); });
  EXPECT_EQ(one->t->comp<ui::Edit>(*f, "edVendorCode").Text, "V7");
  EXPECT_EQ(one->t->comp<ui::Edit>(*f, "edVendorName").Text, "Vendor seven");
  EXPECT_EQ(listed(), (std::vector<int>{1, 2})) << "every type of the current store, not store 2's";
  ASSERT_TRUE(f->List()->Locate("Trans_id", db::Value(1)));
  // 100 net less 30 paid leaves 70.
  EXPECT_EQ(f->List()->FieldByName("Due").AsCurrency(), C("70"));

  ASSERT_TRUE(one->t->key(*f, "edVendorCode", "Delete").ok());
  // Delete must lead to -1; 0 would filter on the general vendor instead of emptying the list.
  EXPECT_EQ(f->VendorNo(), -1);
  EXPECT_EQ(one->t->comp<ui::Edit>(*f, "edVendorCode").Text, "");
  EXPECT_TRUE(listed().empty());
}

TEST_P(BillSearch, TheGeneralVendorDateAndVendorInvoiceNumber) {
  struct Case {
    const char* what;
    std::function<void()> set;
    std::vector<int> rows;
  };
  // The steps build on one another, each changing one criterion and keeping the rest, so their
  // order matters. Vendor 0 gives 3 and adding the date keeps 3; dropping the vendor leaves the
  // date alone with 1 and 3. The same day passed as a Hijri number finds the same rows, 555
  // narrows them to 1, and clearing the date still leaves 1 by its invoice number.
  const std::vector<Case> cases = {
      {"general vendor", [&] { f->SetVendor(0); }, {3}},
      {"general vendor on the 1st", [&] { f->SetSearchDate(20240301); }, {3}},
      {"the 1st alone: its vendor documents, not the sale or the sales return", [&] { f->SetVendor(-1); }, {1, 3}},
      {"the 1st picked as a Hijri day", [&] { f->SetSearchDate(ConvertCalendarInt(20240301)); }, {1, 3}},
      {"and vendor invoice 555", [&] { f->SetVendorInvNo("555"); }, {1}},
      {"vendor invoice 555 alone", [&] { f->SetSearchDate(0); }, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(one->event(c.set));
    EXPECT_EQ(listed(), c.rows);
  }
  EXPECT_EQ(f->SearchDate(), 0);
}

TEST_P(BillSearch, ADateFromTheCalendarInHijriModeFiltersItsGregorianDay) {
  ASSERT_TRUE(one->t->event(*f, "edDate", "button").ok());
  auto* cal = OpenForm<TTUniFormCalendar>(*one);
  ASSERT_NE(cal, nullptr);
  // The calendar hands back a Hijri number in this mode, and the search has to turn it into the
  // Gregorian day before filtering. ModalResult is set before Close so that closing counts as a
  // choice.
  ASSERT_TRUE(one->event([&] {
    cal->Hijri = true;
    cal->SelDate = ConvertCalendarInt(20240302);
    cal->ModalResult = ui::mrOk;
    cal->Close();
  }));
  EXPECT_EQ(f->SearchDate(), 20240302);
  EXPECT_EQ(listed(), (std::vector<int>{2}));
  // Emptying the box resets the date to 0 and, with no other criterion left, empties the list.
  ASSERT_TRUE(one->t->setText(*f, "edDate", "").ok());
  EXPECT_EQ(f->SearchDate(), 0);
  EXPECT_TRUE(listed().empty());
  ASSERT_TRUE(one->t->setText(*f, "edDate", "2.3.2024").ok());
  EXPECT_EQ(f->SearchDate(), 20240302) << "typed in the session's order with any separator";
  EXPECT_EQ(listed(), (std::vector<int>{2}));
}

// The vendor's invoice number and the date typed on an Arabic keyboard, in Arabic-Indic or
// Eastern Arabic-Indic digits, find what the same number in 0-9 finds.
TEST_P(BillSearch, TypedArabicDigitsFindWhatWesternDigitsFind) {
  struct Case {
    const char* box;
    const char* typed;
    std::vector<int> rows;
  };
  // The boxes keep their values from case to case. Two fives find nothing because 55 must equal
  // the whole number 555, not a part of it. The empty entry clears the invoice number before the
  // date cases; with 555 still set, the 2nd of March would list nothing.
  const std::vector<Case> cases = {
      {"edVendorInvNo", "555", {1}},
      {"edVendorInvNo", "\u0665\u0665\u0665", {1}},
      {"edVendorInvNo", "\u06F5\u06F5\u06F5", {1}},
      {"edVendorInvNo", "\u0665\u0665", {}},
      {"edVendorInvNo", "", {}},
      {"edDate", "\u0662.\u0663.\u0662\u0660\u0662\u0664", {2}},
      {"edDate", "\u06F2/\u06F3/\u06F2\u06F0\u06F2\u06F4", {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.typed);
    ASSERT_TRUE(one->t->setText(*f, c.box, c.typed).ok()) << one->lastMessage();
    EXPECT_EQ(listed(), c.rows);
  }
  EXPECT_EQ(f->SearchDate(), 20240302);
}

TEST_P(BillSearch, OkAnswersTheRowAndAnEmptyListZero) {
  ASSERT_TRUE(one->event([&] { f->SetVendor(7); }));
  // Grid rows count from 0, so row 1 is the second of documents 1 and 2.
  ASSERT_TRUE(one->t->event(*f, "G", "gridrow", R"({"row":1})").ok());
  ASSERT_TRUE(one->t->click(*f, "btnOk").ok());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], std::make_pair(int(ui::mrOk), 2));

  one->event([&] { ShowSearchVendorInvoice([this](TSelectVendorInvoice& x, int r) { answers.emplace_back(r, x.SelTrans_id); }, ""); });
  f = OpenForm<TSelectVendorInvoice>(*one);
  ASSERT_NE(f, nullptr);
  // No seeded bill has number 999, so the list is empty and OK answers 0, while the first answer
  // stays at index 0.
  ASSERT_TRUE(one->event([&] { f->SetVendorInvNo("999"); }));
  EXPECT_TRUE(listed().empty());
  ASSERT_TRUE(one->t->click(*f, "btnOk").ok());
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], std::make_pair(int(ui::mrOk), 0));
}

TEST_P(BillSearch, BrowsingShowsTheRowsLines) {
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, "
             "Qty, Cost, Disc_a) VALUES (1, 6, 2, 1, 'A', 20240302, 1, 1, 2, 8, 1)");
  ASSERT_TRUE(one->event([&] { f->SetVendor(7); }));
  // Space on a grid row opens the lines viewer for that row.
  ASSERT_TRUE(one->t->event(*f, "G", "keydown", R"({"key":" ","row":1})").ok());
  auto* v = OpenForm<TInvoice_details>(*one);
  ASSERT_NE(v, nullptr);
  // The list mixes document types, so the viewer needs the row's type as well as its number to
  // find the lines.
  EXPECT_EQ(v->Trans_type, 6);
  EXPECT_EQ(v->Trans_id, 2);
  EXPECT_EQ(Numbers(v->Lines(), "Row_id"), (std::vector<int>{1}));
}

DOCUMENT_ENGINES(BillSearch);

// ---------------------------------------------------------------------------------------

class LinesViewer : public DocumentTest {};

TEST_P(LinesViewer, GrossOnPurchaseAndSaleLinesOnly) {
  // All these documents are numbered 1 and differ only in store or type, so a viewer that ignored
  // either would list foreign lines.
  seed->exec(
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Exp_date, Unit_id, Unit_qty, "
      "Qty, Cost, Price, Disc_a) VALUES "
      "(1, 5, 1, 1, 'A', 20240101, 20270101, 1, 1, 3, 8, 20, 1), (1, 5, 1, 2, 'B', 20240101, 0, 1, 1, 2, 2.5, 9, 0), "
      "(2, 5, 1, 1, 'B', 20240101, 0, 1, 1, 100, 1, 1, 0), "
      "(1, 7, 1, 1, 'A', 20240101, 0, 1, 1, 3, 8, 20, 1), (1, 6, 1, 1, 'A', 20240101, 0, 1, 1, 3, 8, 20, 1)");
  struct Case {
    int type;
    std::vector<std::string> gross;
  };
  // Purchases take the cost: 3 x (8 - 1) = 21 and 2 x 2.5 = 5. The sale takes the price: 3 x (20 -
  // 1) = 57. Type 6 leaves Gross null, which the loop below writes as an empty text to keep it
  // apart from a zero.
  for (const Case& c : {Case{5, {"21", "5"}}, Case{7, {"57"}}, Case{6, {""}}}) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(one->event([&] { ShowInvoiceDetails(c.type, 1, 1); }));
    auto* v = OpenForm<TInvoice_details>(*one);
    ASSERT_NE(v, nullptr);
    std::vector<std::string> gross;
    db::Dataset& l = *v->Lines();
    for (l.First(); !l.Eof(); l.Next())
      gross.push_back(l.FieldByName("Gross").IsNull() ? "" : l.FieldByName("Gross").AsCurrency().toString());
    EXPECT_EQ(gross, c.gross);
    // Closed in each round so that OpenForm finds the next type's viewer and not this one.
    ASSERT_TRUE(one->t->click(*v, "btnClose").ok());
  }
}

TEST_P(LinesViewer, ExpiryColumnsOnlyWithExpiryDatesAndNothingForZeroKeys) {
  ASSERT_TRUE(one->event([] { ShowInvoiceDetails(0, 0, 0); }));
  EXPECT_EQ(OpenForm<TInvoice_details>(*one), nullptr);
  for (bool useExpiry : {true, false}) {
    SCOPED_TRACE(useExpiry);
    // Set before the viewer opens, since its columns are checked on a fresh form in each round.
    one->settings->UseExpireDate = useExpiry;
    ASSERT_TRUE(one->event([] { ShowInvoiceDetails(5, 1, 1); }));
    auto* v = OpenForm<TInvoice_details>(*one);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Grid().column("Batch_id") != nullptr, useExpiry);
    EXPECT_EQ(v->Grid().column("Exp_datestr") != nullptr, useExpiry);
    ASSERT_TRUE(one->t->click(*v, "btnClose").ok());
  }
}

DOCUMENT_SQLITE(LinesViewer);

}  // namespace
}  // namespace docstest
