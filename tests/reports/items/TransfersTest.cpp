// Transfers out of a store in their four forms, with the criteria each form takes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Dataset.h"
#include "platform/ui/controls/Edit.h"
#include "reports/frame/ReportPickers.h"
#include "reports/items/ItemsFixture.h"
#include "reports/stock/Rep447.h"
#include "reports/stock/Rep472.h"

namespace {

// "7:IT1" (destination and item) for item totals, "9810:IT1" for details, "9810" for vouchers.
std::vector<std::string> Printed(const TRep472& rep) {
  std::vector<std::string> out;
  // The form chosen decides which dataset is filled, so the name is asked of the report after its
  // run.
  db::Dataset* ds = rep.Data(rep.DatasetUsed());
  if (!ds) return out;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    // Item totals merge several vouchers, so their rows are identified by destination instead of
    // voucher number: 9801 and 9802 both carry IT4 to store 8 and give the single entry "8:IT4".
    if (rep.DatasetUsed() == "dbxTotal")
      out.push_back(ds->FieldByName("TStore_id").AsString() + ":" + ds->FieldByName("Item_id").AsString());
    else if (rep.DatasetUsed() == "dbx")
      out.push_back(ds->FieldByName("Trans_ID").AsString() + ":" + ds->FieldByName("Item_id").AsString());
    else
      out.push_back(ds->FieldByName("Trans_ID").AsString());
  }
  return out;
}

