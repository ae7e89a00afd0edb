#pragma once
// Integer dates (stored yyyymmdd) in grid columns: how a session shows and takes them. The
// program installs its date texts once at start-up; without them a date shows as it is
// stored and only the stored form is taken.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ui {

struct DateTexts {
  // The stored date as the running session shows it ("" for none).
  std::function<std::string(std::int64_t stored)> show;
  // A typed date's stored value; 0 when the text is no date.
  std::function<std::int64_t(const std::string& typed)> take;
};

void SetDateTexts(DateTexts texts);

// The program's date picker (the calendar), opened on a stored date (0: today). It calls
// done later with the stored date picked, and not at all when nothing was picked or the
// user who asked is no longer the session's. Installed once at start-up.
using DatePicker = std::function<void(std::int64_t stored, std::function<void(std::int64_t picked)> done)>;
void SetDatePicker(DatePicker picker);
// False when no picker is installed.
bool OpenDatePicker(std::int64_t stored, std::function<void(std::int64_t picked)> done);
std::string DateColumnText(std::int64_t stored);
std::int64_t DateColumnValue(const std::string& typed);

// Whether an integer field of this name holds a date: the schema names every date column
// "...date" (Trans_date, Exp_date, DeliveryDate).
bool IsDateFieldName(std::string_view name);

}  // namespace ui
