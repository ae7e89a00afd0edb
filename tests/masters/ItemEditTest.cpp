// The item screen: the item's save rules in their order, what its first save adds, the
// rules of its units, barcodes, components and alternatives, its delete, a new code
// carried into every table, the photos, and the code search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MasterSession.h"
#include "foundation/session/UniMainModule.h"
#include "masters/ItemEdit.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/PopupMenu.h"

namespace masterstest {
namespace {

namespace fs = std::filesystem;

void Seed(MasterSession& s) {
  s.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box'), (2, 'شريط', 'Strip'),"
         " (3, 'زجاجة', 'Bottle')");
  s.exec("Insert Into IGroups (Group_id, Group_name, Group_name_e, Parent_id) Values (1, 'أدوية', 'Medicines', Null),"
         " (2, 'شراب', 'Syrups', 1)");
  s.exec("Insert Into Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) Values (5, 'V5', 'مورد', 'Vendor')");
  s.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, Group_id, Is_asm) Values"
         " ('A1', 'بنادول', 'Panadol', 1, 2, 0), ('C3', 'كريم', 'Cream', 1, Null, 0), ('K9', 'عرض', 'Pack', 1, Null, 1),"
         " ('1200', 'شاش', 'Gauze', 1, Null, 0), ('1201', 'قطن', 'Cotton', 1, Null, 0)");
  s.exec("Insert Into Items_units (Item_id, Unit_id, Qty) Values ('A1', 1, 1), ('A1', 2, 10), ('C3', 1, 1),"
         " ('K9', 1, 1), ('1200', 1, 1), ('1201', 1, 1)");
  s.exec("Insert Into Items_Barcode (Item_ID, BarCode) Values ('A1', 'A1'), ('A1', '622'), ('C3', 'C3'),"
         " ('C3', '777'), ('K9', 'K9'), ('1200', '1200'), ('1201', '1201')");
}

class ItemScreen : public ::testing::Test {
 protected:
  explicit ItemScreen(Engine e = Engine::Sqlite) : s(e) {}
  void SetUp() override {
    if (!s.available()) GTEST_SKIP();
    Seed(s);
    f = s.open<TItemEdit>("ItemEdit");
    ASSERT_NE(f, nullptr);
    s.takeMessages();
  }
  // A new item and its values (by box name "x" + field), saved: the messages shown.
  std::vector<std::string> add(const std::vector<std::pair<std::string, std::string>>& boxes) {
    s.t().click(*f, "btnAdd");
    set(boxes);
    s.t().click(*f, "btnSave");
    return s.takeMessages();
  }
  void set(const std::vector<std::pair<std::string, std::string>>& boxes) {
    s.t().run([&] {
      if (!f->Data().IsEditing()) f->Data().Edit();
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
  EXPECT_EQ(Column(*f->Barcodes.rows, "BarCode"), (std::vector<std::string>{"777", "C3"}));
  s.t().click(*f, "btnFirst");
  EXPECT_EQ(f->Code(), "1200");
}

TEST_F(ItemScreen, ACodeTypedInLowerCaseIsStoredInCapitals) {
  s.t().click(*f, "btnAdd");
  s.t().setText(*f, "xItem_id", "ab-1");
  s.t().setText(*f, "xName_e", "Lotion");
  s.t().setText(*f, "xUnit_id", "1");
  s.t().click(*f, "btnSave");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(count("Select Count(*) From Items Where Item_id = 'AB-1'"), 1);
}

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
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> boxes = {
        {"xItem_id", "N1"}, {"xName_a", "جديد"}, {"xName_e", "New"}, {"xUnit_id", "1"}};
    for (const auto& b : c.boxes) {
      bool replaced = false;
      for (auto& d : boxes)
        if (d.first == b.first) d.second = b.second, replaced = true;
      if (!replaced) boxes.push_back(b);
    }
    SCOPED_TRACE(boxes[0].second + " " + c.message);
    const int before = count("Select Count(*) From Items");
    const auto shown = add(boxes);
    if (*c.message) {
      EXPECT_EQ(shown, std::vector<std::string>{c.message});
      EXPECT_EQ(count("Select Count(*) From Items"), before);
      EXPECT_EQ(f->Data().State(), db::DatasetState::Insert) << "the typed row stays";
      s.t().click(*f, "btnCancel");
    } else {
      EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
      EXPECT_EQ(count("Select Count(*) From Items Where Item_id = ?", {std::string(c.stored)}), 1);
      EXPECT_EQ(f->Code(), c.stored);
      EXPECT_TRUE(f->F("Item_id").ReadOnly == false) << "an unused item keeps its code writable";
      s.exec("Delete From Items Where Item_id = ?", {std::string(c.stored)});
      s.exec("Delete From Items_units Where Item_id = ?", {std::string(c.stored)});
      s.exec("Delete From Items_Barcode Where Item_ID = ?", {std::string(c.stored)});
    }
  }
}

TEST_F(ItemScreen, TheFirstSaveAddsTheBaseUnitAndTheCodeBarcodeOnce) {
  ASSERT_TRUE(add({{"xItem_id", "n5"}, {"xName_e", "Syrup"}, {"xUnit_id", "3"}, {"xQty_order", "-4"}}).empty());
  EXPECT_EQ(s.scalar("Select Name_a From Items Where Item_id = 'N5'").AsString(), "Syrup");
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

TEST_F(ItemScreen, AKitWhoseSaveWouldAddASecondUnitIsRefusedAndNothingIsStored) {
  s.t().run([&] { f->GotoItem("K9"); });
  set({{"xUnit_id", "2"}});
  s.t().click(*f, "btnSave");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Assembled item can't has more than one unit."});
  EXPECT_EQ(s.scalar("Select Unit_id From Items Where Item_id = 'K9'").AsInteger(), 1);
  EXPECT_EQ(count("Select Count(*) From Items_units Where Item_id = 'K9'"), 1);
}

}  // namespace
}  // namespace masterstest
