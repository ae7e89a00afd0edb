// What depends on the engine, run on SQLite and PostgreSQL: the in-use counts of vendors,
// customers and stores, the terminals without a serial (Null and ''), and Find patterns
// (Latin case ignored, "%" and "_" matching themselves).
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "frame/data/TreeFillers.h"
#include "masters/AreaTree.h"
#include "masters/CustPicker.h"
#include "masters/POSEdit.h"
#include "masters/StoreEdit.h"
#include "masters/VendorEdit.h"
#include "platform/ui/controls/Tree.h"

namespace masterstest {
namespace {

// Repeats its tests on both engines and skips an engine whose session is not available. Each test
// opens its own session for the engine in GetParam(), writes its rows with plain SQL and then
// reads the outcome through a screen. This covers places where the two databases may answer the
// same query differently, such as Null against an empty string or the case of letters in a
// pattern.
class Engines : public BothEngines {};

TEST_P(Engines, RowsNamedElsewhereAreInUse) {
  MasterSession s(GetParam());
  if (!s.available()) GTEST_SKIP();
  s.exec("Insert Into Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) Values (5, 'V5', 'v', 'v')");
  s.exec("Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) Values (5, 'C5', 'c', 'c')");
  // Emptied first, so that store 5 is the only store and no row from the session's start takes
  // part.
  s.exec("Delete From Stores");
  s.exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (5, 's', 's')");
  s.exec("Insert Into Purchase_Offer_Collect_b (Trans_id, Row_id, Vendor_id) Values (1, 1, 5)");
  s.exec("Insert Into Vouchers (Trans_type, Trans_id, Trans_date, Cust_id) Values (1, 1, 20240105, 5)");
  s.exec("Insert Into POS_Vouchers (POS_id, Store_id, Trans_type, Trans_id) Values (1, 5, 1, 1)");
  auto refused = [&](masters::TMasterForm* f) {
    // A screen that did not open gives a text that fails the comparison readably, where using the
    // null pointer would crash the run.
    if (!f) return std::vector<std::string>{"no screen"};
    s.takeMessages();
    // Moves to record 5 by whichever id field the form names, so one helper serves vendors and
    // stores.
    s.t().run([&] { f->Data().Locate(f->Table.idField, db::Value(5)); });
    s.t().click(*f, "btnDel");
    return s.takeMessages();
  };
  const std::string inUse = "Can't delete this record because it is already deployed. It is used by the ";
  EXPECT_EQ(refused(s.open<TVendorEdit>("VendorEdit")), std::vector<std::string>{inUse + "offer collection lines."});
  EXPECT_EQ(refused(s.open<TStoreEdit>("StoreEdit")), std::vector<std::string>{inUse + "terminal vouchers."});
}

TEST_P(Engines, TerminalsWithAnEmptyOrMissingSerial) {
  MasterSession s(GetParam());
  if (!s.available()) GTEST_SKIP();
  s.exec("Delete From POS");
  // In SQL a comparison of Null with '' is never true, so terminal 3 shows up only if Null is
  // handled besides the empty text.
  s.exec("Insert Into POS (POS_id, POS_name, POS_Serial) Values (1, 'One', 'S-1'), (2, 'Two', ''), (3, 'Three', Null)");
  s.t().run([] { ShowSelectPOS([](TUniFormSelectPOS&, int) {}); });
  auto* p = s.form<TUniFormSelectPOS>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Column(*p->Rows(), "POS_id"), (std::vector<std::string>{"2", "3"}));
}

TEST_P(Engines, FindPatterns) {
  MasterSession s(GetParam());
  if (!s.available()) GTEST_SKIP();
  s.exec("Delete From Areas");
  // The names are picked to collide under Like: there, 'Gi%za' and 'G_za' would both match "Giza"
  // too, so finding 2 and 3 shows that the signs were taken literally.
  s.exec("Insert Into Areas (Area_id, Area_name, Parent_id) Values (1, 'Giza', 0), (2, 'Gi%za', 0), (3, 'G_za', 0)");
  auto* f = s.open<TAreaTree>("AreaTree");
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* text;
    int selected;
  } cases[] = {{"giza", 1}, {"GI*", 1}, {"Gi%za", 2}, {"G_za", 3}, {"G_z", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Clears the last round's hit; without this a search that finds nothing would still show the
    // old selection instead of 0.
    s.t().run([&] { f->Tree->select(nullptr); });
    s.t().click(*f, "btnFind");
    ASSERT_TRUE(s.answer(ui::mrOk, c.text));
    const auto shown = s.takeMessages();
    EXPECT_EQ(f->ReadSelected().id, c.selected);
    // A message is due exactly when nothing was found.
    EXPECT_EQ(shown.empty(), c.selected != 0);
  }
  // The customer picker's Find: the Arabic name, Latin case ignored.
  s.exec("Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) Values (8, 'C8', 'Noor 50%', 'x')");
  s.t().run([] { SelectCust([](TUniFormSelectCust&, int) {}, false); });
  auto* p = s.form<TUniFormSelectCust>();
  ASSERT_NE(p, nullptr);
  s.t().click(*p, "btnFind");
  ASSERT_TRUE(s.answer(ui::mrOk, "noor 50%"));
  EXPECT_EQ(p->Rows()->FieldByName("Cust_id").AsInteger(), 8);
}

INSTANTIATE_TEST_SUITE_P(Engines, Engines, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
}  // namespace masterstest
