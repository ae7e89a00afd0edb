// The vendor receipt and adjustment vouchers headless on both engines: what a save, an
// edit, a refusal and a delete leave in the vendor's ledger, the invoice's paid Amount and
// the cash box; the unpaid and postponed purchase lists; the purchasing registrations.
#include <string>
#include <vector>

#include "DocumentSession.h"
#include "foundation/routines/CashBoxTexts.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Registries.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/LookupCombo.h"
#include "purchasing/PurchaseDueLists.h"
#include "purchasing/PurchaseInvoice.h"
#include "purchasing/VendorOutlay.h"
#include "purchasing/VendorReceipt.h"

namespace docstest {
namespace {

class VendorVouchers : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (IsSkipped()) return;
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES (0, '0', 'عام', "
               "'General'), (3, 'V3', 'مورد', 'Vendor three'), (4, 'V4', 'مورد آخر', 'Vendor four')");
    // Invoices 12 and 13 of vendor 3 (net 500, 200 paid), 14 of vendor 4, 15 of vendor 3
    // deleted; and invoice 5 of the general vendor.
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Net_cost, Amount, Deleted, "
               "Postponed) VALUES (1, 5, 12, 20240301, 3, 500, 200, 0, 0), (1, 5, 13, 20240301, 3, 500, 200, 0, 0), "
               "(1, 5, 14, 20240301, 4, 500, 200, 0, 0), (1, 5, 15, 20240301, 3, 500, 200, 1, 0), "
               "(1, 5, 5, 20240301, 0, 500, 200, 0, 0)");
    ASSERT_TRUE(seed->stock->CashAdm->UpdateCashLedger(20240105, 0, C("1000"), C("0"), false, false));
    seed->conn().commit();
    purchasesMoveCash(true);
    booksCheck.Start(*seed);
  }
  void purchasesMoveCash(bool on) {
    seed->exec("DELETE FROM Settings WHERE Setting_id = 186");
    seed->exec("INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
               "VALUES (186, 'PurchaseAffectCashBox', ?, 0, -1)",
               {on ? "True" : "False"});
  }
  struct Voucher {
    int vendor = 3, invoice = 12;
    const char* credits = "0";
    const char* debits = "0";
    int mode = 0;
    const char* cheque = "";
    int card = 0;
    const char* remark = "";
  };
  // Types the voucher's values into the current row (new or stored) and saves it.
  template <class F>
  bool save(F& f, const Voucher& v) {
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      db::Dataset& h = f.Header();
      if (!h.IsEditing()) h.Edit();
      h.FieldByName("Trans_date").setAsInteger(20240310);
      h.FieldByName("Vendor_id").setAsInteger(v.vendor);
      h.FieldByName("Source_id").setAsInteger(v.invoice);
      h.FieldByName("Credits").setAsCurrency(C(v.credits));
      h.FieldByName("Debits").setAsCurrency(C(v.debits));
      h.FieldByName("Pay_mode").setAsInteger(v.mode);
      h.FieldByName("Check_id").setAsString(v.cheque);
      h.FieldByName("Check_date").setAsInteger(*v.cheque ? 20240401 : 0);
      h.FieldByName("Check_bank").setAsString(*v.cheque ? "Bank" : "");
      h.FieldByName("Card_type").setAsInteger(v.card);
      h.FieldByName("Remarks").setAsString(v.remark);
      h.Post();
    });
    // A refused voucher stays in edit with what was typed, as the user left it.
    return one->t->messages().size() == shown && !f.Header().IsEditing();
  }
  // Vendor 3's ledger (credits less debits), invoices 12 and 13's Amount, the cash box.
  std::string books() {
    auto money = [&](const std::string& sql) {
      const db::Value v = one->scalar(sql);
      return (v.isNull() ? Currency{} : v.AsCurrency()).toString();
    };
    return "vendor " + money("SELECT SUM(Trans_credits - Trans_debits) FROM Vendors_ledger WHERE Vendor_id = 3") +
           " inv12 " + money("SELECT Amount FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 12") + " inv13 " +
           money("SELECT Amount FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 13") + " cash " +
           money("SELECT End_debits - End_credits FROM Cash_ledger ORDER BY Year_id DESC, Month_id DESC");
  }
  std::string vouchers() {
    const auto r = seed->conn().query("SELECT Trans_type, Trans_id, Vendor_id, Source_id, Credits, Debits, Pay_mode, "
                                      "Deleted FROM Vouchers ORDER BY Trans_type, Trans_id");
    std::string out;
    for (const auto& row : r.rows) {
      for (const auto& v : row) out += (v.isNull() ? "null" : v.AsCurrency().toString()) + "|";
      out += "\n";
    }
    return out + books();
  }
  template <class F>
  void remove(F& f, int answer = ui::mrYes) {
    one->event([&] { f.DeleteDocument(); });
    one->t->answerLast(answer);
  }
};
DOCUMENT_ENGINES(VendorVouchers);

