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

// Blanks that unpack to hundreds of times their packed size are refused as soon as they pass
// what a package's text could unpack to, far below the cap; a package of the same size made
// of rows is read.
TEST_F(PackageZip, AnEntryThatUnpacksFarBeyondItsPackedSizeIsRefusedBelowTheCap) {
  const size_t size = size_t(24) << 20;
  const std::string blanks = "<Stores>" + std::string(size - 17, ' ') + "</Stores>";
  TExpVoucher exp;
  ASSERT_TRUE(exp.ConvertXmlStrToCompressedFile(file("blanks.zip"), blanks));
  ASSERT_LT(fs::file_size(file("blanks.zip")), size / 500);
  TImportVoucher imp;
  EXPECT_EQ(imp.CompressedFileToConvertXmlStr(file("blanks.zip")), "");
  EXPECT_EQ(imp.ErrorMsg, "The package in the file is larger than the limit (16 MB). Nothing was imported.");

  std::string rows = "<Stores>";
  for (int i = 0; rows.size() < size; ++i)
    rows += "<R Store_Id=\"" + std::to_string(i) + "\" Store_name=\"فرع " + std::to_string(i * 7919 % 100003) + "\"/>";
  rows += "</Stores>";
  ASSERT_TRUE(exp.ConvertXmlStrToCompressedFile(file("rows.zip"), rows));
  EXPECT_EQ(imp.CompressedFileToConvertXmlStr(file("rows.zip")), rows);
  EXPECT_EQ(imp.ErrorMsg, "");
}

}  // namespace
