#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/Component.h"

namespace ui {

// Lets the user send a file. The web layer stores it (refusing files over Limit) and the
// control's OnCompleted receives the stored file's path and its original name.
class FileUpload : public Component {
 public:
  FileUpload();
  const char* type() const override { return "upload"; }
  std::int64_t Limit = 10485760;  // bytes
  std::string Accept;             // e.g. "image/*,.jpg,.png"
  // The texts of the upload box.
  BiStr TextUpload, TextUploading, TextWait, TextCancel, TextProcessing, TextError, TextSelect, TextBrowse;
  std::function<void(const std::string& storedPath, const std::string& originalName)> OnCompleted;

  void writeProps(Writer& w) const override;
  std::int64_t uploadLimitBytes() const override { return reachable() ? Limit : -1; }
  void fileUploaded(const std::string& storedPath, const std::string& originalName) override;
};

}  // namespace ui