TEST_P(VendorVouchers, ReceiptMovesVendorInvoiceAndCashTogether) {
  TVendorPay* f = one->open<TVendorPay>(true);
  ASSERT_NE(f, nullptr);
  struct Refusal {
    Voucher v;
    const char* message;
  } refusals[] = {
      {{3, 12, "0"}, "Incorrect amount of money."},
      {{3, 0, "100"}, "Invalid Invoice no."},
      {{3, 14, "100"}, "Invoice number (14) not found or not belongs to the specified vendor."},
      {{3, 15, "100"}, "Invoice number (15) already deleted."},
      {{99, 12, "100"}, "Incorrect vendor number."},
      {{0, 5, "100"}, "Incorrect vendor number."},
      {{3, 12, "100", "0", 1, ""}, "Please enter all cheque information correctly."},
      {{3, 12, "100", "0", 2, "", 0}, "Please enter credit card information correctly."},
      {{3, 12, "100", "0", 2, "", 1}, "Please enter credit card information correctly."},
  };
  const std::string before = vouchers();
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    EXPECT_FALSE(save(*f, r.v));
    EXPECT_EQ(one->lastMessage(), r.message);
    EXPECT_EQ(vouchers(), before);
  }
  EXPECT_EQ(books(), "vendor 0 inv12 200 inv13 200 cash 1000");
  // 100 in cash on invoice 12.
  ASSERT_TRUE(save(*f, {3, 12, "100"})) << one->lastMessage();
  EXPECT_EQ(books(), "vendor 100 inv12 100 inv13 200 cash 1100");
  // Edited to 60 on invoice 13: 12 gets its 100 back.
  ASSERT_TRUE(save(*f, {3, 13, "60"})) << one->lastMessage();
  EXPECT_EQ(books(), "vendor 60 inv12 200 inv13 140 cash 1060");
  // Cash changed to cheque: the box gives the 60 back, once the cheque is complete.
  EXPECT_FALSE(save(*f, {3, 13, "60", "0", 1, ""}));
  EXPECT_EQ(one->lastMessage(), "Please enter all cheque information correctly.");
  EXPECT_EQ(books(), "vendor 60 inv12 200 inv13 140 cash 1060");
  ASSERT_TRUE(save(*f, {3, 13, "60", "0", 1, "C-1"})) << one->lastMessage();
  EXPECT_EQ(books(), "vendor 60 inv12 200 inv13 140 cash 1000");
}

TEST_P(VendorVouchers, DeletingAReceiptChecksTheBoxOnlyForCash) {
  TVendorPay* f = one->open<TVendorPay>(true);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(save(*f, {3, 12, "100", "0", 1, "C-1"})) << one->lastMessage();
  one->event([&] { f->Header().Append(); });
  // Invoice 13's whole paid 200 back (a receipt never takes it below nothing paid).
  ASSERT_TRUE(save(*f, {3, 13, "200"})) << one->lastMessage();
  EXPECT_EQ(books(), "vendor 300 inv12 100 inv13 0 cash 1200");
  // The box pays 1150 out elsewhere: it holds 50, less than either receipt.
  booksCheck.ByHand([&] { ASSERT_TRUE(seed->stock->CashAdm->UpdateCashLedger(20240320, 0, C("0"), C("1150"), false, false)); });
  seed->conn().commit();
  const std::string before = vouchers();
  remove(*f);
  EXPECT_EQ(one->lastMessage(), kMainCashShortE);
  EXPECT_EQ(vouchers(), before);
  // The cheque receipt goes: the invoice and the vendor take their 100 back.
  one->event([&] { f->GotoNumber(1); });
  remove(*f);
  EXPECT_EQ(books(), "vendor 200 inv12 200 inv13 0 cash 50");
  EXPECT_EQ(one->scalar("SELECT Deleted FROM Vouchers WHERE Trans_type = 5 AND Trans_id = 1").AsInteger(), 1);
}

