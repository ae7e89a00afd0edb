// A branch store's whole-stock package that reaches the main stock late or twice (a
// cancelled or timed-out upload arriving after a newer one, a resent request) never undoes
// newer figures: it carries where the branch's stock stood, and the main stock takes it
// only when it is not older than what it holds for that store, whether that came from a
// whole-stock or a stock-change upload. An older one is refused in the branch's language,
// logged, and changes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "LinkFixture.h"
#include "foundation/settings/AppSetupData.h"
#include "mainlink/LinkError.h"
#include "mainlink/LinkOperations.h"
#include "mainlink/MethodAdminClient.h"
#include "mainlink/exchange/ExpVoucher.h"

namespace {

using linktest::Branch;
using linktest::MainStock;

constexpr const char* kStock =
    "Select Item_id, Batch_id, Exp_date, Qty_in, Qty_out From Items_stock Where Store_id = 5 Order By Item_id, Batch_id";
constexpr const char* kLogRows = "Select Operation_Id, Operation_Status From Operation_Log Order By P_Id";

struct Linked {
  Linked(sectest::Engine e, bool arabic) : main(e), b(e, arabic) {
    linktest::LinkTo(b, main);
    main.holds({"P1", "P2"});
  }
  bool command(void (*cmd)(bool, TLinkDone)) { return linktest::RunLinkCommand(b, cmd); }
  // Store 5's whole stock as the branch would package it now.
  std::string package() {
    std::string xml;
    b.t().run([&] {
      TExpVoucher exp;
      int position = 0;
      xml = exp.ItemsStock_Export_Rec_gen(*UniMainModule()->Conn, 5, position);
    });
    return xml;
  }
  // Sends a package as store 5's whole stock, as a late or resent request does: "" when
  // taken, else the refusal the branch reads.
  std::string send(const std::string& xml) {
    const std::string zip = b.dir() + "stale.zip";
    TExpVoucher exp;
    EXPECT_TRUE(exp.ConvertXmlStrToCompressedFile(zip, xml));
    std::ifstream in(zip, std::ios::binary);
    const TLinkStream file{std::string((std::istreambuf_iterator<char>(in)), {})};
    std::string refused;
    b.t().run([&] {
      try {
        if (!b.module().MethodAdminClient->UploadAllItemStock("North", 5, nullptr, 2, file)) refused = "not taken";
      } catch (const ELinkError& e) {
        refused = e.what();
      }
    });
    return refused;
  }
  std::string branchStock() { return linktest::RowsText(b.a.s.db.conn(), kStock); }
  MainStock main;
  Branch b;
};

class StaleStock : public sectest::BothEngines {};

TEST_P(StaleStock, AnOlderWholeStockPackageIsRefusedAndChangesNothing) {
  Linked l(GetParam(), false);
  if (!l.main.available()) GTEST_SKIP();
  l.b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values "
             "(5, 'P1', 0, 0, 10, 0), (5, 'P2', 3, 20271231, 4, 1)");
  const std::string first = l.package();
  ASSERT_TRUE(l.command(UploadAllItemsStockData));

  // Newer figures reach the main stock; then the first package arrives again.
  l.b.a.exec("Update Items_stock Set Qty_out = 7 Where Item_id = 'P1'");
  ASSERT_TRUE(l.command(UploadAllItemsStockData));
  ASSERT_EQ(l.main.rows(kStock), l.branchStock());
  const std::string refused = l.send(first);
  EXPECT_NE(refused.find("is older than the stock the main stock holds"), std::string::npos) << refused;
  EXPECT_NE(refused.find("nothing was changed"), std::string::npos) << refused;
  EXPECT_EQ(l.main.rows(kStock), l.branchStock()) << "the newer figures stay";
  EXPECT_EQ(l.main.rows(kLogRows), "7|-1\n7|-1\n7|0\n");

  // Newer figures by a stock-change upload: the first package is still older.
  l.b.a.exec("Update Items_stock Set Qty_out = 9 Where Item_id = 'P1'");
  ASSERT_TRUE(l.command(UploadItemsStockChanges));
  ASSERT_EQ(l.main.rows(kStock), l.branchStock());
  EXPECT_NE(l.send(first), "");
  EXPECT_EQ(l.main.rows(kStock), l.branchStock());

  // A package made now is as new as what the main stock holds: taken (the same figures),
  // and a resend of it too.
  const std::string now = l.package();
  EXPECT_EQ(l.send(now), "");
  EXPECT_EQ(l.send(now), "");
  EXPECT_EQ(l.main.rows(kStock), l.branchStock());
  // The stock changes go on from there, once each.
  l.b.a.exec("Update Items_stock Set Qty_in = 11 Where Item_id = 'P2'");
  ASSERT_TRUE(l.command(UploadItemsStockChanges));
  EXPECT_EQ(l.main.rows(kStock), l.branchStock());
  EXPECT_EQ(l.main.rows(kStock), "P1|0|0|10|9\nP2|3|20271231|11|1\n");
}

TEST_P(StaleStock, TheRefusalReadsInArabic) {
  Linked l(GetParam(), true);
  if (!l.main.available()) GTEST_SKIP();
  l.b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) Values (5, 'P1', 0, 0, 10)");
  const std::string first = l.package();
  l.b.a.exec("Update Items_stock Set Qty_out = 4 Where Item_id = 'P1'");
  ASSERT_TRUE(l.command(UploadAllItemsStockData));
  const std::string refused = l.send(first);
  EXPECT_NE(refused.find("أقدم مما عند المستودع الرئيسي"), std::string::npos) << refused;
  EXPECT_EQ(l.main.rows(kStock), "P1|0|0|10|4\n");
}

INSTANTIATE_TEST_SUITE_P(Engines, StaleStock, testing::Values(sectest::Engine::Sqlite, sectest::Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

}  // namespace
