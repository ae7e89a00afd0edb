#pragma once
// The file-open prompt of a web session: a small dialog with an upload box. The chosen
// file is sent to the server, and the dialog closes with OK once it has arrived.
#include <string>

#include "platform/ui/Form.h"

namespace ui {
class Button;
class FileUpload;
class Label;
}  // namespace ui

class TOpenFileDialog : public ui::Form {
 public:
  TOpenFileDialog();

  ui::Label* lblFile = nullptr;
  ui::FileUpload* upFile = nullptr;
  ui::Button* btnCancel = nullptr;
  // Where the server stored the uploaded file (set when it arrived).
  std::string FileName;
  // The largest file it takes.
  static constexpr std::int64_t kMaxFileBytes = std::int64_t(64) << 20;
};

// The file types the upload box offers for a filter such as "Compressed Files|*.Zip"
// (".zip"; several patterns separated by ";" give several types), or "." + DefaultExt
// when the filter names none.
std::string AcceptedTypes(const std::string& DefaultExt, const std::string& Filter);
