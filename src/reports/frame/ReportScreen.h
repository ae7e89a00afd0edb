#pragma once
// The criteria report screen every report is built on. A report screen declares what is its
// own and nothing else:
//
//   class TRep402 : public TReportScreen {
//    public:
//     static constexpr const char* kScreenKey = "Rep402_Purchases_Rejections";
//     TRep402();   // the setup below, its messages and its criteria
//   };
//   TRep402::TRep402() : TReportScreen({.FormName = "Rep402", .ScreenKey = kScreenKey,
//                                       .Title = {"...", "Purchases & rejections"},
//                                       .Template = "402", .Select = kSelect, .OrderBy = kOrderBy}) {
//     Fx.SetItems({{4, "...", "Incorrect Store number."}, ...});
//     auto& stores = Criterion<TStoreCriterion>(TStoreDecl{.Column = "Trans_a.Store_id"});
//     ...
//     WhereOrder({&types, &numbers, &dates, &stores});
//   }
//   void PrintRep402() { ShowReportScreen<TRep402>(); }
//
// The frame owns the rest: the layout (criteria rows, Design, OK [F12], Cancel [Esc]),
// closing when nobody is logged in, the opener's Open right, and the run on OK: validate
// each criterion in the order declared, add their conditions in WhereOrder, open the
// statement with the values bound (one unit of work, nothing written), load the template
// pair "<Template>" (Arabic) / "<Template>e" (English) from the reports folder, hand the
// rows to it as Dataset with the firm's and the criteria's variables, then show the PDF in
// a new "Report" page, or, with Design ticked, send the template and a list of its data.
// A screen with more than one statement overrides OpenData.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/library/MsgHolder.h"
#include "frame/routines/Criteria.h"
#include "platform/db/Connection.h"
#include "platform/ui/Form.h"
#include "reports/frame/ReportCriteria.h"

namespace db {
class Dataset;
}
namespace report {
class Report;
}
namespace ui {
class Button;
class CheckBox;
class Panel;
}  // namespace ui

struct TReportSetup {
  std::string FormName;     // "Rep402"
  std::string ScreenKey;    // the rights are kept under it
  ui::BiStr Title;          // the screen's caption
  std::string Template;     // "402": files "402.fr3" (Arabic) and "402e.fr3" (English)
  std::string Select;       // the statement up to its conditions
  std::string OrderBy;      // appended after them (begins with a blank)
  std::string Dataset = "dbx";  // the name the template reads the rows by
};

struct TReportAsk {
  std::string FormId;
  int UserId = 0;
};

// How the rows of a run are shown.
enum class TReportOutput { Pdf, Spreadsheet };

class TReportScreen : public ui::Form {
 public:
  explicit TReportScreen(TReportSetup setup);
  ~TReportScreen() override;

  const TReportSetup& Setup() const { return setup_; }

  // ---- declaring ----
  // The screen's numbered messages, in the session's language.
  Tx60MsgHolder Fx;
  // Adds a criterion; its controls take the next row of the screen.
  template <class C, class Decl>
  C& Criterion(Decl decl) {
    auto c = std::make_unique<C>(*this, std::move(decl));
    C& ref = *c;
    criteria_.push_back(std::move(c));
    return ref;
  }
  // The order in which the conditions are joined (by default the order declared).
  void WhereOrder(std::vector<TCriterion*> order) { whereOrder_ = std::move(order); }
  // A further text variable of the template, read at every run.
  void Variable(std::string name, std::function<std::string()> value) {
    variables_.emplace_back(std::move(name), std::move(value));
  }

  // ---- for criteria ----
  // A row of the criteria area; the criterion adds its controls into it.
  ui::Panel& CriteriaRow(const std::string& name);
  // Message id of Fx in the session's language; the pair given when Fx has no such id.
  std::string Message(int id, const std::string& arabic = {}, const std::string& english = {}) const;
  // Shows the message in a box of this screen and ends the event.
  [[noreturn]] void Refuse(int id, const std::string& arabic = {}, const std::string& english = {});
  // Who asks a dialog or a picker: taken when it opens, checked when it answers, so that
  // an answer acts only while this screen is open and its user is still the one logged in.
  TReportAsk Ask() const;
  // The screen that asked, or null when it closed or the session's user changed.
  static TReportScreen* Asked(const TReportAsk& ask);

  // ---- running ----
  // OK: one complete run. Nothing is written; a refusal shows its message and ends there.
  void RunReport(TReportOutput output = TReportOutput::Pdf);

  // What the last run read: its conditions, its main statement and its datasets by name.
  const BoundCriteria& Criteria() const { return lastCriteria_; }
  const db::Statement& LastStatement() const { return statement_; }
  db::Dataset* Data(std::string_view name) const;

  ui::Panel* pnlCriteria = nullptr;
  ui::CheckBox* CbDesign = nullptr;
  ui::Button* btnOk = nullptr;
  ui::Button* btnCancel = nullptr;

 protected:
  // Opens the datasets of a run (default: Select [Where conditions] OrderBy as Dataset).
  virtual void OpenData(const BoundCriteria& where);
  // Opens one statement with its bound values into a dataset the template reads as name.
  // A statement the database refuses shows its reason and the SQL and ends the run.
  db::Dataset& OpenQuery(const std::string& name, const std::string& sql, const db::Params& params);
  // The same with the dataset prepared before it opens (calculated fields and their handler).
  db::Dataset& OpenQuery(const std::string& name, const std::string& sql, const db::Params& params,
                         const std::function<void(db::Dataset&)>& prepare);
  // Rows built in code and variables computed by the run, handed to the template once it
  // is loaded (default: nothing more).
  virtual void PrepareReport(report::Report& Report) { (void)Report; }
  // The template pair a run prints from (default: the setup's), asked once the data is open.
  virtual std::string TemplateName() const { return setup_.Template; }
  // The main statement of a run that builds its own (read back by LastStatement).
  void SetLastStatement(db::Statement statement) { statement_ = std::move(statement); }
  // The order of the rows of a run (default: the setup's).
  virtual std::string OrderBy() const { return setup_.OrderBy; }
  // The conditions of a run: each criterion in WhereOrder, joined with " And ".
  virtual BoundCriteria BuildCriteria() const;

 private:
  void onCreate();
  void validate();

  TReportSetup setup_;
  std::vector<std::unique_ptr<TCriterion>> criteria_;
  std::vector<TCriterion*> whereOrder_;
  std::vector<std::pair<std::string, std::function<std::string()>>> variables_;
  std::vector<std::pair<std::string, std::unique_ptr<db::Dataset>>> datasets_;
  BoundCriteria lastCriteria_;
  db::Statement statement_;
};
