// A package brings texts that no box would take: a control character, a noncharacter, a line
// break in a name, a NUL (which the XML parser would cut the name at), a name longer than
// its column, a name another item has. Given as a package file or as the main stock's answer,
// such a package is refused whole, naming the record and the field in the session's
// language, with the branch's items as they were; and what the user reads of a file that is
// no package holds no folder of the server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "LinkFixture.h"
#include "mainlink/LinkError.h"
#include "mainlink/LinkOperations.h"
#include "mainlink/MainStockService.h"
#include "mainlink/MethodAdminClient.h"
#include "mainlink/ServedCall.h"
#include "mainlink/exchange/ExpVoucher.h"

namespace {

namespace fs = std::filesystem;
using linktest::Branch;
using linktest::MainStock;

constexpr const char* kItems = "Select Item_id, Name_a, Name_e From Items Order By Item_id";
constexpr const char* kUnits = "Select Item_id, Name_a, Name_e From LUnit Order By Item_id";
constexpr const char* kItemLog = "Select Count(*) From Items_Log";

struct Linked {
  Linked(sectest::Engine e, bool arabic) : main(e), b(e, arabic) { linktest::LinkTo(b, main); }
  std::optional<bool> fromFile(const fs::path& file) { return linktest::ItemsDataFromFile(b, file.string()); }
  // "Download all items data" from the main stock, which answers with these package file bytes.
  bool fromMainStock(const std::string& bytes) {
    main.service().Serve("TMethodAdmin.Download_Items_Data", [bytes](TServedCall& call) {
      call.SetParam(3, 0);
      call.SetResult(TServedCall::StreamValue(bytes));
    });
    bool done = false;
    b.t().run([&] { DownloadAllItemsData(false, [&](bool ok) { done = ok; }); });
    b.a.takeMessages();
    return done;
  }
  std::string rows(const std::string& sql) { return linktest::RowsText(b.a.s.db.conn(), sql); }
  MainStock main;
  Branch b;
};

// An items data package: the unit 1, the item P1 as the branch holds it, and one more item
// whose attributes are given as they stand in the XML text.
std::string Package(const std::string& second) {
  return "<ItemsData P_ID=\"1\"><Units TN=\"LUnit\"><R I=\"1\" a=\"علبة\" e=\"Box\"/></Units>"
         "<IGroups TN=\"IGroups\" RN=\"0\"/>"
         "<Items TN=\"Items\" RN=\"2\">"
         "<R I=\"P1\" a=\"بانادول\" e=\"Panadol\" G=\"Null\" U=\"1\" UD=\"0\" Ia=\"0\" Cb=\"-1\" Cs=\"-1\" C=\"Null\"/>"
         "<R " + second + " G=\"Null\" U=\"1\" UD=\"0\" Ia=\"0\" Cb=\"-1\" Cs=\"-1\" C=\"Null\"/>"
         "</Items></ItemsData>";
}

const std::string kRefusedEn = " The whole package was refused and nothing was changed.";
const std::string kRefusedAr = " رفضت الحزمة كلها ولم يتغير شيء.";
const std::string kControlEn = "takes no control characters or noncharacters";
const std::string kControlAr = "لا يقبل رموز التحكم ولا الرموز غير المخصصة للنصوص";

struct Case {
  const char* rule;
  std::string second;  // the second item's attributes
  std::string english, arabic;
};

const std::string kLong(101, 'x');

const Case kCases[] = {
    {"a control character in the English name", "I=\"P2\" a=\"زق\" e=\"Zq&#1;\"",
     "Items (row 2, 'P2'): The field 'English name' " + kControlEn + " (U+0001)." + kRefusedEn,
     "الأصناف (السطر 2، «P2»): الحقل «الاسم الإنجليزي» " + kControlAr + " (U+0001)." + kRefusedAr},
    {"a noncharacter in the Arabic name", "I=\"P2\" a=\"زق&#xFFFE;\" e=\"Zq\"",
     "Items (row 2, 'P2'): The field 'Arabic name' " + kControlEn + " (U+FFFE)." + kRefusedEn,
     "الأصناف (السطر 2، «P2»): الحقل «الاسم العربي» " + kControlAr + " (U+FFFE)." + kRefusedAr},
    {"U+FFFF", "I=\"P2\" a=\"زق\" e=\"Zq&#xFFFF;\"",
     "Items (row 2, 'P2'): The field 'English name' " + kControlEn + " (U+FFFF)." + kRefusedEn,
     "الأصناف (السطر 2، «P2»): الحقل «الاسم الإنجليزي» " + kControlAr + " (U+FFFF)." + kRefusedAr},
    {"U+FDD0", "I=\"P2\" a=\"زق\" e=\"Zq&#xFDD0;\"",
     "Items (row 2, 'P2'): The field 'English name' " + kControlEn + " (U+FDD0)." + kRefusedEn,
     "الأصناف (السطر 2، «P2»): الحقل «الاسم الإنجليزي» " + kControlAr + " (U+FDD0)." + kRefusedAr},
    {"a line break in a name of one line", "I=\"P2\" a=\"زق\" e=\"Zq&#13;&#10;x\"",
     "Items (row 2, 'P2'): The field 'English name' takes one line, without a line break or a tab (U+000D)." +
         kRefusedEn,
     "الأصناف (السطر 2، «P2»): الحقل «الاسم الإنجليزي» يقبل سطراً واحداً، دون فاصل أسطر أو علامة جدولة (U+000D)." +
         kRefusedAr},
    {"a noncharacter in the item code", "I=\"P&#xFFFE;\" a=\"زق\" e=\"Zq\"",
     "Items (row 2, 'P\xEF\xBF\xBD'): The field 'item code' " + kControlEn + " (U+FFFE)." + kRefusedEn,
     "الأصناف (السطر 2، «P\xEF\xBF\xBD»): الحقل «كود الصنف» " + kControlAr + " (U+FFFE)." + kRefusedAr},
    {"a NUL inside a name", "I=\"P2\" a=\"زق\" e=\"Zq&#0;tail\"",
     "Items (row 2, 'P2'): The field 'English name' " + kControlEn + " (U+0000)." + kRefusedEn,
     "الأصناف (السطر 2، «P2»): الحقل «الاسم الإنجليزي» " + kControlAr + " (U+0000)." + kRefusedAr},
    {"a name longer than its column", "I=\"P2\" a=\"زق\" e=\"" + kLong + "\"",
     "Items (row 2, 'P2'): The field 'English name' takes at most 100 characters." + kRefusedEn,
     "الأصناف (السطر 2، «P2»): الحقل «الاسم الإنجليزي» يقبل 100 حرفاً على الأكثر." + kRefusedAr},
    {"the name of another item", "I=\"P2\" a=\"زق\" e=\"Panadol\"",
     "The item P2 of the package has the English name 'Panadol', which the item P1 already has, so the whole "
     "package was refused and nothing was changed.",
     "الصنف P2 في الحزمة له الاسم الإنجليزي «Panadol»، وهو الاسم الإنجليزي للصنف P1، فرفضت الحزمة كلها ولم يتغير شيء."},
};

class PackageTextRules : public sectest::BothEngines {};

TEST_P(PackageTextRules, APackageBreakingTheRulesOfABoxIsRefusedWholeFromAFileAndFromTheMainStock) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    Linked l(GetParam(), arabic);
    if (!l.main.available()) GTEST_SKIP();
    l.b.a.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box')");
    l.b.a.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('P1', 'بانادول', 'Panadol', 1)");
    const std::string items = l.rows(kItems), units = l.rows(kUnits), logged = l.rows(kItemLog);
    ASSERT_EQ(items, "P1|بانادول|Panadol\n");
    const fs::path file = l.b.t().session().filesDir() / "items.Zip";
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.rule);
      const std::string xml = Package(c.second);
      const std::string& refusal = arabic ? c.arabic : c.english;
      TExpVoucher exp;
      ASSERT_TRUE(exp.ConvertXmlStrToCompressedFile(file.string(), xml));
      // The same bytes from the main stock, read before the upload takes the file.
      std::ifstream in(file, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      ASSERT_FALSE(bytes.empty());
      EXPECT_EQ(l.fromFile(file), std::optional<bool>(false));
      EXPECT_EQ(l.b.module().LastLinkError, refusal);
      EXPECT_EQ(l.rows(kItems), items);
      EXPECT_EQ(l.rows(kUnits), units);
      EXPECT_EQ(l.rows(kItemLog), logged);

      EXPECT_FALSE(l.fromMainStock(bytes));
      EXPECT_EQ(l.b.module().LastLinkError, refusal);
      EXPECT_EQ(l.rows(kItems), items);
      EXPECT_EQ(l.rows(kItemLog), logged);
    }
    // The same package with a sound second item is taken: the refusals were the texts'.
    TExpVoucher exp;
    ASSERT_TRUE(exp.ConvertXmlStrToCompressedFile(file.string(), Package("I=\"P2\" a=\"زق\" e=\"" +
                                                                          std::string(100, 'x') + "\"")));
    EXPECT_EQ(l.fromFile(file), std::optional<bool>(true)) << l.b.module().LastLinkError;
    EXPECT_EQ(l.rows(kItems), "P1|بانادول|Panadol\nP2|زق|" + std::string(100, 'x') + "\n");
  }
}

