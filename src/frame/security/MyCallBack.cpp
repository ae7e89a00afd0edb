/*
 * Parses an operation's text messages into a position and a maximum and hands both to the progress
 * bar after each message, even one that moved nothing.
 */
#include "frame/security/MyCallBack.h"

#include <charconv>

#include "platform/ui/controls/Progress.h"

namespace {

// The whole text as an integer (blanks around allowed).
bool ToInt(std::string text, int& value) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const auto last = text.find_last_not_of(" \t");
  text = text.substr(first, last - first + 1);
  const char* b = text.data();
  // std::from_chars accepts no leading plus sign, so "+5" is read from the 5.
  if (*b == '+') ++b;
  const char* e = text.data() + text.size();
  auto [p, ec] = std::from_chars(b, e, value);
  return ec == std::errc() && p == e;
}

}  // namespace

TMyCallBack_::TMyCallBack_() : TMyCallBack_(std::make_unique<ui::Progress>()) {}

TMyCallBack_::TMyCallBack_(std::unique_ptr<ui::Progress> pBar)
    : bar_(pBar ? std::move(pBar) : std::make_unique<ui::Progress>()) {
  bar_->step(0, max_);
}

// Defined here because unique_ptr needs the complete ui::Progress to delete it.
TMyCallBack_::~TMyCallBack_() = default;

void TMyCallBack_::Execute(const std::string& pData) {
  const auto colon = pData.find(':');
  const std::string word = pData.substr(0, colon);
  const std::string rest = colon == std::string::npos ? std::string() : pData.substr(colon + 1);
  const std::string next = rest.substr(0, rest.find(':'));
  int n = 0;
  if (word == "Reset") {
    pos_ = 0;
    // "Reset:x" still returns the position to 0 but keeps the previous maximum.
    if (ToInt(next, n) && n >= 0) max_ = n;
  } else if (word == "Update") {
    if (ToInt(next, n)) pos_ += n;
  } else if (ToInt(pData, n)) {
    pos_ += n;
  }
  bar_->step(pos_, max_);
}
