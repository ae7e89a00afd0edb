/*
 * Runs the picture list against real files and checks what reaches the image control, the
 * session's files folder, the operation log and the settings file. Before each test the fixture
 * builds a temporary folder holding one real PNG and one text file named as a picture, and points
 * the program folder and main settings file at it. Calls that fill a control or upload a picture
 * run inside the test session, and their effect is read back afterwards. The lookup tests use the
 * list alone, where the order of additions decides the index that is found.
 */
#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DialogsSession.h"
#include "foundation/library/IniFile.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/routines/OperationLog.h"
#include "frame/dialogs/ListImage.h"
#include "platform/ui/Form.h"
#include "platform/ui/controls/Media.h"

namespace fs = std::filesystem;

namespace {

using dialogstest::DialogsSession;

class PicturesForm : public ui::Form {
 public:
  PicturesForm() {
    setName("PicturesForm");
    img = &add<ui::Image>("img1");
  }
  ui::Image* img = nullptr;
};

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name make the folder its own, so tests running at the same
    // time in separate processes do not share files. The removal that follows clears anything left
    // under the same name by a run that ended early.
    dir_ = fs::temp_directory_path() / ("kestrum-pics-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "items");
    s.module->AppPath = dir_.string() + "/";
    // The old names are read before they are replaced, because TearDown puts them back for
    // whatever runs next in this process.
    oldIni_ = MainIniName();
    oldProgram_ = ProgramDir();
    SetMainIniName((dir_ / "Kestrum.ini").string());
    SetProgramDir(dir_.string() + "/");
    // The picture is 30 by 20 pixels, 8 bits a channel, without alpha, so the last byte of the
    // fill colour has no effect.
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 30, 20);
    gdk_pixbuf_fill(p, 0x336699FF);
    ASSERT_TRUE(gdk_pixbuf_save(p, (dir_ / "items" / "p1.png").c_str(), "png", nullptr, nullptr));
    g_object_unref(p);
    // The extension promises a picture but the bytes are plain text, so a refusal of this file has
    // to come from its content.
    std::ofstream(dir_ / "items" / "notes.jpg") << "not a picture";
    form_ = &s.t->open<PicturesForm>();
  }
  void TearDown() override {
    SetMainIniName(oldIni_);
    SetProgramDir(oldProgram_);
    fs::remove_all(dir_);
  }
  std::string log() {
    // When no log file exists the stream stays empty and the result is "", so an empty string
    // means that nothing was logged.
    std::ifstream in(OperationLogFile(dir_.string() + "/"));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  DialogsSession s;
  fs::path dir_;
  std::string oldIni_, oldProgram_;
  // Borrowed from the session that opened it; TearDown does not delete it.
  PicturesForm* form_ = nullptr;
  TList_Image images;
};

TEST_F(Pictures, ShowsAStoredPhotoThroughTheSessionsFolder) {
  s.t->run([&] { images.LoadImagesNonTable(*form_->img, "p1.png", dir_.string() + "/items/"); });
  ASSERT_FALSE(form_->img->Url.empty());
  // What follows the last slash of the address is the file's name in the session folder. Without
  // any slash, rfind gives npos, adding 1 wraps to 0, and the whole text is taken.
  const std::string shown = form_->img->Url.substr(form_->img->Url.rfind('/') + 1);
  EXPECT_TRUE(fs::exists(s.t->session().filesDir() / shown));
  EXPECT_EQ(log(), "");
}

