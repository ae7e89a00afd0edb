// The item screen: the item's save rules in their order, what its first save adds, the
// rules of its units, barcodes, components and alternatives, its delete, a new code
// carried into every table, the photos, and the code search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MasterSession.h"
#include "foundation/session/UniMainModule.h"
#include "masters/ItemEdit.h"
#include "masters/UnitPickers.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"
#include "support/ExpectBooksBalance.h"

namespace masterstest {
namespace {

namespace fs = std::filesystem;

// The codes sort as text into 1200, 1201, A1, C3, K9, and the tests rely on that order when they
// move through the items. Group 1 is the parent of group 2, so an item may go under 2 but not
// under 1. K9 is the one kit (Is_asm = 1).
void Seed(MasterSession& s) {
  s.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box'), (2, 'شريط', 'Strip'),"
         " (3, 'زجاجة', 'Bottle')");
  s.exec("Insert Into IGroups (Group_id, Group_name, Group_name_e, Parent_id) Values (1, 'أدوية', 'Medicines', Null),"
         " (2, 'شراب', 'Syrups', 1)");
  s.exec("Insert Into Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) Values (5, 'V5', 'مورد', 'Vendor')");
  s.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, Group_id, Is_asm) Values"
         " ('A1', 'بنادول', 'Panadol', 1, 2, 0), ('C3', 'كريم', 'Cream', 1, Null, 0), ('K9', 'عرض', 'Pack', 1, Null, 1),"
         " ('1200', 'شاش', 'Gauze', 1, Null, 0), ('1201', 'قطن', 'Cotton', 1, Null, 0)");
  // A row with Qty 1 is the item's base unit, the same unit its Items row names. A1 also has unit
  // 2 with a factor of 10, which makes it the item used for factor changes on an existing second
  // unit.
  s.exec("Insert Into Items_units (Item_id, Unit_id, Qty) Values ('A1', 1, 1), ('A1', 2, 10), ('C3', 1, 1),"
         " ('K9', 1, 1), ('1200', 1, 1), ('1201', 1, 1)");
  // Every item has its own code as a barcode, and A1 and C3 have one more each (622 and 777). That
  // makes seven rows, a total a later test compares against.
  s.exec("Insert Into Items_Barcode (Item_ID, BarCode) Values ('A1', 'A1'), ('A1', '622'), ('C3', 'C3'),"
         " ('C3', '777'), ('K9', 'K9'), ('1200', '1200'), ('1201', '1201')");
}

// Gives each test a seeded session with the item screen open and its message list emptied. The
// helpers drive the screen and hand back the messages shown, so a test can compare the full list
// and notice an extra message as well as a missing one.
class ItemScreen : public ::testing::Test {
 protected:
  explicit ItemScreen(Engine e = Engine::Sqlite) : s(e) {}
  void SetUp() override {
    if (!s.available()) GTEST_SKIP();
    // The rows must be in place before the screen opens, because it shows the first item as soon
    // as it is opened.
    Seed(s);
    f = s.open<TItemEdit>("ItemEdit");
    ASSERT_NE(f, nullptr);
    // Drops whatever opening the screen showed, so that the first check of a test sees its own
    // messages only.
    s.takeMessages();
  }
  // A new item and its values (by box name "x" + field), saved: the messages shown.
  std::vector<std::string> add(const std::vector<std::pair<std::string, std::string>>& boxes) {
    // Add puts the item dataset in Insert, so set() finds it editing already and fills the new
    // row. Without this click the values would go into the item on show.
    s.t().click(*f, "btnAdd");
    set(boxes);
    s.t().click(*f, "btnSave");
    return s.takeMessages();
  }
  // Writes straight to the dataset fields and not through the boxes, so a disabled or read-only
  // box does not stop a value. This lets a test reach the save rule behind a box the user could
  // not change. The item is left in edit, and the caller clicks Save.
  void set(const std::vector<std::pair<std::string, std::string>>& boxes) {
    s.t().run([&] {
      if (!f->Data().IsEditing()) f->Data().Edit();
      // The leading "x" is cut off to get the field: "xName_e" writes Name_e. The values are set
      // in the order given.
      for (const auto& [box, text] : boxes) f->F(box.substr(1)).setAsString(text);
    });
  }
  // Runs fn on the screen as one event; the messages it showed.
  std::vector<std::string> act(const std::function<void()>& fn) {
    s.t().run(fn);
    return s.takeMessages();
  }
  int count(const std::string& sql, const db::Params& p = {}) { return s.count(sql, p); }
  MasterSession s;
  TItemEdit* f = nullptr;
};

// Text order puts the digits before the letters, so 1200 comes first and K9 last. The barcode list
// must follow each move, or it would show the rows of the item left behind.
TEST_F(ItemScreen, OpensOnTheFirstCodeAndMovesByCode) {
  EXPECT_EQ(f->Code(), "1200");
  EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
  s.t().click(*f, "btnNext");
  EXPECT_EQ(f->Code(), "1201");
  EXPECT_EQ(Column(*f->Barcodes.rows, "BarCode"), std::vector<std::string>{"1201"});
  s.t().click(*f, "btnLast");
  EXPECT_EQ(f->Code(), "K9");
  s.t().click(*f, "btnNext");
  EXPECT_EQ(f->Code(), "K9") << "stays on the last";
  s.t().click(*f, "btnPrior");
  EXPECT_EQ(f->Code(), "C3");
  // C3's own code was seeded before 777 but is listed after it, so the list is ordered by barcode
  // and not by insertion.
  EXPECT_EQ(Column(*f->Barcodes.rows, "BarCode"), (std::vector<std::string>{"777", "C3"}));
  s.t().click(*f, "btnFirst");
  EXPECT_EQ(f->Code(), "1200");
}

