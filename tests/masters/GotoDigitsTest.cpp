// The Goto questions of the master screens read a number, a code or a barcode typed with
// either Arabic digit set as the 0-9 it shows: stores by number, items by code and by
// barcode, vendors and customers by code, units by number. A name is searched as typed.
#include <gtest/gtest.h>

#include <functional>

#include "MasterSession.h"
#include "masters/CustEdit.h"
#include "masters/ItemEdit.h"
#include "masters/ListUnits.h"
#include "masters/StoreEdit.h"
#include "masters/VendorEdit.h"
#include "platform/ui/controls/PopupMenu.h"

namespace masterstest {
namespace {

// Clicks Goto, picks the menu entry of that caption (none: the button asks at once) and
// answers the question with the text.
void AskGoto(MasterSession& s, masters::TMasterForm& f, ui::PopupMenu* menu, const std::string& entry,
             const std::string& text) {
  s.t().click(f, "btnGoto");
  if (!entry.empty()) {
    ASSERT_NE(menu, nullptr);
    // Entries are matched by their English caption in the Arabic rounds too, so the cases need no
    // translated names.
    const ui::MenuItem* item = nullptr;
    for (const auto& m : menu->items())
      if (m->Caption.en == entry) item = m.get();
    ASSERT_NE(item, nullptr) << entry;
    // The pick is sent as the browser sends it: a click event on the menu that carries the item's
    // id.
    ASSERT_TRUE(s.t().event(f, menu->name(), "click", "{\"item\":" + std::to_string(item->id) + "}").ok());
  }
  // A failed assertion leaves only this helper. The caller then still finds the screen on its
  // start record and fails there, because start and expected record differ in every case.
  ASSERT_EQ(s.t().lastDialog().kind, "prompt");
  ASSERT_TRUE(s.answer(ui::mrOk, text));
}

// What the test needs to drive one screen. Records are handled as text, so that numeric ids and
// item codes are compared in the same way.
struct Screen {
  const char* name;
  std::function<void(MasterSession&)> seed;
  std::function<masters::TMasterForm*(MasterSession&)> open;
  std::function<ui::PopupMenu*(masters::TMasterForm&)> menu;
  std::function<std::string(masters::TMasterForm&)> current;  // the record on screen
  const char* start;                                          // where each question starts
  std::function<void(MasterSession&, masters::TMasterForm&, const std::string&)> go;
};

std::string IdOf(masters::TMasterForm& f) { return std::to_string(f.CurrentId()); }

// The id must be written in the digits 0-9, as std::stoi throws on text without a leading number.
// It is used for the start records, not for the typed cases.
void LocateId(MasterSession& s, masters::TMasterForm& f, const std::string& id) {
  s.t().run([&] { ASSERT_TRUE(f.Data().Locate(f.Table.idField, db::Value(std::stoi(id)))); });
}

std::vector<Screen> Screens() {
  // The cast is unchecked, so this may be used only for screens derived from TRecordEditor. The
  // units screen looks its menu up by component name instead.
  auto recordMenu = [](masters::TMasterForm& f) { return static_cast<masters::TRecordEditor&>(f).Menu; };
  return {
      {"Stores",
       [](MasterSession& s) {
         // The stores a session starts with are removed, so that 1, 17 and 20 are the only numbers
         // to be found.
         s.exec("Delete From Stores");
         s.exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (1, 'واحد', 'One'), (17, 'سبعة', "
                "'Seventeen'), (20, 'عشرون', 'Twenty')");
       },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TStoreEdit>("StoreEdit"); }, recordMenu, IdOf,
       "20", LocateId},
      {"Vendors",
       [](MasterSession& s) {
         // Just one code begins with V1, so the short text "V1" can lead only to vendor 7; V900
         // serves as the start.
         s.exec("Insert Into Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) Values (7, 'V170', 'سبعة', "
                "'Seven'), (8, 'V900', 'ثمانية', 'Eight')");
       },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TVendorEdit>("VendorEdit"); }, recordMenu, IdOf,
       "8", LocateId},
      {"Customers",
       [](MasterSession& s) {
         s.exec("Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) Values (7, 'C170', 'سبعة', "
                "'Seven'), (8, 'C900', 'ثمانية', 'Eight')");
       },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TCustEdit>("CusTEdit"); }, recordMenu, IdOf,
       "8", LocateId},
      {"Items",
       [](MasterSession& s) {
         // The unit is written first because both items name it as theirs.
         s.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box')");
         s.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('PAN500', 'بانادول', 'Panadol', 1), "
                "('ZZ9', 'آخر', 'Last', 1)");
         // Each item has its own code as a barcode, and PAN500 has a printed number besides, which
         // is the one typed in the barcode cases.
         s.exec("Insert Into Items_Barcode (Item_ID, BarCode) Values ('PAN500', 'PAN500'), ('PAN500', "
                "'6291234567890'), ('ZZ9', 'ZZ9')");
       },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TItemEdit>("ItemEdit"); }, recordMenu,
       [](masters::TMasterForm& f) { return static_cast<TItemEdit&>(f).Code(); }, "ZZ9",
       [](MasterSession& s, masters::TMasterForm& f, const std::string& code) {
         // Items are known by a text code, so the start record is reached with GotoItem and not
         // through a numeric id.
         s.t().run([&] { static_cast<TItemEdit&>(f).GotoItem(code); });
       }},
      {"Units",
       [](MasterSession& s) {
         s.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box'), (12, 'شريط', 'Strip'), "
                "(30, 'زجاجة', 'Bottle')");
       },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TListUnits>("ListUnits"); },
       [](masters::TMasterForm& f) { return dynamic_cast<ui::PopupMenu*>(f.findComponent("Menu")); }, IdOf, "30",
       LocateId},
  };
}

