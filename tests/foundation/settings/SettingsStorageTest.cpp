// The settings record in the Settings table, on both engines.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "foundation/settings/SettingValueText.h"
#include "foundation/settings/SettingsCatalogue.h"
#include "foundation/settings/SettingsDb.h"
#include "foundation/settings/SettingsStorage.h"

namespace {

using namespace settingstest;
namespace fs = std::filesystem;

// Every stored setting of a record as (id, row user) -> its text.
class Collector : public SettingsVisitor {
 public:
  // The user given here must be the one the record was loaded for, since it becomes part of the
  // key of per-user settings.
  explicit Collector(int user) : user_(user) {}
  std::map<std::pair<int, int>, std::string> values;
  void Text(int id, const char*, SettingScope s, std::string& f, const std::string&) override { put(id, s, f); }
  void Flag(int id, const char*, SettingScope s, bool& f, bool) override { put(id, s, FlagToSettingText(f)); }
  void Integer(int id, const char*, SettingScope s, int& f, int) override { put(id, s, std::to_string(f)); }
  void Amount(int id, const char*, SettingScope s, Currency& f, Currency) override { put(id, s, f.toString()); }
  // Answering true lets the visit go on to the printer settings; Filler does the same, which is
  // how row 184 gets its value in the save test.
  bool BeginPrinters(int& d) override {
    d = 0;
    return true;
  }