// This test types through the boxes themselves, unlike set(), so it covers the path from a box to
// the stored row: ab-1 must end as AB-1.
TEST_F(ItemScreen, ACodeTypedInLowerCaseIsStoredInCapitals) {
  s.t().click(*f, "btnAdd");
  s.t().setText(*f, "xItem_id", "ab-1");
  s.t().setText(*f, "xName_e", "Lotion");
  s.t().setText(*f, "xUnit_id", "1");
  s.t().click(*f, "btnSave");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(count("Select Count(*) From Items Where Item_id = 'AB-1'"), 1);
}

// Each case changes one or more values of an otherwise valid item N1, so the message expected is
// due to those values alone. The code is cleaned before it is tested: "AB 12" loses its space,
// "c3" becomes C3 and meets the existing item, and " #$ " has nothing left. 622 is free as an item
// code but is a barcode of A1, and that is refused too.
TEST_F(ItemScreen, SaveRulesInTheirOrder) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> boxes;  // over a valid new item
    const char* message;                                     // "" when saved
    const char* stored;                                      // the code stored
  } cases[] = {
      {{{"xItem_id", "a-1/b"}}, "", "A-1/B"},
      {{{"xItem_id", "AB 12"}}, "", "AB12"},
      {{{"xItem_id", " #$ "}}, "Incorrect item code. Only alphanumeric characters are allowed.", ""},
      {{{"xItem_id", "c3"}}, "Item code already used in another record. Please change the item code.", ""},
      {{{"xItem_id", "622"}}, "This Barcode used with another item.", ""},
      {{{"xName_a", " "}, {"xName_e", ""}}, "Please enter Arabic or English item name.", ""},
      {{{"xName_a", "بنادول"}}, "Item name is repeated.", ""},
      {{{"xName_e", "Panadol"}}, "Item name is repeated.", ""},
      {{{"xUnit_id", "9"}}, "Please enter measurement unit.", ""},
      {{{"xGroup_id", "99"}}, "Incorrect group number.", ""},
      {{{"xGroup_id", "1"}}, "Can't add item under main category.", ""},
      {{{"xVendor_id", "99"}}, "Incorrect vendor number.", ""},
      {{{"xGroup_id", "2"}, {"xVendor_id", "5"}, {"xItem_id", "G2"}}, "", "G2"},
      {{{"xQty_order", "40.5"}}, "The quantity to order is counted in the item's base unit: type a whole number.", ""},
      {{{"xQty_order", "40"}, {"xQty_ask", "2.5"}}, "", "N1"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> boxes = {
        {"xItem_id", "N1"}, {"xName_a", "جديد"}, {"xName_e", "New"}, {"xUnit_id", "1"}};
    // A case's value replaces the default for the same box; a box without a default, such as
    // xGroup_id, is appended. The code stays in boxes[0] either way, and the trace below depends
    // on that.
    for (const auto& b : c.boxes) {
      bool replaced = false;
      for (auto& d : boxes)
        if (d.first == b.first) d.second = b.second, replaced = true;
      if (!replaced) boxes.push_back(b);
    }
    SCOPED_TRACE(boxes[0].second + " " + c.message);
    const int before = count("Select Count(*) From Items");
    const auto shown = add(boxes);
    // An empty message means the save must succeed, so the first character is enough to choose the
    // branch.
    if (*c.message) {
      EXPECT_EQ(shown, std::vector<std::string>{c.message});
      EXPECT_EQ(count("Select Count(*) From Items"), before);
      EXPECT_EQ(f->Data().State(), db::DatasetState::Insert) << "the typed row stays";
      // The refused row is still in Insert. Cancel drops it, so that the next case's Add starts
      // from a stored item.
      s.t().click(*f, "btnCancel");
    } else {
      EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
      EXPECT_EQ(count("Select Count(*) From Items Where Item_id = ?", {std::string(c.stored)}), 1);
      EXPECT_EQ(f->Code(), c.stored);
      EXPECT_TRUE(f->F("Item_id").ReadOnly == false) << "an unused item keeps its code writable";
      // The saved item is removed together with the unit and barcode rows its save added. The next
      // case uses the same names again, and often the same code N1, and would otherwise be refused
      // as a repeat.
      s.exec("Delete From Items Where Item_id = ?", {std::string(c.stored)});
      s.exec("Delete From Items_units Where Item_id = ?", {std::string(c.stored)});
      s.exec("Delete From Items_Barcode Where Item_ID = ?", {std::string(c.stored)});
    }
  }
}

// Only the English name is given, and the save copies it into the Arabic one. The unit row gets
// the item's unit 3 with factor 1, and the barcode is the capitalised code N5. The second save
// changes just the location and must find both rows there already, so each count stays at 1.
TEST_F(ItemScreen, TheFirstSaveAddsTheBaseUnitAndTheCodeBarcodeOnce) {
  ASSERT_TRUE(add({{"xItem_id", "n5"}, {"xName_e", "Syrup"}, {"xUnit_id", "3"}, {"xQty_order", "-4"}}).empty());
  EXPECT_EQ(s.scalar("Select Name_a From Items Where Item_id = 'N5'").AsString(), "Syrup");
  // A negative order quantity is not refused but replaced: -4 is stored as the default Currency
  // value.
  EXPECT_EQ(s.scalar("Select Qty_order From Items Where Item_id = 'N5'").AsCurrency(), db::Currency());
  EXPECT_EQ(count("Select Count(*) From Items_units Where Item_id = 'N5' And Unit_id = 3 And Qty = 1"), 1);
  EXPECT_EQ(count("Select Count(*) From Items_Barcode Where Item_ID = 'N5' And BarCode = 'N5'"), 1);
  EXPECT_EQ(Column(*f->Units.rows, "Unit_id"), std::vector<std::string>{"3"}) << "shown under the item";
  set({{"xLocation", "B4"}});
  s.t().click(*f, "btnSave");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(count("Select Count(*) From Items_units Where Item_id = 'N5'"), 1);
  EXPECT_EQ(count("Select Count(*) From Items_Barcode Where Item_ID = 'N5'"), 1);
}

