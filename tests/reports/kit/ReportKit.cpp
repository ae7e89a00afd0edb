/*
 * Seeds one database per engine from fixture.sql, opens headless sessions on it, and turns what a
 * report shows into text and word positions that tests can check. A ReportSession takes its own
 * connection to the shared fixture, or one supplied by the test, and copies the templates into a
 * folder of its own. RunReport, RunClick and RunPrint all pass through collectRun, which compares
 * the session before and after one event. The row helpers skip the session and query the fixture's
 * own connection. The layout checks reread the finished PDF through Words, so they need a run that
 * was shown.
 */
#include "reports/kit/ReportKit.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/schema/SchemaFixtures.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/reports/FormUrlView.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/report/TemplateXml.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Media.h"
#include "platform/db/Dataset.h"
#include "reports/frame/ReportScreen.h"

namespace fs = std::filesystem;

namespace reportkit {

namespace {

// With KESTRUM_SOURCE_DIR unset, paths are relative to the working directory. The result ends with
// a slash, so callers append names such as "files/Reports" directly.
std::string SourceDir() {
  const char* root = std::getenv("KESTRUM_SOURCE_DIR");
  return std::string(root ? root : ".") + "/";
}

// One value as the kit compares it: numbers by their amount whatever type the engine gave.
std::string CellText(const db::Value& v) {
  // A null gets a text of its own, so a null on one engine and an empty string on the other count
  // as a difference.
  if (v.isNull()) return "<null>";
  // Going through Currency gives an integer 2 and a decimal 2.00 the same text, so differing
  // column types do not make rows unequal.
  if (v.isNumber()) return db::Value(v.AsCurrency()).AsString();
  return v.AsString();
}

// The temporary folders of the sessions, removed when the program ends.
schematest::TempDir& FilesRoot() {
  static schematest::TempDir root;
  return root;
}

}  // namespace

// A statement ends only where ";" is the last character of a line; a ";" further left does not
// split it. Lines that begin with "--" are dropped, and text after the last closing ";" is not
// returned. A file that cannot be opened gives an empty list.
std::vector<std::string> FixtureStatements() {
  std::ifstream in(SourceDir() + "tests/reports/kit/fixture.sql");
  std::vector<std::string> statements;
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("--", 0) == 0) continue;
    current += line + "\n";
    if (!line.empty() && line.back() == ';') {
      current.resize(current.size() - 2);  // the ";" and the line break
      statements.push_back(current);
      current.clear();
    }
  }
  return statements;
}

// The static array owns the databases, so callers must not delete the pointer. Setup failures are
// reported in whichever test asks first, and the database is kept even if a statement failed.
settingstest::EngineDb* FixtureDb(Engine e) {
  static std::unique_ptr<settingstest::EngineDb> made[2];
  static bool tried[2] = {false, false};
  const int i = e == Engine::Sqlite ? 0 : 1;
  if (!tried[i]) {
    // Set before the attempt, so an engine that is not available is tried once; later calls skip
    // the block and return the null still in made[i].
    tried[i] = true;
    auto d = std::make_unique<settingstest::EngineDb>(e);
    if (!d->available()) return nullptr;
    const std::vector<std::string> statements = FixtureStatements();
    // A missing fixture.sql raises no error of its own, so the count of statements is what reveals
    // it.
    EXPECT_GT(statements.size(), 20u) << "fixture.sql not found or empty";
    for (const std::string& sql : statements) {
      const db::ExecResult r = d->conn().exec(sql);
      EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
    }
    // Sessions read through other connections, which see the rows only once they are committed.
    EXPECT_TRUE(d->conn().commit()) << d->conn().lastError();
    made[i] = std::move(d);
  }
  return made[i].get();
}

TzSecUsersFormPreviliges OpenRight(const std::string& key, bool open) {
  TzSecUsersFormPreviliges r;
  r.ScreenKey = key;
  r.CanOperate = open;
  r.CanAdd = r.CanEdit = r.CanDel = true;
  return r;
}