TEST_P(VendorVouchers, AdjustmentMovesVendorAndInvoiceNeverTheBox) {
  TVendorAdjust* f = one->open<TVendorAdjust>(true);
  ASSERT_NE(f, nullptr);
  struct Refusal {
    Voucher v;
    const char* message;
  } refusals[] = {
      {{3, 12, "50", "20", 0, "", 0, "fix"}, "Please enter only debits or credits."},
      {{3, 12, "0", "0", 0, "", 0, "fix"}, "Please enter only debits or credits."},
      {{3, 12, "-5", "0", 0, "", 0, "fix"}, "Either amount of debits or credits incorrect."},
      {{3, 12, "50", "0", 0, "", 0, ""}, "Please enter adjustment remark"},
      {{0, 5, "50", "0", 0, "", 0, "fix"}, "Incorrect vendor number."},
  };
  const std::string before = vouchers();
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    EXPECT_FALSE(save(*f, r.v));
    EXPECT_EQ(one->lastMessage(), r.message);
    EXPECT_EQ(vouchers(), before);
  }
  ASSERT_TRUE(save(*f, {3, 12, "50", "0", 0, "", 0, "fix"})) << one->lastMessage();
  EXPECT_EQ(books(), "vendor 50 inv12 150 inv13 200 cash 1000");
  // Credit 50 edited into a debit of 20: the invoice gets 50 back and 20 more.
  ASSERT_TRUE(save(*f, {3, 12, "0", "20", 0, "", 0, "fix"})) << one->lastMessage();
  EXPECT_EQ(books(), "vendor -20 inv12 220 inv13 200 cash 1000");
  // Posted: neither edited nor deleted.
  seed->exec("UPDATE Vouchers SET Posted = 1 WHERE Trans_type = 7");
  const TDocumentKey k = f->CurrentKey();
  one->event([&] { f->ReopenList(k); });
  const std::string posted = vouchers();
  EXPECT_FALSE(save(*f, {3, 12, "0", "30", 0, "", 0, "fix"}));
  EXPECT_EQ(one->lastMessage(), "Editing or deleteing is not allowed because this transaction is posted to Accounts.");
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "Editing or deleteing is not allowed because this transaction is posted to Accounts.");
  EXPECT_EQ(vouchers(), posted);
  // Unposted, it is deleted through the ledger engine.
  seed->exec("UPDATE Vouchers SET Posted = 0 WHERE Trans_type = 7");
  one->event([&] { f->ReopenList(k); });
  remove(*f);
  EXPECT_EQ(books(), "vendor 0 inv12 200 inv13 200 cash 1000");
}

TEST_P(VendorVouchers, UnpaidListFiltersAndPaysTheDue) {
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Net_cost, Amount, Deleted, "
             "Postponed) VALUES (1, 5, 16, 20240301, 3, 500, 500, 0, 0), (1, 5, 17, 20240301, 3, 500, 0, 0, 1), "
             "(1, 10, 18, 20240302, 3, 300, 0, 0, 0)");
  TNotPaiedPurchaseForm* f = nullptr;
  one->event([&] {
    f = &ui::FormInstance<TNotPaiedPurchaseForm>();
    f->OpenList();
  });
  auto listed = [&] {
    std::string out;
    db::Dataset& d = *f->Rows();
    for (d.First(); !d.Eof(); d.Next()) out += std::to_string(d.FieldByName("Trans_id").AsInteger()) + " ";
    return out;
  };
  // Paid in full (16), deleted (15) and postponed (17) are not listed.
  EXPECT_EQ(listed(), "5 12 13 14 18 ");
  struct Case {
    int vendor, date;
    const char* rows;
  } cases[] = {{3, 0, "12 13 18 "}, {3, 20240302, "18 "}, {-1, 20240301, "12 13 14 "}, {-1, 0, "5 12 13 14 18 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vendor) + " " + std::to_string(c.date));
    one->event([&] {
      f->SetVendor(c.vendor);
      f->SetDate(c.date);
    });
    EXPECT_EQ(listed(), c.rows);
  }
  // Pay on invoice 12 (net 500, paid 200): a payment of 300.
  one->event([&] {
    f->Rows()->Locate("Trans_id", db::Value(12));
    f->Pay();
  });
  TVendorOutlay* v = nullptr;
  one->event([&] { v = OpenDocumentScreen<TVendorOutlay>(); });
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Header().FieldByName("Debits").AsCurrency(), C("300"));
  EXPECT_EQ(v->Header().FieldByName("Source_id").AsInteger(), 12);
  EXPECT_EQ(v->Header().FieldByName("Vendor_id").AsInteger(), 3);
}

