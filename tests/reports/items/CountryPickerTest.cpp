// The country picker: found by the beginning of the Arabic name, sorted by code or by name,
// its choice read by the caller; picked twice into the items list's criterion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "masters/CountryPicker.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/PopupMenu.h"
#include "reports/frame/ReportPickers.h"
#include "reports/items/ItemsFixture.h"
#include "reports/stock/Rep403.h"

namespace {

TEST(CountryPicker, FindsSortsAndAnswersTheChosenCountry) {
  items_test::Seed();
  reportkit::ReportSession s({.arabic = true});
  std::vector<int> chosen;
  TUniFormSelectCountry* picker = nullptr;
  s.t().run([&] {
    ShowSelectCountry([&](TUniFormSelectCountry& p, int result) {
      if (result == ui::mrOk) chosen.push_back(p.SelCountry_id);
    });
    picker = &ui::FormInstance<TUniFormSelectCountry>();
  });
  ASSERT_NE(picker, nullptr);
  ASSERT_FALSE(picker->closed());
  // Sorted by name (Arabic in an Arabic session), then by code.
  s.t().run([&] { picker->Menu->items()[1]->OnClick(); });
  db::Dataset& rows = *picker->Rows();
  rows.First();
  const std::string firstByName = rows.FieldByName("Name_a").AsString();
  s.t().run([&] { picker->Menu->items()[0]->OnClick(); });
  rows.First();
  EXPECT_EQ(rows.FieldByName("Item_id").AsInteger(), 1) << "the smallest dialling code first";
  EXPECT_NE(firstByName, rows.FieldByName("Name_a").AsString());
  // Find: the first country whose Arabic name begins with the text; no match stays put.
  s.t().run([&] { picker->FindFor("الأرد"); });
  EXPECT_EQ(rows.FieldByName("Item_id").AsInteger(), 962);
  s.t().run([&] { picker->FindFor("zzz"); });
  EXPECT_EQ(rows.FieldByName("Item_id").AsInteger(), 962);
  ASSERT_TRUE(s.t().click(*picker, "btnOk").ok());
  EXPECT_EQ(chosen, std::vector<int>{962});
  EXPECT_EQ(picker->SelName_e, "Jordan");
}

TEST(CountryPicker, TwoPicksMakeTheItemsListsCountryList) {
  items_test::Seed();
  reportkit::ReportSession s;
  // A picker that answers Egypt, then Jordan.
  std::vector<TPickedRow> answers = {{"20", {}, "مصر", "Egypt"}, {"962", {}, "الأردن", "Jordan"}};
  std::size_t next = 0;
  SetReportPicker(TReportPicker::Country, [&](const std::string&, TPickedCallback onPick) { onPick(answers[next++]); });
  TRep403& rep = s.open<TRep403>();
  ASSERT_TRUE(s.t().change(rep, "C7", "true").ok());
  ASSERT_TRUE(s.t().click(rep, "B4").ok());
  ASSERT_TRUE(s.t().key(rep, "F4", " ").ok());
  EXPECT_EQ(s.t().comp<ui::Edit>(rep, "F4").Text, "20,962");
  EXPECT_EQ(s.t().comp<ui::Edit>(rep, "CountryName").Text, "Jordan");
  ASSERT_TRUE(s.t().setText(rep, "F4", "966").ok());
  EXPECT_EQ(s.t().comp<ui::Edit>(rep, "CountryName").Text, "Saudi Arabia");
  SetReportPicker(TReportPicker::Country, nullptr);
}

}  // namespace
