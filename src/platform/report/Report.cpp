/*
 * Holds a report's template, variables, datasets and clock, and turns them into a PDF or a
 * spreadsheet. The template and data are set first; then either prepare() lays out the whole
 * report and keeps its pages for later exports, or an export lays it out itself and passes each
 * page straight to the writer. isPrepared_ chooses between the two, so changing a variable or
 * dataset or loading a template clears it. Failures come back as false, with texts gathered in
 * problems_.
 */
#include "platform/report/Report.h"

#include <ctime>
#include <memory>

#include "platform/report/Layout.h"
#include "platform/report/Renderers.h"
#include "platform/report/TemplateXml.h"
#include "platform/report/TextLayouts.h"

namespace report {

Report::Report() = default;
Report::Report(Template t) : template_(std::move(t)) {}
Report::~Report() = default;

// A failed load keeps the previous template but still drops the prepared pages and the old
// problems.
bool Report::loadFromFile(const std::string& path) {
  TemplateLoad load = LoadTemplateFile(path);
  isPrepared_ = false;
  prepared_ = {};
  problems_.clear();
  if (!load.value) {
    problems_.push_back(load.error);
    return false;
  }
  template_ = std::move(*load.value);
  return true;
}

void Report::setVariable(std::string_view name, std::string expression) {
  template_.setVariable(name, std::move(expression));
  isPrepared_ = false;
}

void Report::setTextVariable(std::string_view name, std::string_view text) {
  // Quoted as an expression literal; a quote inside the text is doubled.
  std::string e = "'";
  for (char c : text) {
    e += c;
    if (c == '\'') e += '\'';
  }
  e += '\'';
  // For example, it's becomes 'it''s', and an empty text becomes ''.
  setVariable(name, std::move(e));
}

// Only the address is kept, so source must stay alive until the last layout that uses it or until
// clearDatasets().
void Report::addDataset(const RowSource& source) {
  datasets_.push_back(&source);
  isPrepared_ = false;
}

void Report::clearDatasets() {
  datasets_.clear();
  isPrepared_ = false;
}

void Report::setClock(int yyyymmdd, int hhmmss) {
  clockDate_ = yyyymmdd;
  clockTime_ = hhmmss;
  clockSet_ = true;
}

void Report::setDatePattern(std::string pattern) { datePattern_ = std::move(pattern); }

// The returned options call back into measure by reference, so the caller's pointer must outlive
// them.
LayoutOptions Report::layoutOptions(std::unique_ptr<TextMeasure>& measure) const {
  LayoutOptions options;
  options.datePattern = datePattern_;
  if (clockSet_) {
    options.today = clockDate_;
    options.now = clockTime_;
  } else {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions; the time packs the same
    // way, 14:05:09 giving 140509.
    options.today = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    options.now = local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
  }
  // Measuring needs fonts loaded; only templates with stretching texts or column
  // headings pay for it.
  bool stretches = false;
  for (const Band& b : template_.bands)
    for (const ReportObject& o : b.objects)
      stretches = stretches || (o.kind == ObjectKind::Text && (o.stretch || b.kind == BandKind::ColumnHeader));
  if (stretches) {
    measure = std::make_unique<TextMeasure>();
    options.measureText = [&measure](const ReportObject& o, const std::string& text) {
      return measure->height(o, text);
    };
  }
  return options;
}

bool Report::prepare() {
  problems_.clear();
  std::unique_ptr<TextMeasure> measure;
  const LayoutOptions options = layoutOptions(measure);
  isPrepared_ = LayoutReport(template_, datasets_, options, prepared_, problems_);
  if (!isPrepared_) prepared_ = {};
  return isPrepared_;
}

// Wraps a page handler so that progress is reported after each page. The total is copied when the
// wrapper is made: 0 on a first pass, and on the spreadsheet's second pass the count the first one
// left in pagesWritten_.
std::function<void(PreparedPage&)> Report::pass(std::function<void(PreparedPage&)> to) {
  if (!pageProgress_) return to;
  return [this, to = std::move(to), done = 0, total = pagesWritten_](PreparedPage& page) mutable {
    to(page);
    pageProgress_(++done, total);
  };
}

// An export of a report not prepared before lays it out page by page straight into the
// file, so a print of any length holds one page in memory.
bool Report::exportPdf(const std::string& path) {
  BiText err;
  if (isPrepared_) {
    // problems_ is not cleared here, so what prepare() reported stays beside the renderer's own
    // troubles.
    err = RenderPdf(prepared_, path, problems_, pictureFolder_);
  } else {
    problems_.clear();
    std::unique_ptr<TextMeasure> measure;
    const LayoutOptions options = layoutOptions(measure);
    PdfPages pdf(path, problems_, pictureFolder_);
    pagesWritten_ = 0;
    if (!LayoutReportPages(template_, datasets_, options, pass([&pdf](PreparedPage& page) { pdf.add(page); }),
                           problems_, &pagesWritten_))
      return false;
    err = pdf.finish();
  }
  if (err.en.empty()) return true;
  problems_.push_back(err);
  return false;
}

bool Report::exportXlsx(const std::string& path) {
  BiText err;
  if (isPrepared_) {
    err = ExportXlsxFile(prepared_, path);
  } else {
    problems_.clear();
    std::unique_ptr<TextMeasure> measure;
    const LayoutOptions options = layoutOptions(measure);
    XlsxPages sheet;
    pagesWritten_ = 0;
    // The first pass only collects column positions, which must be complete before open(). Both
    // passes share one options object, so they see the same date and time even if the clock moves
    // on between them.
    if (!LayoutReportPages(template_, datasets_, options, pass([&sheet](PreparedPage& page) { sheet.measure(page); }),
                           problems_, &pagesWritten_))
      return false;
    err = sheet.open(path);
    if (err.en.empty()) {
      LayoutReportPages(template_, datasets_, options, pass([&sheet](PreparedPage& page) { sheet.write(page); }),
                        problems_, &pagesWritten_);
      err = sheet.close();
    }
  }
  if (err.en.empty()) return true;
  problems_.push_back(err);
  return false;
}

}  // namespace report