// One name for an invoice's payment method: the invoice screen shows what the unpaid list
// shows (0 credit, 1 cash).
TEST_P(VendorVouchers, TheInvoiceAndTheUnpaidListNameThePaymentMethodAlike) {
  seed->exec("UPDATE Trans_a SET Pay_Method_no = 0 WHERE Trans_type = 5 AND Trans_ID = 12");
  seed->exec("UPDATE Trans_a SET Pay_Method_no = 1 WHERE Trans_type = 5 AND Trans_ID = 13");
  TNotPaiedPurchaseForm* list = nullptr;
  one->event([&] {
    list = &ui::FormInstance<TNotPaiedPurchaseForm>();
    list->OpenList();
  });
  TPurchaseInvoice* inv = one->open<TPurchaseInvoice>(false);
  ASSERT_NE(inv, nullptr);
  auto* combo = dynamic_cast<ui::LookupCombo*>(inv->findComponent("ComPayMethod"));
  ASSERT_NE(combo, nullptr);
  for (const auto& [id, name] : {std::pair<int, const char*>{12, "Credit"}, {13, "Cash"}}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(one->event([&] { ASSERT_TRUE(inv->GotoKey({1, 5, id})); }));
    EXPECT_EQ(combo->textOf(combo->key()), name);
    ASSERT_TRUE(list->Rows()->Locate("Trans_id", db::Value(id)));
    EXPECT_EQ(list->Rows()->FieldByName("name_e").AsString(), name);
  }
}