ReportSession::ReportSession(SessionOptions o) {
  // A given connect function takes precedence: the fixture is then not touched and o.engine has no
  // effect. Returning early leaves t_ null and files_ empty, which available() and the destructor
  // rely on.
  settingstest::EngineDb* fixture = o.connect ? nullptr : FixtureDb(o.engine);
  if (!fixture && !o.connect) return;
  static int sessions = 0;
  // The counter gives each session its own folder, "files1/" and then "files2/", so the files of
  // one session do not mix with those of another.
  files_ = FilesRoot().path() + "files" + std::to_string(++sessions) + "/";
  fs::create_directories(files_ + "items");
  // This overload of copy throws when the source folder is missing, so a wrong source directory
  // ends the constructor here.
  fs::copy(SourceDir() + "files/Reports", files_ + "Reports", fs::copy_options::recursive);

  // The options are captured by value, while this is captured as a pointer. That holds because the
  // class can be neither copied nor moved, having a unique_ptr member and a declared destructor.
  t_ = std::make_unique<ui::testing::TestSession>([this, fixture, o](ui::Session& s) {
    auto m = std::make_shared<TUniMainModule>(&s);
    m->Conn = std::make_shared<Tx11AdoConnection>(fixture ? fixture->openAnother() : o.connect());
    m->AppPath = files_;
    m->RTL = o.arabic;
    s.setRtl(o.arabic);
    m->CurStore_id = o.store;
    auto user = std::make_shared<TzSecUserInfo>();
    user->User_ID = o.user;
    user->User_name = o.user == 3 ? "Salma" : "Admin";
    user->Parent_ID = 1;
    user->UserRights = o.rights;
    m->UserInfo = user;
    m->SetupData = std::make_shared<TAppSetupDataRec>();
    m->SetupData->FirmInfo.FirmName = o.firmName;
    m->SetupData->FirmInfo.Address = "12 Nile Street";
    m->SetupData->FirmInfo.Phone = "0223456789";
    // A plain pointer kept for module() and setup(); ownership goes out with the returned
    // shared_ptr, which still destroys the object as a TUniMainModule. Do not use it once t_ is
    // gone.
    module_ = m.get();
    return std::shared_ptr<void>(m);
  });
  ui::UnitOfWork uow;
  // module_ is read when the callback runs, not when it is built. An event that began no unit of
  // work on the connection has nothing to commit, hence the check.
  uow.commit = [this](ui::Session&) {
    db::Connection* c = module_->Conn->Db();
    if (c->inUnitOfWork()) c->commit();
  };
  uow.rollback = [this](ui::Session&) {
    db::Connection* c = module_->Conn->Db();
    if (c->inUnitOfWork()) c->rollback();
  };
  t_->session().setUnitOfWork(std::move(uow));
}

ReportSession::~ReportSession() {
  // The session goes first, so that its module and connection are released before the folder they
  // work with is removed. The error_code form keeps a failed removal from throwing out of the
  // destructor.
  t_.reset();
  std::error_code ec;
  if (!files_.empty()) fs::remove_all(files_, ec);
}

// Needs a session that is available(); otherwise module_ is null.
TAppSetupDataRec& ReportSession::setup() { return *module_->SetupData; }

std::vector<std::string> ReportSession::takeMessages() {
  // The texts are copied before a box is answered or the list cleared. Confirm and prompt dialogs
  // stay open, because their answer is for the test to choose.
  std::vector<std::string> m = t_->messages();
  for (const auto& d : t_->openDialogs())
    if (d.kind != "confirm" && d.kind != "prompt") t_->answer(d.id, ui::mrOk);
  t_->clearMessages();
  return m;
}

