/*
 * Runs the dialog, Base64 and error-log helpers without opening a test session. The fixture routes
 * log lines into a vector, so a dialog is judged by the line it leaves and by its return value or
 * exception. The text-building helpers are compared directly, which shows how the language of the
 * message picks the caption. Base64 and the error log use plain tests, since they need no log
 * sink.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/session/ServerDialogs.h"
#include "platform/ui/Abort.h"
#include "platform/ui/Log.h"

namespace {

class ServerDialogs : public ::testing::Test {
 protected:
  void SetUp() override { ui::SetLogSink([this](const std::string& l) { log.push_back(l); }); }
  // The sink holds a pointer to this fixture, so it must be taken out before the fixture is
  // destroyed.
  void TearDown() override { ui::SetLogSink(nullptr); }
  std::vector<std::string> log;
};

TEST_F(ServerDialogs, AreLoggedAndAnsweredWithTheirDefault) {
  EXPECT_TRUE(ConfirmBox("Delete line?", true));
  EXPECT_FALSE(ConfirmBox("Delete line?", false));
  EXPECT_FALSE(SelectYes("Delete line?", false));
  // An assert, because the next lines index into the vector.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[0].find(" Alert "), std::string::npos);
  EXPECT_NE(log[0].find("Delete line?\r\nAre you sure ?"), std::string::npos);
  // The question is appended after a line break only when the second argument is true, in the
  // language of the message itself.
  EXPECT_EQ(ConfirmBoxText("حذف؟", true).text, "حذف؟\r\nهل أنت متأكد ؟");
  EXPECT_EQ(ConfirmBoxText("حذف؟", true).caption, " تنبيه ");
  EXPECT_EQ(ConfirmBoxText("Delete?", false).text, "Delete?");
  EXPECT_EQ(ErrorBoxText("Bad").caption, " Error ");
  EXPECT_EQ(ErrorBoxText("خطأ ما").caption, " خطأ ");
}

TEST_F(ServerDialogs, OperationAbortedShowsNothingInAnyCase) {
  ShowError("operation ABORTED");
  ShowError("Operation aborted");
  EXPECT_TRUE(log.empty());
  // An ordinary message proves the silence above came from the text, matched without regard to
  // case.
  ShowError("Index out of range");
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(ServerDialogs, AbortFormsEndTheEventQuietly) {
  EXPECT_THROW(ShowErrorAndAbort("x"), ui::Abort);
  EXPECT_THROW(ShowErrorBoxAndAbort("x"), ui::Abort);
  EXPECT_THROW(ShowBilingualErrorBoxAndAbort("عربي", "English", true), ui::Abort);
  ASSERT_EQ(log.size(), 3u);
  // The flag chooses the language: true logged the Arabic text here, false logs the English one
  // below.
  EXPECT_NE(log[2].find("عربي"), std::string::npos);
  ShowBilingualErrorBox("عربي", "English", false);
  EXPECT_NE(log.back().find("English"), std::string::npos);
}

TEST(HasArabicChars, FindsOnlyTheTestSet) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {{"", false},       {"Hello 123", false}, {"مرحبا", true}, {"Item صنف", true},
               {"٣٤٥", false} /* Arabic-Indic digits are not letters */, {"×", true}, {"ـ", true}, {"é", false}};
  // The multiplication sign and the tatweel count as Arabic although neither is a letter, while
  // the accented Latin letter does not.
  for (const auto& c : cases) EXPECT_EQ(HasArabicChars(c.text), c.expected) << c.text;
}

TEST(Base64, RoundTripsAndRefusesBadInput) {
  struct Case {
    std::string plain, encoded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
               {std::string("\xff\x00\xfe", 3), "/wD+"}};
  // Three bytes become four characters: ff 00 fe splits into 63, 48, 3 and 62, giving "/wD+". The
  // explicit length 3 keeps the zero byte in the string.
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.plain), c.encoded);
    EXPECT_EQ(Base64Decode(c.encoded), c.plain);
  }
  // In turn: length 5, length 3, a character outside the alphabet, three pads, and a trailing
  // newline.
  for (const char* bad : {"Zm9vY", "Zm9", "Zm9*", "Z===", "Zm9v\n"}) {
    try {
      Base64Decode(bad);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Base64: Incorrect string format") << bad;
    }
  }
}

TEST(ErrorLog, AppendsLines) {
  const auto file = std::filesystem::temp_directory_path() / ("kestrum-errlog-" + std::to_string(::getpid()) + ".LOG");
  // Writes append, so a leftover file would add lines to the comparison.
  std::filesystem::remove(file);
  SetErrorLogFileName(file.string());
  WriteErrorLog("first");
  WriteErrorLog("second");
  SetErrorLogFileName("");
  // Binary mode keeps the "\r\n" pairs as they were written.
  std::ifstream in(file, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "first\r\nsecond\r\n");
  std::filesystem::remove(file);
  EXPECT_EQ(BoolToText(true), "True");
  EXPECT_EQ(IntToText(-42), "-42");
}

}  // namespace
