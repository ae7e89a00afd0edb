// Connection strings: quoting values, and taking the password out of one (both forms
// libpq reads) without losing or changing the other settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/Conninfo.h"

namespace {

TEST(ConninfoValue, QuotesAndEscapes) {
  EXPECT_EQ(db::conninfoValue("plain"), "'plain'");
  EXPECT_EQ(db::conninfoValue("it's a \\ b"), "'it\\'s a \\\\ b'");
  EXPECT_EQ(db::conninfoValue(""), "''");
}

// Every other setting survives, quoted, whatever order libpq lists them in.
TEST(SplitConninfoPassword, Table) {
  struct Case { const char* in; std::vector<const char*> kept; const char* password; };
  const Case cases[] = {
      {"host=h port=5 user=u password='p w' dbname='my db' sslmode=require",
       {"host='h'", "port='5'", "user='u'", "dbname='my db'", "sslmode='require'"}, "p w"},
      {"host=h password='a\\'b:c\\\\d'", {"host='h'"}, "a'b:c\\d"},
      {"postgresql://u:s%40cret@h:5433/the%20db", {"user='u'", "host='h'", "port='5433'", "dbname='the db'"}, "s@cret"},
      {"host=h dbname=d", {"host='h'", "dbname='d'"}, ""},
  };
  for (const Case& c : cases) {
    std::string rest, password, error;
    ASSERT_TRUE(db::splitConninfoPassword(c.in, rest, password, error)) << c.in << ": " << error;
    EXPECT_EQ(password, c.password) << c.in;
    EXPECT_EQ(rest.find("password"), std::string::npos) << rest;
    for (const char* k : c.kept) EXPECT_NE(rest.find(k), std::string::npos) << k << " in " << rest;
  }
}

TEST(SplitConninfoPassword, UnreadableTextIsAnError) {
  std::string rest, password, error;
  EXPECT_FALSE(db::splitConninfoPassword("host='unterminated", rest, password, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(db::splitConninfoPassword("nosuchkey=1", rest, password, error));
}

}  // namespace
