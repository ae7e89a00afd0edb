#pragma once
// The progress window of a read that keeps a person waiting (a report over a year, a whole
// store's print): shown while the database still reads, once the read has taken half a
// second, so a quick one (a receipt) shows none. It goes with End() or with the object.
#include <memory>
#include <optional>
#include <string>

#include "platform/db/LongReadNotice.h"

namespace ui {
class Progress;
}

class TReadingWindow {
 public:
  explicit TReadingWindow(std::string caption);
  ~TReadingWindow();
  TReadingWindow(const TReadingWindow&) = delete;
  TReadingWindow& operator=(const TReadingWindow&) = delete;

  // The rows are in: the window closes (when it was shown) and none is shown any more.
  void End();

 private:
  std::string caption_;
  std::unique_ptr<ui::Progress> bar_;
  std::optional<db::ScopedLongReadNotice> notice_;
};
