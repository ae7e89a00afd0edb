#include "reports/kit/ReportKit.h"

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/schema/SchemaFixtures.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/reports/FormUrlView.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Media.h"
#include "platform/db/Dataset.h"
#include "reports/frame/ReportScreen.h"

namespace fs = std::filesystem;

namespace reportkit {

namespace {

std::string SourceDir() {
  const char* root = std::getenv("KESTRUM_SOURCE_DIR");
  return std::string(root ? root : ".") + "/";
}

// One value as the kit compares it: numbers by their amount whatever type the engine gave.
std::string CellText(const db::Value& v) {
  if (v.isNull()) return "<null>";
  if (v.isNumber()) return db::Value(v.AsCurrency()).AsString();
  return v.AsString();
}

// The temporary folders of the sessions, removed when the program ends.
schematest::TempDir& FilesRoot() {
  static schematest::TempDir root;
  return root;
}

}  // namespace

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

settingstest::EngineDb* FixtureDb(Engine e) {
  static std::unique_ptr<settingstest::EngineDb> made[2];
  static bool tried[2] = {false, false};
  const int i = e == Engine::Sqlite ? 0 : 1;
  if (!tried[i]) {
    tried[i] = true;
    auto d = std::make_unique<settingstest::EngineDb>(e);
    if (!d->available()) return nullptr;
    const std::vector<std::string> statements = FixtureStatements();
    EXPECT_GT(statements.size(), 20u) << "fixture.sql not found or empty";
    for (const std::string& sql : statements) {
      const db::ExecResult r = d->conn().exec(sql);
      EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
    }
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
  settingstest::EngineDb* fixture = o.connect ? nullptr : FixtureDb(o.engine);
  if (!fixture && !o.connect) return;
  static int sessions = 0;
  files_ = FilesRoot().path() + "files" + std::to_string(++sessions) + "/";
  fs::create_directories(files_ + "items");
  fs::copy(SourceDir() + "files/Reports", files_ + "Reports", fs::copy_options::recursive);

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
    module_ = m.get();
    return std::shared_ptr<void>(m);
  });
  ui::UnitOfWork uow;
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
  t_.reset();
  std::error_code ec;
  if (!files_.empty()) fs::remove_all(files_, ec);
}

TAppSetupDataRec& ReportSession::setup() { return *module_->SetupData; }

std::vector<std::string> ReportSession::takeMessages() {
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
  auto viewers = [&] {
    std::vector<const TFormUrlView*> out;
    for (ui::Form* f : session.forms())
      if (auto* v = dynamic_cast<const TFormUrlView*>(f); v && !v->closed()) out.push_back(v);
    return out;
  };
  const std::vector<const TFormUrlView*> before = viewers();
  const std::size_t downloadsBefore = s.t().ops("download").size();
  s.takeMessages();

  ReportRun run;
  action();
  run.messages = s.takeMessages();
  for (const TFormUrlView* v : viewers()) {
    if (std::find(before.begin(), before.end(), v) != before.end()) continue;
    const std::string prefix = "/files/" + session.id() + "/";
    const std::string& url = v->URLFrame->Url;
    if (url.rfind(prefix, 0) != 0) continue;
    run.pdf = (session.filesDir() / url.substr(prefix.size())).string();
    run.text = report_test::PdfText(run.pdf);
  }
  const std::vector<std::string> downloads = s.t().ops("download");
  for (std::size_t i = downloadsBefore; i < downloads.size(); ++i) {
    const std::string& op = downloads[i];
    const std::string key = "\"name\":\"";
    const auto p = op.find(key);
    if (p != std::string::npos) run.downloads.push_back(op.substr(p + key.size(), op.find('"', p + key.size()) - p - key.size()));
  }
  return run;
}

}  // namespace

ReportRun RunClick(ReportSession& s, const ui::Form& screen, const std::string& button) {
  return collectRun(s, [&] {
    const ui::testing::Reply reply = s.t().click(screen, button);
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
  if (!FixtureDb(Engine::Postgres)) return ::testing::AssertionSuccess() << "(SQLite only: KESTRUM_PG_DSN is not set)";
  const Rows postgres = FixtureRows(Engine::Postgres, statement);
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
  for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(static_cast<int>(ds->FieldByName(column).AsInteger()));
  return ids;
}

std::string Figure(Currency c) {
  const std::string fixed = c.toFixed(2);
  const bool negative = !fixed.empty() && fixed[0] == '-';
  const std::string digits = fixed.substr(negative ? 1 : 0, fixed.find('.') - (negative ? 1 : 0));
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return (negative ? "-" : "") + grouped + fixed.substr(fixed.find('.'));
}

}  // namespace reportkit