// K9 has a row for unit 1 only. With unit 2 as the item's unit, the save would have to add a row
// for it, and the kit would then have two. The item row and the unit rows are both read back,
// since a refusal that came after the item was written would leave K9 naming a unit it has no row
// for.
TEST_F(ItemScreen, AKitWhoseSaveWouldAddASecondUnitIsRefusedAndNothingIsStored) {
  s.t().run([&] { f->GotoItem("K9"); });
  set({{"xUnit_id", "2"}});
  s.t().click(*f, "btnSave");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Assembled item can't has more than one unit."});
  EXPECT_EQ(s.scalar("Select Unit_id From Items Where Item_id = 'K9'").AsInteger(), 1);
  EXPECT_EQ(count("Select Count(*) From Items_units Where Item_id = 'K9'"), 1);
}


TEST_F(ItemScreen, TheExpiryFlagOfAMovedItemGoesOnButNeverOff) {
  s.exec("Update Items Set Use_date = 1 Where Item_id = 'A1'");
  // One line for A1 and one for C3 make both items used, so the two halves of the test differ only
  // in the direction of the change: A1 goes from 1 to 0, C3 from 0 to 1.
  s.exec("Insert Into Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty) "
         "Values (1, 7, 1, 1, 'A1', 20240105, 1, 1), (1, 7, 1, 2, 'C3', 20240105, 1, 1)");
  s.t().run([&] { f->GotoItem("A1"); });
  EXPECT_TRUE(f->F("Item_id").ReadOnly) << "a code documents use is read-only";
  // The disabled box is the first barrier. The value is then set on the field directly, to show
  // that the save refuses it by itself.
  EXPECT_FALSE(static_cast<ui::CheckBox*>(f->findComponent("xUse_date"))->Enabled);
  set({{"xUse_date", "0"}});
  s.t().click(*f, "btnSave");
  EXPECT_EQ(s.takeMessages(),
            std::vector<std::string>{"Can't change has expire date field,because it used in other data."});
  // Ends the refused edit of A1 before the screen moves on to C3.
  s.t().click(*f, "btnCancel");
  s.t().run([&] { f->GotoItem("C3"); });
  set({{"xUse_date", "1"}});
  s.t().click(*f, "btnSave");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(s.scalar("Select Use_date From Items Where Item_id = 'C3'").AsInteger(), 1);
}

TEST_F(ItemScreen, AnUnchangedSaveRunsNoDuplicateTest) {
  // Two items of one name, as an older database may hold them.
  s.exec("Drop Index Items_Key_2");
  // C3 now has A1's English name, which the save rules refuse for a new item. Only the location
  // changes below, so the save must not test the name again; otherwise such an item could not be
  // saved at all until it was renamed.
  s.exec("Update Items Set Name_e = 'Panadol' Where Item_id = 'C3'");
  s.t().run([&] { f->GotoItem("C3"); });
  set({{"xLocation", "A7"}});
  s.t().click(*f, "btnSave");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(s.scalar("Select Location From Items Where Item_id = 'C3'").AsString(), "A7");
}

// ---- the lists under the item ----

// Insert in a list's grid (barcodes, units) while the item is new: the row
// would belong to no item. Refused in words, in the session's language; nothing is inserted,
// and the lists take rows again once the item is saved.
TEST_F(ItemScreen, ARowOfAListOfANewItemIsRefusedUntilTheItemIsSaved) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    // Each language needs a session of its own, as the language is chosen when the session is
    // made. It is seeded apart from the fixture's session.
    MasterSession m(Engine::Sqlite, {.arabic = arabic});
    Seed(m);
    auto* screen = m.open<TItemEdit>("ItemEdit");
    ASSERT_NE(screen, nullptr);
    m.takeMessages();
    m.t().click(*screen, "btnAdd");
    ASSERT_EQ(screen->Data().State(), db::DatasetState::Insert);
    for (const char* grid : {"GBrCode", "G2"}) {
      SCOPED_TRACE(grid);
      m.t().event(*screen, grid, "gridinsert");
      EXPECT_EQ(m.takeMessages(), std::vector<std::string>{arabic ? "احفظ الصنف أولاً." : "Save the item first."});
    }
    // The refusal must come before a row is opened: the list is still in Browse, and the table has
    // the seven seeded barcodes.
    EXPECT_EQ(screen->Barcodes.rows->State(), db::DatasetState::Browse);
    EXPECT_EQ(m.count("Select Count(*) From Items_Barcode"), 7);
  }
  // A stored item takes a barcode row.
  s.t().event(*f, "GBrCode", "gridinsert");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(f->Barcodes.rows->State(), db::DatasetState::Insert);
}

