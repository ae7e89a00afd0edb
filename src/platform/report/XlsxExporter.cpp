#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/report/Renderers.h"
#include "platform/report/Utf8.h"
#include "platform/sys/TextCharacters.h"

namespace report {
namespace {

// The most a spreadsheet cell holds (characters; counting bytes keeps within it).
constexpr size_t kMaxCellText = 32767;

}  // namespace

// The spreadsheet holds the report's texts as a grid: each printed band gives a row
// (more when its objects stand on several lines), each distinct left edge a column.
// Headers that repeat on every page are written once.
BiText ExportXlsxFile(const PreparedReport& report, const std::string& path) {
  auto cantWrite = [&path](const std::string& why) {
    return BiText{"لم يمكن حفظ ملف الجدول على الخادم (المساحة ممتلئة أو الكتابة غير مسموحة). أبلغ مدير النظام.",
                  "The server could not store the spreadsheet file (its disk is full or writing is not allowed). "
                  "Tell the system administrator.",
                  "Can't write the spreadsheet file " + path + ": " + why};
  };
  struct Cell {
    const PreparedItem* item;
    long row;  // band instance and line within it
    long col;
  };
  std::map<long, double> columns;  // left edge (tenths of mm) -> widest object
  std::vector<Cell> cells;
  bool columnHeaderSeen = false;
  int columnHeaderInstance = -1;
  for (size_t p = 0; p < report.pages.size(); ++p) {
    for (const PreparedItem& item : report.pages[p].items) {
      if (item.object->kind != ObjectKind::Text) continue;
      if (item.band == BandKind::PageFooter || (item.band == BandKind::PageHeader && p > 0)) continue;
      if (item.band == BandKind::ColumnHeader) {
        if (columnHeaderSeen && item.bandInstance != columnHeaderInstance) continue;
        columnHeaderSeen = true;
        columnHeaderInstance = item.bandInstance;
      }
      long col = std::lround(item.x * 10);
      columns[col] = std::max(columns[col], item.width);
      long line = std::lround(item.object->top * 10);
      cells.push_back({&item, static_cast<long>(item.bandInstance) * 100000 + line, col});
    }
  }
  std::map<long, lxw_row_t> rowOf;
  for (const Cell& c : cells) rowOf[c.row] = 0;
  lxw_row_t next = 0;
  for (auto& [key, row] : rowOf) row = next++;
  std::map<long, lxw_col_t> colOf;
  lxw_col_t nextCol = 0;
  for (auto& [key, width] : columns) colOf[key] = nextCol++;

  lxw_workbook* wb = workbook_new(path.c_str());
  if (!wb) return cantWrite("the workbook could not be created");
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Report");
  for (auto& [key, width] : columns)
    worksheet_set_column(ws, colOf[key], colOf[key], std::max(4.0, width / 2.0), nullptr);
  // One cell format per number pattern of the report, and one for dates.
  std::map<std::string, lxw_format*> numberFormats;
  auto numberFormat = [&](const std::string& pattern) -> lxw_format* {
    if (pattern.empty()) return nullptr;
    lxw_format*& f = numberFormats[pattern];
    if (!f) {
      f = workbook_add_format(wb);
      format_set_num_format(f, pattern.c_str());
    }
    return f;
  };
  lxw_format* dateFormat = workbook_add_format(wb);
  format_set_num_format(dateFormat, "dd/mm/yyyy");
  for (const Cell& c : cells) {
    lxw_row_t r = rowOf[c.row];
    lxw_col_t col = colOf[c.col];
    if (c.item->date) {
      const int d = c.item->date;
      lxw_datetime when = {d / 10000, d / 100 % 100, d % 100, 0, 0, 0};
      worksheet_write_datetime(ws, r, col, &when, dateFormat);
    } else if (c.item->number) {
      worksheet_write_number(ws, r, col, *c.item->number, numberFormat(c.item->numberFormat));
    } else if (!c.item->text.empty()) {
      // A text that is not UTF-8, or holds a character XML cannot (a control character, a
      // noncharacter), would make the sheet unreadable: such characters are written as
      // U+FFFD. One longer than a cell holds would be refused and lost: it is written as
      // much as a cell can take.
      const std::string printable = sys::PrintableText(c.item->text, sys::TextLines::Many);
      std::string text(CutUtf8(printable, kMaxCellText));
      worksheet_write_string(ws, r, col, text.c_str(), nullptr);
    }
  }
  lxw_error err = workbook_close(wb);
  return err == LXW_NO_ERROR ? BiText{} : cantWrite(lxw_strerror(err));
}

}  // namespace report