// Rows for store 7 come before those for store 8, which is why 9810 precedes the earlier 9801 and
// 9802. January drops 9801, dated 31 December 2024. Only the IT1 line of 9810 counts as expired:
// its expiry of 1 January 2025 lies before the transfer of 25 January, while an expiry of 0 never
// expires.
TEST(Rep472, FourFormsAndTheirCriteria) {
  items_test::Seed();
  const struct {
    const char* name;
    // The pairs are applied in the order written, and each check box stands before the edit that
    // belongs to it.
    std::vector<std::pair<const char*, const char*>> set;  // check boxes and radios: change; edits: text
    // Left empty in the refused cases, where the loop moves on before comparing it.
    const char* dataset;
    std::vector<std::string> printed;
    const char* refusal = nullptr;
  } cases[] = {
      // The deleted transfer 9803 never counts.
      {"item totals of every transfer", {}, "dbxTotal", {"7:IT1", "7:IT2", "8:IT4"}},
      {"item details", {{"R2", "true"}}, "dbx", {"9810:IT1", "9810:IT2", "9801:IT4", "9802:IT4"}},
      {"only expired lines", {{"R2", "true"}, {"cbShowOnlyExpired", "true"}}, "dbx", {"9810:IT1"}},
      {"voucher totals", {{"RTotal", "true"}}, "dbx3", {"9810", "9801", "9802"}},
      {"summary ignores items", {{"rSummary", "true"}, {"cbItemNo", "true"}, {"txtItemNo", "IT1"}}, "dbx3",
       {"9810", "9801", "9802"}},
      {"item totals of a group", {{"cbSpGroup", "true"}, {"txtGroupNo", "1"}}, "dbxTotal", {"8:IT4"}},
      {"to one store", {{"cbToStore", "true"}, {"txtToStoreNo", "8"}}, "dbxTotal", {"8:IT4"}},
      {"a period", {{"R2", "true"}, {"cbDateRange", "true"}, {"DateRange_a", "01/01/2025"}, {"DateRange_b", "31/01/2025"}},
       "dbx", {"9810:IT1", "9810:IT2", "9802:IT4"}},
      {"no source store", {{"txTfrxomStoreNo", ""}}, "", {}, "Please, Enter a valid no. for the source store."},
      {"no destination", {{"cbToStore", "true"}}, "", {}, "Please, Enter a valid no. for the destination store."},
      {"no group", {{"cbSpGroup", "true"}}, "", {}, "Incorrect group number(s)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The source store comes from the session: no case types it, and the refusal for a missing
    // source is reached by clearing it.
    reportkit::ReportSession s({.store = 9});
    TRep472& rep = s.open<TRep472>();
    for (const auto& [name, value] : c.set) {
      const std::string n = name;
      // Each test is for a prefix at position 0. The second spelling is needed for
      // txTfrxomStoreNo, whose third letter is a capital, and Date covers both ends of the period.
      // Everything else is a box or radio button.
      const bool edit = n.rfind("txt", 0) == 0 || n.rfind("txT", 0) == 0 || n.rfind("Date", 0) == 0;
      ASSERT_TRUE((edit ? s.t().setText(rep, name, value) : s.t().change(rep, name, value)).ok()) << name;
    }
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    if (c.refusal) {
      // The whole message list is compared, so a second message after the refusal would fail as
      // well.
      EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
      EXPECT_FALSE(run.shown());
      continue;
    }
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(rep.DatasetUsed(), c.dataset);
    EXPECT_EQ(Printed(rep), c.printed);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
}

TEST(Rep472, EachFormPrintsItsTotalsInBothLanguages) {
  items_test::Seed();
  // Costs: IT1 2 x 2 and IT2 1 x 5 to store 7; IT4 went at no cost to store 8.
  const struct {
    const char* form;
    const char* english;
    const char* arabic;
    // A bare 9.00 could stand anywhere in the print, so the English run also requires it on the
    // line of this caption. Forms without a caption are checked only for their text.
    const char* totalLine = nullptr;  // English: the caption whose line holds english
  } forms[] = {{"R1", "9.00", "9.00", "Total cost"},
               {"R2", "From Ninth store to Eighth store", "مستودع ثامن"},
               {"RTotal", "9.00", "9.00", "Total "},
               {"rSummary", "9810", "9810"}};
  for (bool arabic : {false, true}) {
    for (const auto& f : forms) {
      SCOPED_TRACE(f.form);
      reportkit::ReportSession s({.arabic = arabic, .store = 9});
      TRep472& rep = s.open<TRep472>();
      ASSERT_TRUE(s.t().change(rep, f.form, "true").ok());
      const reportkit::ReportRun run = reportkit::RunReport(s, rep);
      ASSERT_TRUE(run.shown());
      const std::string expected = arabic ? f.arabic : f.english;
      EXPECT_NE(run.text.find(expected), std::string::npos) << expected << "\n" << run.text;
      if (!arabic && f.totalLine) {
        EXPECT_TRUE(reportkit::OnOneLine(run.text, f.totalLine, {f.english}));
      }
    }
  }
}

// Space in a store number opens the store picker; the picked store and its name fill the
// row. A shifted Space and a store box left unticked open nothing.
TEST(StorePickers, SpaceInTheTransferAndBonusStoreNumbersOpensThePicker) {
  items_test::Seed();
  int opened = 0;
  SetReportPicker(TReportPicker::Store, [&](const std::string&, TPickedCallback onPick) {
    ++opened;
    onPick({"8", {}, {}, {}});
  });
  using Open = std::function<ui::Form&(reportkit::ReportSession&)>;
  // The return type is spelled out because a lambda would otherwise deduce a plain form type and
  // return by value. As a reference to the common base, both reports fit the same table.
  const Open transfers = [](reportkit::ReportSession& s) -> ui::Form& { return s.open<TRep472>(); };
  const Open bonus = [](reportkit::ReportSession& s) -> ui::Form& { return s.open<TRep447>(); };
  const struct {
    const char* name;
    Open open;
    const char* tick;  // the store's check box, ticked first when given
    const char* edit;
    const char* shown;
  } cases[] = {
      {"transfers, from store", transfers, nullptr, "txTfrxomStoreNo", "txTfrxomStoreName"},
      {"transfers, to store", transfers, "cbToStore", "txtToStoreNo", "txtToStoreName"},
      {"bonus items, store", bonus, nullptr, "F1", "StoreName"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reportkit::ReportSession s({.store = 9});
    ui::Form& rep = c.open(s);
    if (c.tick) {
      // Unticked, Space opens nothing.
      ASSERT_TRUE(s.t().key(rep, c.edit, " ").ok());
      // The key press itself still succeeds; what counts is that the picker was not called.
      EXPECT_EQ(opened, 0);
      ASSERT_TRUE(s.t().change(rep, c.tick, "true").ok());
    }
    // The shifted key goes first, while the counter is still 0. The plain Space that follows in
    // the same edit must open the picker exactly once, which shows that the edit was ready and
    // that Shift alone made the difference.
    ASSERT_TRUE(s.t().key(rep, c.edit, " ", /*shift=*/true).ok());
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(s.t().key(rep, c.edit, " ").ok());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(s.t().comp<ui::Edit>(rep, c.edit).Text, "8");
    // "Eighth store" is the English name seeded for store 8, whereas the session itself works in
    // store 9.
    EXPECT_EQ(s.t().comp<ui::Edit>(rep, c.shown).Text, "Eighth store");
    // Back to 0, because the next case again expects no opening before its plain Space.
    opened = 0;
  }
  // The picker is set for the whole program, so it is cleared here to keep later tests from
  // calling this one.
  SetReportPicker(TReportPicker::Store, nullptr);
}

}  // namespace