// The cases run in order on the same rows and build on each other. C3 starts with units 1 and 3;
// the 0.5 case adds unit 2, stored with factor 1, and the last case takes unit 3 from 6 to 8. The
// 12 typed for base unit 1 is stored as 1, with no message.
TEST_F(ItemScreen, UnitRules) {
  // This line names A1's unit 2, which is what locks that factor. No line names a unit of C3, so
  // its factors may still change.
  s.exec("Insert Into Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty) "
         "Values (1, 7, 1, 1, 'A1', 20240105, 2, 10)");
  s.exec("Insert Into Items_units (Item_id, Unit_id, Qty) Values ('C3', 3, 6)");
  struct Case {
    const char* item;
    int row;  // the unit row edited, 0 for a new one
    int unit;
    const char* qty;
    const char* cost;
    const char* message;  // "" when saved
    const char* storedQty;
  } cases[] = {
      {"C3", 0, 0, "1", "0", "", nullptr},  // left as Add made it: dropped without a word
      // Typed into, without a unit: kept, and the unit asked for.
      {"C3", 0, 0, "2", "0", "Type the new row's unit: its number, or Space to pick it.", nullptr},
      {"C3", 0, 9, "2", "0", "Incorrect measurement unit.", nullptr},  // refused as it is typed
      {"C3", 1, 1, "12", "0", "", "1"},  // the base unit's factor is 1
      {"C3", 0, 2, "0.5", "0", "", "1"},
      {"C3", 1, 2, "1", "0", "Please modify unit at item record rather in this grid.", nullptr},
      {"C3", 0, 3, "2", "0", "The unit already exists. Choose another unit.", nullptr},
      {"C3", 3, 3, "2", "-1", "Incorrect cost.", nullptr},
      {"A1", 2, 2, "12", "0", "Item has transactions, Change unit quantity may affect stock in wrong way.", nullptr},
      {"C3", 3, 3, "8", "0", "", "8"},  // a unit no line uses changes its factor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.row) + "->" + std::to_string(c.unit));
    s.t().run([&] { f->GotoItem(c.item); });
    const int before = count("Select Count(*) From Items_units Where Item_id = ?", {std::string(c.item)});
    const auto shown = act([&] {
      db::Dataset& u = *f->Units.rows;
      if (c.row == 0)
        u.Append();
      else {
        // A failed ASSERT inside a lambda leaves only the lambda. The checks after the event still
        // run, and would then report the case too.
        ASSERT_TRUE(u.Locate("Unit_id", db::Value(c.row)));
        u.Edit();
      }
      // Unit 0 means the field is not touched, so the row stays as Append made it. With quantity 1
      // and cost 0 it counts as untouched and is dropped; with quantity 2 it counts as typed into,
      // and the unit is asked for.
      if (c.unit) u.FieldByName("Unit_id").setAsInteger(c.unit);
      u.FieldByName("Qty").setAsString(c.qty);
      u.FieldByName("Cost").setAsString(c.cost);
      u.Post();
    });
    if (*c.message) {
      EXPECT_EQ(shown, std::vector<std::string>{c.message});
      // A refused row stays open with what was typed. It has to be cancelled here, or the next
      // case would begin with an unfinished row.
      EXPECT_TRUE(f->Units.rows->IsEditing());
      s.t().run([&] { f->Units.rows->Cancel(); });
    } else {
      EXPECT_TRUE(shown.empty());
      EXPECT_FALSE(f->Units.rows->IsEditing());
    }
    if (c.storedQty) {
      EXPECT_EQ(s.scalar("Select Qty From Items_units Where Item_id = ? And Unit_id = ?",
                         {std::string(c.item), c.unit}).AsCurrency(),
                *db::Currency::parse(c.storedQty));
    }
    // Silence alone does not show that the row was dropped, as a saved row is silent too. The
    // unchanged count tells the two apart.
    if (c.row == 0 && c.unit == 0 && !*c.message) {
      EXPECT_EQ(count("Select Count(*) From Items_units Where Item_id = ?", {std::string(c.item)}), before);
    }
  }
  // The base unit's row stays; another goes at once.
  s.t().run([&] { f->GotoItem("C3"); });
  s.t().run([&] { f->Units.rows->Locate("Unit_id", db::Value(1)); });
  s.t().click(*f, "btnDel2");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Can't delete the master measurement unit for the item."});
  s.t().run([&] { f->Units.rows->Locate("Unit_id", db::Value(3)); });
  s.t().click(*f, "btnDel2");
  // answer() returns false when no question is waiting, so this proves that the unit was deleted
  // by the click itself.
  EXPECT_FALSE(s.answer(ui::mrYes)) << "no question";
  EXPECT_EQ(count("Select Count(*) From Items_units Where Item_id = 'C3' And Unit_id = 3"), 0);
  // A kit has one unit.
  s.t().run([&] { f->GotoItem("K9"); });
  // K9 already has its one unit, so the refusal comes at Add and not later when the row is saved.
  s.t().click(*f, "btnAdd2");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Assembled item can't has more than one unit."});
}

// Add puts the keyboard in the new row's unit number, Space there picks a unit by its name,
// and Enter walks the quantity, cost and price and saves the row; nothing reaches another.
TEST_F(ItemScreen, ANewUnitIsTypedIntoItsOwnRowOrPickedByName) {
  s.t().run([&] { f->GotoItem("C3"); });
  auto& g = s.t().comp<ui::DBGrid>(*f, "G2");
  // The grid is put on another column first, so that finding Unit_id selected afterwards can only
  // be the work of the Add button.
  g.SelectedField = "Price";
  ASSERT_TRUE(s.t().click(*f, "btnAdd2").ok());
  EXPECT_EQ(g.SelectedField, "Unit_id");
  ASSERT_TRUE(s.t().key(*f, "G2", " ").ok());
  auto* picker = s.form<TUniFormSelectUnits>();
  ASSERT_NE(picker, nullptr);
  s.t().run([&] { ASSERT_TRUE(picker->Rows()->Locate("Item_id", db::Value(3))); });
  ASSERT_TRUE(s.t().click(*picker, "btnOk").ok());
  EXPECT_EQ(f->Units.rows->FieldByName("Unit_id").AsInteger(), 3);
  // The name shown must follow the picked number: unit 3 is Bottle in the seed.
  EXPECT_EQ(f->Units.rows->FieldByName("UnitName").AsString(), "Bottle");
  // RecNo counts from 1 and the grid event's row from 0, so the second record is sent as row 1.
  const std::string row = std::to_string(f->Units.rows->RecNo() - 1);
  // Each event carries one typed value, with next set to 1 for the Enter that moves on. After Qty
  // and Cost the row is still being edited; after Price there is no further column, and the row is
  // saved.
  for (const auto& [field, value] : {std::pair{"Qty", "6"}, {"Cost", "12"}, {"Price", "18.5"}})
    ASSERT_TRUE(s.t().event(*f, "G2", "gridedit",
                            R"({"row":)" + row + R"(,"field":")" + field + R"(","value":")" + value + R"(","next":1})")
                    .ok());
  EXPECT_FALSE(f->Units.rows->IsEditing()) << "Enter in the price saves the row";
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(count("Select Count(*) From Items_units Where Item_id = 'C3' And Unit_id = 3 And Qty = 6 And Cost = 12 "
                  "And Price = 18.5"),
            1);
  // The base row must be as seeded. Had one of the typed values gone to the wrong row, its
  // quantity or price would differ. Coalesce is there because the seed sets no price.
  EXPECT_EQ(count("Select Count(*) From Items_units Where Item_id = 'C3' And Unit_id = 1 And Qty = 1 And "
                  "Coalesce(Price, 0) = 0"),
            1);
}

