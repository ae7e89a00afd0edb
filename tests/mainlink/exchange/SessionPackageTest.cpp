// The packages in a browser session: the session's connection, stock engine, user and
// settings, the operation log of its files folder, and package files going to and coming
// from the browser.
#include <filesystem>
#include <fstream>

#include "ExchangeFixture.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/dialogs/OpenFileDialog.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/PackageFiles.h"
#include "platform/ui/testing/TestSession.h"

namespace exchangetest {
namespace {

namespace fs = std::filesystem;

// Runs package imports and exports inside a simulated browser session on a one-sided database,
// with calls that may leave out the connection, user or position. The fixture builds the session's
// main module from the side's own connection and stock engine, a settings record shared with the
// test, user 9 and a temporary files folder. Package code runs within t->run, and the tests then
// look at the database, the settings, the log file and what the browser was sent.
class InSession : public OneSide {
 protected:
  void SetUp() override {
    OneSide::SetUp();
    // A skip in the base SetUp only returns from that function, so it is tested here; `files` then
    // stays empty, which TearDown relies on.
    if (IsSkipped()) return;
    // The process id and engine name keep test processes running side by side out of each other's
    // log and files.
    files = fs::temp_directory_path() / ("kexfiles_" + std::to_string(::getpid()) + "_" + KindName(GetParam()));
    fs::create_directories(files);
    settings = std::make_shared<TAppSetupDataRec>();
    t = std::make_unique<ui::testing::TestSession>([this](ui::Session& session) {
      auto m = std::make_shared<TUniMainModule>(&session);
      // The side owns the connection and the stock engine, so both pointers get deleters that do
      // nothing; the module going away must not destroy them.
      m->Conn = std::shared_ptr<Tx11AdoConnection>(&side->ado(), [](Tx11AdoConnection*) {});
      m->StockAdm = std::shared_ptr<TTStock>(&side->stock(), [](TTStock*) {});
      m->SetupData = settings;
      m->UserInfo = std::make_shared<TzSecUserInfo>();
      m->UserInfo->User_ID = 9;
      m->AppPath = files.string() + "/";
      return m;
    });
    db::Connection* c = &side->conn();
    // The hooks keep a raw pointer to the side's connection, so the session must end before the
    // side does.
    t->session().setUnitOfWork({[c](ui::Session&) { c->beginUnit(); }, [c](ui::Session&) { c->commit(); },
                                [c](ui::Session&) { c->rollback(); }, {}, {}});
  }
  void TearDown() override {
    // The session goes first: it uses the folder removed next and the connection that the base
    // class tears down last.
    t.reset();
    if (!files.empty()) fs::remove_all(files);
    OneSide::TearDown();
  }
  // A missing file reads as empty text, so a search in it fails its expectation and does not
  // throw.
  std::string log() const {
    std::ifstream in(files / "Dravik.LOG");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path files;
  std::shared_ptr<TAppSetupDataRec> settings;
  std::unique_ptr<ui::testing::TestSession> t;
};

// The import is given neither connection nor user, so the User_id of 9 in Trans_a can only come
// from the session. The package's Trans_type 2 is stored as type 1 under the same number, 12.
TEST_P(InSession, VoucherImportUsesTheSessionsUserAndStock) {
  side->holds({3}, {"P1"});
  const std::string xml =
      "<ItemTransfer><Transfer FromStock=\"3\" ToStock=\"0\" Trans_type=\"2\" trans_date=\"20250314\" Trans_Id=\"12\">"
      "<R Row_id=\"1\" Item_id=\"P1\" Batch_ID=\"0\" Exp_Date=\"0\" Qty=\"2\" Unit_id=\"2\" Unit_qty=\"6\" "
      "Cost=\"0\" Price=\"0\"/></Transfer></ItemTransfer>";
  bool ok = false;
  std::string ids;
  t->run([&] {
    TImportVoucher imp;
    ok = imp.Trans_Import_Rec(1, xml, ids, true);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(ids, "12");
  EXPECT_EQ(side->rows("SELECT Trans_ID, Store_id, User_id FROM Trans_a WHERE Trans_type = 1"), "1|3|9\n");
  // Qty 2 in a unit of 6 puts 12 pieces into store 3.
  EXPECT_EQ(side->session().row(3, "P1"), (stocktest::StockRow{C("12"), C("0"), C("0")}));
}

// Called with a store alone, the export leaves the position it reached in the session's settings:
// the highest Seq_Id logged for that store.
TEST_P(InSession, StockWriterKeepsItsPositionInTheSettings) {
  side->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) VALUES (3, 'P1', 0, 0, 4)");
  std::string xml;
  t->run([&] {
    TExpVoucher exp;
    xml = exp.ItemsStock_Export_Rec_gen(3);
  });
  EXPECT_NE(xml, "");
  EXPECT_EQ(settings->Items_Stock_Log_P_ID,
            side->scalar("SELECT Max(Seq_Id) FROM Items_Stock_Log WHERE Store_Id = 3").AsInteger());
  // Store 5 has no stock, so the package is empty and the marker 77 must survive; an empty export
  // may not move the position.
  settings->Items_Stock_Log_P_ID = 77;
  t->run([&] {
    TExpVoucher exp;
    xml = exp.ItemsStock_Export_Rec_gen(5);
  });
  EXPECT_EQ(xml, "");
  EXPECT_EQ(settings->Items_Stock_Log_P_ID, 77);
}

TEST_P(InSession, ImportsWriteTheirLinesToTheOperationLog) {
  t->run([&] {
    TImportVoucher imp;
    EXPECT_TRUE(imp.Items_Data_Import_All(
        side->ado(), "<ItemsData><Units TN=\"LUnit\"><R I=\"1\" a=\"علبة\" e=\"Box's\"/></Units></ItemsData>"));
    // The StoreId "x" is not a number, which makes this import fail and log an error line.
    EXPECT_FALSE(imp.ItemLacking_Import_Rec(side->ado(), "<LackingRequest><ItemLacking StoreId=\"x\"/></LackingRequest>",
                                            9));
  });
  const std::string text = log();
  // The apostrophe of Box's appears doubled, as the SQL text needs it.
  EXPECT_NE(text.find("LUnit:INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box''s')"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ItemLacking_Import Error ("), std::string::npos) << text;
}

TEST_P(InSession, PackagesGoToTheBrowserAndComeBackFromIt) {
  const std::string xml = "<Stores><R Store_Id=\"4\" Store_name=\"فرع\" Is_Main_store=\"0\" Is_Expiry_store=\"-1\"/>"
                          "</Stores>";
  bool sent = false;
  std::string error;
  t->run([&] { sent = DownloadPackage(xml, "Stores", error); });
  ASSERT_TRUE(sent) << error;
  ASSERT_EQ(t->ops("download").size(), 1u);
  EXPECT_NE(t->ops("download")[0].find("\"name\":\"Stores.Zip\""), std::string::npos);
  fs::path zip;
  // The comparison is case-sensitive and matches the ".Zip" of the name sent to the browser.
  for (const auto& e : fs::directory_iterator(t->session().filesDir()))
    if (e.path().extension() == ".Zip") zip = e.path();
  ASSERT_FALSE(zip.empty());

  // The same file uploaded again gives the package, which the caller imports.
  bool imported = false;
  t->run([&] {
    // The callback runs only when a file is uploaded to the dialog, after this run has returned,
    // so what it captures must still be alive then.
    UploadPackage([&](const std::string& text) {
      TImportVoucher imp;
      imported = imp.Stores_Data_Update(side->ado(), text);
    });
  });
  TOpenFileDialog* dialog = nullptr;
  // Closed dialogs are passed over because the session may still list them; the second search
  // below depends on this.
  for (ui::Form* f : t->session().forms())
    if (auto* d = dynamic_cast<TOpenFileDialog*>(f); d && !d->closed()) dialog = d;
  ASSERT_NE(dialog, nullptr);
  t->upload(*dialog, "upFile", zip.string(), "Stores.zip");
  EXPECT_TRUE(imported);
  EXPECT_EQ(side->rows("SELECT Store_id, Store_name, Is_Expiry_store FROM Stores"), "4|فرع|1\n");

  // A file that is no package file says so and imports nothing.
  imported = false;
  t->run([&] { UploadPackage([&](const std::string&) { imported = true; }); });
  dialog = nullptr;
  for (ui::Form* f : t->session().forms())
    if (auto* d = dynamic_cast<TOpenFileDialog*>(f); d && !d->closed()) dialog = d;
  ASSERT_NE(dialog, nullptr);
  // The name ends in .zip but the content is bare XML, so the refusal has to come from reading the
  // file.
  const fs::path text = t->session().filesDir() / "upload-plain.zip";
  std::ofstream(text) << xml;
  t->upload(*dialog, "upFile", text.string(), "plain.zip");
  EXPECT_FALSE(imported);
  EXPECT_EQ(t->lastDialog().kind, "error");
  // What is wrong with the file, without the session's folder on the server.
  EXPECT_EQ(t->lastDialog().text,
            "The file is not a package file: it cannot be read as a zip archive. Nothing was imported.");
}

EXCHANGE_ENGINES(InSession);

}  // namespace
}  // namespace exchangetest
