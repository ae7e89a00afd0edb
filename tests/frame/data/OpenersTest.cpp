// Opening and repositioning datasets on the session's connection, on both engines.
#include <gtest/gtest.h>

#include "DataSession.h"
#include "frame/data/DataSetOpeners.h"
#include "frame/data/Relocate.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"

namespace {

using namespace datatest;

class DatasetOpeners : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    s = std::make_unique<DataSession>(GetParam());
    if (!s->available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    s->exec("Insert Into Vouchers (Trans_type, Trans_id, Trans_date) Values (0, 1, 20260101), (0, 2, 20260102)");
    s->exec("Insert Into Areas (Area_id, Area_name, Parent_id) Values (1, 'North', 0), (2, 'South', 0)");
  }
  std::unique_ptr<DataSession> s;
};

// What the user reads when a list cannot be opened: once, in the session's language, with
// neither the database's text nor the statement, which go to the log.
TEST_P(DatasetOpeners, ABrokenStatementIsShownOnceInTheSessionsLanguageAndLeavesNoDataset) {
  const std::string bad = "Select * From NoSuchTable";
  std::vector<std::string> logged;
  // The sink holds a reference to logged, so it must be gone before logged is. SinkBack is
  // declared later and therefore destroyed first, which resets the sink even when an ASSERT leaves
  // the test early.
  ui::SetLogSink([&logged](const std::string& line) { logged.push_back(line); });
  struct SinkBack {
    ~SinkBack() { ui::SetLogSink({}); }
  } sinkBack;
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "arabic" : "english");
    // The language is set on both the UI session and the module, so the two agree in each round.
    // Messages and log are emptied so that the counts of one below hold per language.
    s->t->session().setRtl(arabic);
    s->module->RTL = arabic;
    s->t->clearMessages();
    logged.clear();
    std::unique_ptr<Tx60ADODataSet> ds;
    s->run([&] { OpenDataSet(nullptr, ds, "Vendor_Edit", false, "", bad); });
    EXPECT_EQ(ds, nullptr);
    const auto shown = s->t->messages();
    ASSERT_EQ(shown.size(), 1u);
    // These three keep the table name, the SQL and SQLite's own "no such table" wording out of
    // what the user reads.
    EXPECT_EQ(shown[0].find("NoSuchTable"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].find("Select"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].find("no such"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0], arabic ? "تعذر فتح البيانات: رفضت قاعدة البيانات الطلب. التفاصيل في سجل البرنامج."
                               : "The data could not be opened: the database refused the request. The details are "
                                 "in the program's log.");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(bad), std::string::npos) << logged[0];
    s->t->answerLast(ui::mrOk);
  }
  // The same variable gets a new dataset next time.
  std::unique_ptr<Tx60ADODataSet> ds;
  // The variable starts null, as the failed opens left theirs, and a good statement fills it. The
  // true passed here shows up as ReadOnly.
  s->run([&] { OpenDataSet(nullptr, ds, "Vendor_Edit", true, "", "Select * From Areas Order By Area_id"); });
  ASSERT_NE(ds, nullptr);
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->RecordCount(), 2);
  EXPECT_TRUE(ds->ReadOnly);
  EXPECT_EQ(ds->Name, "Vendor_Edit");
}

TEST_P(DatasetOpeners, AClosedConnectionLeavesAnExistingDatasetAsItWas) {
  std::unique_ptr<Tx60ADODataSet> ds;
  s->run([&] { OpenDataSet(nullptr, ds, "Select_Store", false, "", "Select * From Areas"); });
  ASSERT_NE(ds, nullptr);
  // The address is kept to prove that the dataset is the same object and not a replacement; its
  // statement must be the old one as well.
  Tx60ADODataSet* before = ds.get();
  s->module->Conn->Close();
  s->t->run([&] { OpenDataSet(nullptr, ds, "Select_Store", false, "", "Select * From Vouchers"); });
  EXPECT_EQ(ds.get(), before);
  EXPECT_EQ(ds->CommandText(), "Select * From Areas");
  EXPECT_TRUE(s->t->messages().empty());
}

