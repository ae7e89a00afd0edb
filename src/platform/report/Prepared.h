#pragma once
// A prepared report: every object placed on its page with its final text. Both the
// PDF renderer and the spreadsheet export read this.
#include <optional>
#include <string>
#include <vector>

#include "platform/report/Template.h"

namespace report {

struct PreparedItem {
  const ReportObject* object = nullptr;  // style and kind; owned by the template
  BandKind band = BandKind::MasterData;
  int bandInstance = 0;  // the n-th band printed in the report (one spreadsheet row)
  double x = 0, y = 0, width = 0, height = 0;  // millimetres on the page
  std::string text;  // Text: final text; Barcode: data; Picture: file name or picture bytes
  std::optional<double> number;  // a Text object that is one numeric expression
  // A Text object that is one FORMATNUMBER or FORMATDATE: the number format its value had
  // (number set) or the date it showed (yyyymmdd), for the spreadsheet's cells.
  std::string numberFormat;
  int date = 0;
  bool checked = false;          // CheckBox
};

struct PreparedPage {
  double width = 0, height = 0;  // millimetres
  std::vector<PreparedItem> items;
};

struct PreparedReport {
  std::vector<PreparedPage> pages;
};

}  // namespace report
