/*
 * Draws small two-colour pictures, has TImgCtrl fit them into bitmaps of a requested size, and
 * decodes the result again to compare size and colours. Each test runs with the program folder
 * pointed at a fresh temporary folder, which has to happen before rendering because the bitmap
 * files are expected in "Temp" below it. Files are read back through TImgCtrl::LoadFileToStream,
 * so that function is exercised too, while bitmaps kept in memory go straight to the decoder.
 */
#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "foundation/library/LibraryPaths.h"
#include "foundation/tools/ImgCtrl.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
  int r, g, b;
};

// A picture whose left half has one colour and right half another.
void writePicture(const fs::path& file, int w, int h, Rgb left, Rgb right, const char* format = "png") {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  ASSERT_NE(p, nullptr);
  const int stride = gdk_pixbuf_get_rowstride(p);
  guchar* px = gdk_pixbuf_get_pixels(p);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Integer division places the seam: a width of 30 gives 15 columns on each side, a width of
      // 5 would give 2 left and 3 right.
      const Rgb c = x < w / 2 ? left : right;
      // Rows can be padded, so the row offset must come from the stride. At width 30 a row holds
      // 90 bytes of colour but takes 92.
      guchar* q = px + y * stride + x * 3;
      q[0] = static_cast<guchar>(c.r);
      q[1] = static_cast<guchar>(c.g);
      q[2] = static_cast<guchar>(c.b);
    }
  GError* err = nullptr;
  ASSERT_TRUE(gdk_pixbuf_save(p, file.c_str(), format, &err, nullptr)) << (err ? err->message : "");
  g_object_unref(p);
}

struct Loaded {
  int w = 0, h = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * w + x)]; }
};

// Bytes that cannot be decoded give a 0 x 0 result with no pixels. Tests therefore assert the size
// before they call at(), which checks no range.
Loaded readBytes(const std::string& bytes) {
  Loaded l;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  // Closing tells the loader that the data is complete, so it has to come before the picture is
  // fetched.
  gdk_pixbuf_loader_close(loader, nullptr);
  // The loader owns this pixbuf: it is not released here, and it must not be used after the loader
  // is unreferenced.
  GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader);
  if (p) {
    l.w = gdk_pixbuf_get_width(p);
    l.h = gdk_pixbuf_get_height(p);
    const int stride = gdk_pixbuf_get_rowstride(p), n = gdk_pixbuf_get_n_channels(p);
    const guchar* px = gdk_pixbuf_get_pixels(p);
    for (int y = 0; y < l.h; ++y)
      for (int x = 0; x < l.w; ++x) {
        // The step is the channel count, 3 or 4, so a picture with alpha is read correctly and its
        // alpha is dropped.
        const guchar* q = px + y * stride + x * n;
        l.pixels.push_back({q[0], q[1], q[2]});
      }
  }
  g_object_unref(loader);
  return l;
}

Loaded readFile(const std::string& path) { return readBytes(TImgCtrl::LoadFileToStream(path)); }

// The tolerance of 8 absorbs rounding from scaling and JPEG loss: for a wanted 255, a value of 247
// still passes and 246 does not.
void expectColour(const Rgb& got, const Rgb& want, const char* where) {
  EXPECT_NEAR(got.r, want.r, 8) << where;
  EXPECT_NEAR(got.g, want.g, 8) << where;
  EXPECT_NEAR(got.b, want.b, 8) << where;
}

const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0}, kDark{40, 40, 40};

class ImgCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes running side by side out of each
    // other's folder.
    dir_ = fs::temp_directory_path() / ("kestrum-img-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = ProgramDir();
    SetProgramDir(dir_.string() + "/");
  }
  void TearDown() override {
    SetProgramDir(old_);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string old_;
};