namespace {

// What the action (one event) showed: its messages, the new viewer's PDF, the downloads.
ReportRun collectRun(ReportSession& s, const std::function<void()>& action) {
  ui::Session& session = s.t().session();
  // Lists the report viewers that are open now; closed ones may still be among the session's forms
  // and are left out.
  auto viewers = [&] {
    std::vector<const TFormUrlView*> out;
    for (ui::Form* f : session.forms())
      if (auto* v = dynamic_cast<const TFormUrlView*>(f); v && !v->closed()) out.push_back(v);
    return out;
  };
  const std::vector<const TFormUrlView*> before = viewers();
  const std::size_t downloadsBefore = s.t().ops("download").size();
  // Discards messages left from earlier events, so that run.messages holds just those of this
  // action.
  s.takeMessages();

  ReportRun run;
  action();
  run.messages = s.takeMessages();
  for (const TFormUrlView* v : viewers()) {
    // Viewers are matched by address, so a report page left open by an earlier run is not taken
    // for the new one. If an action opens several, the last one read fills pdf and text.
    if (std::find(before.begin(), before.end(), v) != before.end()) continue;
    const std::string prefix = "/files/" + session.id() + "/";
    const std::string& url = v->URLFrame->Url;
    // A URL such as "/files/ID/a.pdf", with ID the session's id, maps to a.pdf in filesDir(). A
    // viewer with another kind of URL is passed over, and if no other matches, shown() stays
    // false.
    if (url.rfind(prefix, 0) != 0) continue;
    run.pdf = (session.filesDir() / url.substr(prefix.size())).string();
    run.text = report_test::PdfText(run.pdf);
  }
  const std::vector<std::string> downloads = s.t().ops("download");
  // The list of download operations still holds the earlier ones, so reading starts at the count
  // taken before the action.
  for (std::size_t i = downloadsBefore; i < downloads.size(); ++i) {
    const std::string& op = downloads[i];
    const std::string key = "\"name\":\"";
    const auto p = op.find(key);
    // The name runs from the end of the key to the next quote. In {"name":"a.csv"} the key is
    // found at 1 and is 8 long, the closing quote is at 14, and 14 - 1 - 8 gives the 5 characters
    // of a.csv.
    if (p != std::string::npos) run.downloads.push_back(op.substr(p + key.size(), op.find('"', p + key.size()) - p - key.size()));
  }
  return run;
}

}  // namespace

ReportRun RunClick(ReportSession& s, const ui::Form& screen, const std::string& button) {
  return collectRun(s, [&] {
    const ui::testing::Reply reply = s.t().click(screen, button);
    // A refused click fails the test but does not stop it; the caller still gets a ReportRun.
    EXPECT_TRUE(reply.ok()) << reply.refused;
  });
}

ReportRun RunReport(ReportSession& s, const ui::Form& screen) { return RunClick(s, screen, "btnOk"); }

ReportRun RunPrint(ReportSession& s, const std::function<void()>& print) {
  return collectRun(s, [&] { s.t().run(print); });
}

Rows FixtureRows(Engine e, const db::Statement& statement) {
  Rows rows;
  settingstest::EngineDb* fixture = FixtureDb(e);
  // An engine that is not available gives no rows and no failure, so callers that must tell this
  // from an empty result have to ask FixtureDb themselves.
  if (!fixture) return rows;
  const db::QueryResult r = fixture->conn().query(statement.sql, statement.params);
  EXPECT_TRUE(r.ok) << settingstest::EngineName(e) << ": " << r.error << "\n" << statement.sql;
  for (const auto& row : r.rows) {
    std::vector<std::string> cells;
    for (const db::Value& v : row) cells.push_back(CellText(v));
    rows.push_back(std::move(cells));
  }
  return rows;
}

::testing::AssertionResult SameRowsOnBothEngines(const db::Statement& statement) {
  const Rows sqlite = FixtureRows(Engine::Sqlite, statement);
  // Checked before the second query, since an absent PostgreSQL would otherwise look like an empty
  // result and differ from SQLite.
  if (!FixtureDb(Engine::Postgres)) return ::testing::AssertionSuccess() << "(SQLite only: KESTRUM_PG_DSN is not set)";
  const Rows postgres = FixtureRows(Engine::Postgres, statement);
  // Rows are compared in sequence, so a statement needs an ordering without ties, or the engines
  // may return equal rows in different order.
  if (sqlite == postgres) return ::testing::AssertionSuccess();
  auto dump = [](const Rows& rows) {
    std::ostringstream out;
    for (const auto& row : rows) {
      for (const auto& c : row) out << c << " | ";
      out << "\n";
    }
    return out.str();
  };
  return ::testing::AssertionFailure() << "SQLite:\n" << dump(sqlite) << "PostgreSQL:\n" << dump(postgres) << "of\n"
                                       << statement.sql;
}

