// The picker on the parties table: the active-only list, the typing filter, Find, Sort,
// OK and Cancel through the caller's callback, and the empty list.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "TestScreens.h"
#include "platform/ui/controls/PopupMenu.h"

namespace masterstest {
namespace {

// The id starts at -2, apart from the picker's own starting value of -1, so an answer that was
// never filled cannot pass for one taken from an unanswered picker.
struct Answer {
  int result = 0;
  int id = -2;
  std::string name;
};

// Each test gets a fresh session with its own tables and an empty `answers`. The picker reports
// only through the callback given in show(), so the size of `answers` tells how often a result was
// handed over.
class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateTestTables(s);
    // Party 2 is the only inactive row. The Arabic and English names of party 4 are unrelated, so
    // a test can tell which of the two name columns was searched.
    s.exec(
        "Insert Into Test_Parties Values (1, 'P1', 'النور', 'Nour', 1), (2, 'P2', 'الأمل', 'Amal', 0),"
        " (3, 'P3', 'النجمة', 'Najma', 1), (4, 'P4', 'الشفاء', 'Nabil', 1)");
  }
  // Opens the picker for active rows only (or all); answers land in `answers`.
  TTestPartyPicker* show(bool onlyActive) {
    s.t().run([&] {
      masters::ShowMasterPicker<TTestPartyPicker>(
          [this](TTestPartyPicker& p, int r) {
            // The selection is copied out here because the picker closes after an answer and can
            // no longer be asked for it.
            answers.push_back({r, p.SelParty_id, p.SelParty_name});
          },
          [onlyActive](TTestPartyPicker& p) { p.OnlyActive = onlyActive; });
    });
    return s.form<TTestPartyPicker>();
  }
  MasterSession s;
  std::vector<Answer> answers;
};

TEST_F(Picker, ActiveOnlyNeverListsAnInactiveRowAndAllListsEvery) {
  TTestPartyPicker* p = show(true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Column(*p->Rows(), "Party_id"), (std::vector<std::string>{"1", "3", "4"}));
  // Refresh must keep the active-only criterion, or party 2 would turn up in the second check.
  s.t().click(*p, "btnRefresh");
  EXPECT_EQ(Column(*p->Rows(), "Party_id"), (std::vector<std::string>{"1", "3", "4"}));
  s.t().click(*p, "btnCancel");
  p = show(false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Column(*p->Rows(), "Party_id"), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(Picker, TypingNarrowsTheListByTheNameOfTheSessionLanguageAndClearingRestoresIt) {
  TTestPartyPicker* p = show(true);
  ASSERT_NE(p, nullptr);
  // The value is sent as JSON text, hence the inner quotes. The session is in English, so "na" is
  // compared with Party_nameE and keeps Najma (3) and Nabil (4) but not Nour (1).
  s.t().change(*p, "xName", "\"na\"");
  EXPECT_EQ(Column(*p->Rows(), "Party_id"), (std::vector<std::string>{"3", "4"})) << "Latin case ignored";
  s.t().change(*p, "xName", "\"Naj\"");
  EXPECT_EQ(Column(*p->Rows(), "Party_id"), std::vector<std::string>{"3"});
  s.t().change(*p, "xName", "\"\"");
  EXPECT_EQ(Column(*p->Rows(), "Party_id"), (std::vector<std::string>{"1", "3", "4"}));
}

TEST_F(Picker, OkHandsTheRowToTheCallerAndCancelLeavesTheResultAsItWas) {
  TTestPartyPicker* p = show(true);
  ASSERT_NE(p, nullptr);
  s.t().click(*p, "btnCancel");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].result, ui::mrCancel);
  // -1 and "untouched" are the initial values of the picker's fields, which shows that TakeResult
  // did not run on Cancel.
  EXPECT_EQ(answers[0].id, -1);
  EXPECT_EQ(answers[0].name, "untouched");
  p = show(true);
  ASSERT_NE(p, nullptr);
  s.t().run([&] { ASSERT_TRUE(p->Rows()->Locate("Party_id", db::Value(3))); });
  s.t().key(*p, "G", "Enter");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].result, ui::mrOk);
  EXPECT_EQ(answers[1].id, 3);
  // TakeResult reads Party_name, so the Arabic name comes back even in an English session.
  EXPECT_EQ(answers[1].name, "النجمة");
  EXPECT_EQ(s.form<TTestPartyPicker>(), nullptr) << "closed";
}

TEST_F(Picker, FindSearchesTheArabicNameAndAMissStaysSilently) {
  TTestPartyPicker* p = show(true);
  ASSERT_NE(p, nullptr);
  s.takeMessages();
  struct Case {
    const char* text;
    // The order of the cases matters, as each search begins on the row the one before left. The
    // star in the second text stands for one letter of party 4's name, and the two misses after it
    // must stay on 4.
    int at;
  } cases[] = {{"النج", 3}, {"ال*فاء", 4}, {"الأمل", 4} /* inactive: not in the list */, {"xyz", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    s.t().click(*p, "btnFind");
    ASSERT_TRUE(s.answer(ui::mrOk, c.text));
    EXPECT_EQ(p->Rows()->FieldByName("Party_id").AsInteger(), c.at);
  }
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{}) << "no message for a miss";
}

TEST_F(Picker, SortReordersAndKeepsTheActiveCriterion) {
  TTestPartyPicker* p = show(true);
  ASSERT_NE(p, nullptr);
  // An unknown caption clicks nothing, but the order check after each call would then fail, since
  // each expected order differs from the one before it.
  auto sortBy = [&](const char* entry) {
    for (const auto& m : p->Menu->items()) {
      if (m->Caption.en == entry) {
        ASSERT_TRUE(s.t().event(*p, "Menu", "click", "{\"item\":" + std::to_string(m->id) + "}").ok());
      }
    }
  };
  sortBy("Name");
  // Nabil, Najma, Nour is the English name order. It is the reverse of the id order, so a sort
  // that did nothing is noticed.
  EXPECT_EQ(Column(*p->Rows(), "Party_id"), (std::vector<std::string>{"4", "3", "1"}));
  sortBy("ID");
  EXPECT_EQ(Column(*p->Rows(), "Party_id"), (std::vector<std::string>{"1", "3", "4"}));
}

TEST_F(Picker, AnEmptyListSaysSoAndClosesWithoutAnAnswer) {
  s.exec("Update Test_Parties Set Is_active = 0");
  // With no active row left the picker does not stay open, so show() finds no form and gives back
  // a null pointer.
  EXPECT_EQ(show(true), nullptr);
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"No records."});
  EXPECT_TRUE(answers.empty());
}

TEST_F(Picker, AnAnswerAfterTheUserChangedIsNotHandedOn) {
  TTestPartyPicker* p = show(true);
  ASSERT_NE(p, nullptr);
  // The picker was opened under the earlier user. Its double click would otherwise choose the
  // current row, and that choice must not reach the callback.
  s.changeUser(4);
  s.t().dblclick(*p, "G");
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace masterstest
