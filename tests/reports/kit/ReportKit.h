#pragma once
// The report test kit: the fixture database (fixture.sql on the schema of a new
// installation, on SQLite and, with KESTRUM_PG_DSN, on PostgreSQL), a headless session on
// it with the shipped templates, a run of a report screen (criteria, OK) that returns the
// shown PDF's text through pdftotext, and the rows of a report's statement on both
// engines compared.
//
//   reportkit::ReportSession s;                       // English, user 2, store 1
//   auto& rep = s.open<TRep402>();
//   s.t().setText(rep, "F2", "5,9");
//   reportkit::ReportRun run = reportkit::RunReport(s, rep);
//   EXPECT_NE(run.text.find("1,500.50"), std::string::npos);
//   EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/SettingsDb.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/ui/testing/TestSession.h"

class TUniMainModule;
class TAppSetupDataRec;
class TReportScreen;

namespace reportkit {

using settingstest::Engine;

// The fixture database of an engine, made once per test program and only read by the
// tests (a report writes nothing). Null on PostgreSQL when KESTRUM_PG_DSN is not set.
settingstest::EngineDb* FixtureDb(Engine e);
// The statements of fixture.sql.
std::vector<std::string> FixtureStatements();

struct SessionOptions {
  Engine engine = Engine::Sqlite;
  bool arabic = false;
  int user = 2;                                        // "Admin"; 3 is "Salma"
  std::vector<TzSecUsersFormPreviliges> rights = {};   // none: every screen allowed
  int store = 1;                                       // the current store
  std::string firmName = "Al Noor's Pharmacy";
  // Another database than the fixture: each session's connection to it.
  std::function<std::unique_ptr<db::Connection>()> connect = {};
};

// A right entry of one screen key: Open as given, the other three rights granted.
TzSecUsersFormPreviliges OpenRight(const std::string& key, bool open);

// A session on the fixture: logged in, a store chosen, the firm's settings, the shipped
// templates in its files folder (which also has the pictures folder "items/"), and the
// program's unit of work around each event.
class ReportSession {
 public:
  explicit ReportSession(SessionOptions options = {});
  ~ReportSession();
  // False on PostgreSQL without KESTRUM_PG_DSN (the test skips).
  bool available() const { return t_ != nullptr; }

  ui::testing::TestSession& t() { return *t_; }
  TUniMainModule& module() { return *module_; }
  TAppSetupDataRec& setup();
  // The files folder (ends with "/").
  const std::string& files() const { return files_; }

  template <class F>
  F& open() {
    return t_->open<F>();
  }
  // Texts of the message boxes shown since the last call (answering those still open).
  std::vector<std::string> takeMessages();

 private:
  std::string files_;
  std::unique_ptr<ui::testing::TestSession> t_;
  TUniMainModule* module_ = nullptr;
};

// What one OK of a report screen showed.
struct ReportRun {
  std::vector<std::string> messages;  // message boxes, in order
  std::string pdf;                    // the PDF of the new "Report" page ("" when none)
  std::string text;                   // its text (pdftotext, reading order marks dropped)
  std::vector<std::string> downloads; // files sent as downloads (shown names)
  bool shown() const { return !pdf.empty(); }
};

// Clicks OK (btnOk) on the screen and collects what that run showed.
ReportRun RunReport(ReportSession& s, const ui::Form& screen);

// Clicks a button of a screen and collects what that event showed.
ReportRun RunClick(ReportSession& s, const ui::Form& screen, const std::string& button);

// Runs a print routine as one event of the session and collects what it showed.
ReportRun RunPrint(ReportSession& s, const std::function<void()>& print);

// A statement's rows as texts (numbers in one form on both engines), on the fixture of e.
using Rows = std::vector<std::vector<std::string>>;
Rows FixtureRows(Engine e, const db::Statement& statement);
// The statement gives the same rows on SQLite and PostgreSQL; without KESTRUM_PG_DSN only
// SQLite is run, and the answer says so.
::testing::AssertionResult SameRowsOnBothEngines(const db::Statement& statement);

// The numbers of one column in the rows the screen's last run read from its dataset, in the
// report's order (empty when it read nothing).
std::vector<int> Listed(const TReportScreen& screen, const std::string& dataset,
                        const std::string& column = "Trans_id");

// A word of a PDF where pdftotext finds it (points from the page's top left corner).
struct PdfWord {
  int page = 0;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string text;
};
std::vector<PdfWord> Words(const std::string& pdf);

// Every word of the template's headings (its shaded texts without expressions) is a whole
// word of the PDF: none cut, clipped or broken across lines.
::testing::AssertionResult HeadingsWhole(const std::string& templatePath, const std::string& pdf);
// The total stands under its column: the last word reading `total` lines up (same left or
// right edge, within a point) with the first word reading `cell`, a figure of that column.
::testing::AssertionResult UnderItsColumn(const std::string& pdf, const std::string& total, const std::string& cell);

// The printed line holding caption also holds the figures, in that order (a totals line:
// its caption, then each total in its column).
::testing::AssertionResult OnOneLine(const std::string& text, const std::string& caption,
                                     const std::vector<std::string>& figures);

// An amount as the templates print it: "#,##0.00".
std::string Figure(Currency c);

}  // namespace reportkit
