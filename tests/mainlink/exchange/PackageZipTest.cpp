// Package files: a zip archive holding the package text as its one entry.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"

namespace {

namespace fs = std::filesystem;

class PackageZip : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kzip_" + std::to_string(::getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string file(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(PackageZip, TextComesBackAsItWasWritten) {
  const std::string text = "<Stores><R Store_Id=\"1\" Store_name=\"الرئيسي\" Store_namee=\"Main&apos;s\"/></Stores>";
  TExpVoucher exp;
  ASSERT_TRUE(exp.ConvertXmlStrToCompressedFile(file("p.zip"), "an older package"));
  ASSERT_TRUE(exp.ConvertXmlStrToCompressedFile(file("p.zip"), text)) << exp.ErrorMsg;
  TImportVoucher imp;
  EXPECT_EQ(imp.CompressedFileToConvertXmlStr(file("p.zip")), text);
  EXPECT_EQ(imp.ErrorMsg, "");
}

TEST_F(PackageZip, FilesThatHoldNoPackageAreRefused) {
  // A zip archive without the package entry.
  int code = 0;
  zip_t* z = zip_open(file("other.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  static const char kText[] = "<Stores/>";
  zip_source_t* src = zip_source_buffer(z, kText, sizeof kText - 1, 0);
  ASSERT_GE(zip_file_add(z, "notes.xml", src, 0), 0);
  ASSERT_EQ(zip_close(z), 0);
  std::ofstream(file("plain.zip")) << "<Stores/>";

  for (const char* name : {"other.zip", "plain.zip", "missing.zip"}) {
    TImportVoucher imp;
    EXPECT_EQ(imp.CompressedFileToConvertXmlStr(file(name)), "") << name;
    EXPECT_NE(imp.ErrorMsg, "") << name;
  }
  TExpVoucher exp;
  EXPECT_FALSE(exp.ConvertXmlStrToCompressedFile(file("no/such/folder/p.zip"), "<Stores/>"));
  EXPECT_NE(exp.ErrorMsg, "");
}

TEST_F(PackageZip, AnEntryThatUnpacksPastTheLimitIsRefused) {
  // Ten thousand bytes that pack into a few dozen.
  const std::string text = "<Stores>" + std::string(10000 - 17, ' ') + "</Stores>";
  ASSERT_EQ(text.size(), 10000u);
  TExpVoucher exp;
  ASSERT_TRUE(exp.ConvertXmlStrToCompressedFile(file("big.zip"), text));
  ASSERT_LT(fs::file_size(file("big.zip")), 1000u);
  TImportVoucher imp;
  EXPECT_EQ(imp.CompressedFileToConvertXmlStr(file("big.zip"), 9999), "");
  EXPECT_NE(imp.ErrorMsg, "");
  EXPECT_EQ(imp.CompressedFileToConvertXmlStr(file("big.zip"), 10000), text);
  EXPECT_EQ(imp.ErrorMsg, "");
}

}  // namespace
