#pragma once
// The screen keys of the reports: the rights grid lists them and each report's opener
// checks its Open right under its key. Registered once at program start.
#include <vector>

struct TReportScreenKey {
  const char* Key;
  const char* EnglishTitle;
  const char* ArabicTitle;
};

// Every report key with its titles, in registration order (shared keys twice).
std::vector<TReportScreenKey> ReportScreenKeys();
void RegisterReportScreenKeys();