 private:
  // Turns a scope into the User_ID its row has in the table: 0 for shared, -1 for company-wide,
  // otherwise the user. Setting 155 is company-wide, so its key is {155, -1}.
  void put(int id, SettingScope s, const std::string& v) {
    values[{id, s == SettingScope::Shared ? 0 : s == SettingScope::Company ? -1 : user_}] = v;
  }
  int user_;
};

// Gives every stored setting a value unlike its default.
class Filler : public SettingsVisitor {
 public:
  void Text(int id, const char*, SettingScope, std::string& f, const std::string&) override {
    // Text and numbers are derived from the id, so two settings stored in each other's rows would
    // show up. Mixing Arabic with Latin letters also checks the encoding.
    f = "قيمة " + std::to_string(id) + " value";
  }
  void Flag(int, const char*, SettingScope, bool& f, bool def) override { f = !def; }
  void Integer(int id, const char*, SettingScope, int& f, int) override { f = id * 3 + 1; }
  void Amount(int id, const char*, SettingScope, Currency& f, Currency) override {
    // Setting 172, for example, gets the raw value 1721207, which is 172.1207.
    f = Currency::fromRaw(id * 10007LL + 3);  // four decimals
  }
  bool BeginPrinters(int& d) override {
    d = 0;
    return true;
  }
};

// Turns a record into comparable text by visiting it with a Collector. The record is taken by
// value because visitors receive its fields as changeable references.
std::map<std::pair<int, int>, std::string> Collect(TAppSetupDataRec r, int user, const TSettingsContext& ctx) {
  Collector c(user);
  TSettingsExtras x;
  VisitStoredSettings(r, x, ctx, ctx.ProgramDir, c);
  c.values.erase({166, 0});  // the data folder lives in Photos
  // The currency names are exchanged through the callbacks of the context, not through the record,
  // so they are left out of the comparison.
  for (int id = 104; id <= 107; ++id) c.values.erase({id, 0});
  return c.values;
}

class SettingsStorage : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<EngineDb>(GetParam());
    // The skip returns from SetUp, so the context below is filled only when there is a database.
    if (!db_->available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    ctx.ProgramDir = db_->dir();
    ctx.Log = [this](const std::string& l) { log.push_back(l); };
    // Printer 2 plays the current printer, so a printer setting that reads 2 took its default from
    // here.
    ctx.CurrentPrinterIndex = [] { return std::optional<int>(2); };
    // The names live in the fixture; loading replaces them and saving reads them back through
    // these two callbacks.
    ctx.GetCurrNames = [this] { return names; };
    ctx.SetCurrNames = [this](const TCurrencyNameList& n) { names = n; };
  }
  db::Connection& conn() { return db_->conn(); }
  int rowCount(int user) {
    auto r = conn().query("Select Count(*) From Settings Where User_ID = ?", {user});
    return int(r.scalar().AsInteger());
  }
  bool logged(const std::string& part) const {
    for (const auto& l : log)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<EngineDb> db_;
  TSettingsContext ctx;
  std::vector<std::string> log;
  TCurrencyNameList names{};
};

TEST_P(SettingsStorage, FirstLoadCreatesTheMissingRowsWithTheirDefaults) {
  TAppSetupDataRec r;
  EXPECT_EQ(r.POSNo, 0);  // before any load the session uses no terminal
  ASSERT_TRUE(LoadSetupData(conn(), r, 0, 0, ctx));
  EXPECT_FALSE(conn().inUnitOfWork());  // the rows it made are committed

  // Rows made at creation keep their values; the others read their defaults.
  EXPECT_EQ(r.BackupCount, 1);
  EXPECT_EQ(r.BackupPath, db_->dir() + "BackUp/");
  EXPECT_EQ(r.Version, "3.0.23");
  EXPECT_EQ(r.FirmInfo.FirmName, "إسم المنشأة");
  EXPECT_EQ(r.FirmInfo.Fax, "الفاكس");
  EXPECT_TRUE(r.PreviewReceipt);
  EXPECT_EQ(r.Valid_days, 7);
  EXPECT_EQ(r.IconSize, 64);
  EXPECT_TRUE(r.UseExpireDate);
  EXPECT_EQ(r.MaxInvoiceOutlayPercent, 99);
  EXPECT_EQ(r.DateFormat, "dd/mm/yyyy");
  EXPECT_EQ(r.DateSeparator, "-");
  EXPECT_EQ(r.DesktopBackground, db_->dir() + "Graphics/Background/Back_01.jpg");
  EXPECT_EQ(r.MainFormBackground, "Background_02.jpg");
  EXPECT_EQ(r.Photos, db_->dir() + "Data/Photos/");
  EXPECT_TRUE(r.PurchaseAffectCashBox);
  EXPECT_EQ(r.RecieptInfo.rWidth, 8);
  EXPECT_EQ(r.BarcodeLabel.LabelWidth, "0");
  EXPECT_EQ(r.BarcodeLabel.HeightItemPrice, "0");
  EXPECT_EQ(r.DefaultPrinter, 2);
  EXPECT_EQ(r.ReceiptPrinter, 2);
  EXPECT_TRUE(r.ShowTaxinCart);
  EXPECT_EQ(r.NoOfColumnMainPage, 3);
  EXPECT_EQ(r.MailPort, 587);
  EXPECT_EQ(r.MailSenderAdress, "0");
  EXPECT_FALSE(r.MailHost.empty());
  EXPECT_EQ(r.MessageOrderE, "Your Oderer will be delivered to you within two hours");
  EXPECT_EQ(r.TaxPercent, Currency());
  EXPECT_EQ(names[1], "ريال");
  EXPECT_EQ(names[4], "ريالاً");
  // Never filled by the storage.
  EXPECT_TRUE(r.CurrNames[1].empty());
  EXPECT_TRUE(r.FirmInfo.CRFooter.Footer1.empty());
  EXPECT_TRUE(r.FirmInfo.DebFoorer.Footer5.empty());

  // Each row in its scope, with its name and its default as text.
  EXPECT_EQ(SettingRow(conn(), 152, 0), "7");
  EXPECT_EQ(SettingRow(conn(), 155, -1), "True");
  EXPECT_EQ(SettingRow(conn(), 155, 0), "<missing>");
  EXPECT_EQ(SettingRow(conn(), 163, 0), "False");
  EXPECT_EQ(SettingRow(conn(), 217, -1), "0");
  EXPECT_EQ(SettingRow(conn(), 247, -1), "False");
  EXPECT_EQ(SettingRow(conn(), 248, -1), "0");
  EXPECT_EQ(SettingRow(conn(), kDefaultPrinterSettingId, 0), "2");
  EXPECT_EQ(SettingRow(conn(), 211, 0), "False");  // the link switch has its own row
  // This load does not make row 188; LoadSetupDataFromConn does, as its own test shows.
  EXPECT_EQ(SettingRow(conn(), 188, -1), "<missing>");
  auto name = conn().query("Select Setting_name From Settings Where Setting_id = 100 And User_ID = 0");
  EXPECT_EQ(name.scalar().AsString(), "SetupData.FirmInfo.FirmName");

  // A second load makes nothing new.
  const int shared = rowCount(0), company = rowCount(-1);
  TAppSetupDataRec again;
  ASSERT_TRUE(LoadSetupData(conn(), again, 0, 0, ctx));
  EXPECT_EQ(rowCount(0), shared);
  EXPECT_EQ(rowCount(-1), company);
}

TEST_P(SettingsStorage, AUsersRowsStartFromTheBuiltInDefaultsNotTheSharedValues) {
  TAppSetupDataRec r;
  ASSERT_TRUE(LoadSetupData(conn(), r, 0, 0, ctx));
  PutSettingRow(conn(), 152, 0, "30");       // Valid_days of user 0
  PutSettingRow(conn(), 158, 0, "12");       // DStoreNo of user 0
  PutSettingRow(conn(), 100, 0, "Pharma");   // a shared setting
  PutSettingRow(conn(), 160, -1, "True");    // a company-wide setting

  TAppSetupDataRec u;
  // User 5 has no rows yet. Valid_days becomes the built-in 7 although user 0 has 30, while the
  // firm name comes from the shared row as "Pharma".
  ASSERT_TRUE(LoadSetupData(conn(), u, 5, 0, ctx));
  EXPECT_EQ(u.Valid_days, 7);
  EXPECT_EQ(u.DStoreNo, "");
  EXPECT_EQ(u.FirmInfo.FirmName, "Pharma");
  EXPECT_TRUE(u.UseCashCustomer);
  EXPECT_EQ(SettingRow(conn(), 152, 5), "7");
  // Loading for a user must not copy shared or company-wide settings into rows of that user.
  EXPECT_EQ(SettingRow(conn(), 100, 5), "<missing>");
  EXPECT_EQ(SettingRow(conn(), 155, 5), "<missing>");
  EXPECT_EQ(SettingRow(conn(), 152, 0), "30");
}

TEST_P(SettingsStorage, SaveThenLoadGivesTheWholeRecordBack) {
  TAppSetupDataRec r;
  ASSERT_TRUE(LoadSetupData(conn(), r, 7, 0, ctx));
  Filler f;
  TSettingsExtras x;
  // Fills the fields of the record through the same visit that storage uses. The extras are
  // discarded, so the photo folder and the currency names are set by hand, and after this call so
  // that they are not overwritten.
  VisitStoredSettings(r, x, ctx, ctx.ProgramDir, f);
  r.Photos = db_->dir() + "Elsewhere/Photos/";
  r.AccSales = Currency::fromRaw(123456789);  // 12345.6789
  r.TaxPercent = Currency::fromRaw(150000);   // 15
  names = {"", "دينار", "ديناران", "دنانير", "ديناراً"};
  const auto saved = SaveSetupData(conn(), r, 7, 0, ctx);
  ASSERT_TRUE(saved.ok) << saved.English;
  EXPECT_FALSE(conn().inUnitOfWork());

  // Emptied so that the names checked below can only have come from the table.
  names = {};
  TAppSetupDataRec back;
  ASSERT_TRUE(LoadSetupData(conn(), back, 7, 0, ctx));
  // An empty log means no stored value failed to convert on the way back.
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_EQ(Collect(back, 7, ctx), Collect(r, 7, ctx));
  EXPECT_EQ(back.Photos, db_->dir() + "Elsewhere/Photos/");
  EXPECT_EQ(back.AccSales, Currency::fromRaw(123456789));
  EXPECT_EQ(SettingRow(conn(), 171, -1), "12345.6789");
  // Only the data folder is stored; "Photos/" is cut off when saving and added again when loading.
  EXPECT_EQ(SettingRow(conn(), 166, 0), db_->dir() + "Elsewhere/");
  EXPECT_EQ(names[2], "ديناران");
  // The tax pair is written where it is read.
  EXPECT_EQ(back.TaxPercent, Currency::fromInt(15));
  EXPECT_EQ(SettingRow(conn(), 248, -1), "15");
  EXPECT_EQ(SettingRow(conn(), 248, 0), "<missing>");
  // The three printers, each in its own row.
  EXPECT_EQ(SettingRow(conn(), 184, 7), std::to_string(184 * 3 + 1));
  EXPECT_EQ(SettingRow(conn(), kDefaultPrinterSettingId, 7), std::to_string(kDefaultPrinterSettingId * 3 + 1));
  // The per-user rows of another user are not touched.
  EXPECT_EQ(SettingRow(conn(), 152, 0), "<missing>");
}

TEST_P(SettingsStorage, LoadAfterSaveKeepsPhotos) {
  TAppSetupDataRec r;
  // The data folder is made beforehand; the load then creates "Photos" inside it.
  fs::create_directories(db_->dir() + "Data");
  ASSERT_TRUE(LoadSetupData(conn(), r, 0, 0, ctx));
  EXPECT_TRUE(fs::is_directory(db_->dir() + "Data/Photos"));
  ASSERT_TRUE(SaveSetupData(conn(), r, 0, 0, ctx).ok);
  TAppSetupDataRec back;
  ASSERT_TRUE(LoadSetupData(conn(), back, 0, 0, ctx));
  // Saving and loading must cancel out, or the path would gain or lose a "Photos/" with each
  // round.
  EXPECT_EQ(back.Photos, db_->dir() + "Data/Photos/");
}

struct FlagCase {
  const char* stored;
  bool expected;
};

TEST_P(SettingsStorage, FlagsReadWordsAndNumbers) {
  // 146 UseHijri defaults False, 256 ShowTaxinCart defaults True: an empty or null value
  // reads as the default.
  const FlagCase useHijri[] = {{"True", true}, {"1", true}, {"-1", true}, {"0", false},
                               {"False", false}, {"", false}, {"<null>", false}, {"tRUE", true}};
  const FlagCase showTax[] = {{"0", false}, {"", true}, {"<null>", true}, {"-1", true}};
  for (const auto& c : useHijri) {
    // The row is rewritten and a new record loaded for each case, so no flag carries over from the
    // one before.
    PutSettingRow(conn(), 146, 0, c.stored);
    TAppSetupDataRec r;
    ASSERT_TRUE(LoadSetupData(conn(), r, 0, 0, ctx));
    EXPECT_EQ(r.UseHijri, c.expected) << "'" << c.stored << "'";
  }
  for (const auto& c : showTax) {
    PutSettingRow(conn(), 256, 0, c.stored);
    TAppSetupDataRec r;
    ASSERT_TRUE(LoadSetupData(conn(), r, 0, 0, ctx));
    EXPECT_EQ(r.ShowTaxinCart, c.expected) << "'" << c.stored << "'";
  }
  // Empty and null values take the default silently; they are not reported as text that failed to
  // convert.
  EXPECT_TRUE(log.empty());
}

TEST_P(SettingsStorage, AValueThatDoesNotConvertFallsBackAlone) {
  TAppSetupDataRec r;
  ASSERT_TRUE(LoadSetupData(conn(), r, 0, 0, ctx));
  PutSettingRow(conn(), 152, 0, "a week");   // Valid_days
  PutSettingRow(conn(), 154, 0, "32");       // IconSize, read after it
  PutSettingRow(conn(), 171, -1, "1x");      // AccSales
  PutSettingRow(conn(), 146, 0, "maybe");    // UseHijri
  PutSettingRow(conn(), 172, -1, "7.25");    // AccCust
  PutSettingRow(conn(), 271, 0, "Soon");     // the last setting
  TAppSetupDataRec b;
  // Each broken value falls back to its own default while its neighbours still load: "a week"
  // gives 7, and the "32" read after it is kept.
  ASSERT_TRUE(LoadSetupData(conn(), b, 0, 0, ctx));
  EXPECT_EQ(b.Valid_days, 7);
  EXPECT_EQ(b.AccSales, Currency());
  EXPECT_FALSE(b.UseHijri);
  EXPECT_EQ(b.IconSize, 32);
  EXPECT_EQ(b.AccCust, Currency::fromRaw(72500));
  EXPECT_EQ(b.MessageOrderE, "Soon");
  // One line for each of the three broken values, 152, 171 and 146; the good ones add none.
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(logged("Valid_days"));
  EXPECT_TRUE(logged("a week"));
  EXPECT_TRUE(logged("AccSales"));
  EXPECT_TRUE(logged("UseHijri"));
  // The stored text is left for someone to correct.
  EXPECT_EQ(SettingRow(conn(), 152, 0), "a week");
}

TEST_P(SettingsStorage, TheSecondPreviewRowDecides) {
  TAppSetupDataRec r;
  // The first load makes the rows of user 3, which are then set against each other.
  ASSERT_TRUE(LoadSetupData(conn(), r, 3, 0, ctx));
  PutSettingRow(conn(), 149, 3, "True");
  PutSettingRow(conn(), 183, 3, "False");
  // Rows 149 and 183 feed the same field. Row 183 is read later, so its False replaces the True;
  // saving writes the field to both rows.
  ASSERT_TRUE(LoadSetupData(conn(), r, 3, 0, ctx));
  EXPECT_FALSE(r.PreviewReceipt);
  r.PreviewReceipt = true;
  ASSERT_TRUE(SaveSetupData(conn(), r, 3, 0, ctx).ok);
  EXPECT_EQ(SettingRow(conn(), 149, 3), "True");
  EXPECT_EQ(SettingRow(conn(), 183, 3), "True");
}

TEST_P(SettingsStorage, PrintersKeepTheirValuesWhenThePrinterListCannotBeRead) {
  ctx.CurrentPrinterIndex = [] { return std::optional<int>(); };
  TAppSetupDataRec r;
  // Values other than 0 and 2, so that neither an untouched default nor the fixture's printer
  // could pass for them.
  r.DefaultPrinter = 4;
  r.BarCodePrinter = 5;
  ASSERT_TRUE(LoadSetupData(conn(), r, 0, 0, ctx));
  EXPECT_EQ(r.DefaultPrinter, 4);
  EXPECT_EQ(r.BarCodePrinter, 5);
  // With no printer index the printer rows are not created either, so no made-up default gets
  // stored.
  EXPECT_EQ(SettingRow(conn(), 184, 0), "<missing>");
  EXPECT_EQ(r.PurchaseAffectCashBox, true);  // the settings after them still load
}

TEST_P(SettingsStorage, ATooLongValueIsRefusedNotCut) {
  TAppSetupDataRec r;
  ASSERT_TRUE(LoadSetupData(conn(), r, 0, 0, ctx));
  // One character more than the 128 the column takes.
  r.FirmInfo.Address = std::string(129, 'a');
  r.FirmInfo.Phone = "0123";
  r.MessageOrderA = std::string(128, 'x');  // exactly the column: fits
  // The save fails as a whole, yet only the long value is held back: the address keeps its old
  // text, while the phone and the 128-character message are stored.
  const auto saved = SaveSetupData(conn(), r, 0, 0, ctx);
  EXPECT_FALSE(saved.ok);
  // The refused ids are returned as a list, and both messages name the setting.
  EXPECT_EQ(saved.Refused, std::vector<int>{101});
  EXPECT_NE(saved.English.find("SetupData.FirmInfo.Address"), std::string::npos);
  EXPECT_NE(saved.Arabic.find("SetupData.FirmInfo.Address"), std::string::npos);
  EXPECT_EQ(SettingRow(conn(), 101, 0), "العنوان");
  EXPECT_EQ(SettingRow(conn(), 102, 0), "0123");
  EXPECT_EQ(SettingRow(conn(), 270, 0), std::string(128, 'x'));
}

TEST_P(SettingsStorage, SavingBackupOptionsWritesOnlyTheBackupSettings) {
  TAppSetupDataRec session;
  // This load also creates row 158 for user 4 with empty text, which is why the check below finds
  // "" and not "<missing>".
  ASSERT_TRUE(LoadSetupData(conn(), session, 4, 0, ctx));
  session.DoBackup = true;
  session.BackupPath = "/srv/backups/";
  session.BackupCount = 3;
  session.BackupLastDate = 20260101;
  session.DStoreNo = "9";              // a per-user value of user 4
  session.FirmInfo.FirmName = "Other";  // not saved by the backup screen
  // Takes no user, since the backup rows it writes are those of user 0. The changed store number
  // and firm name exist only in the record and must stay out of the table.
  ASSERT_TRUE(SaveBackupSettings(conn(), session, ctx).ok);
  EXPECT_EQ(SettingRow(conn(), 3, 0), "True");
  EXPECT_EQ(SettingRow(conn(), 4, 0), "/srv/backups/");
  EXPECT_EQ(SettingRow(conn(), 5, 0), "20260101");
  EXPECT_EQ(SettingRow(conn(), 6, 0), "3");
  EXPECT_EQ(SettingRow(conn(), 158, 0), "<missing>");
  EXPECT_EQ(SettingRow(conn(), 158, 4), "");
  EXPECT_EQ(SettingRow(conn(), 100, 0), "إسم المنشأة");
}

TEST_P(SettingsStorage, TheCashBoxLoaderReadsIntoARecordOfItsOwn) {
  TAppSetupDataRec session;
  ASSERT_TRUE(LoadSetupData(conn(), session, 6, 0, ctx));
  session.DStoreNo = "unsaved";
  // Rows for user 6 and user 0 differ, so the value that comes back shows whose row was read.
  PutSettingRow(conn(), 158, 6, "6");
  PutSettingRow(conn(), 158, 0, "0-store");
  PutSettingRow(conn(), 186, -1, "False");
  PutSettingRow(conn(), 104, 0, "جنيه");
  PutSettingRow(conn(), 3, 0, "True");
  PutSettingRow(conn(), 4, 0, " ");
  // Taken after the unsaved change, so the comparison at the end also covers values that exist
  // only in the session.
  const auto before = Collect(session, 6, ctx);
  const TCurrencyNameList namesBefore = names;

  // Returns a new record instead of filling the one of the session, and is called for user 0 while
  // the session belongs to user 6.
  const TAppSetupDataRec cash = LoadSetupDataFromConn(conn(), 0, 0, ctx);
  EXPECT_FALSE(cash.PurchaseAffectCashBox);
  EXPECT_EQ(cash.DStoreNo, "0-store");
  // The label layout comes from the older keys; width and height stay.
  EXPECT_EQ(cash.BarcodeLabel.LabelWidth, "100");
  EXPECT_EQ(cash.BarcodeLabel.VerItemPrice, "33");
  EXPECT_EQ(cash.BarcodeLabel.WidthItemName, "");
  EXPECT_EQ(SettingRow(conn(), 188, -1), "100");
  // Nothing after the receipt layout, apart from the default printer.
  EXPECT_EQ(cash.MailPort, 0);
  EXPECT_EQ(cash.DefaultPrinter, 2);
  // The stored path was a single blank, so the default folder is used and created.
  EXPECT_EQ(cash.BackupPath, db_->dir() + "Backup/");
  EXPECT_TRUE(fs::is_directory(db_->dir() + "Backup"));

  EXPECT_EQ(Collect(session, 6, ctx), before);
  EXPECT_EQ(session.DStoreNo, "unsaved");
  // Row 104 was changed above, yet the currency names held by the context must not follow it.
  EXPECT_EQ(names, namesBefore);
}

TEST_P(SettingsStorage, AnUnreadableTableLeavesTheRecordAlone) {
  ASSERT_TRUE(conn().exec("Drop Table Settings").ok);
  // Commits the drop, so that a rollback during the failing load cannot bring the table back.
  ASSERT_TRUE(conn().commit());
  TAppSetupDataRec r;
  // Set beforehand to show that a failed load changes nothing, instead of resetting the field to a
  // default.
  r.FirmInfo.FirmName = "kept";
  EXPECT_FALSE(LoadSetupData(conn(), r, 0, 0, ctx));
  EXPECT_EQ(r.FirmInfo.FirmName, "kept");
  EXPECT_FALSE(log.empty());
}

// Runs the tests above on both engines; the PostgreSQL half skips itself when no server is
// configured.
INSTANTIATE_TEST_SUITE_P(Engines, SettingsStorage, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& i) { return EngineName(i.param); });

}  // namespace
