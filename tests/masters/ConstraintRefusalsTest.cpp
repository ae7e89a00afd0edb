// What the tables would refuse is refused first by the screens, with their own words, on
// both engines: a zone or item group named like another (added or renamed), a name longer
// than its column; a customer's name typed longer than its column is cut to it. Nothing a
// user reads carries the database's text or a statement.
#include <gtest/gtest.h>

#include <functional>

#include "MasterSession.h"
#include "frame/data/TreeFillers.h"
#include "masters/AreaTree.h"
#include "masters/CustEdit.h"
#include "masters/ItemGroups.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/Tree.h"

namespace masterstest {
namespace {

class ConstraintRefusals : public BothEngines {};

// No raw database text or statement in what the user reads.
void ExpectNothingRaw(const std::vector<std::string>& shown) {
  for (const std::string& m : shown)
    for (const char* raw : {"constraint", "UNIQUE", "NOT NULL", "Insert Into", "INSERT INTO", "Update ", "UPDATE ",
                            "duplicate key", "value too long"})
      EXPECT_EQ(m.find(raw), std::string::npos) << m;
}

TEST_P(ConstraintRefusals, TreeNamesTakenOrTooLongAreRefusedByTheScreen) {
  MasterSession s(GetParam());
  if (!s.available()) GTEST_SKIP();
  s.exec("Delete From Areas");
  s.exec("Insert Into Areas (Area_id, Area_name, Parent_id) Values (1, 'Cairo', 0), (2, 'Giza', 0)");
  s.exec("Insert Into IGroups (Group_id, Group_name, Group_name_e, Parent_id) Values (3, 'أدوية', 'Medicines', Null),"
         " (4, 'شراب', 'Syrups', 3)");
  auto* zones = s.open<TAreaTree>("AreaTree");
  ASSERT_NE(zones, nullptr);
  auto selectZone = [&](int id) {
    s.t().run([&] { zones->Tree->select(id ? FindTreeNodeById(*zones->Tree, id) : nullptr); });
  };
  const std::string fifty(50, 'z');
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string shown;
    std::string check;  // a count that must stay as it was
  } cases[] = {
      {"a new zone named like another",
       [&] {
         selectZone(0);
         s.t().click(*zones, "btnRoot");
         s.answer(ui::mrOk, "Cairo");
       },
       "The name \"Cairo\" already exists.", "Select Count(*) From Areas"},
      {"a zone renamed onto another's name",
       [&] {
         selectZone(2);
         s.t().click(*zones, "btnEdit");
         s.answer(ui::mrOk, "Cairo");
       },
       "The name \"Cairo\" already exists.", "Select Count(*) From Areas Where Area_name = 'Giza'"},
      {"a zone name longer than its column",
       [&] {
         selectZone(0);
         s.t().click(*zones, "btnRoot");
         s.answer(ui::mrOk, fifty + "z");
       },
       // Refused by the question itself, which then asks again.
       "Name: takes at most 50 characters. ('" + fifty + "z')", "Select Count(*) From Areas"},
      {"a new item group named like another",
       [&] {
         auto* groups = s.open<TGroupTree>("GroupTree");
         ASSERT_NE(groups, nullptr);
         s.t().click(*groups, "btnRoot");
         s.t().setText(*groups, "xS1", "شراب");
         s.t().setText(*groups, "xS2", "Other");
         s.t().click(*groups, "btnOk");
       },
       "The name \"شراب\" already exists.", "Select Count(*) From IGroups"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.takeMessages();
    const int before = s.count(c.check);
    c.act();
    const auto shown = s.takeMessages();
    EXPECT_EQ(shown, std::vector<std::string>{c.shown});
    ExpectNothingRaw(shown);
    EXPECT_EQ(s.count(c.check), before);
  }
  // A name of exactly the column's length is taken.
  selectZone(0);
  s.t().click(*zones, "btnRoot");
  s.answer(ui::mrOk, fifty);
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(s.count("Select Count(*) From Areas Where Area_name = ?", {fifty}), 1);
}

// A name longer than its column is refused whole, with the box's message, never cut: no
// customer is saved with part of it; typed to fit, it is saved as typed.
TEST_P(ConstraintRefusals, ACustomerNameTypedPastItsColumnIsRefusedNeverCut) {
  MasterSession s(GetParam());
  if (!s.available()) GTEST_SKIP();
  auto* f = s.open<TCustEdit>("CusTEdit");
  ASSERT_NE(f, nullptr);
  s.takeMessages();
  if (f->Data().State() != db::DatasetState::Insert) s.t().click(*f, "btnAdd");
  const int limit = s.t().comp<ui::DBEdit>(*f, "xCust_name").CharLimit();
  ASSERT_GT(limit, 0);
  ASSERT_LE(limit, 100) << "the column holds 100";
  const std::string name(static_cast<std::size_t>(limit) + 1, 'n');
  s.t().setText(*f, "xCust_name", name);
  const auto refused = s.takeMessages();
  ASSERT_EQ(refused.size(), 1U);
  EXPECT_NE(refused[0].find("at most " + std::to_string(limit) + " characters"), std::string::npos) << refused[0];
  EXPECT_EQ(s.t().comp<ui::DBEdit>(*f, "xCust_name").shownText(), name) << "the typing stays in the box";
  s.t().click(*f, "btnSave");
  s.takeMessages();
  EXPECT_EQ(s.count("Select Count(*) From Customers Where Cust_name Like 'nnn%'"), 0);
  s.t().setText(*f, "xCust_name", name.substr(1));
  s.t().click(*f, "btnSave");
  const auto shown = s.takeMessages();
  EXPECT_TRUE(shown.empty()) << shown.front();
  EXPECT_EQ(s.scalar("Select Cust_name From Customers Where Cust_name Like 'nnn%'").AsString(), name.substr(1));
}

INSTANTIATE_TEST_SUITE_P(Engines, ConstraintRefusals, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
}  // namespace masterstest
