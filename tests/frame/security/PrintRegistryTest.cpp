// The print registry: a print called by name with the keys of a row or a document, and a
// name nobody registered yet.
#include <gtest/gtest.h>

#include "frame/security/PrintRegistry.h"
#include "platform/ui/testing/TestSession.h"

namespace {

TEST(PrintRegistry, APrintReceivesTheKeysWhateverTheLetterCaseOfItsName) {
  std::vector<db::Params> calls;
  RegisterPrint("PrintRegTest422", [&](const db::Params& keys) { calls.push_back(keys); });
  RegisterPrint("PrintRegTest422", [](const db::Params&) { FAIL() << "the first of two names is called"; });
  ui::testing::TestSession t;
  t.run([] { CallPrint("printregtest422", {db::Value(2), db::Value(15)}); });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (db::Params{db::Value(2), db::Value(15)}));
  EXPECT_TRUE(PrintRegistered("PRINTREGTEST422"));
  EXPECT_TRUE(t.messages().empty());
}

TEST(PrintRegistry, ANameNotYetRegisteredSaysSoAndTheEventGoesOn) {
  ui::testing::TestSession t;
  bool after = false;
  t.run([&] {
    CallPrint("PrintRegTest458", {db::Value(7)});
    after = true;
  });
  EXPECT_TRUE(after);
  EXPECT_EQ(t.messages(), std::vector<std::string>{"The specified procedure [PrintRegTest458] not registered."});
}

}  // namespace
