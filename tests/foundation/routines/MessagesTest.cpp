/*
 * Checks how the routines report to the user, pick a language and write files. A raised message
 * shows a box and then throws ui::Abort, which a test session's run absorbs, so code after the
 * call is skipped without a second message. With no session current the box goes to the log and
 * the exception reaches the caller. The file tests share a fixture with a fresh folder per test;
 * the session-based ones find that folder through the AppPath of the session's main module.
 */
#include "foundation/routines/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "foundation/routines/RefusalCapture.h"
#include "foundation/routines/TempFolder.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/OperationLog.h"
#include "foundation/session/UniMainModule.h"
#include "platform/ui/Abort.h"
#include "platform/ui/testing/TestSession.h"

namespace {

TEST(RaiseErrorTest, ShowsTheMessageAndEndsTheEventSilently) {
  ui::testing::TestSession t;
  // Becomes true only if the raising call returns, so it shows whether the rest of the event was
  // skipped.
  bool after = false;
  t.run([&] {
    RaiseError("Quantity must be positive.");
    after = true;
  });
  EXPECT_FALSE(after);
  ASSERT_EQ(t.messages().size(), 1u);
  EXPECT_EQ(t.messages()[0], "Quantity must be positive.");
  EXPECT_EQ(t.lastDialog().kind, "error");

  // A second session starts with an empty message list, so the count below covers just the
  // information box.
  ui::testing::TestSession info;
  info.run([&] {
    RaiseInfo("Done.");
    after = true;
  });
  EXPECT_FALSE(after);
  ASSERT_EQ(info.messages().size(), 1u);
  EXPECT_EQ(info.lastDialog().kind, "info");
  EXPECT_EQ(info.lastDialog().text, "Done.");
}

TEST(RaiseErrorTest, WithoutSessionStillAborts) {
  RefusalCapture capture;
  EXPECT_THROW(RaiseError("No store chosen."), ui::Abort);
  EXPECT_TRUE(capture.shown("No store chosen."));
  EXPECT_THROW(RaiseInfo("Saved."), ui::Abort);
  EXPECT_TRUE(capture.shown("Saved.", "info"));
  ShowErrorMsg(nullptr, "Just shown.");  // returns normally
  EXPECT_TRUE(capture.shown("Just shown."));
}

TEST(LangTextTest, FollowsTheSessionLanguage) {
  for (bool arabic : {true, false}) {
    ui::testing::TestSession t;
    t.session().setRtl(arabic);
    ui::SessionScope scope(&t.session());
    const char* expected = arabic ? "نعم" : "Yes";
    EXPECT_EQ(LangText("نعم", "Yes"), expected);
    // Engine texts follow the session as well, not a process-wide English.
    EXPECT_EQ(LangTextGlobal("نعم", "Yes"), expected);
    EXPECT_EQ(SessionIsRTL(), arabic);
  }
  // With no session to ask, the second text, the English one, is used.
  EXPECT_EQ(LangText("نعم", "Yes"), "Yes");  // no session current
}

TEST(ShowTranslatedErrorTest, TranslatesTheFixedTextsInArabicSessions) {
  // Translation needs an exact match: a lowercase first letter or a trailing blank is enough for
  // the text to be shown untranslated, even in an Arabic session.
  struct Case { bool arabic; const char* text; const char* shown; };
  const Case cases[] = {
      {false, "Select directory", "Select directory"},
      {false, "anything at all", "anything at all"},
      {true, "Select directory", "اختيار مجلد"},
      {true, "Port already used by another program", "رقم البورت مشغول بواسطة برنامج اخر"},
      {true, "You have no premission to do this task", "ليس لديك الصلاحية لتنفيذ هذا الامر"},
      {true, "You do not have permission to do this task", "ليس لديك الصلاحية لعمل هذه الوظيفة"},
      {true, "Data Already used.It will not be deleted", "البيان مستخدم بالفعل . لن يتم حذف البيان"},
      {true, "Select folder", "Select folder"},
      {true, "port already used by another program", "port already used by another program"},
      {true, "Select directory ", "Select directory "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ui::testing::TestSession t;
    t.session().setRtl(c.arabic);
    bool after = false;
    t.run([&] {
      ShowTranslatedError(c.text);
      after = true;
    });
    // Despite its name, ShowTranslatedError ends the event just as RaiseError does.
    EXPECT_FALSE(after);
    ASSERT_EQ(t.messages().size(), 1u);
    EXPECT_EQ(t.messages()[0], c.shown);
  }
}

TEST(HasArabicAnsiCharTest, FindsArabicLetters) {
  // The test is not quite "is an Arabic letter": the multiplication sign counts, and in the
  // Windows Arabic code page it lies between two Arabic letters. Arabic-Indic digits and the
  // Persian letter do not count, nor does a stray byte that is not valid UTF-8.
  struct Case { const char* text; bool arabic; };
  const Case cases[] = {
      {"دواء", true},        {"Panadol بنادول", true}, {"Panadol 500", false}, {"", false},
      {"ء", true},           {"ي", true},              {"ـ", true},            {"×", true},
      {"٣", false},          {"پ", false},             {"é", false},           {"ABC\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasArabicAnsiChar(c.text), c.arabic) << c.text;
}

TEST(StrToLetterHex2Test, CodesCharactersBelow256) {
  // Each byte becomes two letters, A for 0 up to P for 15, with the low half first: "A" is hex 41,
  // so 1 gives B and 4 gives E.
  EXPECT_EQ(StrToLetterHex_2("A"), "BE");
  EXPECT_EQ(StrToLetterHex_2(""), "");
  EXPECT_EQ(StrToLetterHex_2("é"), "JO");  // U+00E9
  // Characters from 256 up have no code, and the result is then empty of any value, unlike the
  // empty string returned for empty text.
  EXPECT_FALSE(StrToLetterHex_2("دواء").has_value());
}

class RoutineFilesTest : public ::testing::Test {
 protected:
  // Must stay declared before dir_, which is a reference into it; members are initialised in
  // declaration order.
  TempFolder temp_{"files"};
  const std::filesystem::path& dir_ = temp_.path();
  std::string folder() const { return temp_.slashed(); }
};

// A file that cannot be opened gives an empty list, the same as an empty file.
std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST_F(RoutineFilesTest, OperationLogAppendsWholeLines) {
  const std::string log = OperationLogFile(folder());
  EXPECT_EQ(log, folder() + "Dravik.LOG");
  // A folder given without its trailing slash leads to the same file.
  EXPECT_EQ(OperationLogFile(dir_.string()), folder() + "Dravik.LOG");
  // Asking for the name does not create the file; the first write does.
  EXPECT_FALSE(std::filesystem::exists(log));
  WriteLogIn(folder(), "Migration process started");
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"Migration process started"}));
  WriteLogIn(folder(), "LoadImages: تعذر");
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"Migration process started", "LoadImages: تعذر"}));

  // A missing folder is not created for the log; the write throws.
  EXPECT_THROW(WriteLogIn(folder() + "missing/", "x"), std::system_error);
}

