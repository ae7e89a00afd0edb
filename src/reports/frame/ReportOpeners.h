#pragma once
// How reports are opened: one table of report keys ("PrintRep402") and the procedure that
// opens each, filled at program start by the modules that build the reports, read by the
// reports browser. A key without an opener opens nothing.
#include <functional>
#include <string>

#include "frame/security/SecRecords.h"
#include "platform/ui/Form.h"

// Adds (or replaces) the opener of a key; keys compare without regard to letter case.
void RegisterReportOpener(const std::string& Key, std::function<void()> Opener);
// Runs the opener of the key: true when there is one.
bool OpenReport(const std::string& Key);
bool ReportOpenerRegistered(const std::string& Key);

// The opener of a criteria screen: without the Open right of F::kScreenKey nothing happens
// and nothing is shown; otherwise the session's instance of F is shown modally (an open one
// comes to the front). The call does not wait for the screen to close.
template <class F>
void ShowReportScreen() {
  if (!HasPermission(F::kScreenKey, "Open")) return;
  F& f = ui::FormInstance<F>();
  if (f.closed()) return;
  f.ShowModal({});
}
