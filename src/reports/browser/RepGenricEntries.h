#pragma once
// The entries of the reports browser: six categories, each with its reports and the key
// each report is opened by (see ReportOpeners.h).
#include <vector>

struct TRepGenricEntry {
  const char* CaptionA;
  const char* CaptionE;
  const char* Key;
};

struct TRepGenricCategory {
  const char* CaptionA;
  const char* CaptionE;
  std::vector<TRepGenricEntry> Entries;
};

const std::vector<TRepGenricCategory>& RepGenricCategories();
