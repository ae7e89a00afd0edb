// The screens' dataset and query classes: statement builder, column sum and the guards
// before insert, edit and delete, on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/datasets/DatasetPrompts.h"
#include "foundation/datasets/Tx60ADODataSet.h"
#include "foundation/datasets/Tx60AdoQuery.h"
#include "platform/db/ReadFailure.h"
#include "platform/db/ScratchDb.h"

using db::DatasetState;
using db::Value;

namespace {

// Kept apart from BoxAbort so that EXPECT_THROW can tell a refusal without a message from one that
// showed a text.
struct SilentAbort {};
struct BoxAbort {
  std::string text;
};

// Records every question and box; answers questions with `answer`.
struct PromptLog {
  std::vector<std::string> shown;
  // Read when a question is asked, not when install runs, so a test can switch from No to Yes
  // between two deletes.
  bool answer = false;
  // The callbacks hold a pointer to this log, so the log must outlive them; SetDatasetPrompts({})
  // takes them out again before the log is destroyed.
  void install() {
    DatasetPrompts p;
    p.confirm = [this](const std::string& t) {
      shown.push_back("confirm:" + t);
      return answer;
    };
    p.showError = [this](const std::string& t) { shown.push_back("error:" + t); };
    p.errorAndAbort = [this](const std::string& a, const std::string& e, bool rtl) {
      shown.push_back("abort:" + (rtl ? a : e));
      throw BoxAbort{rtl ? a : e};
    };
    p.abortSilently = [this] {
      shown.push_back("silent");
      throw SilentAbort{};
    };
    SetDatasetPrompts(p);
  }
};

// Each test starts with committed rows and the dataset open on the first vendor. Results are read
// through count, which asks the database itself, or from the dataset's state and record count.
class Tx60Dataset : public scratch::BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // line the rest would go on and use a connection that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    exec("CREATE TABLE Vendors (Vendor_id INTEGER PRIMARY KEY, Name VARCHAR(30), Posted INTEGER DEFAULT 0, "
         "Balance INTEGER)");
    exec("CREATE TABLE Bills (Bill_id INTEGER PRIMARY KEY, Vendor_id INTEGER, Deleted INTEGER DEFAULT 0)");
    // The rows are picked for the guards: vendor 1 has a live bill, vendor 2 is posted, has a Null
    // balance and a quote in its name, and vendor 3 has only a bill marked Deleted.
    exec("INSERT INTO Vendors VALUES (1, 'Acme', 0, 10), (2, 'O''Neil', 1, NULL), (3, 'Zed', 0, 5)");
    exec("INSERT INTO Bills VALUES (1, 1, 0), (2, 3, 1)");
    ASSERT_TRUE(conn->commit());
    prompts.install();
    ds = std::make_unique<Tx60ADODataSet>(conn.get());
    ds->Name = "dbVendors";
    ds->OwnerName = "TVendorForm";
    // The fixed order makes First land on Acme and Last on Zed, which several tests rely on.
    ds->setCommandText("SELECT * FROM Vendors ORDER BY Vendor_id");
    ds->Open();
  }
  void TearDown() override {
    // The dataset was given a bare pointer to the connection, so it goes before the base class
    // tears the engine down.
    ds.reset();
    SetDatasetPrompts({});
    BothEngines::TearDown();
  }
  void exec(const std::string& sql) {
    auto r = conn->exec(sql);
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  }
  int64_t count(const std::string& where) {
    return conn->query("SELECT COUNT(*) FROM Vendors WHERE " + where).scalar().AsInteger();
  }
  // The check query refers to the outer table Vendors, which ties it to the row being changed: for
  // vendor 1 it finds bill 1, for vendor 3 nothing, because bill 2 has Deleted = 1.
  void useCheck(Tx60CheckModeType mode) {
    ds->_CheckMode = mode;
    ds->_CheckTable = "Vendors";
    ds->_CheckFields = "Vendor_id";
    ds->_CheckSQL = "SELECT 1 FROM Bills b WHERE b.Vendor_id = Vendors.Vendor_id AND b.Deleted = 0";
  }

  PromptLog prompts;
  std::unique_ptr<Tx60ADODataSet> ds;
};

TEST_P(Tx60Dataset, WithDefaultsInsertsEditsAndDeletesWithoutAnyQuestion) {
  EXPECT_STREQ(Tx60ADODataSet::About(), "v7.2013-10-25");
  ds->Append();
  ds->FieldByName("Vendor_id").setAsInteger(4);
  ds->FieldByName("Name").setAsString("New");
  ds->Post();
  ds->First();
  ds->Edit();
  ds->FieldByName("Name").setAsString("Acme2");
  ds->Post();
  ds->Locate("Vendor_id", Value(2));  // posted, but no posted field is set
  ds->Delete();
  ASSERT_TRUE(conn->commit());
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(count("Vendor_id = 4"), 1);
  EXPECT_EQ(count("Name = 'Acme2'"), 1);
  EXPECT_EQ(count("Vendor_id = 2"), 0);
}