TEST(GotoDigits, EveryGotoQuestionReadsBothArabicDigitSets) {
  // Both digit sets are typed: ١٧ and ۱۷ look alike but are different characters, and each must be
  // read as 17. The code cases also show that a beginning is enough, "V1" finding V170, and that
  // the case of a Latin letter does not matter, as in "v۱۷۰".
  struct Case {
    const char* screen;
    const char* entry;  // the Goto menu's entry; "" for a screen whose button asks at once
    const char* typed;
    const char* found;
  } cases[] = {
      {"Stores", "ID", "17", "17"},
      {"Stores", "ID", "١٧", "17"},
      {"Stores", "ID", "۱۷", "17"},
      {"Vendors", "Code", "V1", "7"},
      {"Vendors", "Code", "V١٧", "7"},
      {"Vendors", "Code", "v۱۷۰", "7"},
      {"Customers", "Code", "C١", "7"},
      {"Customers", "Code", "C۱۷۰", "7"},
      {"Items", "Item Code", "PAN٥٠٠", "PAN500"},
      {"Items", "Item Code", "PAN۵۰۰", "PAN500"},
      // A barcode, by the keyboard of either set, finds the item the scanner finds.
      {"Items", "Item Code", "٦٢٩١٢٣٤٥٦٧٨٩٠", "PAN500"},
      {"Items", "Item Code", "۶۲۹۱۲۳۴۵۶۷۸۹۰", "PAN500"},
      {"Units", "", "١٢", "12"},
      {"Units", "", "۱۲", "12"},
  };
  // The whole list runs with the session in each language, as the digits must be read the same way
  // in both.
  for (const bool arabic : {false, true}) {
    for (const Screen& screen : Screens()) {
      Options o;
      o.arabic = arabic;
      MasterSession s(Engine::Sqlite, o);
      if (!s.available()) GTEST_SKIP();
      screen.seed(s);
      masters::TMasterForm* f = screen.open(s);
      ASSERT_NE(f, nullptr) << screen.name;
      s.takeMessages();
      // A record editor opens on a new row; it is dropped so that the first move starts from a
      // stored record.
      if (f->Data().IsEditing()) s.t().click(*f, "btnCancel");
      for (const Case& c : cases) {
        // Made a std::string because two const char* would be compared by address and not by text.
        if (std::string(c.screen) != screen.name) continue;
        SCOPED_TRACE(std::string(c.screen) + " '" + c.typed + "'" + (arabic ? " (Arabic)" : ""));
        // Back to the start record before each question, since several cases expect the same
        // record and a Goto that did nothing would otherwise pass.
        screen.go(s, *f, screen.start);
        ASSERT_EQ(screen.current(*f), screen.start);
        // Drops whatever the move to the start showed, so the check after the question sees only
        // its own messages.
        s.takeMessages();
        AskGoto(s, *f, screen.menu(*f), c.entry, c.typed);
        EXPECT_EQ(s.takeMessages(), std::vector<std::string>{});
        EXPECT_EQ(screen.current(*f), c.found);
      }
    }
  }
}

}  // namespace
}  // namespace masterstest
