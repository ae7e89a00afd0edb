#pragma once
// A report: a template, the variables and datasets handed over by code, preparation
// into pages, and export to PDF and XLSX. Errors are values: prepare() and the
// exports answer false and leave bilingual reasons in problems().
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/BiText.h"
#include "platform/report/Prepared.h"
#include "platform/report/RowSource.h"
#include "platform/report/Template.h"

namespace report {

class Report {
 public:
  Report();
  explicit Report(Template t);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Replaces the template; false (with the reason in problems()) when the file is
  // missing or not a template.
  bool loadFromFile(const std::string& path);
  // Changing the template drops what was prepared (it points into the template).
  Template& layout() {
    isPrepared_ = false;
    prepared_ = {};
    return template_;
  }
  const Template& layout() const { return template_; }

  // A variable holds an expression; setText stores a text value quoted.
  void setVariable(std::string_view name, std::string expression);
  void setTextVariable(std::string_view name, std::string_view text);

  // Datasets by their name(); not owned: they must outlive prepare() and exports.
  void addDataset(const RowSource& source);
  void clearDatasets();

  // Where pictures named by a file come from. With a folder set, a name (a template's
  // text or a field's value) must be a plain file name inside that folder: one that leads
  // elsewhere (a path, "..", a link pointing out) prints no picture and is listed in
  // problems(). Without a folder, names are paths as they stand (reports built in code).
  void setPictureFolder(std::string folder) { pictureFolder_ = std::move(folder); }
  const std::string& pictureFolder() const { return pictureFolder_; }

  // The clock behind DATE and TIME (default: now).
  void setClock(int yyyymmdd, int hhmmss);
  void setDatePattern(std::string pattern);

  // Fills the template into pages. False when an expression does not parse or a
  // band names a dataset that was not given; other troubles (a missing field, a
  // band cut because it is taller than the page) print what they can and are
  // listed in problems().
  bool prepare();
  const PreparedReport& prepared() const { return prepared_; }
  // The pages of the last preparation or export.
  int pageCount() const { return isPrepared_ ? static_cast<int>(prepared_.pages.size()) : pagesWritten_; }

  // Both prepare first when nothing was prepared yet.
  bool exportPdf(const std::string& path);
  bool exportXlsx(const std::string& path);

  const std::vector<BiText>& problems() const { return problems_; }

  // Told after each page an export lays out: the pages laid out so far in this pass and,
  // when an earlier pass counted them, how many there are (0 while unknown). A long print
  // shows its progress with it.
  void setPageProgress(std::function<void(int done, int total)> progress) { pageProgress_ = std::move(progress); }

 private:
  // The sink of one pass of an export: hands each page to `to`, then tells the progress.
  std::function<void(PreparedPage&)> pass(std::function<void(PreparedPage&)> to);
  // The layout's settings; measure receives the text measurer they use, when one is needed.
  struct LayoutOptions layoutOptions(std::unique_ptr<class TextMeasure>& measure) const;

  Template template_;
  std::vector<const RowSource*> datasets_;
  std::string datePattern_ = "dd/mm/yyyy";
  std::string pictureFolder_;
  int clockDate_ = 0, clockTime_ = 0;
  bool clockSet_ = false;
  bool isPrepared_ = false;
  int pagesWritten_ = 0;
  std::function<void(int, int)> pageProgress_;
  PreparedReport prepared_;
  std::vector<BiText> problems_;
};

}  // namespace report