struct BuildCase {
  const char* select;
  const char* where;
  const char* order;
  const char* expected;  // command text after BuildSQL
};

class Tx60BuildSql : public testing::TestWithParam<BuildCase> {};

// Both classes must build the same text. The starting "SELECT 1" shows when BuildSQL leaves the
// command alone, which it does if the select part is empty or blank, even with the other parts
// filled.
TEST_P(Tx60BuildSql, BuildsFromTheThreeParts) {
  const BuildCase& c = GetParam();
  Tx60ADODataSet d;
  d.setCommandText("SELECT 1");
  d._SQLSelect = c.select;
  d._SQLWhere = c.where;
  d._SQLOrder = c.order;
  d.BuildSQL();
  EXPECT_EQ(d.CommandText(), c.expected);
  Tx60AdoQuery q;
  q.setCommandText("SELECT 1");
  q._SQLSelect = c.select;
  q._SQLWhere = c.where;
  q._SQLOrder = c.order;
  q.BuildSQL();
  EXPECT_EQ(q.CommandText(), c.expected);
}

const BuildCase kBuildCases[] = {
    {"", "", "Name", "SELECT 1"},  // only the order: unchanged
    {"  ", "Vendor_id = 1", "Name", "SELECT 1"},
    {"Select * From Vendors", "", "", "Select * From Vendors"},
    {"Select * From Vendors", "Vendor_id > 1", "", "Select * From Vendors Where Vendor_id > 1"},
    {"Select * From Vendors", "", "Name", "Select * From Vendors Order By Name"},
    {"Select * From Vendors", "Posted = 0", "Name", "Select * From Vendors Where Posted = 0 Order By Name"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Tx60BuildSql, testing::ValuesIn(kBuildCases));

// The rows hold 10, Null and 5, so the sum is 15; a name that matches no field gives 0 instead of
// an error.
TEST_P(Tx60Dataset, CalcFieldSumAddsStoredValuesNullAsZero) {
  EXPECT_EQ(ds->CalcFieldSum("Balance"), 15.0);
  EXPECT_EQ(ds->CalcFieldSum("balance"), 15.0);
  EXPECT_EQ(ds->CalcFieldSum("NoSuchField"), 0.0);
  ds->Edit();
  // Counting the pending value would give 1000 + 0 + 5 = 1005.
  ds->FieldByName("Balance").setAsInteger(1000);
  EXPECT_EQ(ds->CalcFieldSum("Balance"), 15.0) << "an unposted edit is not counted";
  ds->Cancel();
  // Parks the cursor on the third record, so a sum that moved it would show in RecNo.
  ds->Last();
  (void)ds->CalcFieldSum("Balance");
  EXPECT_EQ(ds->RecNo(), 3) << "the cursor stays";
  Tx60AdoQuery q(conn.get());
  q.setCommandText("SELECT * FROM Vendors WHERE Vendor_id < 0");
  q.Open();
  EXPECT_EQ(q.CalcFieldSum("Balance"), 0.0);
}

TEST_P(Tx60Dataset, AllowFlagsRefuseSilently) {
  const struct {
    bool Tx60ADODataSet::*flag;
    // The operations are called through the base class, so the flags must also hold for code that
    // knows only db::Dataset.
    void (db::Dataset::*op)();
  } cases[] = {{&Tx60ADODataSet::_AllowDel, &db::Dataset::Delete},
               {&Tx60ADODataSet::_AllowEdit, &db::Dataset::Edit},
               {&Tx60ADODataSet::_AllowAdd, &db::Dataset::Insert},
               {&Tx60ADODataSet::_AllowAdd, &db::Dataset::Append}};
  // One flag is off at a time and is set back at the end of the round, so the refusal comes from
  // the flag of that case.
  for (const auto& c : cases) {
    prompts.shown.clear();
    (*ds).*(c.flag) = false;
    EXPECT_THROW(((*ds).*(c.op))(), SilentAbort);
    EXPECT_EQ(prompts.shown, std::vector<std::string>{"silent"}) << "no message, only the abort";
    EXPECT_EQ(ds->State(), DatasetState::Browse);
    EXPECT_EQ(ds->RecordCount(), 3);
    (*ds).*(c.flag) = true;
  }
  EXPECT_EQ(count("1 = 1"), 3);
}

TEST_P(Tx60Dataset, PostedRecordCannotBeEditedOrDeleted) {
  // Naming a field turns the guard on: vendor 2 has Posted = 1 and is refused, while vendor 1 with
  // 0 may be edited.
  ds->_PostedField = "Posted";
  ds->Locate("Vendor_id", Value(2));
  try {
    ds->Edit();
    FAIL() << "posted record edited";
  } catch (const BoxAbort& a) {
    EXPECT_EQ(a.text, "Can't edit or delete record because it is posted.");
  }
  EXPECT_EQ(ds->State(), DatasetState::Browse);
  ds->OwnerRightToLeft = true;
  try {
    ds->Delete();
    FAIL() << "posted record deleted";
  } catch (const BoxAbort& a) {
    EXPECT_EQ(a.text, "لايمكن إلغاء أو تعديل بيانات السجل الحالي لأنه مرحل.");
  }
  // These texts replace the default ones; OwnerRightToLeft still picks which of the two is shown.
  ds->_PostedMsg_a = "مرحل";
  ds->_PostedMsg_e = "Posted bill";
  ds->OwnerRightToLeft = false;
  EXPECT_THROW(ds->Edit(), BoxAbort);
  EXPECT_EQ(prompts.shown.back(), "abort:Posted bill");
  EXPECT_EQ(count("Vendor_id = 2"), 1);
  ds->First();  // not posted
  ds->Edit();
  EXPECT_EQ(ds->State(), DatasetState::Edit);
}

TEST_P(Tx60Dataset, ConfirmedDeleteAsksInTheFormsLanguage) {
  ds->_ConfirmDel = true;
  // The question ends with the value of the field set for the current language: Name gives "Acme"
  // in English, Vendor_id gives "1" when the owner is right-to-left.
  ds->_ConfirmFieldE = "Name";
  ds->_ConfirmFieldA = "Vendor_id";
  prompts.answer = false;  // No
  EXPECT_THROW(ds->Delete(), SilentAbort);
  EXPECT_EQ(prompts.shown.front(), "confirm:Current record will be deleted: Acme");
  EXPECT_EQ(count("Vendor_id = 1"), 1);
  EXPECT_EQ(ds->RecordCount(), 3);
  prompts.shown.clear();
  ds->OwnerRightToLeft = true;
  prompts.answer = true;
  ds->Delete();
  EXPECT_EQ(prompts.shown, std::vector<std::string>{"confirm:سيتم إلغاء بيانات السجل الحالي: 1"});
  EXPECT_EQ(count("Vendor_id = 1"), 0);
  EXPECT_EQ(ds->RecordCount(), 2);
}

TEST_P(Tx60Dataset, RelatedDataRefusesDeleteAndEdit) {
  useCheck(cm_All);
  bool beforeDelete = false;
  // The event comes after the check, so the flag must stay false through both refusals and turn
  // true only with Zed's delete.
  ds->BeforeDelete = [&](db::Dataset&) { beforeDelete = true; };
  try {
    ds->Delete();  // Acme has a live bill
    FAIL() << "deleted a vendor with bills";
  } catch (const BoxAbort& a) {
    EXPECT_EQ(a.text, "Can't edit or delete current record because there is related data exists.");
  }
  EXPECT_THROW(ds->Edit(), BoxAbort);
  EXPECT_EQ(count("Vendor_id = 1"), 1);
  EXPECT_FALSE(beforeDelete);
  ds->Last();  // Zed's only bill is deleted
  ds->Delete();
  EXPECT_TRUE(beforeDelete);
  EXPECT_EQ(count("Vendor_id = 3"), 0);
}

TEST_P(Tx60Dataset, RelatedDataValuesAreBoundSoQuotesAreSafe) {
  useCheck(cm_Delete);
  // The value looked up is O'Neil. Pasted into a quoted literal, its apostrophe would end the text
  // early and break the query, and the delete would not go through.
  ds->_CheckFields = "Name";
  ds->_CheckSQL = "SELECT 1 FROM Bills b WHERE b.Vendor_id = Vendors.Vendor_id";
  ds->Locate("Vendor_id", Value(2));  // O'Neil, no bills
  ds->Delete();
  EXPECT_EQ(count("Vendor_id = 2"), 0);
  EXPECT_TRUE(prompts.shown.empty());
}

struct CheckSetupCase {
  const char* name;
  const char* sql;
  const char* fields;
  const char* message;  // the error box shown
};

class Tx60CheckSetup : public testing::TestWithParam<CheckSetupCase> {};

// With wrong check settings there is no answer about related data: one error box names the
// setting, the record still enters Edit, and BeforeEdit is not raised.
TEST_P(Tx60CheckSetup, BadSetupIsReportedAndTheEditGoesOnWithoutItsEvent) {
  const CheckSetupCase& c = GetParam();
  PromptLog log;
  log.install();
  Tx60ADODataSet d;
  d.Name = "db1";
  d.OwnerName = "TForm1";
  d.AddField("Id", db::FieldType::Integer);
  d.AddField("Pic", db::FieldType::Blob);
  d.CreateDataSet();
  d.AppendRecord({Value(1), Value(db::Blob{1, 2})});
  d._CheckMode = cm_Edit;
  d._CheckTable = "Items.dbo";
  d._CheckSQL = c.sql;
  d._CheckFields = c.fields;
  bool beforeEdit = false;
  d.BeforeEdit = [&](db::Dataset&) { beforeEdit = true; };
  d.Edit();
  EXPECT_EQ(d.State(), DatasetState::Edit);
  EXPECT_FALSE(beforeEdit);
  EXPECT_EQ(log.shown, std::vector<std::string>{std::string("error:") + c.message});
  // The installed callbacks point into the local log, so they are removed before it goes out of
  // scope.
  SetDatasetPrompts({});
}

// A blank field list counts as not specified, while ";;" is filled in but yields no field name,
// hence the different message. The blob text starts with _CheckTable, not with the form's name.
const CheckSetupCase kCheckSetupCases[] = {
    {"NoSql", "", "Id", "TForm1.db1.CheckSQL : not specified !."},
    {"NoFields", "SELECT 1", " ", "TForm1.db1.CheckFields : not specified !."},
    {"OnlySeparators", "SELECT 1", ";;", "TForm1.db1.CheckFields : incorrect fields."},
    {"BlobField", "SELECT 1", "Pic", "Items.dbo.Pic : unhandled field data type."},
};

INSTANTIATE_TEST_SUITE_P(Cases, Tx60CheckSetup, testing::ValuesIn(kCheckSetupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Balance serves as the key and is Null for vendor 2, so there is nothing to look up. The delete
// goes ahead, but BeforeDelete is not raised.
TEST_P(Tx60Dataset, EmptyKeyValueSkipsTheCheckAndTheEvent) {
  useCheck(cm_Delete);
  ds->_CheckFields = "Balance";
  ds->Locate("Vendor_id", Value(2));  // Balance is Null
  bool beforeDelete = false;
  ds->BeforeDelete = [&](db::Dataset&) { beforeDelete = true; };
  ds->Delete();
  EXPECT_FALSE(beforeDelete);
  EXPECT_EQ(count("Vendor_id = 2"), 0);
}

TEST_P(Tx60Dataset, CheckThatCannotRunRefusesTheChange) {
  useCheck(cm_Delete);
  ds->_CheckSQL = "SELECT 1 FROM NoSuchTable";
  // The failed read ends the change as a database failure; its text is for the log, never
  // shown as a prompt.
  EXPECT_THROW(ds->Delete(), db::DatabaseReadError);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(count("Vendor_id = 1"), 1);
}

// An empty DatasetPrompts puts the defaults back. A No or a switched-off flag then throws
// DatasetAbort, while a posted record throws DatasetError, which carries the text in both
// languages.
TEST(Tx60Prompts, DefaultsAnswerNoAndAbortByThrowing) {
  SetDatasetPrompts({});
  Tx60ADODataSet d;
  d.AddField("Id", db::FieldType::Integer);
  d.AddField("Posted", db::FieldType::Integer);
  d.CreateDataSet();
  d.AppendRecord({Value(1), Value(1)});
  d._ConfirmDel = true;
  EXPECT_THROW(d.Delete(), db::DatasetAbort) << "the question's default is No";
  EXPECT_EQ(d.RecordCount(), 1);
  d._ConfirmDel = false;
  d._AllowEdit = false;
  EXPECT_THROW(d.Edit(), db::DatasetAbort);
  // Must be on again, or the edit could be refused by the flag and not by the posted field.
  d._AllowEdit = true;
  d._PostedField = "Posted";
  try {
    d.Edit();
    FAIL() << "posted record edited";
  } catch (const db::DatasetError& e) {
    EXPECT_EQ(e.english(), "Can't edit or delete record because it is posted.");
    EXPECT_EQ(e.arabic(), "لايمكن إلغاء أو تعديل بيانات السجل الحالي لأنه مرحل.");
  }
  EXPECT_EQ(d.State(), DatasetState::Browse);
}

KESTRUM_BOTH_ENGINES(Tx60Dataset);

}  // namespace
