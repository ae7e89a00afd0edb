// The file prompts of a web session: saving is a browser download, opening an upload.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DialogsSession.h"
#include "frame/dialogs/OpenFileDialog.h"
#include "frame/dialogs/SharedHelpers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/FileUpload.h"

namespace {

namespace fs = std::filesystem;
using dialogstest::DialogsSession;
using dialogstest::OpenForm;

TEST(PromptFile, UploadBoxOffersTheTypesOfTheFilter) {
  struct Case {
    const char* ext;
    const char* filter;
    const char* accept;
  };
  // The expected values show the rules: patterns are lowered in case, "*.*" adds no type, the
  // extension is not repeated when the filter already has it, and it stands alone when the filter
  // is empty.
  const Case cases[] = {
      {"Zip", "Compressed Files|*.Zip", ".zip"},
      {"xml", "Packages|*.Zip;*.XML|All files|*.*", ".zip,.xml"},
      {"Zip", "", ".zip"},
      {"", "All files|*.*", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptedTypes(c.ext, c.filter), c.accept) << c.filter;
}

TEST(PromptFile, SaveSendsTheWrittenFileAsADownload) {
  DialogsSession s;
  // The name carries a step to the parent folder, which must affect neither where the file is
  // written nor the name offered to the browser.
  std::string name = "../Voucher 12";
  std::string written;
  bool ok = false;
  s.t->run([&] {
    // The callback writes the file at the path it is given, and its return value decides whether a
    // download follows.
    ok = PromptSaveFileName(name, "Zip", "Compressed Files|*.Zip", [&](const std::string& path) {
      written = path;
      std::ofstream(path) << "package";
      return true;
    });
  });
  ASSERT_TRUE(ok);
  // The name is also an output: after a successful save it holds the full path of the written
  // file.
  EXPECT_EQ(name, written);
  EXPECT_EQ(fs::path(written).parent_path(), s.t->session().filesDir());
  EXPECT_EQ(fs::path(written).extension(), ".Zip");
  ASSERT_EQ(s.t->ops("download").size(), 1u);
  EXPECT_NE(s.t->ops("download")[0].find("\"name\":\"Voucher 12.Zip\""), std::string::npos) << s.t->ops("download")[0];
  // The download carries two names, the one for the user checked above and that of the stored file
  // it is served from.
  EXPECT_NE(s.t->ops("download")[0].find(fs::path(written).filename().string()), std::string::npos);
}

TEST(PromptFile, SaveThatCannotWriteSendsNothingAndLeavesNoFile) {
  DialogsSession s;
  std::string name = "Voucher";
  std::string tried;
  bool ok = true;
  s.t->run([&] {
    ok = PromptSaveFileName(name, "Zip", "", [&](const std::string& path) {
      tried = path;
      // Something is written before the failure is reported, so the prompt has a partial file to
      // remove.
      std::ofstream(path) << "half";
      return false;
    });
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(name, "Voucher");
  EXPECT_FALSE(fs::exists(tried));
  EXPECT_TRUE(s.t->ops("download").empty());
}

TEST(PromptFile, OpenHandsTheUploadedFileToTheCallerThenRemovesIt) {
  DialogsSession s;
  std::string got, content;
  s.t->run([&] {
    // The callback runs during the upload, after this run has returned, so what it captures must
    // live longer than the lambda. It also has to read the file here, because the file is removed
    // afterwards.
    PromptOpenFileName("Zip", "Compressed Files|*.Zip", [&](const std::string& file) {
      got = file;
      std::ifstream in(file);
      std::getline(in, content);
    });
  });
  TOpenFileDialog* dialog = OpenForm<TOpenFileDialog>(*s.t);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->upFile->Accept, ".zip");
  // The test puts the file into the session's folder itself, in place of the browser's transfer,
  // and then reports it as uploaded.
  const fs::path stored = s.t->session().filesDir() / "upload-test.zip";
  std::ofstream(stored) << "zip bytes";
  s.t->upload(*dialog, "upFile", stored.string(), "voucher.zip");
  EXPECT_EQ(got, stored.string());
  EXPECT_EQ(content, "zip bytes");
  EXPECT_FALSE(fs::exists(stored));
  EXPECT_EQ(OpenForm<TOpenFileDialog>(*s.t), nullptr);
}

TEST(PromptFile, CancelRunsNothing) {
  DialogsSession s;
  bool called = false;
  s.t->run([&] { PromptOpenFileName("Zip", "", [&](const std::string&) { called = true; }); });
  TOpenFileDialog* dialog = OpenForm<TOpenFileDialog>(*s.t);
  ASSERT_NE(dialog, nullptr);
  s.t->click(*dialog, "btnCancel");
  EXPECT_FALSE(called);
  EXPECT_EQ(OpenForm<TOpenFileDialog>(*s.t), nullptr);
}

}  // namespace
