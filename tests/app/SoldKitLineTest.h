#pragma once
// What the kit-line tests do to a sold line as a person does it: a sales invoice's line
// repriced, a line of it returned on the sales return screen, a return or an invoice
// cancelled, a postponed sale typed and released from the Postponed invoices list; and the
// parts a document's lines recorded, read as "item batch in out @ cost".
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "PharmacyTest.h"
#include "frame/dialogs/InvoicePickers.h"
#include "platform/ui/Form.h"
#include "sales/CustPay.h"
#include "sales/SalesDueLists.h"
#include "sales/SalesReject.h"

namespace docstest {

class SoldKitLineTest : public PharmacyTest {
 protected:
  // Each recorded part of a document's lines, as "item batch in out @ cost".
  std::string parts(int type, int id) {
    std::string out;
    for (const auto& r : one->s.conn()
                             .query("SELECT Item_id, Batch_id, Qty_in, Qty_out, Cost FROM Trans_kit_parts WHERE "
                                    "Till = 0 AND Store_id = 1 AND Trans_type = ? AND Trans_id = ? ORDER BY Row_id, "
                                    "Item_id, Batch_id",
                                    {type, id})
                             .rows)
      out += r[0].AsString() + " " + r[1].AsString() + " " + r[2].AsCurrency().toString() + " " +
             r[3].AsCurrency().toString() + " @ " + r[4].AsCurrency().toString() + " | ";
    return out;
  }
  // The sales invoice screen standing on a document of the sales invoice's kinds.
  TSalesInvoice* invoiceOn(int type, int invoice) {
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    EXPECT_NE(f, nullptr);
    if (!f) return f;
    EXPECT_TRUE(one->event([&] {
      if (f->Header().IsEditing()) f->Header().Cancel();
      ASSERT_TRUE(f->GotoKey({1, type, invoice}));
    }));
    return f;
  }
  // A line's price typed anew on the sales invoice screen.
  void reprice(int invoice, const char* price, int row = 0) { retype(invoice, "Price", price, row); }
  // One box of a saved invoice line typed anew on the sales invoice screen, the row left.
  void retype(int invoice, const char* field, const char* value, int row = 0) {
    TSalesInvoice* f = invoiceOn(7, invoice);
    ASSERT_NE(f, nullptr);
    const std::size_t shown = errors();
    one->t->event(*f, "G", "gridedit",
                  "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    one->t->event(*f, "G", "gridpost");
    EXPECT_EQ(errors(), shown) << one->lastMessage();
    closeAndSayNo(*f);
  }
  // A return of qty of the invoice's line (its first unless told), picked from its lines; the
  // return's number, 0 when refused.
  int returnLine(int invoice, const char* qty, int line = 0) {
    TSalesReject* f = one->open<TSalesReject>(true);
    if (!f) return 0;
    const std::size_t shown = errors();
    one->event([&] {
      f->CheckTypedInvoice(invoice);
      f->Header().Post();
    });
    if (!one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok()) return 0;
    TSalesSelectItem* p = nullptr;
    for (ui::Form* x : one->t->session().forms())
      if (auto* i = dynamic_cast<TSalesSelectItem*>(x); i && !i->closed()) p = i;
    if (!p) return 0;
    one->t->event(*p, "G", "gridrow", "{\"row\":" + std::to_string(line) + "}");
    if (!one->t->click(*p, "btnOk").ok()) return 0;
    const int row = f->Lines().RecNo() - 1;
    for (const auto& [field, value] : {std::pair<std::string, std::string>{"Qty", qty}, {"Bonus_Qty", "0"}})
      one->t->event(*f, "G", "gridedit",
                    "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    one->t->event(*f, "G", "gridpost");
    const int id = errors() == shown && !f->Lines().IsEditing() ? f->CurrentKey().Trans_id : 0;
    closeAndSayNo(*f);
    return id;
  }
  // The sales return cancelled on its screen, answered Yes; whether it was cancelled.
  bool cancelReturn(int back) {
    TSalesReject* f = one->open<TSalesReject>(true);
    if (!f) return false;
    EXPECT_TRUE(one->event([&] {
      if (f->Header().IsEditing()) f->Header().Cancel();
      ASSERT_TRUE(f->GotoKey({1, 8, back}));
    }));
    one->event([&] { f->DeleteDocument(); });
    one->t->answerLast(ui::mrYes);
    closeAndSayNo(*f);
    return one->scalar("SELECT Deleted FROM Trans_a WHERE Trans_type = 8 AND Trans_ID = ?", {back}).AsInteger() == 1;
  }
  // The sales invoice cancelled on its screen, answered Yes; whether it was cancelled.
  bool cancelInvoice(int invoice) {
    TSalesInvoice* f = invoiceOn(7, invoice);
    if (!f) return false;
    one->t->click(*f, "btnDel_db1");
    one->t->answerLast(ui::mrYes);
    closeAndSayNo(*f);
    return one->scalar("SELECT Deleted FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {invoice}).AsInteger() == 1;
  }
  // A postponed sale of customer 1 dated today, its lines (item, unit, quantity, price) typed
  // on the sales invoice screen; its number.
  struct TypedSale {
    const char* item;
    int unit;
    const char* qty;
    const char* price;
  };
  int postponed(int id, int date, const std::vector<TypedSale>& lines) {
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Net_cost, Amount, Postponed, "
               "Deleted, Pay_Method_no) VALUES (1, 11, ?, ?, 1, 0, 0, 1, 0, 1)",
               {id, date});
    TSalesInvoice* f = invoiceOn(11, id);
    if (!f) return 0;
    for (const TypedSale& l : lines) {
      const std::size_t shown = errors();
      EXPECT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
      const int row = f->Lines().RecNo() - 1;
      for (const auto& [field, value] : {std::pair<std::string, std::string>{"Item_id", l.item},
                                         {"Unit_id", std::to_string(l.unit)}, {"Qty", l.qty}, {"Price", l.price}})
        one->t->event(*f, "G", "gridedit",
                      "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
      one->t->event(*f, "G", "gridpost");
      EXPECT_EQ(errors(), shown) << one->lastMessage();
    }
    closeAndSayNo(*f);
    return id;
  }
  // OK on the Postponed invoices list, answered Yes, its receipt closed unsaved: whether the
  // sale became an ordinary one.
  bool release(int id) {
    TPostPonedSalesForm* l = nullptr;
    one->event([&] { OpenPostponedSalesList(); });
    for (ui::Form* f : one->t->session().forms())
      if (auto* x = dynamic_cast<TPostPonedSalesForm*>(f); x && !x->closed()) l = x;
    if (!l || !one->event([&] { ASSERT_TRUE(l->Rows()->Locate("Trans_id", db::Value(id))); }) ||
        !one->event([&] { l->Ok(); }))
      return false;
    const std::size_t shown = errors();
    one->t->answerLast(ui::mrYes);
    EXPECT_EQ(errors(), shown) << one->lastMessage();
    // The receipt it opens holds the sale's figures unsaved: its close asks first.
    for (ui::Form* f : one->t->session().forms())
      if (auto* r = dynamic_cast<TCustPay*>(f); r && !r->closed()) {
        one->event([&] { r->Close(); });
        if (!r->closed()) one->t->answerLast(ui::mrYes);
      }
    return one->scalar("SELECT Trans_type FROM Trans_a WHERE Trans_ID = ?", {id}).AsInteger() == 7;
  }
};

}  // namespace docstest