TEST_P(DatasetOpeners, OtherOpenersAnswerNullOnFailure) {
  std::unique_ptr<db::Dataset> plain;
  std::unique_ptr<Tx60ADODataSet> x60;
  s->run([&] {
    // On failure this opener returns null yet leaves a dataset in the owner's variable, while
    // OpenX60DataSet leaves the variable null. A caller must therefore test the result here, not
    // the variable.
    EXPECT_EQ(OpenADODataSet(nullptr, plain, "Select Nope From Areas", false, true), nullptr);
    EXPECT_NE(plain, nullptr);  // kept for its owner
    EXPECT_EQ(OpenX60DataSet(nullptr, x60, "Select Nope From Areas", true), nullptr);
    EXPECT_EQ(x60, nullptr);
    EXPECT_EQ(OpenRecordset(*s->module->Conn, "Select Nope From Areas", true, true), nullptr);
    auto rs = OpenRecordset(*s->module->Conn, "Select * From Areas", true, true);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_NE(OpenADODataSet(nullptr, plain, "Select * From Areas", true, false), nullptr);
  });
  // Three opens above fail, but only two may show a message.
  const auto shown = s->t->messages();
  ASSERT_EQ(shown.size(), 2u);  // the first opener was asked not to show
  for (const std::string& m : shown) EXPECT_EQ(m.find("Nope"), std::string::npos) << m;
}

TEST_P(DatasetOpeners, RequeryLocate2RequeriesTheMasterOnlyWhenAsked) {
  std::unique_ptr<Tx60ADODataSet> master, detail;
  s->run([&] {
    OpenDataSet(nullptr, master, "Master", false, "", "Select * From Vouchers Order By Trans_id");
    OpenDataSet(nullptr, detail, "Detail", false, "", "Select * From Areas Order By Area_id");
  });
  ASSERT_TRUE(master && detail);
  s->exec("Insert Into Vouchers (Trans_type, Trans_id, Trans_date) Values (0, 3, 20260103)");
  s->exec("Insert Into Areas (Area_id, Area_name, Parent_id) Values (3, 'East', 0)");

  // The flag goes in and comes back out: a requery that succeeds clears it, so the caller has to
  // set it again for the next change to the master.
  bool requeryMaster = false;
  RequeryLocate2(master.get(), detail.get(), "Trans_id", requeryMaster, 3, "Area_id", 3);
  EXPECT_EQ(master->RecordCount(), 2);
  EXPECT_EQ(detail->RecordCount(), 3);
  EXPECT_EQ(detail->FieldByName("Area_name").AsString(), "East");

  requeryMaster = true;
  // The value before the detail's field is the detail's key and the last one is the master's: 1
  // and 3 here end on area 1 and voucher 3. The master now counts three rows because this requery
  // reads the voucher inserted above.
  RequeryLocate2(master.get(), detail.get(), "Trans_id", requeryMaster, 1, "Area_id", 3);
  EXPECT_FALSE(requeryMaster);
  EXPECT_EQ(master->RecordCount(), 3);
  EXPECT_EQ(master->FieldByName("Trans_id").AsInteger(), 3);
  EXPECT_EQ(detail->FieldByName("Area_id").AsInteger(), 1);

  // An error on the way leaves the flag set.
  requeryMaster = true;
  RequeryLocate2(master.get(), detail.get(), "NoSuchField", requeryMaster, 1, "Area_id", 3);
  EXPECT_TRUE(requeryMaster);
}

TEST_P(DatasetOpeners, RepositioningSwallowsErrors) {
  std::unique_ptr<Tx60ADODataSet> ds;
  s->run([&] { OpenDataSet(nullptr, ds, "Vouchers", false, "", "Select * From Vouchers Order By Trans_id"); });
  ASSERT_NE(ds, nullptr);
  LocateSafe(ds.get(), "Trans_id", 2);
  EXPECT_EQ(ds->FieldByName("Trans_id").AsInteger(), 2);
  LocateSafe(ds.get(), "NoSuchField", 1);  // nothing thrown, still on 2
  EXPECT_EQ(ds->FieldByName("Trans_id").AsInteger(), 2);
  // Several key fields go in one string, parted by semicolons, with their values following in the
  // same order: voucher 1 of type 0. The case of the field names does not matter.
  RefreshLocate2(ds.get(), "Trans_Id;Trans_Type", 1, 0);
  EXPECT_EQ(ds->FieldByName("Trans_id").AsInteger(), 1);
  EXPECT_TRUE(LocateTransId(2, 0, ds.get()));
  EXPECT_FALSE(LocateTransId(9, 0, ds.get()));
  // This call takes the owning pointer rather than the dataset, so it may replace the object, and
  // the pointer is checked again afterwards. The new statement has no Order By, so voucher 2 has
  // to be found by its key and not by its place.
  s->run([&] { ReopenLocate(ds, "Trans_id;Trans_type", 2, "Select * From Vouchers", "Vouchers", 0); });
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(ds->FieldByName("Trans_id").AsInteger(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, DatasetOpeners, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& i) { return settingstest::EngineName(i.param); });

}  // namespace
