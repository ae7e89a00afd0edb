#include "frame/dialogs/ListImage.h"

#include <filesystem>
#include <optional>

#include "foundation/library/IniFile.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/OperationLog.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/tools/ImgCtrl.h"
#include "foundation/tools/TableOperation.h"
#include "platform/sys/SafePath.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Media.h"

namespace fs = std::filesystem;

namespace {

void logLoadError(const std::string& why) {
  try {
    WriteLog("LoadImages:" + why);
  } catch (const std::exception&) {
    // No files folder to log into: the control stays empty all the same.
  }
}

// A stored name as it may go into the log: control characters (a NUL, a line break that
// would start a false log line) shown as '?'.
std::string printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return text;
}

long long iniNumber(const char* key) {
  try {
    return std::stoll(ReadIniSetting("GenSetting", key, 0LL));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

void TList_Image::AddImg_Imglist(const db::Value& Key, const std::string& CheckPath, const std::string& localCheckPath,
                                 int Rep_Id, const std::string& FieldName) {
  (void)Rep_Id;
  ListImg.push_back(TImages_List{Key, CheckPath, localCheckPath, FieldName});
}

bool TList_Image::FindInList(const std::string& CheckoutPath, const db::Value& Key, std::string& LocalPtah,
                             int& imgIndex) {
  imgIndex = -1;
  bool found = false;
  for (std::size_t i = 0; i < ListImg.size(); ++i) {
    TImages_List& r = ListImg[i];
    if (r.CheckPath != CheckoutPath || !(r.Key == Key)) continue;
    std::error_code ec;
    if (fs::exists(r.localCheckPath, ec)) {
      imgIndex = static_cast<int>(i);
      LocalPtah = r.localCheckPath;
      found = true;
    } else {
      r.CheckPath.clear();
    }
  }
  return found;
}

void TList_Image::LoadImagesNonTable(ui::Image& img1, const std::string& ImageName, const std::string& ImageFolder) {
  img1.Url.clear();
  if (ImageName.empty() || ImageName == "0") return;
  // The name comes from a table: one that leads out of the pictures folder ("../", an
  // absolute path, a link pointing elsewhere) would hand any picture of the server to the
  // browser.
  const std::optional<fs::path> inside = sys::fileInFolder(ImageFolder, ImageName);
  if (!inside) {
    logLoadError("Not a file of the pictures folder: " + printable(ImageName));
    return;
  }
  const std::string file = inside->string();
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    logLoadError("File not found: " + file);
    return;
  }
  if (!IsPictureFile(file)) {
    logLoadError("Not a picture: " + file);
    return;
  }
  ui::Session* s = ui::Session::current();
  if (!s) return;
  // The browser reads the picture from the session's own folder, under a name of its own
  // so two item photos shown one after the other never share a cached address.
  const std::string shown = TTable_Operation::GenFilename(fs::path(file).extension().string(), false) +
                            fs::path(file).extension().string();
  fs::copy_file(file, s->filesDir() / shown, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    logLoadError(ec.message() + ": " + file);
    return;
  }
  img1.Url = s->fileUrl(shown);
}

void TList_Image::UploadImageSize(int& Width, int& Height) {
  Width = static_cast<int>(iniNumber("ImageWidth"));
  Height = static_cast<int>(iniNumber("ImageHeight"));
  if (Width <= 0 || Height <= 0) {
    Width = 800;
    Height = 600;
    WriteIniSetting("GenSetting", "ImageWidth", 800LL);
    WriteIniSetting("GenSetting", "ImageHeight", 600LL);
  }
}

void TList_Image::prepare(const std::string& FileName, const std::string& Source, bool ChangeImgSize) {
  auto fitter = TImgCtrl::CreateShown(false);
  if (ChangeImgSize && Source != "Camera") {
    int width = 0, height = 0;
    UploadImageSize(width, height);
    // Each call fits into a file of its own, so uploads of several sessions never mix.
    const std::string fitted = fitter->RenderToBitmapFile(FileName, height, width, 0, false);
    // Nothing here keeps the fitted picture.
    if (!fitted.empty()) {
      std::error_code ec;
      fs::remove(fitted, ec);
    }
  } else if (!fitter->LoadPicture(FileName)) {
    // Checked only to tell the user.
  }
  if (!fitter->ErrorMsg.empty()) ui::ShowMessage(ui::MsgKind::Error, LangText(fitter->ErrorMsgA, fitter->ErrorMsg));
}

std::string TList_Image::Upload_Non_Table_Image(ui::ProgressBar* pb1, ui::Component* Sender,
                                                const std::string& FileName, const std::string& Source,
                                                const std::string& FieldName, bool ChangeImgSize) {
  (void)pb1;
  (void)Sender;
  (void)FieldName;
  prepare(FileName, Source, ChangeImgSize);
  TTable_Operation::GenFilename(".gif", true);
  return {};
}

void TList_Image::Upload_Image(db::Dataset* db_, ui::ProgressBar* pb1, const std::string& ProvName,
                               ui::Component* Sender, const std::string& FileName, const std::string& Source,
                               const std::string& TableName, const std::string& FieldName, const std::string& KeyF,
                               bool ChangeImgSize) {
  (void)db_;
  (void)pb1;
  (void)ProvName;
  (void)Sender;
  (void)TableName;
  (void)FieldName;
  (void)KeyF;
  prepare(FileName, Source, ChangeImgSize);
}

void TList_Image::LoadImages(ui::Image& img1, db::Dataset*, const std::string&, const std::string&,
                             const std::string&) {
  img1.Url.clear();
}

std::string TList_Image::LoadImagesNoImage(db::Dataset*, const std::string&, const std::string&, const std::string&) {
  return {};
}

std::string TList_Image::LoadImagesNonTable_1(const std::string&, const std::string&, const std::string&) { return {}; }

void TList_Image::LaodRepImages(db::Dataset*, const std::string&, const std::string&, void*) {}

void TList_Image::LaodRepQR(db::Dataset*, const std::string&, const std::string&, void*) {}

std::string TList_Image::Upload_Doc(db::Dataset*, ui::ProgressBar*, const std::string&, const std::string&,
                                    const std::string&, const std::string&, const std::string&) {
  return {};
}

std::string TList_Image::LoadDocFile(const std::string&, const std::string&, const std::string&) { return {}; }
