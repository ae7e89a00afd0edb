/*
 * Tests a list of numbered messages, each with an Arabic and an English text, from lookup and
 * editing to saving and loading. Errors and questions go through dialog hooks that CapturedDialogs
 * records, and ScopedLanguage sets the language; both act on global state and reset it when they
 * leave scope, which is why several tests use inner blocks. Some calls take an item's number and
 * others its position in the list, and the tests keep the two apart.
 */
#include "foundation/library/MsgHolder.h"
#include "FileText.h"
#include "LibraryTestHooks.h"

#include <gtest/gtest.h>

namespace {

// Returns the numbers in list order, so comparing the result checks the order as well as the
// content.
std::vector<int> ids(const Tx60MsgHolder& h) {
  std::vector<int> out;
  for (const auto& item : h.Items()) out.push_back(item.Item_id);
  return out;
}

Tx60MsgHolder sample() {
  Tx60MsgHolder fx("Fx", "TSalesInvoice");
  fx.SetItems({{1, "الصنف غير موجود", "Item not found"}, {2, "الكمية", "Quantity"}});
  return fx;
}

TEST(MsgHolder, UnknownNumberIsReportedInTheCallersLanguageAndAborts) {
  CapturedDialogs dialogs;
  Tx60MsgHolder fx = sample();
  {
    ScopedLanguage english(false);
    EXPECT_THROW(fx.GetItem(0), LibraryAbort);
    EXPECT_THROW(fx.GetStrE(9), LibraryAbort);
  }
  {
    ScopedLanguage arabic(true);
    EXPECT_THROW(fx.GetStrA(7), LibraryAbort);
  }
  // Each failed lookup both reports and throws, so three calls leave three messages, in call
  // order.
  ASSERT_EQ(dialogs.errors.size(), 3u);
  EXPECT_EQ(dialogs.errors[0], "Fx.GetItem\r\nItem ID (0) not found.");
  EXPECT_EQ(dialogs.errors[1], "TSalesInvoice.Fx.GetStrE\r\nItem ID (9) not found.");
  EXPECT_EQ(dialogs.errors[2], "TSalesInvoice.Fx.GetStrA\r\nرقم العنصر (7) غير موجود.");
}

TEST(MsgHolder, LanguageRule) {
  Tx60MsgHolder fx = sample();
  {
    ScopedLanguage arabic(true);
    EXPECT_EQ(fx.GetItem(1), "الصنف غير موجود");  // follows the caller's language
    EXPECT_EQ(fx.GetStrE(1), "Item not found");   // whatever the language
    // IsArabic counts only while ISintraweb is set. With it, the English text comes back although
    // the language is Arabic; once it is cleared further down, the flag is ignored and the
    // language decides again.
    fx.ISintraweb = true;
    fx.IsArabic = false;  // the form's own flag wins once set
    EXPECT_EQ(fx.GetItem(1), "Item not found");
  }
  ScopedLanguage english(false);
  fx.IsArabic = true;
  EXPECT_EQ(fx.GetItem(2), "الكمية");
  fx.ISintraweb = false;
  EXPECT_EQ(fx.GetItem(2), "Quantity");
  EXPECT_EQ(fx.GetStrA(2), "الكمية");
}

TEST(MsgHolder, SetItemsSortsAndLaterAddAppends) {
  Tx60MsgHolder h("Msg1");
  h.SetItems({{5, "e", "five"}, {1, "a", "one"}, {3, "c", "three"}});
  EXPECT_EQ(ids(h), (std::vector<int>{1, 3, 5}));
  h.Add(2, "b", "two");
  EXPECT_EQ(ids(h), (std::vector<int>{1, 3, 5, 2}));
  // GetIndex turns a number into a position: item 2 was appended fourth, so it is at 3. An absent
  // number gives -1.
  EXPECT_EQ(h.GetIndex(2), 3);
  EXPECT_EQ(h.GetIndex(4), -1);
}

TEST(MsgHolder, AddOfAnExistingNumberAsksAndReplacesOnlyOnYes) {
  Tx60MsgHolder h("Fx");
  // The number is new here, so nothing is asked, and no hooks need to be installed yet.
  h.Add(1, "a", "old");
  {
    CapturedDialogs no(false);
    ScopedLanguage english(false);
    h.Add(1, "b", "new");
    ASSERT_EQ(no.questions.size(), 1u);
    EXPECT_EQ(no.questions[0], "Item number 1 already exists. Do you want to replace ?");
    // The question is offered with No as the default answer.
    EXPECT_FALSE(no.defaults[0]);
    EXPECT_EQ(h.GetStrE(1), "old");
  }
  // The first recorder is already gone at this point. Were it still alive, its destructor would
  // clear the hooks this one installs.
  CapturedDialogs yes(true);
  h.Add(1, "b", "new");
  EXPECT_EQ(h.GetStrE(1), "new");
  EXPECT_EQ(h.Count(), 1);
}

TEST(MsgHolder, ReplaceDeleteAssignAndIndexErrors) {
  CapturedDialogs dialogs;
  ScopedLanguage english(false);
  Tx60MsgHolder h = sample();
  // Replace takes a position: 1 is the second item, number 2, which becomes number 7.
  h.Replace(1, {7, "س", "seven"});
  EXPECT_EQ(h.GetItemRec(1).Item_id, 7);
  // With two items the last valid position is 1, so 2 is just past the end.
  EXPECT_THROW(h.GetItemRec(2), LibraryAbort);
  EXPECT_THROW(h.Replace(-1, {}), LibraryAbort);
  EXPECT_THROW(h.DeleteAt(5), LibraryAbort);
  EXPECT_EQ(dialogs.errors[0], "Fx.GetItemRec\r\nIndex (2) out of range.");
  EXPECT_EQ(dialogs.errors[1], "Fx.Replace\r\nIndex (-1) out of range.");
  h.Delete(99);  // absent: nothing
  EXPECT_EQ(h.Count(), 2);
  // Delete takes a number, so item 1 goes, at position 0. By position, the same argument would
  // have removed item 7.
  h.Delete(1);
  EXPECT_EQ(ids(h), (std::vector<int>{7}));
  Tx60MsgHolder copy("Other");
  copy.Add(3, "x", "y");
  copy.Assign(&h);
  EXPECT_EQ(ids(copy), (std::vector<int>{7}));
  // Assigning null leaves the list as it was, while the real assignment above replaced item 3
  // rather than adding to it.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 1);
  h.DeleteAt(0);
  EXPECT_EQ(h.Count(), 0);
}

TEST(MsgHolder, FileRoundTripKeepsMultiLineTextsExactly) {
  TempDir dir;
  for (bool encrypt : {false, true}) {
    Tx60MsgHolder h("Msg1");
    h.Encrypt = encrypt;
    h.SetItems({
        {1, "سطر أول\nسطر ثان", "Select *\nFrom Items\nWhere Item_id = ?"},
        {2, "", "ends with a break\n"},
        {3, "\n\nblank lines around\n\n", "windows\r\nbreaks"},
        {40, "نص", "{$END$} inside a line is fine"},
    });
    std::string file = dir.file(encrypt ? "coded.txt" : "plain.txt");
    ASSERT_TRUE(h.SaveToFile(file));
    Tx60MsgHolder back("Msg1");
    back.Encrypt = encrypt;
    // Must be gone after loading, since LoadFromFile replaces the list instead of adding to it.
    back.Add(99, "stale", "stale");
    ASSERT_TRUE(back.LoadFromFile(file));
    // Stops the test on a wrong count, because GetItemRec below throws for a position out of
    // range.
    ASSERT_EQ(back.Count(), h.Count());
    for (int i = 0; i < h.Count(); ++i) {
      EXPECT_EQ(back.GetItemRec(i).Item_id, h.GetItemRec(i).Item_id);
      EXPECT_EQ(back.GetItemRec(i).Name_a, h.GetItemRec(i).Name_a);
      EXPECT_EQ(back.GetItemRec(i).Name_e, h.GetItemRec(i).Name_e);
    }
    if (encrypt) {
      EXPECT_EQ(slurp(file).find("From Items"), std::string::npos);
    }
  }
}

TEST(MsgHolder, FileLayout) {
  TempDir dir;
  Tx60MsgHolder h("Msg1");
  h.SetItems({{2, "أ\nب", "a"}});
  ASSERT_TRUE(h.SaveToFile(dir.file("m.txt")));
  // The layout is the item count, then for each item its number, the Arabic text and the English
  // text, each text closed by a marker line.
  EXPECT_EQ(slurp(dir.file("m.txt")), "1\n2\nأ\nب\n{$END$}\na\n{$END$}\n");
  Tx60MsgHolder empty("Msg1");
  ASSERT_TRUE(empty.SaveToFile(dir.file("e.txt")));
  // An empty list is written as an empty file, without a count of 0, and such a file loads back as
  // a valid empty list.
  EXPECT_EQ(slurp(dir.file("e.txt")), "");
  ASSERT_TRUE(h.LoadFromFile(dir.file("e.txt")));
  EXPECT_EQ(h.Count(), 0);
}

TEST(MsgHolder, LoadsFilesWrittenWithCrLfAndKeepsFileOrder) {
  TempDir dir;
  spit(dir.file("w.txt"), "2 items\r\n5\r\nخمسة\r\n{$END$}\r\nfive\r\nlines\r\n{$END$}\r\n1\r\nواحد\r\n{$END$}\r\none\r\n{$END$}\r\n");
  Tx60MsgHolder h("Fx");
  ASSERT_TRUE(h.LoadFromFile(dir.file("w.txt")));
  // Loading keeps the file's order, 5 before 1, whereas SetItems would sort them.
  EXPECT_EQ(ids(h), (std::vector<int>{5, 1}));
  // The CR LF inside the text is kept; the one before the marker belongs to the layout and is
  // dropped.
  EXPECT_EQ(h.GetStrE(5), "five\r\nlines");
  EXPECT_EQ(h.GetStrA(1), "واحد");
}

TEST(MsgHolder, TruncatedOrBrokenFileKeepsWhatWasReadAndReports) {
  TempDir dir;
  CapturedDialogs dialogs;
  ScopedLanguage english(false);
  // The count promises three items, but the file ends inside the second one's English text. Item 2
  // never reaches its closing marker, so just item 1 is kept.
  spit(dir.file("t.txt"), "3\n1\nا\n{$END$}\none\n{$END$}\n2\nب\n{$END$}\ntwo");
  Tx60MsgHolder h("Fx");
  EXPECT_FALSE(h.LoadFromFile(dir.file("t.txt")));
  EXPECT_EQ(ids(h), (std::vector<int>{1}));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Fx.LoadFromFile\r\nUnexpected end of file.");

  spit(dir.file("b.txt"), "x\n");
  EXPECT_FALSE(h.LoadFromFile(dir.file("b.txt")));
  // Item 1 from the load before is gone too: a failed load does not bring the old list back.
  EXPECT_EQ(h.Count(), 0);

  Tx60MsgHolder coded("Fx");
  coded.Encrypt = true;
  // With Encrypt set the texts must be Base64, and '!' is not in that alphabet, so the item is
  // rejected.
  spit(dir.file("c.txt"), "1\n1\n!!not base64\n{$END$}\nb25l\n{$END$}\n");
  EXPECT_FALSE(coded.LoadFromFile(dir.file("c.txt")));
  EXPECT_EQ(coded.Count(), 0);
}

TEST(MsgHolder, MissingFileReportsAndAborts) {
  TempDir dir;
  CapturedDialogs dialogs;
  ScopedLanguage english(false);
  Tx60MsgHolder h("Fx");
  // A missing file throws, unlike a damaged one, for which the load reports and returns false.
  EXPECT_THROW(h.LoadFromFile(dir.file("absent.txt")), LibraryAbort);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Fx.LoadFromFile\r\nFile not found.");
}

TEST(MsgHolder, TextWithAnEndMarkerLineIsNotSaved) {
  TempDir dir;
  CapturedDialogs dialogs;
  Tx60MsgHolder h("Fx");
  // The middle line equals the marker, so on loading the Arabic text would end after "a". Saving
  // therefore reports an error and returns false.
  h.Add(1, "a\n{$END$}\nb", "x");
  EXPECT_FALSE(h.SaveToFile(dir.file("m.txt")));
  EXPECT_EQ(dialogs.errors.size(), 1u);
}

}  // namespace