// Order matters here, because several cases depend on a row saved by an earlier one. The 13-digit
// barcode saved for C3 is what A1 is then refused; A1 enters kit K9 with 0.5 and is refused the
// second time; NOITEM is accepted as an alternative once and then repeated. It also shows that an
// alternative need not be a stored item, while a component must be.
TEST_F(ItemScreen, BarcodeComponentAndAlternativeRules) {
  struct Case {
    const char* item;
    // A pointer to member picks the list under test, so one loop can run the same append, fill and
    // post on barcodes, components and alternatives.
    TItemList TItemEdit::*list;
    const char* field;
    const char* value;
    const char* qty;  // components
    const char* message;
  } cases[] = {
      {"C3", &TItemEdit::Barcodes, "BarCode", "622", nullptr, "This Barcode used with another item."},
      {"C3", &TItemEdit::Barcodes, "BarCode", "777", nullptr, "This barcode already exist."},
      {"C3", &TItemEdit::Barcodes, "BarCode", "x'1", nullptr, ""},
      // Digits of either Arabic set are the barcode in 0-9: checked and kept so.
      {"C3", &TItemEdit::Barcodes, "BarCode", "٦٢٢", nullptr, "This Barcode used with another item."},
      {"C3", &TItemEdit::Barcodes, "BarCode", "۷۷۷", nullptr, "This barcode already exist."},
      {"C3", &TItemEdit::Barcodes, "BarCode", "٦٢٩١٢٣٤٥٦٧٨٩٠", nullptr, ""},
      {"A1", &TItemEdit::Barcodes, "BarCode", "6291234567890", nullptr, "This Barcode used with another item."},
      {"A1", &TItemEdit::Barcodes, "BarCode", "P۵٠0", nullptr, ""},
      {"K9", &TItemEdit::Components, "Asm_id", "A1", "0", "Invalid quantity value."},
      {"K9", &TItemEdit::Components, "Asm_id", "ZZ", "1", "Incorrect item number."},
      {"K9", &TItemEdit::Components, "Asm_id", "K9", "1", "Can't add an assembled Item."},
      {"K9", &TItemEdit::Components, "Asm_id", "A1", "0.5", ""},
      {"K9", &TItemEdit::Components, "Asm_id", "A1", "2", "This item already exists and can't be added again."},
      {"C3", &TItemEdit::Alternatives, "Alter_id", " ", nullptr, "Incorrect alternate item code."},
      {"C3", &TItemEdit::Alternatives, "Alter_id", "C3", nullptr, "Alternative item is the same master item."},
      {"C3", &TItemEdit::Alternatives, "Alter_id", "NOITEM", nullptr, ""},
      {"C3", &TItemEdit::Alternatives, "Alter_id", "NOITEM", nullptr,
       "Alternative item code already exists. Please choose another item."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.field + " " + c.value);
    s.t().run([&] { f->GotoItem(c.item); });
    db::Dataset& rows = *(f->*c.list).rows;
    const auto shown = act([&] {
      rows.Append();
      rows.FieldByName(c.field).setAsString(c.value);
      if (c.qty) rows.FieldByName("Qty").setAsString(c.qty);
      rows.Post();
    });
    if (*c.message) {
      EXPECT_EQ(shown, std::vector<std::string>{c.message});
      s.t().run([&] { rows.Cancel(); });
    } else {
      EXPECT_TRUE(shown.empty());
      EXPECT_FALSE(rows.IsEditing());
    }
  }
  // The doubled quote is SQL's way to write one, so the stored barcode is x'1. The quote did not
  // break the checks or the insert, and the small x was kept: barcodes are not capitalised as item
  // codes are.
  EXPECT_EQ(count("Select Count(*) From Items_Barcode Where Item_ID = 'C3' And BarCode = 'x''1'"), 1);
  EXPECT_EQ(count("Select Count(*) From Items_Barcode Where Item_ID = 'C3' And BarCode = '6291234567890'"), 1);
  // The barcode mixed both Arabic digit sets with a plain 0 after a letter. Each digit is
  // converted by itself, which gives P500.
  EXPECT_EQ(count("Select Count(*) From Items_Barcode Where Item_ID = 'A1' And BarCode = 'P500'"), 1);
  EXPECT_EQ(count("Select Count(*) From Items_Barcode Where BarCode Like '%٦%' Or BarCode Like '%۵%'"), 0);
  // The refused second row for A1 asked for 2. The first row must keep its 0.5.
  EXPECT_EQ(s.scalar("Select Qty From Items_asm Where Item_id = 'K9' And Asm_id = 'A1'").AsCurrency(),
            *db::Currency::parse("0.5"));
  // A barcode row saved without a change passes; a kit takes no alternative.
  s.t().run([&] { f->GotoItem("C3"); });
  // The row's own barcode is in the table, so the duplicate test must not count it against itself
  // when it is saved as it was.
  EXPECT_TRUE(act([&] {
                f->Barcodes.rows->Locate("BarCode", db::Value("777"));
                f->Barcodes.rows->Edit();
                f->Barcodes.rows->Post();
              }).empty());
  s.t().run([&] { f->GotoItem("K9"); });
  EXPECT_FALSE(f->Alternatives.bar->Enabled) << "a kit's alternatives are not offered";
  // The list is also refused from code, so the rule does not depend on the disabled bar alone.
  EXPECT_EQ(act([&] { f->Alternatives.rows->Append(); }),
            std::vector<std::string>{"Assembled item can't has alternatives."});
}

