/*
 * Maps each picker kind to its installed opener; a later SetReportPicker for the same kind
 * replaces the earlier one. The opener is copied under the lock and called outside it, so it may
 * use this table itself.
 */
#include "reports/frame/ReportPickers.h"

#include <map>
#include <mutex>

namespace {
std::mutex pickersLock;
std::map<TReportPicker, TPickerOpener>& pickers() {
  static std::map<TReportPicker, TPickerOpener> all;
  return all;
}
}  // namespace

void SetReportPicker(TReportPicker Kind, TPickerOpener Opener) {
  std::lock_guard lk(pickersLock);
  pickers()[Kind] = std::move(Opener);
}

bool OpenReportPicker(TReportPicker Kind, TPickedCallback OnPick, const std::string& Arg) {
  TPickerOpener opener;
  {
    std::lock_guard lk(pickersLock);
    auto it = pickers().find(Kind);
    if (it != pickers().end()) opener = it->second;
  }
  if (!opener) return false;
  opener(Arg, std::move(OnPick));
  return true;
}
