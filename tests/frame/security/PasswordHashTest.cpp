// Stored password forms: salted argon2id hashes, and the letter code of older databases.
#include <gtest/gtest.h>

#include "foundation/library/LetterCode.h"
#include "foundation/schema/DatabaseCreation.h"
#include "frame/security/PasswordHash.h"

namespace {

// Checks how a stored password text is compared with a typed one, and which of four answers comes
// back: match, match that needs a new hash, mismatch or not set. The texts come from HashPassword,
// from the older letter code and from the routine that stores a new database's first password.
TEST(PasswordHash, AHashIsSaltedAndOnlyTheRightPasswordMatches) {
  const std::string a = HashPassword("s3cret كلمة");
  const std::string b = HashPassword("s3cret كلمة");
  ASSERT_TRUE(IsPasswordHash(a));
  EXPECT_EQ(a.rfind("$argon2id$", 0), 0u);
  EXPECT_NE(a, b);  // a new salt each time
  EXPECT_EQ(CheckStoredPassword(a, "s3cret كلمة"), PasswordCheck::Match);
  EXPECT_EQ(CheckStoredPassword(b, "s3cret كلمة"), PasswordCheck::Match);
  // A shorter text, another letter case, an extra trailing blank and an empty text are all
  // refused: the password is neither trimmed nor folded.
  for (const char* wrong : {"s3cret", "S3cret كلمة", "s3cret كلمة ", ""})
    EXPECT_EQ(CheckStoredPassword(a, wrong), PasswordCheck::Mismatch) << wrong;
}

TEST(PasswordHash, TheOldLetterCodeMatchesButAsksForANewHash) {
  const std::string old = *StrToLetterHex("abc123");
  EXPECT_FALSE(IsPasswordHash(old));
  // MatchRehash still accepts the password, but tells the caller that the stored text is not yet a
  // hash.
  EXPECT_EQ(CheckStoredPassword(old, "abc123"), PasswordCheck::MatchRehash);
  EXPECT_EQ(CheckStoredPassword(old, "abc12"), PasswordCheck::Mismatch);
  EXPECT_EQ(CheckStoredPassword(old, old), PasswordCheck::Mismatch);  // the stored text is no password
}

TEST(PasswordHash, NothingStoredMatchesNothing) {
  // Even an empty password is no match for an empty stored text, so callers must handle NotSet as
  // a case of its own.
  EXPECT_EQ(CheckStoredPassword("", ""), PasswordCheck::NotSet);
  EXPECT_EQ(CheckStoredPassword("", "x"), PasswordCheck::NotSet);
}

TEST(PasswordHash, ANewDatabaseStoresItsFirstPasswordHashed) {
  // An empty password is stored as empty text and not as the hash of nothing, so a later check
  // answers NotSet.
  EXPECT_EQ(schema::StoredUserPassword(""), "");
  const std::string stored = schema::StoredUserPassword("admin pass");
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_EQ(CheckStoredPassword(stored, "admin pass"), PasswordCheck::Match);
}

}  // namespace
