#pragma once
// The two outputs of a prepared report. Each answers an empty BiText on success;
// troubles with single objects (a picture that cannot be read, a barcode that
// cannot be encoded) are added to problems and the object is left out. Pictures named by
// a file are looked for in pictureFolder when it is not empty (see Report::setPictureFolder).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/BiText.h"
#include "platform/report/Prepared.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct lxw_workbook lxw_workbook;
typedef struct lxw_worksheet lxw_worksheet;
typedef struct lxw_format lxw_format;

namespace report {

class PdfPainter;

// A PDF written page by page as the pages are laid out: only the page at hand is held.
class PdfPages {
 public:
  PdfPages(std::string path, std::vector<BiText>& problems, std::string pictureFolder = {});
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;
  void add(const PreparedPage& page);
  // Closes the file: empty on success, else why it could not be made.
  BiText finish();

 private:
  std::string path_;
  std::vector<BiText>& problems_;
  std::string pictureFolder_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::unique_ptr<PdfPainter> painter_;
  bool failed_ = false;
  BiText failure_;
  int pages_ = 0;
};

// A spreadsheet written row by row. Its columns are the distinct left edges of the
// report's texts, so the pages pass twice: first through measure(), then, once open,
// through write(), each time in print order.
class XlsxPages {
 public:
  XlsxPages() = default;
  ~XlsxPages();
  XlsxPages(const XlsxPages&) = delete;
  XlsxPages& operator=(const XlsxPages&) = delete;
  void measure(const PreparedPage& page);
  BiText open(const std::string& path);
  void write(const PreparedPage& page);
  BiText close();

 private:
  // Which texts of a page become cells; repeated page and column headers do not.
  struct Filter {
    size_t page = 0;
    bool columnHeaderSeen = false;
    int columnHeaderInstance = -1;
    bool keeps(const PreparedItem& item);
  };
  Filter measuring_, writing_;
  std::map<long, double> columns_;  // left edge (tenths of mm) -> widest object
  std::map<long, unsigned short> colOf_;
  std::string path_;
  lxw_workbook* wb_ = nullptr;
  lxw_worksheet* ws_ = nullptr;
  std::map<std::string, lxw_format*> numberFormats_;
  lxw_format* dateFormat_ = nullptr;
  long lastKey_ = -1;
  unsigned int row_ = 0;
  bool anyRow_ = false;
  lxw_format* numberFormat(const std::string& pattern);
};

BiText RenderPdf(const PreparedReport& report, const std::string& path, std::vector<BiText>& problems,
                 const std::string& pictureFolder = {});
BiText ExportXlsxFile(const PreparedReport& report, const std::string& path);

}  // namespace report