TEST_F(Pictures, NoNameMissingFileAndNonPictureLeaveTheControlEmpty) {
  // An old address is put in first, so finding it empty shows that the call cleared it. The name
  // "0" counts as no name, just like the empty one.
  form_->img->Url = "/old";
  s.t->run([&] { images.LoadImagesNonTable(*form_->img, "0", "/nowhere/"); });
  EXPECT_EQ(form_->img->Url, "");
  s.t->run([&] { images.LoadImagesNonTable(*form_->img, "", "/nowhere/"); });
  EXPECT_EQ(log(), "");  // the disk is not touched
  s.t->run([&] { images.LoadImagesNonTable(*form_->img, "gone.png", dir_.string() + "/items/"); });
  EXPECT_EQ(form_->img->Url, "");
  s.t->run([&] { images.LoadImagesNonTable(*form_->img, "notes.jpg", dir_.string() + "/items/"); });
  EXPECT_EQ(form_->img->Url, "");
  const std::string l = log();
  std::size_t lines = 0;
  // Counts the entries by searching again one character past each hit. The two calls without a
  // name add none; gone.png and notes.jpg add one each, which gives 2.
  for (std::size_t at = l.find("LoadImages:"); at != std::string::npos; at = l.find("LoadImages:", at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << l;
}

TEST_F(Pictures, NamesThatLeaveThePicturesFolderAreRefused) {
  // A real picture beside the pictures folder, and a link inside the folder that points to it:
  // a stored name must never reach either.
  fs::copy_file(dir_ / "items" / "p1.png", dir_ / "secret.png");
  fs::create_directories(dir_ / "items" / "sub");
  // A real picture below the folder, so "sub/p2.png" is refused for holding a path although it
  // never leaves the pictures folder.
  fs::copy_file(dir_ / "items" / "p1.png", dir_ / "items" / "sub" / "p2.png");
  fs::create_symlink(dir_ / "secret.png", dir_ / "items" / "link.png");
  const std::string folder = dir_.string() + "/items/";
  const std::string secret = (dir_ / "secret.png").string();
  // The names climb out, start at the root, use a backslash, follow a link or name a folder. The
  // one with a NUL is built with its length, sizeof less 1 for the closing zero; built from a
  // plain pointer it would end at "p1.png" and be a valid name.
  const std::string hostile[] = {
      "../secret.png",
      "../items/../secret.png",
      "./../secret.png",
      secret,
      "/" + secret,
      "..\\secret.png",
      "link.png",
      "sub/p2.png",
      ".",
      "..",
      std::string("p1.png\0../secret.png", sizeof "p1.png\0../secret.png" - 1),
      std::string("\0", 1),
  };
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    form_->img->Url = "/old";
    s.t->run([&] { images.LoadImagesNonTable(*form_->img, name, folder); });
    EXPECT_EQ(form_->img->Url, "");
    // Holds only while this test has not yet shown a picture, which is why the load that succeeds
    // comes last.
    EXPECT_TRUE(fs::is_empty(s.t->session().filesDir())) << "a picture was copied for the browser";
  }
  const std::string l = log();
  EXPECT_NE(l.find("LoadImages:Not a file of the pictures folder: ../secret.png"), std::string::npos) << l;
  EXPECT_EQ(l.find('\0'), std::string::npos) << "a stored NUL reached the log";
  // An empty folder is the process's working folder, never the pictures folder.
  const fs::path cwd = fs::current_path();
  // With items as the working folder the bare name p1.png does exist on disk, so an empty address
  // can only come from refusing the empty folder. The old working folder is restored before the
  // checks, since the whole process shares it.
  fs::current_path(dir_ / "items");
  s.t->run([&] { images.LoadImagesNonTable(*form_->img, "p1.png", ""); });
  fs::current_path(cwd);
  EXPECT_EQ(form_->img->Url, "");
  EXPECT_TRUE(fs::is_empty(s.t->session().filesDir()));
  // The same folder still serves its own pictures, also through a folder name that is a link.
  fs::create_directory_symlink(dir_ / "items", dir_ / "items-link");
  s.t->run([&] { images.LoadImagesNonTable(*form_->img, "p1.png", (dir_ / "items-link").string() + "/"); });
  EXPECT_FALSE(form_->img->Url.empty());
}

TEST_F(Pictures, FindInListForgetsLocalCopiesThatAreGone) {
  const std::string a = (dir_ / "a.png").string(), b = (dir_ / "b.png").string();
  std::ofstream(a) << "x";
  std::ofstream(b) << "x";
  // The records get the indexes 0, 1 and 2 in this order. The third shares file a but belongs to
  // key 6, so it must never answer for key 5.
  images.AddImg_Imglist(db::Value(5), "src", a, 0, "Photo");
  images.AddImg_Imglist(db::Value(5), "src", b, 0, "Photo");
  images.AddImg_Imglist(db::Value(6), "src", a, 0, "Photo");
  std::string local;
  int index = -1;
  ASSERT_TRUE(images.FindInList("src", db::Value(5), local, index));
  EXPECT_EQ(index, 1);  // the last match wins
  EXPECT_EQ(local, b);
  fs::remove(b);
  ASSERT_TRUE(images.FindInList("src", db::Value(5), local, index));
  EXPECT_EQ(index, 0);
  std::ofstream(b) << "back";
  ASSERT_TRUE(images.FindInList("src", db::Value(5), local, index));
  EXPECT_EQ(index, 0);  // record 1 stopped matching for good
  fs::remove(a);
  // Record 0 has now lost its file and record 1 stays out although b is back, so nothing is left
  // for key 5 and the index becomes -1.
  EXPECT_FALSE(images.FindInList("src", db::Value(5), local, index));
  EXPECT_EQ(index, -1);
}

TEST_F(Pictures, FittedUploadWritesTheDefaultSizeAndRefusesNonPictures) {
  std::string result = "x";
  s.t->run([&] {
    result = images.Upload_Non_Table_Image(nullptr, nullptr, (dir_ / "items" / "p1.png").string(), "File", "Photo", true);
  });
  EXPECT_EQ(result, "");
  IniFile ini((dir_ / "Kestrum.ini").string());
  // The fallback is 0 and the folder began without a settings file, so 800 and 600 can only have
  // been written by the upload.
  EXPECT_EQ(ini.ReadInteger("GenSetting", "ImageWidth", 0), 800);
  EXPECT_EQ(ini.ReadInteger("GenSetting", "ImageHeight", 0), 600);
  EXPECT_TRUE(s.t->messages().empty());
  s.t->run([&] {
    images.Upload_Non_Table_Image(nullptr, nullptr, (dir_ / "items" / "notes.jpg").string(), "File", "Photo", true);
  });
  ASSERT_EQ(s.t->messages().size(), 1u);
  EXPECT_NE(s.t->messages()[0].find("not a picture"), std::string::npos) << s.t->messages()[0];
  // The fitted pictures are not left behind.
  for (const auto& e : fs::directory_iterator(dir_ / "Temp")) EXPECT_NE(e.path().extension(), ".bmp");
}

TEST_F(Pictures, ConfiguredSizeIsKept) {
  // Both settings are stored before the size is asked for, so the defaults of 800 and 600 must not
  // replace them.
  WriteIniSetting("GenSetting", "ImageWidth", 320LL);
  WriteIniSetting("GenSetting", "ImageHeight", 240LL);
  int w = 0, h = 0;
  TList_Image::UploadImageSize(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
}

}  // namespace
