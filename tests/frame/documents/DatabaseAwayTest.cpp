// A PostgreSQL server that hangs (paused) or stops while a session types a document's lines:
// every key that needs the database is answered within the event's answer limit, in the
// session's language, nothing of the refused lines is kept, and the same screen saves again
// once the server is back. Runs on a cluster of its own, which it pauses and stops.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "DocumentSession.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/OwnCluster.h"
#include "support/Patience.h"

namespace docstest {
namespace {

using namespace std::chrono_literals;
const char* const kEnglish = "The database did not answer in time or cannot be reached";
const char* const kArabic = "لم تُجب قاعدة البيانات في الوقت المحدد أو تعذر الوصول إليها";

struct Away {
  const char* name;
  bool arabic;
  void (*away)(scratch::OwnCluster&);
  void (*back)(scratch::OwnCluster&);
};

class DatabaseAway : public DocumentTest {
 protected:
  void SetUp() override {
    cluster = std::make_unique<scratch::OwnCluster>();
    if (!cluster->available()) GTEST_SKIP() << "no PostgreSQL given (KESTRUM_PG_DSN) or no server programs";
    // The fixture's database is made on this cluster.
    ::setenv("KESTRUM_PG_DSN", cluster->dsn().c_str(), 1);
    // A person's event limit, made patient so that the keys before the server goes and after
    // it is back are answered within it on a loaded machine.
    db::SetEventAnswerLimit(testlimits::Patient(1500ms));
    DocumentTest::SetUp();
  }
  void TearDown() override {
    if (cluster) cluster->resume();
    DocumentTest::TearDown();
  }
  std::unique_ptr<scratch::OwnCluster> cluster;
};

const Away kWays[] = {
    {"PausedEnglish", false, [](scratch::OwnCluster& c) { c.pause(); }, [](scratch::OwnCluster& c) { c.resume(); }},
    {"PausedArabic", true, [](scratch::OwnCluster& c) { c.pause(); }, [](scratch::OwnCluster& c) { c.resume(); }},
    {"StoppedEnglish", false, [](scratch::OwnCluster& c) { ASSERT_TRUE(c.stop()); },
     [](scratch::OwnCluster& c) { ASSERT_TRUE(c.start()); }},
    {"StoppedArabic", true, [](scratch::OwnCluster& c) { ASSERT_TRUE(c.stop()); },
     [](scratch::OwnCluster& c) { ASSERT_TRUE(c.start()); }},
};

TEST_P(DatabaseAway, LinesTypedWhileTheServerIsAwayAreRefusedInWordsAndTheScreenSavesOnceItIsBack) {
  for (const Away& way : kWays) {
    SCOPED_TRACE(way.name);
    TTestDocument* f = one->open();
    one->module->RTL = way.arabic;
    one->t->session().setRtl(way.arabic);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->addLine(*f, "A", "2", "3")) << one->lastMessage();
    const Currency outA = seed->row(1, "A")->out, outB = seed->row(1, "B")->out;
    const auto lines = one->scalar("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 7").AsInteger();

    one->t->clearMessages();
    const std::size_t earlier = one->t->messages().size();  // boxes still open stay listed
    way.away(*cluster);
    // The cluster is given back once the line was answered, or after a minute when it never
    // is: a line answered only when the server came back is answered after that.
    std::atomic<bool> answered{false}, gaveBack{false};
    std::thread watchdog([&] {
      if (testlimits::WaitUntil([&] { return answered.load(); }, 60s)) return;
      gaveBack = true;
      cluster->resume();
    });
    const bool saved = one->addLine(*f, "B", "1", "5");
    const bool waitedForTheServer = gaveBack;
    answered = true;
    watchdog.join();
    way.back(*cluster);
    seed->conn().reconnect();  // the seeding connection knows nothing of the answer limit
    EXPECT_FALSE(saved);
    EXPECT_FALSE(waitedForTheServer) << "the line was answered only when the server came back";
    // Every key that reached for the database was told why, and nothing else was said (the
    // item is not "not found", the line not "refused").
    const auto shown = one->t->messages();
    const std::vector<std::string> said(shown.begin() + static_cast<std::ptrdiff_t>(earlier), shown.end());
    ASSERT_FALSE(said.empty());
    for (const auto& m : said) EXPECT_EQ(m.rfind(way.arabic ? kArabic : kEnglish, 0), 0u) << m;

    // The screen goes on: the line is typed again and saved, and only what was saved is kept.
    one->t->clearMessages();
    if (f->Lines().IsEditing()) one->t->event(*f, "G", "gridcancel");
    ASSERT_TRUE(one->addLine(*f, "B", "1", "5")) << one->lastMessage();
    EXPECT_EQ(seed->row(1, "A")->out, outA);
    EXPECT_EQ(seed->row(1, "B")->out, outB + C("1"));
    EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 7").AsInteger(), lines + 1);
    one->t->run([&] { f->Close(); });
  }
}

INSTANTIATE_TEST_SUITE_P(Postgres, DatabaseAway, testing::Values(db::Kind::Postgres), EngineName);

}  // namespace
}  // namespace docstest
