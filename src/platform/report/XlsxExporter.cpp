#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "platform/report/Renderers.h"
#include "platform/report/Utf8.h"
#include "platform/sys/TextCharacters.h"

namespace report {
namespace {

// The most a spreadsheet cell holds (characters; counting bytes keeps within it).
constexpr size_t kMaxCellText = 32767;

BiText CantWrite(const std::string& path, const std::string& why) {
  return BiText{"لم يمكن حفظ ملف الجدول على الخادم (المساحة ممتلئة أو الكتابة غير مسموحة). أبلغ مدير النظام.",
                "The server could not store the spreadsheet file (its disk is full or writing is not allowed). "
                "Tell the system administrator.",
                "Can't write the spreadsheet file " + path + ": " + why};
}

// A cell's row key: the band printed and the line within it, in print order.
long RowKey(const PreparedItem& item) {
  return static_cast<long>(item.bandInstance) * 100000 + std::lround(item.object->top * 10);
}

}  // namespace

// The spreadsheet holds the report's texts as a grid: each printed band gives a row
// (more when its objects stand on several lines), each distinct left edge a column.
// Headers that repeat on every page are written once.
bool XlsxPages::Filter::keeps(const PreparedItem& item) {
  if (item.object->kind != ObjectKind::Text) return false;
  if (item.band == BandKind::PageFooter || (item.band == BandKind::PageHeader && page > 0)) return false;
  if (item.band == BandKind::ColumnHeader) {
    if (columnHeaderSeen && item.bandInstance != columnHeaderInstance) return false;
    columnHeaderSeen = true;
    columnHeaderInstance = item.bandInstance;
  }
  return true;
}

XlsxPages::~XlsxPages() {
  if (wb_) workbook_close(wb_);
}

void XlsxPages::measure(const PreparedPage& page) {
  for (const PreparedItem& item : page.items) {
    if (!measuring_.keeps(item)) continue;
    const long col = std::lround(item.x * 10);
    columns_[col] = std::max(columns_[col], item.width);
  }
  ++measuring_.page;
}

// The sheet keeps one row in memory (libxlsxwriter's constant memory mode): rows must
// come in order, which print order gives page after page.
BiText XlsxPages::open(const std::string& path) {
  path_ = path;
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  const std::string tmp = std::filesystem::path(path).parent_path().string();
  if (!tmp.empty()) options.tmpdir = const_cast<char*>(tmp.c_str());
  wb_ = workbook_new_opt(path.c_str(), &options);
  if (!wb_) return CantWrite(path, "the workbook could not be created");
  ws_ = workbook_add_worksheet(wb_, "Report");
  lxw_col_t next = 0;
  for (auto& [key, width] : columns_) {
    colOf_[key] = next;
    worksheet_set_column(ws_, next, next, std::max(4.0, width / 2.0), nullptr);
    ++next;
  }
  dateFormat_ = workbook_add_format(wb_);
  format_set_num_format(dateFormat_, "dd/mm/yyyy");
  return {};
}

// One cell format per number pattern of the report.
lxw_format* XlsxPages::numberFormat(const std::string& pattern) {
  if (pattern.empty()) return nullptr;
  lxw_format*& f = numberFormats_[pattern];
  if (!f) {
    f = workbook_add_format(wb_);
    format_set_num_format(f, pattern.c_str());
  }
  return f;
}

void XlsxPages::write(const PreparedPage& page) {
  if (!ws_) return;
  std::vector<const PreparedItem*> cells;
  for (const PreparedItem& item : page.items)
    if (writing_.keeps(item)) cells.push_back(&item);
  ++writing_.page;
  std::stable_sort(cells.begin(), cells.end(),
                   [](const PreparedItem* a, const PreparedItem* b) { return RowKey(*a) < RowKey(*b); });
  for (const PreparedItem* item : cells) {
    const long key = RowKey(*item);
    if (key != lastKey_) {
      if (anyRow_) ++row_;
      anyRow_ = true;
      lastKey_ = key;
    }
    auto col = colOf_.find(std::lround(item->x * 10));
    if (col == colOf_.end()) continue;  // a column the measuring pass did not meet
    if (item->date) {
      const int d = item->date;
      lxw_datetime when = {d / 10000, d / 100 % 100, d % 100, 0, 0, 0};
      worksheet_write_datetime(ws_, row_, col->second, &when, dateFormat_);
    } else if (item->number) {
      worksheet_write_number(ws_, row_, col->second, *item->number, numberFormat(item->numberFormat));
    } else if (!item->text.empty()) {
      // A text that is not UTF-8, or holds a character XML cannot (a control character, a
      // noncharacter), would make the sheet unreadable: such characters are written as
      // U+FFFD. One longer than a cell holds would be refused and lost: it is written as
      // much as a cell can take.
      const std::string printable = sys::PrintableText(item->text, sys::TextLines::Many);
      std::string text(CutUtf8(printable, kMaxCellText));
      worksheet_write_string(ws_, row_, col->second, text.c_str(), nullptr);
    }
  }
}

BiText XlsxPages::close() {
  if (!wb_) return CantWrite(path_, "the workbook was not opened");
  lxw_error err = workbook_close(wb_);
  wb_ = nullptr;
  ws_ = nullptr;
  return err == LXW_NO_ERROR ? BiText{} : CantWrite(path_, lxw_strerror(err));
}

BiText ExportXlsxFile(const PreparedReport& report, const std::string& path) {
  XlsxPages sheet;
  for (const PreparedPage& page : report.pages) sheet.measure(page);
  if (BiText err = sheet.open(path); !err.en.empty()) return err;
  for (const PreparedPage& page : report.pages) sheet.write(page);
  return sheet.close();
}

}  // namespace report
