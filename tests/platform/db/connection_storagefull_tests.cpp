// A full disk under either engine is told apart from other refusals, and the user reads
// what to do about it instead of that the database refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/StorageFull.h"
#include "platform/ui/DatabaseFailure.h"

namespace {

TEST(StorageFull, EachEnginesFullDiskIsToldApartFromOtherRefusals) {
  struct Case {
    const char* engine;
    std::string text;  // the error text as the connection reports it
    bool full;
  } cases[] = {
      // SQLite's SQLITE_FULL, as sqlite3_errmsg says it.
      {"sqlite", "database or disk is full", true},
      {"sqlite", "UNIQUE constraint failed: Trans_a.Trans_ID", false},
      {"sqlite", "database is locked", false},
      // PostgreSQL's disk_full with the SQLSTATE the connection adds for class 53.
      {"postgres", "ERROR:  could not extend file \"base/16384/16385\": wrote only 4096 of 8192 bytes at block 9"
                   + db::ResourceStateNote("53100"), true},
      {"postgres", "ERROR:  could not write to file \"pg_wal/xlogtemp.1\": No space left on device", true},
      {"postgres", "ERROR:  out of memory" + db::ResourceStateNote("53200"), false},
      {"postgres", "ERROR:  sorry, too many clients already" + db::ResourceStateNote("53300"), false},
      {"postgres", "ERROR:  duplicate key value violates unique constraint" + db::ResourceStateNote("23505"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.engine) + ": " + c.text);
    EXPECT_EQ(db::StorageFull(c.text), c.full);
    const std::string saving = ui::DatabaseFailureText(c.text, "INSERT INTO Trans_a VALUES (1)");
    const std::string reading = ui::DatabaseReadFailureText(c.text, "SELECT 1");
    if (c.full) {
      EXPECT_EQ(saving, "The data could not be saved: the disk of the database is full, and nothing was saved. Free "
                        "space on the database's disk and try again.");
      EXPECT_EQ(reading, "The data could not be opened: the disk of the database is full. Free space on the "
                         "database's disk and try again.");
    } else {
      EXPECT_EQ(saving.find("disk"), std::string::npos) << saving;
      EXPECT_EQ(saving.find(c.text), std::string::npos) << "the database's own words stay in the log";
    }
  }
  // Only class 53 is written into the text; every other SQLSTATE leaves it as it was.
  EXPECT_EQ(db::ResourceStateNote("53100"), " (SQLSTATE 53100)");
  EXPECT_EQ(db::ResourceStateNote("23505"), "");
  EXPECT_EQ(db::ResourceStateNote(nullptr), "");
}

}  // namespace