// The text is tried as the start of a code first: "12" fits 1200 and 1201 and gives the lower one,
// and "c" finds C3 whatever its case. 777 starts no code and is found as a barcode. In "1_0" the
// underscore must be taken as typed; as an SQL wildcard it would match the start of 1200.
TEST_F(ItemScreen, SearchByCodeThenByBarcode) {
  struct Case {
    const char* text;
    const char* code;  // "" when not found
  } cases[] = {{"12", "1200"}, {"c", "C3"}, {"777", "C3"}, {"1201", "1201"}, {"nothing", ""}, {"1_0", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Every search starts from K9, which none of the cases expects to find. A hit therefore has to
    // move the screen, and a miss has to leave it there.
    s.t().run([&] { f->GotoItem("K9"); });
    s.t().run([&] { f->Menu->items()[0]->OnClick(); });
    ASSERT_TRUE(s.answer(ui::mrOk, c.text));
    if (*c.code) {
      EXPECT_EQ(f->Code(), c.code);
      EXPECT_TRUE(s.takeMessages().empty());
    } else {
      EXPECT_EQ(f->Code(), "K9");
      EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"The specified record number not found."});
    }
  }
}

TEST_F(ItemScreen, ACodeChangedOnAnUnusedItemCarriesItsRows) {
  // C3 stands once as the owner of an alternative and once as the alternative of A1. A new code
  // must reach both columns, hence the count of 2 below.
  s.exec("Insert Into Items_alter (Item_id, Alter_id) Values ('C3', 'A1'), ('A1', 'C3')");
  s.exec("Insert Into Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Sales_Price) Values ('C3', 1, 1, 0, 5)");
  s.t().run([&] { f->GotoItem("C3"); });
  // Price and alternative rows do not count as use of the item, so its code is still writable.
  ASSERT_FALSE(f->F("Item_id").ReadOnly);
  set({{"xItem_id", "C4"}});
  s.t().click(*f, "btnSave");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(f->Code(), "C4");
  EXPECT_EQ(count("Select Count(*) From Items_units Where Item_id = 'C4'"), 1);
  EXPECT_EQ(count("Select Count(*) From Items_prices Where Item_id = 'C4'"), 1);
  EXPECT_EQ(count("Select Count(*) From Items_alter Where Item_id = 'C4' Or Alter_id = 'C4'"), 2);
  // The barcode equal to the old code changes along with it, while 777 is a barcode of its own and
  // stays.
  EXPECT_EQ(Column(*f->Barcodes.rows, "BarCode"), (std::vector<std::string>{"777", "C4"}));
  // Counts cannot be negative, so a sum of 0 means that neither table has a row left under the old
  // code.
  EXPECT_EQ(count("Select Count(*) From Items_units Where Item_id = 'C3'") +
                count("Select Count(*) From Items_Barcode Where Item_ID = 'C3' Or BarCode = 'C3'"),
            0);
}

// ---- photos ----

const char kPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
    "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\x64\x60\xf8\x5f\x0f\x00\x02\x87\x01\x80"
    "\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// Adds the photos folder and two upload files whose names do not match their content: a real PNG
// called picture.bin and a text called note.png. A test can then tell whether the name or the
// content decided.
class ItemPhotos : public ItemScreen {
 protected:
  void SetUp() override {
    ItemScreen::SetUp();
    s.t().run([&] { folder = TItemEdit::PhotosFolder(); });
    upload = fs::path(s.s.db.dir()) / "upload";
    fs::create_directories(upload);
    // The size comes from the array, less the closing zero of the literal. A string length would
    // stop at the first zero byte inside the picture and write a broken file.
    std::ofstream(upload / "picture.bin", std::ios::binary).write(kPng, sizeof kPng - 1);
    std::ofstream(upload / "note.png") << "not a picture at all";
    s.t().run([&] { f->GotoItem("C3"); });
  }
  // The Add button has to come first, as it opens the photo row the upload belongs to. The name
  // passed is the one the user's file is said to have and may differ from the file on disk.
  std::vector<std::string> send(const std::string& file, const std::string& name) {
    s.t().click(*f, "btnAddPhoto");
    s.t().upload(*f, "UniFileUpload1", (upload / file).string(), name);
    return s.takeMessages();
  }
  std::string folder;
  fs::path upload;
};

TEST_F(ItemPhotos, APictureIsStoredUnderANewNameOfItsTypeAndShown) {
  ASSERT_TRUE(send("picture.bin", "photo.jpg").empty());
  const std::string stored = s.scalar("Select Photo From Items_Photos Where Item_ID = 'C3' And Row_ID = 1").AsString();
  EXPECT_EQ(stored.size(), 36u) << stored;  // 32 hexadecimal digits and ".png": the content decides
  EXPECT_EQ(stored.substr(32), ".png");
  // The name is joined to the folder without a separator, so PhotosFolder() must end with one.
  EXPECT_TRUE(fs::is_regular_file(folder + stored));
  EXPECT_FALSE(f->Img->Url.empty());
  ASSERT_TRUE(send("picture.bin", "second.png").empty());
  EXPECT_EQ(count("Select Count(*) From Items_Photos Where Item_ID = 'C3' And Row_ID = 2"), 1);
  // Deleting asks first and keeps the file.
  s.t().run([&] { f->Photos->First(); });
  s.t().click(*f, "btnDelPhoto");
  // Both rows are still there while the question waits; the delete happens only on Yes.
  EXPECT_EQ(count("Select Count(*) From Items_Photos Where Item_ID = 'C3'"), 2);
  ASSERT_TRUE(s.answer(ui::mrYes));
  EXPECT_EQ(count("Select Count(*) From Items_Photos Where Item_ID = 'C3' And Row_ID = 1"), 0);
  EXPECT_TRUE(fs::is_regular_file(folder + stored));
}