TEST_P(PackageTextRules, AFileThatIsNoPackageIsAnsweredWithoutAFolderAtTheBranchAndAtTheMainStock) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    Linked l(GetParam(), arabic);
    if (!l.main.available()) GTEST_SKIP();
    const fs::path plain = l.b.t().session().filesDir() / "plain.Zip";
    std::ofstream(plain) << "<ItemsData/>";
    EXPECT_EQ(l.fromFile(plain), std::optional<bool>(false));
    const std::string& said = l.b.module().LastLinkError;
    EXPECT_EQ(said, arabic ? "الملف ليس ملف حزمة: لا يمكن قراءته كملف مضغوط. لم يتم استيراد شيء."
                           : "The file is not a package file: it cannot be read as a zip archive. Nothing was "
                             "imported.");

    // A branch's upload that is no package file: the main stock answers what is wrong with
    // it, in both languages, and keeps its own folders to itself.
    std::string refused;
    l.b.t().run([&] {
      try {
        ASSERT_TRUE(l.b.module().ConnectDataSnap(true));
        ASSERT_NE(l.b.module().MethodAdminClient, nullptr);
        l.b.module().MethodAdminClient->UploadAllItemStock("North", 5, nullptr, 2, TLinkStream{"no zip at all"});
        refused = "taken";
      } catch (const ELinkError& e) {
        refused = e.what();
      }
    });
    EXPECT_NE(refused.find(arabic ? "الملف ليس ملف حزمة" : "The file is not a package file"), std::string::npos)
        << refused;
    EXPECT_EQ(refused.find(l.main.dir()), std::string::npos) << refused;
    EXPECT_EQ(refused.find("Temp/"), std::string::npos) << refused;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, PackageTextRules,
                         testing::Values(sectest::Engine::Sqlite, sectest::Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

}  // namespace
