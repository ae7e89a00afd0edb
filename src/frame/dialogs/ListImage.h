#pragma once
// TList_Image: the picture service of the item screens. It shows a stored picture file in
// a picture control, remembers pictures already fetched to local files, and prepares
// uploaded pictures (fitted to the size configured in the main settings file, section
// GenSetting). Pictures are checked and scaled by the image library (TImgCtrl); a file
// that is not a picture leaves the control empty and says so.
#include <string>
#include <vector>

#include "platform/db/Value.h"

namespace db {
class Dataset;
}
namespace ui {
class Component;
class Image;
class ProgressBar;
}  // namespace ui

struct TImages_List {
  db::Value Key;
  std::string CheckPath;
  std::string localCheckPath;
  std::string FieldName;
};

class TList_Image {
 public:
  std::vector<TImages_List> ListImg;

  void AddImg_Imglist(const db::Value& Key, const std::string& CheckPath, const std::string& localCheckPath,
                      int Rep_Id, const std::string& FieldName);
  // The last record of that source and key whose local copy still exists: its path and
  // index. Records whose local copy is gone stop matching for good.
  bool FindInList(const std::string& CheckoutPath, const db::Value& Key, std::string& LocalPtah, int& imgIndex);

  // Shows ImageFolder + ImageName in img1 (nothing for an empty name or "0"). A name that
  // is not a bare file name of that folder (a "/", a backslash, a NUL, "." or "..", or a link that
  // leads elsewhere), a missing file or one that is no picture leaves img1 empty and writes
  // "LoadImages:" and the reason to the operation log.
  void LoadImagesNonTable(ui::Image& img1, const std::string& ImageName, const std::string& ImageFolder);

  // Fits an uploaded picture to the configured size (a "Camera" picture keeps its size).
  // Nothing is stored: the result is "". A file that is not a picture is reported in the
  // session's message box.
  std::string Upload_Non_Table_Image(ui::ProgressBar* pb1, ui::Component* Sender, const std::string& FileName,
                                     const std::string& Source, const std::string& FieldName, bool ChangeImgSize);
  void Upload_Image(db::Dataset* db_, ui::ProgressBar* pb1, const std::string& ProvName, ui::Component* Sender,
                    const std::string& FileName, const std::string& Source, const std::string& TableName,
                    const std::string& FieldName, const std::string& KeyF, bool ChangeImgSize);

  // Pictures and documents kept in tables are not part of this system: these show or
  // return nothing (LoadImages clears the control).
  void LoadImages(ui::Image& img1, db::Dataset* db_, const std::string& TableName, const std::string& FieldName,
                  const std::string& KeyF);
  std::string LoadImagesNoImage(db::Dataset* db_, const std::string& TableName, const std::string& FieldName,
                                const std::string& KeyF);
  std::string LoadImagesNonTable_1(const std::string& FieldName, const std::string& Checkoutp, const std::string& Ext);
  void LaodRepImages(db::Dataset* db_, const std::string& TableName, const std::string& KeyF, void* Sender);
  void LaodRepQR(db::Dataset* db_, const std::string& TableName, const std::string& KeyF, void* Sender);
  std::string Upload_Doc(db::Dataset* db_, ui::ProgressBar* pb1, const std::string& FileName,
                         const std::string& TableName, const std::string& FieldName, const std::string& KeyF,
                         const std::string& FCRI);
  std::string LoadDocFile(const std::string& Checkoutp, const std::string& Fname1, const std::string& DirPath);

  // The size uploads are fitted to: GenSetting ImageWidth and ImageHeight of the main
  // settings file; when either is missing or 0 both are written as 800 and 600.
  static void UploadImageSize(int& Width, int& Height);

 private:
  void prepare(const std::string& FileName, const std::string& Source, bool ChangeImgSize);
};
