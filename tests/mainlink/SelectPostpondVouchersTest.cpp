// The picker of received lacking requests: every request of every store with its store's
// Arabic name and its date (empty for none); Select hands back the current row, Close 2.
#include <gtest/gtest.h>

#include "AdminSession.h"
#include "mainlink/SelectPostpondVouchers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"

namespace {

// These tests drive the request picker through an admin session and check what its callback
// receives. Open starts the picker inside the session and stores the callback's three values in a
// Picked, while Shown flattens the grid to text. The fields start at -1, which no expected outcome
// uses, so a 0 after Select on an empty list proves that the callback ran.
struct Picked {
  int result = -1;
  std::int32_t trans = -1;
  std::int16_t store = -1;
};

// The callback writes through the reference after this function has returned, so picked must
// outlive the open form. The result is null when no form opened.
TSelectPostpondVouchers* Open(admintest::AdminSession& a, Picked& picked) {
  a.t().run([&] {
    SelectReceivedLackingRequest([&](int r, std::int32_t t, std::int16_t s) { picked = {r, t, s}; });
  });
  return a.form<TSelectPostpondVouchers>();
}

std::vector<std::string> Shown(admintest::AdminSession& a, TSelectPostpondVouchers& f) {
  auto& g = a.t().comp<ui::DBGrid>(f, "G");
  std::vector<std::string> rows;
  for (int r = 0; r < f.RowCount(); ++r) {
    std::string line;
    // Each cell is followed by a bar, so an empty cell stays visible: request 8 with no date reads
    // "8||" and then the store's name.
    for (const auto& c : g.Columns) line += g.cellText(r, c) + "|";
    rows.push_back(line);
  }
  return rows;
}

TEST(SelectPostpondVouchers, ListsEveryStoresRequestsAndHandsBackTheChosenOne) {
  admintest::AdminSession a;
  a.exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (5, 'فرع الشمال', 'North branch'), "
         "(6, 'فرع الجنوب', 'South branch')");
  a.exec("Insert Into Rec_Lack_item_A (Store_id, Trans_id, Trans_Date, User_Id, Posted) Values "
         "(5, 8, 0, 1, 0), (6, 9, 20250301, 1, 1)");
  Picked picked;
  TSelectPostpondVouchers* f = Open(a, picked);
  ASSERT_NE(f, nullptr);
  auto rows = Shown(a, *f);
  // Sorting makes the checks independent of the grid's own row order; "8|" comes before "9|".
  std::sort(rows.begin(), rows.end());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "8||فرع الشمال|");  // no date, the Arabic name in English too
  EXPECT_EQ(rows[1].rfind("9|", 0), 0u);
  EXPECT_NE(rows[1].find("2025"), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find("|فرع الجنوب|"), std::string::npos) << rows[1];

  a.t().click(*f, "btnSelect");
  EXPECT_EQ(picked.result, ui::mrOk);
  // The current row: the first one listed.
  EXPECT_TRUE((picked.trans == 8 && picked.store == 5) || (picked.trans == 9 && picked.store == 6))
      << picked.trans << " " << picked.store;
  EXPECT_EQ(a.form<TSelectPostpondVouchers>(), nullptr);

  // The same Picked is used again: it still holds mrOk, so reading mrCancel below shows that the
  // callback ran a second time.
  f = Open(a, picked);
  ASSERT_NE(f, nullptr);
  a.t().click(*f, "btnClose");
  EXPECT_EQ(picked.result, ui::mrCancel);
}

TEST(SelectPostpondVouchers, AnEmptyListSelectsNothing) {
  admintest::AdminSession a;
  Picked picked;
  TSelectPostpondVouchers* f = Open(a, picked);
  ASSERT_NE(f, nullptr);
  a.t().click(*f, "btnSelect");
  EXPECT_EQ(picked.result, ui::mrOk);
  EXPECT_EQ(picked.trans, 0);
  EXPECT_EQ(picked.store, 0);
}

TEST(SelectPostpondVouchers, NobodyLoggedInOpensNothing) {
  admintest::AdminSession a;
  a.s.module->UserInfo.reset();
  Picked picked;
  EXPECT_EQ(Open(a, picked), nullptr);
}

}  // namespace
