#include "reports/frame/ReadingWindow.h"

#include <chrono>

#include "foundation/routines/Messages.h"
#include "platform/ui/controls/Progress.h"

namespace {
constexpr std::chrono::milliseconds kQuietRead{500};
}  // namespace

TReadingWindow::TReadingWindow(std::string caption) : caption_(std::move(caption)) {
  notice_.emplace(kQuietRead, [this] {
    bar_ = std::make_unique<ui::Progress>(caption_);
    // No count is known while the database reads: the bar only says it goes on.
    bar_->step(0, 0, LangText("جاري قراءة البيانات...", "Reading the data..."));
  });
}

TReadingWindow::~TReadingWindow() { End(); }

void TReadingWindow::End() {
  notice_.reset();
  bar_.reset();
}