TEST_F(RoutineFilesTest, OperationLogLinesNeverInterleave) {
  std::vector<std::thread> writers;
  for (int w = 0; w < 8; ++w)
    writers.emplace_back([this, w] {
      // The text before the padding contains no "x", so the run of 100 at the end can be measured
      // exactly. A line mixed with another writer's would lose its start or its padding.
      for (int i = 0; i < 200; ++i) WriteLogIn(folder(), "writer " + std::to_string(w) + " line " + std::to_string(i) + std::string(100, 'x'));
    });
  for (auto& t : writers) t.join();
  const auto lines = Lines(OperationLogFile(folder()));
  // 8 writers times 200 lines; fewer would mean lost or merged lines.
  ASSERT_EQ(lines.size(), 1600u);
  for (const auto& l : lines) {
    ASSERT_EQ(l.rfind("writer ", 0), 0u) << l;
    ASSERT_EQ(l.size() - l.find_last_not_of('x') - 1, 100u) << l;
  }
}

TEST_F(RoutineFilesTest, SessionRoutinesUseTheSessionModule) {
  // The factory gives the session its main module. AppPath is the folder that WriteLog and the
  // two-argument NewFileNameInFolder work in, and RTL makes LangText choose Arabic.
  ui::testing::TestSession t([this](ui::Session& s) {
    auto m = std::make_shared<TUniMainModule>(&s);
    m->AppPath = folder();
    m->RTL = true;
    return std::shared_ptr<void>(m);
  });
  std::string picture, text;
  t.run([&] {
    WriteLog("Recalculation started");
    WriteLog("Recalculation ended");
    picture = NewFileNameInFolder("items", ".png");
    text = LangText("عربي", "English");
  });
  // An empty list shows that the routines above ran without raising a box.
  EXPECT_TRUE(t.messages().empty());
  EXPECT_EQ(Lines(folder() + "Dravik.LOG"),
            (std::vector<std::string>{"Recalculation started", "Recalculation ended"}));
  EXPECT_EQ(picture.rfind(folder() + "items/", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "items"));
  EXPECT_EQ(text, "عربي");

  // Outside a session there is no files folder to write to.
  EXPECT_THROW(WriteLog("lost"), std::system_error);
  // Unlike WriteLog, this does not throw without a session, so a caller has to check for an empty
  // name.
  EXPECT_EQ(NewFileNameInFolder("items", ".png"), "");
}

TEST_F(RoutineFilesTest, LoadFileToStreamReadsEveryByte) {
  const std::string file = folder() + "picture.bin";
  // The explicit length is needed because the data contains a zero byte, where a plain literal
  // would stop after four bytes.
  const std::string bytes("\x89PNG\0\r\n\x1a\xff", 9);
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // read below.
  std::ofstream(file, std::ios::binary) << bytes;
  EXPECT_EQ(LoadFileToStream(file), bytes);
  EXPECT_THROW(LoadFileToStream(folder() + "none.bin"), std::system_error);
  EXPECT_TRUE(CloseMDIChildren());
}

}  // namespace
