// A customer whose stored name holds a noncharacter (U+FFFE) and a line break, as a shop
// visitor could once register: every print that shows the name is made, the characters it
// cannot print read as U+FFFD, and nothing fails. On both engines, in both languages.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/settings/SettingsDb.h"
#include "frame/security/PrintRegistry.h"
#include "masters/MasterScreens.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "reports/kit/ReportKit.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/sales/Rep428.h"
#include "webshop/DeliveryBoard.h"
#include "webshop/WebShopScreens.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;
using settingstest::Engine;

const std::string kReplacement = "\uFFFD";

// The fixture with customer 1 renamed and one web booking of his in store 1.
std::unique_ptr<settingstest::EngineDb> StrangeNames(Engine e) {
  auto d = std::make_unique<settingstest::EngineDb>(e);
  if (!d->available()) return nullptr;
  db::Connection& c = d->conn();
  for (const std::string& sql : reportkit::FixtureStatements()) {
    const db::ExecResult r = c.exec(sql);
    EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
  }
  const db::ExecResult names = c.exec("UPDATE Customers SET Cust_name = ?, Cust_nameE = ? WHERE Cust_id = 1",
                                      {"إيفا\uFFFE\nأحمد", "Eve\uFFFE\nAdams"});
  EXPECT_TRUE(names.ok && names.affected == 1) << names.error;
  for (const char* sql :
       {"Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, ISWebSite, "
        "DeliveryStatus_id, Items_cost, TaxAmount, Net_cost) Values (1, 9, 901, 20260105, 1, 0, 1, 3, 40, 6, 46)",
        "Insert Into Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
        "Unit_id, Unit_qty, Qty, Price, TaxAmount) Values (1, 9, 901, 1, 'P500', 1, 20260105, 0, 1, 1, 4, 10, 1.5)"}) {
    const db::ExecResult r = c.exec(sql);
    EXPECT_TRUE(r.ok) << r.error;
  }
  EXPECT_TRUE(c.commit()) << c.lastError();
  return d;
}

TEST(StoredTextPrints, ANameHoldingANoncharacterAndALineBreakPrintsEverywhere) {
  RegisterWebShop();
  RegisterDocumentPrints();
  RegisterMasterScreens();
  for (const Engine e : {Engine::Sqlite, Engine::Postgres}) {
    std::unique_ptr<settingstest::EngineDb> d = StrangeNames(e);
    if (!d) continue;  // PostgreSQL without KESTRUM_PG_DSN
    for (const bool arabic : {false, true}) {
      SCOPED_TRACE(settingstest::EngineName(e) + (arabic ? " Arabic" : " English"));
      const settingstest::EngineDb* db = d.get();
      ReportSession s({.engine = e, .arabic = arabic, .connect = [db] { return db->openAnother(); }});
      // The name's first word, the replacement where U+FFFE stood, and its second word.
      const std::string first = arabic ? "إيفا" : "Eve", second = arabic ? "أحمد" : "Adams";
      auto board = [&](bool summary) {
        auto& b = s.open<TBookCustomersDeliveryList>();
        s.t().click(b, "btnFind");
        return reportkit::RunPrint(s, [&] { b.PrintBoard(false, summary); });
      };
      struct Print {
        const char* what;
        std::function<ReportRun()> run;
      } prints[] = {
          {"the customer card", [&] { return reportkit::RunPrint(s, [] { CallPrint("PrintRep438", {db::Value(1)}); }); }},
          {"the customers' list", [&] { return reportkit::RunReport(s, s.open<TRep428>()); }},
          {"the board's Print All", [&] { return board(false); }},
          {"the board's Print Summary", [&] { return board(true); }},
      };
      for (const Print& p : prints) {
        SCOPED_TRACE(p.what);
        const ReportRun run = p.run();
        ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "no report" : run.messages[0]);
        EXPECT_TRUE(run.messages.empty()) << run.messages[0];
        // pdftotext reads the Arabic name's letters apart: its words are looked for alone.
        if (!arabic) {
          EXPECT_NE(run.text.find(first + kReplacement), std::string::npos) << run.text;
        }
        EXPECT_NE(run.text.find(first), std::string::npos) << run.text;
        EXPECT_NE(run.text.find(kReplacement), std::string::npos) << run.text;
        EXPECT_NE(run.text.find(second), std::string::npos) << "the name's second line prints too\n" << run.text;
        EXPECT_EQ(run.text.find("\uFFFE"), std::string::npos) << run.text;
      }
    }
  }
}

}  // namespace
