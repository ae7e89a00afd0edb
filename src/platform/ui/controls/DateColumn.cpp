/*
 * Converts between dates stored as integers and the text a user sees or types, through hooks the
 * whole process shares. With no hooks installed, plain digits serve instead.
 */
#include "platform/ui/controls/DateColumn.h"

#include <cctype>

namespace ui {

namespace {
DateTexts& installed() {
  static DateTexts texts;
  return texts;
}
DatePicker& picker() {
  static DatePicker p;
  return p;
}
}  // namespace

void SetDateTexts(DateTexts texts) { installed() = std::move(texts); }

void SetDatePicker(DatePicker p) { picker() = std::move(p); }

bool OpenDatePicker(std::int64_t stored, std::function<void(std::int64_t picked)> done) {
  if (!picker()) return false;
  picker()(stored, std::move(done));
  return true;
}

std::string DateColumnText(std::int64_t stored) {
  // Zero and negative values count as no date, so an installed show never receives them.
  if (stored <= 0) return {};
  const DateTexts& t = installed();
  return t.show ? t.show(stored) : std::to_string(stored);
}

std::int64_t DateColumnValue(const std::string& typed) {
  const DateTexts& t = installed();
  if (t.take) return t.take(typed);
  // "20240131" gives 20240131, while "2024-01-31" has ten characters and gives 0. Eight digits
  // also keep stoll within range.
  if (typed.size() != 8) return 0;
  for (char c : typed)
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  return std::stoll(typed);
}

bool IsDateFieldName(std::string_view name) {
  constexpr std::string_view kDate = "date";
  // A shorter name would make the subtraction below wrap around.
  if (name.size() < kDate.size()) return false;
  const std::string_view end = name.substr(name.size() - kDate.size());
  for (std::size_t i = 0; i < kDate.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(end[i])) != kDate[i]) return false;
  return true;
}

}  // namespace ui
