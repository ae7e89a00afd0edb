/*
 * Exercises lists of Arabic and English texts kept by ID: adding, loading, copying, looking up and
 * deleting, plus a plain list of strings read by index. Scoped helpers capture the dialogs and set
 * the language, so messages can be compared as text. Unknown IDs and indexes end in LibraryAbort
 * after the message is recorded.
 */
#include "foundation/library/BiStrings.h"
#include "LibraryTestHooks.h"

#include <gtest/gtest.h>

namespace {

std::vector<int> ids(const TxBiStrings& list) {
  std::vector<int> out;
  for (const auto& item : list.Items()) out.push_back(item.ID);
  return out;
}

TEST(BiStrings, AddKeepsTheListSortedById) {
  TxBiStrings list;
  list.Add(5, "خ", "five");
  list.Add(1, "و", "one");
  list.Add(3, "ث", "three");
  EXPECT_EQ(ids(list), (std::vector<int>{1, 3, 5}));
}

// The list holds IDs 1, 3 and 5, and "new" is added under the taken ID 3. It replaces "three" with
// RaNothing or after a Yes; RaAbort or a No keeps the old text without an exception; RaNewID
// stores it under 6, one above the highest ID.
TEST(BiStrings, ExistingIdIsTreatedByTheAction) {
  struct Case {
    TxBiStrReplaceActions action;
    bool answer;
    std::vector<int> ids;
    const char* textOf3;
    const char* textOf6;
  } cases[] = {
      {RaNothing, false, {1, 3, 5}, "new", nullptr},
      {RaAbort, false, {1, 3, 5}, "three", nullptr},
      {RaConfirm, false, {1, 3, 5}, "three", nullptr},
      {RaConfirm, true, {1, 3, 5}, "new", nullptr},
      {RaNewID, false, {1, 3, 5, 6}, "three", "new"},
  };
  ScopedLanguage english(false);
  for (const auto& c : cases) {
    CapturedDialogs dialogs(c.answer);
    TxBiStrings list;
    list.SetItems({{1, "و", "one"}, {3, "ث", "three"}, {5, "خ", "five"}});
    list.Add(3, "جديد", "new", c.action);
    EXPECT_EQ(ids(list), c.ids) << c.action;
    EXPECT_EQ(list.GetItem(3), c.textOf3) << c.action;
    if (c.textOf6) {
      EXPECT_EQ(list.GetItem(6), c.textOf6);
    }
    EXPECT_EQ(dialogs.questions.size(), c.action == RaConfirm ? 1u : 0u);
  }
}

TEST(BiStrings, RaErrorReportsAndAborts) {
  CapturedDialogs dialogs;
  ScopedLanguage english(false);
  TxBiStrings list;
  list.Add(1, "و", "one");
  EXPECT_THROW(list.Add(1, "x", "x", RaError), LibraryAbort);
  EXPECT_EQ(dialogs.errors.at(0), "TxBiStrings.Add\r\nItem ID already exists.");
  EXPECT_EQ(list.GetItem(1), "one");
}

TEST(BiStrings, StreamWithEqualIdsKeepsTheFirst) {
  TxBiStrings list;
  list.SetItems({{2, "ب", "first"}, {1, "ا", "one"}, {2, "ج", "second"}});
  EXPECT_EQ(ids(list), (std::vector<int>{1, 2}));
  // The argument is a position, not an ID: after sorting, position 1 holds ID 2.
  EXPECT_EQ(list.GetBilingualItem(1).StrEnglish, "first");
}

TEST(BiStrings, LookupsFollowTheLanguageAndReportUnknownIds) {
  CapturedDialogs dialogs;
  Tx11BiDiStrings holder("XStr");
  holder.BiStrings.SetItems({{1, "نعم", "Yes"}});
  {
    ScopedLanguage arabic(true);
    EXPECT_EQ(holder.GetBiMsg(1), "نعم");
  }
  ScopedLanguage english(false);
  EXPECT_EQ(holder.GetBiMsg(1), "Yes");
  EXPECT_THROW(holder.GetBiMsg(4), LibraryAbort);
  EXPECT_THROW(holder.BiStrings.Delete(4), LibraryAbort);
  // With one item only position 0 exists, so 1 is refused although an item with ID 1 is in the
  // list.
  EXPECT_THROW(holder.BiStrings.GetBilingualItem(1), LibraryAbort);
  ASSERT_EQ(dialogs.errors.size(), 3u);
  EXPECT_EQ(dialogs.errors[0], "The item (4) does not exist.");
  EXPECT_EQ(dialogs.errors[1], "Item (4) does not exist.");
  EXPECT_EQ(dialogs.errors[2], "TxBiStrings.GetBilingualItem: item index out of range.");
  holder.BiStrings.Delete(1);
  EXPECT_EQ(holder.BiStrings.Count(), 0);
}

TEST(BiStrings, AssignCopiesEveryItem) {
  TxBiStrings a, b;
  a.SetItems({{2, "ب", "two"}, {1, "ا", "one"}});
  // Item 9 must be gone after Assign, which replaces the old content and does not add to it.
  b.Add(9, "x", "x");
  b.Assign(a);
  EXPECT_EQ(ids(b), (std::vector<int>{1, 2}));
}

TEST(Tx11Strings, GetStringChecksTheIndex) {
  CapturedDialogs dialogs;
  ScopedLanguage english(false);
  Tx11Strings procs("XStrPR1");
  procs.Strings = {"create procedure a", "create procedure b"};
  EXPECT_EQ(procs.GetString(1), "create procedure b");
  // Two strings have the indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_THROW(procs.GetString(2), LibraryAbort);
  EXPECT_THROW(procs.GetString(-1), LibraryAbort);
  EXPECT_EQ(dialogs.errors.at(0), "XStrPR1.GetString: Index out of range.");
}

}  // namespace
