#pragma once
// TImgCtrl: fits a picture file into a bitmap of a given size (stretched, not
// letter-boxed), for picture uploads. Pictures are decoded and scaled by gdk-pixbuf; any
// format it reads is accepted.
//
// Every call writes its own result file (a new GUID name in the program folder's "Temp"
// folder) or works in memory, so sessions fitting pictures at the same time never read
// each other's result. A file that is not a picture gives a blank bitmap of the requested
// size and the reason in ErrorMsg; nothing throws for a bad picture.
#include <memory>
#include <string>

// A decoded picture (opaque: the image library stays out of this header).
class TPicture {
 public:
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  int Width() const;
  int Height() const;

 private:
  friend class TImgCtrl;
  explicit TPicture(void* pixbuf) : pixbuf_(pixbuf) {}
  void* pixbuf_;
};

// A fitted bitmap held in memory: its size and the encoded file (BMP).
struct TFittedBitmap {
  int Width = 0;
  int Height = 0;
  std::string Bytes;
};

class TImgCtrl {
 public:
  // The form of the original program is never shown on a server: Visible is kept only.
  static std::unique_ptr<TImgCtrl> CreateShown(bool Visible);
  bool Visible = false;

  // The reason of the last failure ("" after a success), in English and Arabic.
  std::string ErrorMsg;
  std::string ErrorMsgA;

  // All bytes of the file, read without locking it against others. Throws
  // std::system_error when it cannot be read.
  static std::string LoadFileToStream(const std::string& FileName);
  // The decoded picture, or null (the reason in ErrorMsg).
  std::unique_ptr<TPicture> LoadPicture(const std::string& FileName);
  std::unique_ptr<TPicture> LoadPictureFromBytes(const std::string& Bytes);

  // Fits the picture into a Width x Height bitmap (black and white when Monochrome) and
  // saves it under a new name; returns that path, or "" when the size is impossible or the
  // file cannot be written (ErrorMsg says which). Resolution only concerned desktop
  // forms and changes nothing.
  std::string RenderToBitmapFile(const std::string& FileName, int Height, int Width, int Resolution,
                                 bool Monochrome);
  // The same without a file. False only when the size is impossible or encoding failed;
  // a picture that cannot be read still gives the blank bitmap (and ErrorMsg).
  bool RenderToBitmap(const std::string& FileName, int Height, int Width, bool Monochrome, TFittedBitmap& Out);

  // Largest side accepted, in pixels.
  static constexpr int kMaxSide = 10000;

 private:
  void fail(const std::string& english, const std::string& arabic);
};

// True when gdk-pixbuf recognises the file as a picture it can read (width and height
// known from the header); the file is not decoded whole.
bool IsPictureFile(const std::string& FileName, int* Width = nullptr, int* Height = nullptr);

// The picture format gdk-pixbuf recognises in the file's content ("jpeg", "png", "gif",
// "bmp", ...), whatever its name says; "" when the file is no picture it can read.
std::string PictureFormatOf(const std::string& FileName);
