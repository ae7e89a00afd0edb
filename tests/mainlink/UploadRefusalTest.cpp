// A branch's upload the main stock refuses: the branch's user reads why, in the session's
// language, as for a package file (the record and the field the main stock named); the main
// stock keeps what it had. A main stock that answers a bare refusal (an older one) still
// reads as a refusal.
#include <gtest/gtest.h>

#include <string>

#include "LinkFixture.h"
#include "mainlink/LinkOperations.h"
#include "mainlink/MainStockService.h"
#include "mainlink/ServedCall.h"
#include "support/ExpectBooksBalance.h"

namespace {

using linktest::Branch;
using linktest::MainStock;

constexpr const char* kStock =
    "Select Item_id, Batch_id, Exp_date, Qty_in, Qty_out From Items_stock Where Store_id = 5 Order By Item_id, Batch_id";
constexpr const char* kLogRows = "Select Operation_Id, Operation_Status From Operation_Log Order By P_Id";

struct Linked {
  Linked(sectest::Engine e, bool arabic) : main(e), b(e, arabic) { linktest::LinkTo(b, main); }
  bool command(void (*cmd)(bool, TLinkDone)) { return linktest::RunLinkCommand(b, cmd); }
  MainStock main;
  Branch b;
};

class UploadRefusal : public sectest::BothEngines {};

TEST_P(UploadRefusal, TheBranchReadsWhyTheMainStockRefusedInItsLanguage) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    Linked l(GetParam(), arabic);
    if (!l.main.available()) GTEST_SKIP();
    // The main stock has P1, not P9; the branch holds stock of both.
    l.main.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box')");
    l.main.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('P1', 'بانادول', 'Panadol', 1)");
    l.b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values "
               "(5, 'P1', 0, 0, 10, 0), (5, 'P9', 0, 0, 4, 0)");
    const std::string before = l.main.rows(kStock);
    // Nothing the refusals do moves the branch's books.
    BooksKept books;
    books.Start(l.b.a.s.db.conn());
    struct Case {
      void (*cmd)(bool, TLinkDone);
      int op;
      std::string english, arabic;
    };
    const Case cases[] = {
        {UploadItemsStockChanges, 8,
         "The main stock refused the package. Stock (row 2): The main stock has no item 'P9', so the whole "
         "package was refused and nothing was changed. Add the item at the main stock first, then send again.",
         "رفض المستودع الرئيسي الحزمة. أرصدة المخزون (السطر 2): ليس لدى المستودع الرئيسي الصنف «P9»، فرفضت الحزمة "
         "كلها ولم يتغير شيء. أضف الصنف في المستودع الرئيسي أولاً، ثم أرسل من جديد."},
        {UploadAllItemsStockData, 7,
         "The main stock refused the package. Stock (row 2): The main stock has no item 'P9', so the whole "
         "package was refused and nothing was changed. Add the item at the main stock first, then send again.",
         "رفض المستودع الرئيسي الحزمة. أرصدة المخزون (السطر 2): ليس لدى المستودع الرئيسي الصنف «P9»، فرفضت الحزمة "
         "كلها ولم يتغير شيء. أضف الصنف في المستودع الرئيسي أولاً، ثم أرسل من جديد."},
    };
    for (const Case& c : cases) {
      EXPECT_FALSE(l.command(c.cmd));
      EXPECT_EQ(l.b.module().LastLinkError, arabic ? c.arabic : c.english);
      EXPECT_EQ(l.main.rows(kStock), before);
    }
    EXPECT_EQ(l.main.rows(kLogRows), "8|0\n7|0\n");

    // Taken once the main stock has the item.
    l.main.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('P9', 'ب9', 'P nine', 1)");
    EXPECT_TRUE(l.command(UploadAllItemsStockData)) << l.b.module().LastLinkError;
    EXPECT_EQ(l.main.rows(kStock), "P1|0|0|10|0\nP9|0|0|4|0\n");
    books.Check();
  }
}

TEST_P(UploadRefusal, ABareRefusalOfAnOlderMainStockStillReadsAsARefusal) {
  Linked l(GetParam(), false);
  if (!l.main.available()) GTEST_SKIP();
  l.main.service().Serve("TMethodAdmin.UploadAllItemStock", [](TServedCall& call) { call.SetResult(false); });
  l.b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) Values (5, 'P1', 0, 0, 10)");
  EXPECT_FALSE(l.command(UploadAllItemsStockData));
  EXPECT_EQ(l.b.module().LastLinkError, "The main stock refused the package.");
}

INSTANTIATE_TEST_SUITE_P(Engines, UploadRefusal,
                         testing::Values(sectest::Engine::Sqlite, sectest::Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

}  // namespace