TEST_P(VendorVouchers, ReleasingAPostponedPurchasePostsItOnce) {
  // Postponed purchase 30 of store 2 (type 10), two lines, net 900, 300 paid; postponed
  // invoice 31 of store 1 (type 5); postponed purchase 32 whose number store 1 holds
  // already as an invoice; and a postponed purchase 30 of store 1 too, of vendor 4. Each
  // net is its lines' goods (10 units at 90; 1 at 100; 2 at 10), the lineless ones' their
  // extra cost.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Extra_cost, "
             "Net_cost, Amount, Deleted, Postponed, Pay_Method_no) VALUES (2, 10, 30, 20240301, 3, 900, 0, 900, 300, 0, "
             "1, 1), (1, 5, 31, 20240301, 3, 0, 400, 400, 0, 0, 1, 1), (1, 10, 32, 20240301, 3, 100, 0, 100, 0, 0, 1, 1), "
             "(1, 5, 32, 20240301, 4, 0, 100, 100, 0, 0, 0, 1), (1, 10, 30, 20240301, 4, 20, 0, 20, 0, 0, 1, 1)");
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, "
             "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Cost) VALUES "
             "(2, 10, 30, 1, 20240301, 'A', 0, 0, 1, 1, 6, 6, 0, 90, 90), "
             "(2, 10, 30, 2, 20240301, 'B', 0, 0, 1, 1, 4, 4, 0, 90, 90), "
             "(1, 10, 32, 1, 20240301, 'A', 0, 0, 1, 1, 1, 1, 0, 100, 100), "
             "(1, 10, 30, 1, 20240301, 'A', 0, 0, 1, 1, 2, 2, 0, 10, 10)");
  seed->conn().commit();
  TPostPonedPurchaseForm* f = nullptr;
  one->event([&] {
    f = &ui::FormInstance<TPostPonedPurchaseForm>();
    f->OpenList();
  });
  ASSERT_EQ(f->Rows()->RecordCount(), 4);
  auto stock = [&](int store, const char* item) {
    const db::Value v = one->scalar("SELECT SUM(Qty_in) FROM Items_stock WHERE Store_id = ? AND Item_id = ?", {store, item});
    return v.isNull() ? Currency{} : v.AsCurrency();
  };
  auto vendor = [&](int id) {
    const db::Value v = one->scalar("SELECT SUM(Trans_credits) FROM Vendors_ledger WHERE Vendor_id = ?", {id});
    return v.isNull() ? Currency{} : v.AsCurrency();
  };
  // The number taken already: refused, nothing written.
  const std::string before = vouchers();
  EXPECT_FALSE(one->event([&] { f->Release(10, 32, 1); }));
  EXPECT_EQ(one->lastMessage(), "A purchase invoice of this number already exists in this store.");
  EXPECT_EQ(vouchers(), before);
  EXPECT_EQ(stock(1, "A"), C("100"));
  // Type 10: the vendor once, both lines' stock once, renumbered as invoice 30.
  one->event([&] { f->Ok(); });
  one->t->answerLast(ui::mrNo);
  EXPECT_EQ(vendor(3), Currency{});
  ASSERT_TRUE(one->event([&] { f->Release(10, 30, 2); })) << one->lastMessage();
  EXPECT_EQ(vendor(3), C("900"));
  EXPECT_EQ(stock(2, "A"), C("6"));
  EXPECT_EQ(stock(2, "B"), C("4"));
  EXPECT_EQ(stock(1, "A"), C("100")) << "store 1's postponed purchase 30 is another document";
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Trans_a WHERE Store_id = 2 AND Trans_type = 5 AND Trans_ID = 30 AND "
                        "Postponed = 0")
                .AsInteger(),
            1);
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Trans_b WHERE Store_id = 2 AND Trans_type = 5 AND Trans_id = 30").AsInteger(),
            2);
  TVendorOutlay* v = nullptr;
  one->event([&] { v = OpenDocumentScreen<TVendorOutlay>(); });
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Header().FieldByName("Debits").AsCurrency(), C("600"));
  EXPECT_EQ(v->Header().FieldByName("Source_Store_id").AsInteger(), 2);
  // A second release of it finds nothing postponed.
  EXPECT_FALSE(one->event([&] { f->Release(10, 30, 2); }));
  EXPECT_EQ(stock(2, "A"), C("6"));
  // Type 5: only the mark goes; the vendor's balance stays.
  ASSERT_TRUE(one->event([&] { f->Release(5, 31, 1); })) << one->lastMessage();
  EXPECT_EQ(vendor(3), C("900"));
  EXPECT_EQ(one->scalar("SELECT Postponed FROM Trans_a WHERE Store_id = 1 AND Trans_type = 5 AND Trans_ID = 31").AsInteger(),
            0);
  // Store 1's own postponed purchase 30, released in its turn, brings in its own line once.
  ASSERT_TRUE(one->event([&] { f->Release(10, 30, 1); })) << one->lastMessage();
  EXPECT_EQ(stock(1, "A"), C("102"));
  EXPECT_EQ(stock(2, "A"), C("6"));
  EXPECT_EQ(vendor(4), C("20"));
}

TEST_P(VendorVouchers, RegisteredActionsOpenOneScreenEach) {
  RegisterVendorReceipts();
  RegisterPurchaseDueLists();
  one->event([] { CallProc("VendorPay"); });
  one->event([] { CallProc("VendorPay"); });
  int open = 0;
  for (ui::Form* x : one->t->session().forms())
    if (dynamic_cast<TVendorPay*>(x) && !x->closed()) ++open;
  EXPECT_EQ(open, 1);
  one->event([] { CallProc("SelectNotPaiedPurchaseInvoice"); });
  TNotPaiedPurchaseForm* list = nullptr;
  one->event([&] { list = OpenDocumentScreen<TNotPaiedPurchaseForm>(); });
  EXPECT_NE(list, nullptr);
  const std::vector<std::pair<const char*, const char*>> titles = {
      {"Vendor_Pay", "Vendor payment receipt"},
      {"Vendor_Adjust", "Vendor adjustments"},
      {"Search_Not_Paied_purch_inv", "Not paied purchase invoices"},
      {"Search_Post_purch_inv", "Postponed purchase invoices"}};
  for (const auto& [key, title] : titles) {
    std::string name;
    one->t->run([&, key = key] { name = GetScreenName(key); });
    EXPECT_EQ(name, title);
  }
}

}  // namespace
}  // namespace docstest