TEST_F(ImgCtrlTest, WideAndTallPicturesAreStretchedOverTheWholeBitmap) {
  struct Case {
    const char* name;
    int w, h;        // source
    int outW, outH;  // requested
  };
  // Keeping proportions would turn 400 x 40 into 100 x 10 and leave blank bands above and below,
  // so the corner checks would fail. Stretching scales width by 0.25 and height by 1.25 instead.
  const Case cases[] = {{"wide", 400, 40, 100, 50}, {"tall", 30, 300, 100, 50}, {"square-to-tall", 64, 64, 20, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path src = dir_ / (std::string(c.name) + ".png");
    writePicture(src, c.w, c.h, kRed, kBlue);
    auto ctrl = TImgCtrl::CreateShown(false);
    // Height is passed before width. The unequal sizes in the table make a swap show up in the
    // size checks below.
    const std::string out = ctrl->RenderToBitmapFile(src.string(), c.outH, c.outW, 0, false);
    ASSERT_FALSE(out.empty()) << ctrl->ErrorMsg;
    EXPECT_TRUE(ctrl->ErrorMsg.empty()) << ctrl->ErrorMsg;
    EXPECT_EQ(fs::path(out).parent_path(), dir_ / "Temp");
    EXPECT_EQ(fs::path(out).extension(), ".bmp");
    const Loaded l = readFile(out);
    ASSERT_EQ(l.w, c.outW);
    ASSERT_EQ(l.h, c.outH);
    // Not letter-boxed: the picture reaches every edge.
    expectColour(l.at(0, 0), kRed, "top left");
    expectColour(l.at(0, c.outH - 1), kRed, "bottom left");
    expectColour(l.at(c.outW - 1, 0), kBlue, "top right");
    expectColour(l.at(c.outW - 1, c.outH - 1), kBlue, "bottom right");
  }
}

TEST_F(ImgCtrlTest, AFileThatIsNoPictureGivesABlankBitmapAndAReason) {
  const fs::path txt = dir_ / "notes.png";
  std::ofstream(txt) << "this is plain text, not a picture";
  const fs::path empty = dir_ / "empty.jpg";
  std::ofstream{empty};
  for (const fs::path& bad : {txt, empty, dir_ / "missing.png"}) {
    SCOPED_TRACE(bad.string());
    auto ctrl = TImgCtrl::CreateShown(false);
    const std::string out = ctrl->RenderToBitmapFile(bad.string(), 30, 60, 0, false);
    // A path comes back even though the picture could not be read, so callers have to look at
    // ErrorMsg to tell a blank bitmap from a real one.
    ASSERT_FALSE(out.empty());
    EXPECT_FALSE(ctrl->ErrorMsg.empty());
    EXPECT_FALSE(ctrl->ErrorMsgA.empty());
    const Loaded l = readFile(out);
    ASSERT_EQ(l.w, 60);
    ASSERT_EQ(l.h, 30);
    for (const Rgb& p : l.pixels) expectColour(p, kWhite, "blank");
    EXPECT_FALSE(IsPictureFile(bad.string()));
  }
}

TEST_F(ImgCtrlTest, ImpossibleSizesAreRefusedWithoutAFile) {
  const fs::path src = dir_ / "p.png";
  writePicture(src, 10, 10, kRed, kBlue);
  // The first entry names std::pair so that the list's element type can be deduced. The last one
  // is a single pixel over the limit.
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {TImgCtrl::kMaxSide + 1, 10}}) {
    auto ctrl = TImgCtrl::CreateShown(false);
    EXPECT_EQ(ctrl->RenderToBitmapFile(src.string(), h, w, 0, false), "") << w << "x" << h;
    EXPECT_FALSE(ctrl->ErrorMsg.empty());
  }
  // Passes when "Temp" was never made or is empty; a leftover file in it fails the test.
  EXPECT_FALSE(fs::exists(dir_ / "Temp") && !fs::is_empty(dir_ / "Temp"));
}

TEST_F(ImgCtrlTest, MonochromeGivesOnlyBlackAndWhite) {
  const fs::path src = dir_ / "grey.png";
  writePicture(src, 20, 20, kDark, {220, 220, 220});
  auto ctrl = TImgCtrl::CreateShown(false);
  TFittedBitmap bmp;
  ASSERT_TRUE(ctrl->RenderToBitmap(src.string(), 10, 10, true, bmp));
  const Loaded l = readBytes(bmp.Bytes);
  ASSERT_EQ(l.w, 10);
  expectColour(l.at(0, 5), kBlack, "dark half");
  expectColour(l.at(9, 5), kWhite, "light half");
  // No tolerance here: a grey pixel at the seam between the halves would fail, even one close to
  // black or white.
  for (const Rgb& p : l.pixels) EXPECT_TRUE((p.r == 0 || p.r == 255) && p.r == p.g && p.g == p.b);
}

TEST_F(ImgCtrlTest, TransparentPartsLieOnWhite) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 8, 8);
  // If the alpha were simply dropped, these pixels would come out black, so white proves that they
  // were blended onto a white ground.
  gdk_pixbuf_fill(p, 0x00000000);  // black, fully transparent
  const fs::path src = dir_ / "clear.png";
  ASSERT_TRUE(gdk_pixbuf_save(p, src.c_str(), "png", nullptr, nullptr));
  g_object_unref(p);
  auto ctrl = TImgCtrl::CreateShown(false);
  TFittedBitmap bmp;
  ASSERT_TRUE(ctrl->RenderToBitmap(src.string(), 4, 4, false, bmp));
  const Loaded l = readBytes(bmp.Bytes);
  ASSERT_EQ(l.w, 4);
  for (const Rgb& px : l.pixels) expectColour(px, kWhite, "transparent");
}

TEST_F(ImgCtrlTest, ConcurrentFittingsNeverGetEachOthersPicture) {
  const fs::path red = dir_ / "red.png", blue = dir_ / "blue.jpg";
  writePicture(red, 300, 200, kRed, kRed);
  writePicture(blue, 200, 300, kBlue, kBlue, "jpeg");
  constexpr int kRounds = 25;
  std::vector<std::string> outRed, outBlue;
  // Each thread fills its own vector, and the vectors are read only after both joins, so no lock
  // is needed.
  auto work = [&](const fs::path& src, std::vector<std::string>& outs) {
    for (int i = 0; i < kRounds; ++i) {
      auto ctrl = TImgCtrl::CreateShown(false);
      outs.push_back(ctrl->RenderToBitmapFile(src.string(), 60, 80, 0, false));
    }
  };
  std::thread a(work, red, std::ref(outRed));
  std::thread b(work, blue, std::ref(outBlue));
  a.join();
  b.join();
  std::set<std::string> paths;
  for (const auto& [outs, colour] : {std::pair{&outRed, kRed}, std::pair{&outBlue, kBlue}}) {
    ASSERT_EQ(outs->size(), static_cast<std::size_t>(kRounds));
    for (const std::string& o : *outs) {
      ASSERT_FALSE(o.empty());
      paths.insert(o);
      const Loaded l = readFile(o);
      ASSERT_EQ(l.w, 80);
      expectColour(l.at(40, 30), colour, "centre");
    }
  }
  // 25 rounds in two threads must give 50 different paths; a reused file name would shrink the
  // set.
  EXPECT_EQ(paths.size(), static_cast<std::size_t>(2 * kRounds));
}

}  // namespace