std::vector<int> Listed(const TReportScreen& screen, const std::string& dataset, const std::string& column) {
  std::vector<int> ids;
  db::Dataset* ds = screen.Data(dataset);
  if (!ds) return ids;
  // This moves the screen's own dataset and leaves it at its end, so code that reads the current
  // row afterwards must position it again.
  for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(static_cast<int>(ds->FieldByName(column).AsInteger()));
  return ids;
}

std::string Figure(Currency c) {
  const std::string fixed = c.toFixed(2);
  const bool negative = !fixed.empty() && fixed[0] == '-';
  // For -1234567.50 the point is at 8, so 7 characters from index 1 are taken: "1234567". The sign
  // is kept apart so that it does not count towards the groups.
  const std::string digits = fixed.substr(negative ? 1 : 0, fixed.find('.') - (negative ? 1 : 0));
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three. With 7 digits that
    // is before i = 1 and i = 4, giving 1,234,567; the test on i keeps "123" from starting with a
    // comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return (negative ? "-" : "") + grouped + fixed.substr(fixed.find('.'));
}

namespace {

bool HasArabic(const std::string& s) {
  // U+0600..U+06FF and the presentation forms are lead bytes 0xD8..0xDB and 0xEF 0xAD..0xBB.
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Plain char may be signed, in which case bytes from 0x80 up would be negative and fail the
    // comparisons below.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0xD8 && c <= 0xDB) return true;
    if (c == 0xEF && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0xAD) return true;
  }
  return false;
}

// pdftotext gives the letters of an Arabic word as words of their own, left to right as
// they stand on the page. Letters that touch on one line are one word again, in reading
// order.
std::vector<PdfWord> JoinedGlyphs(const std::vector<PdfWord>& pieces) {
  constexpr double kTouching = 0.3;  // points between two letters of one word
  std::vector<PdfWord> words;
  std::vector<std::string> run;
  // Closes the word at the back of the list, whose letters wait in run. Whole pieces are reversed,
  // not bytes, so the UTF-8 sequence of each letter survives: pieces c, b, a from left to right
  // become abc.
  auto flush = [&] {
    if (run.empty()) return;
    if (HasArabic(words.back().text)) std::reverse(run.begin(), run.end());
    words.back().text.clear();
    for (const std::string& r : run) words.back().text += r;
    run.clear();
  };
  for (const PdfWord& p : pieces) {
    if (!words.empty() && !run.empty()) {
      const PdfWord& last = words.back();
      // With the last letter ending at 100.0, the next must start from 99.7 up to just under
      // 100.3, on the same page and with tops less than a point apart. Both pieces must hold
      // Arabic, so numbers and Latin words are never joined.
      if (p.page == last.page && std::abs(p.yMin - last.yMin) < 1 && p.xMin - last.xMax < kTouching &&
          p.xMin >= last.xMax - kTouching && HasArabic(p.text) && HasArabic(last.text)) {
        words.back().xMax = p.xMax;
        run.push_back(p.text);
        continue;
      }
    }
    // Must come before push_back, because flush writes into words.back(), which is still the
    // previous word here.
    flush();
    words.push_back(p);
    run = {p.text};
  }
  // The loop closes a word only when another begins, so the last one is closed here.
  flush();
  return words;
}

}  // namespace