TEST_F(ItemPhotos, ATextFileNamedPngIsRefusedAndAFailedCopySavesNoRow) {
  EXPECT_EQ(send("note.png", "note.png"),
            std::vector<std::string>{"The file is not a picture of an accepted type (JPEG, PNG, GIF or BMP)."});
  // The refused upload leaves the photo row open. Cancelling it must leave no row behind.
  s.t().click(*f, "btnCancelPhoto");
  EXPECT_EQ(count("Select Count(*) From Items_Photos"), 0);
  // The photos folder cannot be made: a file stands in its place.
  fs::remove_all(folder);
  // The last character, the separator, is cut off so that a plain file takes the folder's name.
  // The stream is a temporary and closes at the end of the statement, so the file is in place
  // before the upload.
  std::ofstream(folder.substr(0, folder.size() - 1)) << "in the way";
  const auto shown = send("picture.bin", "photo.png");
  ASSERT_EQ(shown.size(), 1u);
  // Only the start of the message is compared, because what follows the colon is the reason for
  // the failure and its wording can vary. Searching backwards from position 0 matches at the start
  // or not at all.
  EXPECT_EQ(shown[0].rfind("The picture could not be stored: ", 0), 0u) << shown[0];
  s.t().click(*f, "btnCancelPhoto");
  EXPECT_EQ(count("Select Count(*) From Items_Photos"), 0);
}

// While a new item is being added its photos cannot change: ticking the main-photo box is
// refused with the screen's words, and Cancel then leaves neither the item nor a photo row.
TEST_F(ItemScreen, TheMainPhotoBoxOfAnItemBeingAddedIsRefusedAndCancelLeavesNothing) {
  s.t().click(*f, "btnAdd");
  set({{"xItem_id", "NEW1"}, {"xName_e", "New one"}});
  // Goes through the box's change event as a click would, and the refusal belongs to that path.
  // Writing the field with set() would not test it.
  s.t().change(*f, "xIMainPhoto", "true");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Save the item first, then add its photos."});
  s.t().click(*f, "btnCancel");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
  EXPECT_FALSE(f->Photos->IsEditing());
  EXPECT_EQ(count("Select Count(*) From Items Where Item_id = 'NEW1'"), 0);
  EXPECT_EQ(count("Select Count(*) From Items_Photos"), 0);
}

// ---- delete, on both engines ----

class ItemDelete : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    // A skip in the base class returns only from the base's own SetUp. Without this check the code
    // below would go on to open a session on an engine already skipped.
    if (IsSkipped()) return;
    s = std::make_unique<MasterSession>(GetParam());
    if (!s->available()) GTEST_SKIP();
    Seed(*s);
    f = s->open<TItemEdit>("ItemEdit");
    ASSERT_NE(f, nullptr);
    s->takeMessages();
  }
  std::unique_ptr<MasterSession> s;
  TItemEdit* f = nullptr;
};

TEST_P(ItemDelete, AnItemInUseIsRefusedBeforeAnyQuestion) {
  s->exec("Insert Into Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id) Values (1, 1, 1, 1, 'A1')");
  // Naming C3 as a component of K9 is what makes C3 used. Deleting C3 would leave the kit with a
  // component that does not exist.
  s->exec("Insert Into Items_asm (Item_id, Asm_id, Qty) Values ('K9', 'C3', 1)");
  s->exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values (1, '1200', 0, 0, 5, 0)");
  // The kit K9's own component list belongs to it and holds nothing; a component it names does.
  const std::pair<const char*, const char*> cases[] = {
      {"A1", "purchase order and lacking list lines"}, {"C3", "kit components"}, {"1200", "stock"}};
  for (const auto& [code, usedBy] : cases) {
    SCOPED_TRACE(code);
    s->t().run([&] { f->GotoItem(code); });
    s->t().click(*f, "btnDel");
    EXPECT_EQ(s->takeMessages(), std::vector<std::string>{"Can't delete this record because it is already deployed. "
                                                          "It is used by the " +
                                                          std::string(usedBy) + "."});
    // No question is waiting, so the Yes finds nothing to confirm. The use is tested before the
    // user is asked, not after.
    EXPECT_FALSE(s->answer(ui::mrYes));
    EXPECT_EQ(s->count("Select Count(*) From Items Where Item_id = ?", {std::string(code)}), 1);
  }
}

// The tables whose rows belong to an item and go with it. Items_asm is counted by Item_id, which
// is a kit's own component list, and not by Asm_id, which would be the item's use in other kits.
const char* kItemTables[] = {"Items", "Items_units", "Items_alter", "Items_Barcode", "Items_asm", "Items_prices",
                             "Items_Photos"};

int Rows(MasterSession& s, const std::string& code) {
  int n = 0;
  // The code is passed as a parameter, but a table name cannot be, so it is joined into the text
  // from the fixed list above.
  for (const char* t : kItemTables) n += s.count(std::string("Select Count(*) From ") + t + " Where Item_id = ?", {code});
  return n;
}

TEST_P(ItemDelete, AnUnusedItemLeavesNoRowAndAFailureLeavesThemAll) {
  // With the seeded item, unit and barcode rows, these three inserts give each code six rows: one
  // in every table of the list but Items_asm. A delete that forgot one of those tables would show
  // in the count.
  for (const std::string code : {"C3", "1201"}) {
    s->exec("Insert Into Items_alter (Item_id, Alter_id) Values (?, 'A1')", {code});
    s->exec("Insert Into Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date) Values (?, 1, 1, 0)", {code});
    s->exec("Insert Into Items_Photos (Item_ID, Row_ID, Photo) Values (?, 1, 'x.png')", {code});
  }
  // The last statement, the item's own row, fails for 1201.
  if (GetParam() == Engine::Sqlite) {
    // The trigger fails for 1201 alone, so the later delete of C3 runs on the same database
    // without hindrance.
    s->exec("Create Trigger no_delete Before Delete On Items When old.Item_id = '1201' "
            "Begin Select Raise(Abort, 'injected failure'); End");
  } else {
    // PostgreSQL wants the trigger body as a function. It must return old, because a row trigger
    // that returns null before a delete makes the database skip that row silently, and C3 would
    // then stay.
    s->exec("Create Function no_delete() Returns Trigger As $$ Begin "
            "If old.Item_id = '1201' Then Raise Exception 'injected failure'; End If; Return old; End $$ "
            "Language plpgsql");
    s->exec("Create Trigger no_delete Before Delete On Items For Each Row Execute Function no_delete()");
  }
  const int before = Rows(*s, "1201");
  s->t().run([&] { f->GotoItem("1201"); });
  s->t().click(*f, "btnDel");
  ASSERT_TRUE(s->answer(ui::mrYes));
  const auto shown = s->takeMessages();
  // The database's reason goes to the log; the user reads that nothing was saved.
  EXPECT_EQ(shown, std::vector<std::string>{
                       "The data could not be saved: the database refused it. The details are in the program's log."});
  // By the time the item's own row failed, the rows in the other tables had been deleted. The
  // equal count shows that the whole delete is one transaction and was rolled back.
  EXPECT_EQ(Rows(*s, "1201"), before);

  s->t().run([&] { f->GotoItem("C3"); });
  s->t().click(*f, "btnDel");
  ASSERT_TRUE(s->answer(ui::mrYes));
  EXPECT_TRUE(s->takeMessages().empty());
  EXPECT_EQ(Rows(*s, "C3"), 0);
  EXPECT_EQ(f->Code(), "K9") << "the next item is shown";
}

INSTANTIATE_TEST_SUITE_P(Engines, ItemDelete, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

// ---- the factor of a unit some line names, on both engines ----

using UnitFactorInUse = ItemDelete;

// Every kind of line keeps the factor it was written with, so a unit any line names keeps
// its factor: a till sale's strip, a stocktaking's, a purchase order's. Each item below has a
// strip of 10 named by one kind of line only; the refusal leaves factor, stock and ledgers
// as they were, and a strip no line names takes its new factor.
TEST_P(UnitFactorInUse, IsRefusedWhateverLineNamesItAndTheBooksStay) {
  // Gives the three items a second unit with the factor A1 already has, so the four cases below
  // differ only in the kind of line that names the unit.
  s->exec("Insert Into Items_units (Item_id, Unit_id, Qty) Values ('C3', 2, 10), ('1200', 2, 10), ('1201', 2, 10)");
  // Two strips of 10 were sold, so Qty_out is 20. If a new factor of 12 reached this line, it
  // would read 24.
  s->exec("Insert Into Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Trans_date, Unit_id, "
          "Unit_qty, Qty, Qty_out) Values (1, 7, 1, 1, 1, 'C3', 20240105, 2, 10, 2, 20)");
  s->exec("Insert Into Stock_b (Store_id, Trans_id, Item_id, Unit_id, Unit_qty, Qty) Values (1, 1, '1200', 2, 10, 3)");
  s->exec("Insert Into Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Unit_id, Unit_qty, Qty) "
          "Values (1, 1, 1, 1, '1201', 2, 10, 4)");
  // Taken after the lines were put in by hand and before the first edit, so that the closing check
  // measures what the edits did and not the state of the seeded rows.
  const books::Baseline seeded = books::TakeBaseline(s->s.db.conn());
  // Kept in a named string because the cases hold only pointers into it, and it must outlive them.
  const std::string refused = "Item has transactions, Change unit quantity may affect stock in wrong way.";
  const struct {
    const char* item;
    const char* usedBy;
    const char* message;  // "" when the new factor is kept
    const char* stored;
  } cases[] = {
      {"C3", "a till sale", refused.c_str(), "10"},
      {"1200", "a stocktaking sheet", refused.c_str(), "10"},
      {"1201", "a purchase order", refused.c_str(), "10"},
      {"A1", "no line", "", "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + ", named by " + c.usedBy);
    s->t().run([&] { f->GotoItem(c.item); });
    s->takeMessages();
    s->t().run([&] {
      db::Dataset& u = *f->Units.rows;
      ASSERT_TRUE(u.Locate("Unit_id", db::Value(2)));
      u.Edit();
      u.FieldByName("Qty").setAsString("12");
      u.Post();
    });
    const std::vector<std::string> shown = s->takeMessages();
    if (*c.message) {
      EXPECT_EQ(shown, std::vector<std::string>{c.message});
      EXPECT_TRUE(f->Units.rows->IsEditing()) << "the typed factor stays for the user to mend";
      s->t().run([&] { f->Units.rows->Cancel(); });
    } else {
      EXPECT_TRUE(shown.empty()) << shown[0];
    }
    EXPECT_EQ(s->scalar("Select Qty From Items_units Where Item_id = ? And Unit_id = 2", {std::string(c.item)}).AsCurrency(),
              *db::Currency::parse(c.stored));
  }
  // The sold quantity is still 2 times 10: the refused edit did not recompute the line.
  EXPECT_EQ(s->scalar("Select Qty_out From Trans_pos_b Where Item_id = 'C3'").AsCurrency(), db::Currency::fromInt(20));
  ExpectBooksBalance(s->s.db.conn(), &seeded);
}

// The alias shares the fixture class, but its tests form a suite of their own name, and
// ItemDelete's instantiation does not cover them. Without this line they would not run on either
// engine.
INSTANTIATE_TEST_SUITE_P(Engines, UnitFactorInUse, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
}  // namespace masterstest