std::vector<PdfWord> Words(const std::string& pdf) {
  // pdftotext -bbox writes one <word xMin=".." yMin=".." xMax=".." yMax="..">text</word>
  // per word and a <page> element per page.
  const std::string html = report_test::Run("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
  std::vector<PdfWord> words;
  int page = 0;
  for (std::size_t at = 0; at < html.size();) {
    const std::size_t pageAt = html.find("<page ", at), wordAt = html.find("<word ", at);
    if (wordAt == std::string::npos) break;
    // Tags are taken in document order, so each word gets the number of the last page opened
    // before it. When no page tag is left, npos is larger than any position and the word is read.
    if (pageAt < wordAt) {
      ++page;
      at = pageAt + 6;
      continue;
    }
    PdfWord w;
    w.page = page;
    // An attribute that does not parse leaves its coordinate, and those after it, at 0.
    std::sscanf(html.c_str() + wordAt, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &w.xMin,
                &w.yMin, &w.xMax, &w.yMax);
    const std::size_t open = html.find('>', wordAt), close = html.find("</word>", open);
    if (open == std::string::npos || close == std::string::npos) break;
    w.text = html.substr(open + 1, close - open - 1);
    for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"},
                                    {"&quot;", "\""}, {"&apos;", "'"}})
      for (std::size_t p = w.text.find(entity); p != std::string::npos; p = w.text.find(entity, p + 1))
        w.text.replace(p, entity.size(), c);
    words.push_back(std::move(w));
    at = close + 7;
  }
  return JoinedGlyphs(words);
}

::testing::AssertionResult HeadingsWhole(const std::string& templatePath, const std::string& pdf) {
  const report::TemplateLoad t = report::LoadTemplateFile(templatePath);
  if (!t.value) return ::testing::AssertionFailure() << templatePath << ": " << t.error.en;
  std::set<std::string> printed;
  for (const PdfWord& w : Words(pdf)) printed.insert(w.text);
  std::vector<std::string> headings, missing;
  // Only filled text objects without "[" count as headings. They are checked word by word: "Item
  // name" needs both "Item" and "name" somewhere in the PDF, and a clipped "nam" does not satisfy
  // "name".
  for (const report::Band& b : t.value->bands)
    for (const report::ReportObject& o : b.objects)
      if (o.kind == report::ObjectKind::Text && o.fill && o.text.find('[') == std::string::npos) {
        headings.push_back(o.text);
        std::istringstream words(o.text);
        for (std::string w; words >> w;)
          if (!printed.count(w)) missing.push_back(w);
      }
  // Without this, a template with no matching objects would pass although nothing had been
  // checked.
  if (headings.empty()) return ::testing::AssertionFailure() << templatePath << " has no headings";
  if (missing.empty()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "heading words not printed whole:";
  for (const std::string& m : missing) failure << " [" << m << "]";
  return failure;
}

::testing::AssertionResult UnderItsColumn(const std::string& pdf, const std::string& total, const std::string& cell) {
  const std::vector<PdfWord> words = Words(pdf);
  const PdfWord *t = nullptr, *c = nullptr;
  for (const PdfWord& w : words) {
    // The first match is kept for the cell and the last for the total, so the two may share a
    // text: if 60.00 is printed twice, the upper one is the cell. Printed once, both pointers meet
    // and the check fails.
    if (w.text == cell && !c) c = &w;
    if (w.text == total) t = &w;
  }
  if (!t || !c || t == c) return ::testing::AssertionFailure() << "no total " << total << " and cell " << cell;
  constexpr double kPoint = 1.0;
  // One matching edge is enough, which covers left- and right-aligned columns. A total at 200..240
  // over a cell at 212..240 passes on the right edge. Page and height are not compared.
  if (std::abs(t->xMin - c->xMin) < kPoint || std::abs(t->xMax - c->xMax) < kPoint)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "total " << total << " at " << t->xMin << ".." << t->xMax << ", its column's "
                                       << cell << " at " << c->xMin << ".." << c->xMax;
}

::testing::AssertionResult OnOneLine(const std::string& text, const std::string& caption,
                                     const std::vector<std::string>& figures) {
  const std::string line = report_test::LineWith(text, caption);
  if (line.empty()) return ::testing::AssertionFailure() << "no line holds " << caption << "\n" << text;
  std::size_t at = 0;
  for (const std::string& f : figures) {
    at = line.find(f, at);
    if (at == std::string::npos) return ::testing::AssertionFailure() << "[" << line << "] lacks " << f;
    // The search resumes after the figure just found, so two equal figures in the list need two
    // occurrences on the line.
    at += f.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace reportkit
