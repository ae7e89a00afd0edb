// Vendors and customers, each a table of saves over its own screen: the code of a new row
// becomes its id, a later edit keeps a typed code, blank code, duplicate code and id, a
// taken Arabic name, the customer's zone and limits; the general vendor and the cash
// customer refused; a delete takes the ledger rows (and the vendor's item links) with the
// row, or leaves everything when the row's deletion fails; the in-use counts.
#include <gtest/gtest.h>

#include <functional>

#include "MasterSession.h"
#include "masters/CustEdit.h"
#include "masters/AreaTree.h"
#include "masters/VendorEdit.h"
#include "frame/data/TreeFillers.h"
#include "frame/security/Registries.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Tree.h"
#include "platform/db/Dataset.h"

namespace masterstest {
namespace {

constexpr const char* kNoPermission = "You do not have permission to do this task";

// What differs between the vendor and the customer screen.
struct Party {
  // Names the screen in the trace of a failing check.
  const char* what;
  // Joined straight into SQL text, so these must be plain table and column names. The ledger table
  // is queried with the same id column as the main table.
  std::string table, id, code, nameA, nameE, ledger;
  std::string action;
  // Finds the open screen by its own class, which the shared tests don't know; null when it is not
  // open.
  std::function<masters::TMasterForm*(MasterSession&)> form;
  // The messages from here on are compared whole, so their punctuation and capitals count.
  const char* blankCode;
  const char* codeTaken;
  const char* idTaken;
  const char* nameTaken;
  const char* rowZero;
  const char* inUse;
  // Insert statements naming row 5, each with the table the refusal names.
  std::vector<std::pair<std::string, std::string>> usedBy;
};

const std::vector<Party>& PartyScreens() {
  static const std::vector<Party> parties = {
      {"vendors", "Vendors", "Vendor_id", "Vendor_Code", "Vendor_name", "Vendor_nameE", "Vendors_ledger", "VendorEdit",
       [](MasterSession& s) -> masters::TMasterForm* { return s.form<TVendorEdit>(); }, "There Is No Vendor Code",
       "Duplicated Vendor code.", "Duplicated record.", "Vendor name already exists in another record.",
       "You can't edit or delete general customer.", "Can't delete this record because it is already deployed.",
       {{"Insert Into Purchase_a (Store_id, Trans_Type, Trans_id, Vendor_id) Values (1, 5, 1, 5)",
         "purchase orders and lacking lists"},
        {"Insert Into Purchase_Offers_Vend_Req (Trans_id, Vendor_id) Values (1, 5)", "vendors asked for offers"},
        {"Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id) Values (1, 5, 1, 20240105, 5)",
         "documents (invoices, returns, transfers, bookings)"},
        {"Insert Into Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id) Values (3, 1, 20240105, 5)", "vouchers"},
        {"Insert Into Purchase_Offers_a (Trans_id, Trans_date, Vendor_ID) Values (1, 20240105, 5)", "vendor offers"},
        {"Insert Into Purchase_Offer_Collect_b (Trans_id, Row_id, Vendor_id) Values (1, 1, 5)",
         "offer collection lines"}}},
      {"customers", "Customers", "Cust_id", "Cust_Code", "Cust_name", "Cust_nameE", "Cust_ledger", "CusTEdit",
       [](MasterSession& s) -> masters::TMasterForm* { return s.form<TCustEdit>(); }, "There Is no Customer Code .",
       "Duplicated customer Code.", "Duplicated customer number.", "Customer name already exists in another record.",
       "You can't delete or edit cash customer.", "Can't delete this record because it is already deployed.",
       {{"Insert Into Offers_a (Store_id, Trans_id, User_id, Cust_id) Values (1, 1, 2, 5)", "sales offers"},
        {"Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id) Values (1, 7, 1, 20240105, 5)",
         "documents (invoices, returns, transfers, bookings)"},
        {"Insert Into Vouchers (Trans_type, Trans_id, Trans_date, Cust_id) Values (1, 1, 20240105, 5)", "vouchers"}}},
  };
  return parties;
}

class Parties : public ::testing::Test {
 protected:
  // Opens the screen on rows 0 (general), 5 ("Same") and 9 (code "C9").
  masters::TMasterForm* open(const Party& p) {
    // A loop may come here with the screen of its previous pass still open; it is closed before
    // its rows are replaced underneath it.
    if (masters::TMasterForm* old = p.form(s)) s.t().closeForm(*old);
    s.exec("Delete From " + p.table);
    for (const auto& [id, code, name] : std::vector<std::tuple<int, const char*, const char*>>{
             {0, "0", "عام"}, {5, "C5", "Same"}, {9, "C9", "Nine"}})
      s.exec("Insert Into " + p.table + " (" + p.id + ", " + p.code + ", " + p.nameA + ", " + p.nameE +
                 ") Values (?, ?, ?, ?)",
             {id, code, name, std::string(name) + " E"});
    // The action is called directly because the form's class is known only to p.form, not to this
    // function.
    s.t().run([&] { CallProc(p.action); });
    masters::TMasterForm* f = p.form(s);
    // Drops whatever opening showed, so the next messages taken belong to the step under test.
    s.takeMessages();
    return f;
  }
  // Types the boxes (field, text) and saves; the messages shown.
  std::vector<std::string> save(masters::TMasterForm& f, const std::vector<std::pair<std::string, std::string>>& boxes) {
    for (const auto& [field, text] : boxes) s.t().setText(f, "x" + field, text);
    s.t().click(f, "btnSave");
    // Must be read before takeMessages, which clears the dialogs.
    lastKind = s.t().lastDialog().kind;
    return s.takeMessages();
  }
  std::string lastKind;  // of the last box the last save showed
  void go(masters::TMasterForm& f, int id) {
    // A failed ASSERT leaves just the lambda: the failure is recorded, but the calling test goes
    // on.
    s.t().run([&] { ASSERT_TRUE(f.Data().Locate(f.Table.idField, db::Value(id))); });
  }
  MasterSession s;
};

// The steps build on one another on a single open screen. The highest id at the start is 9, so the
// first new row becomes 10 and the next one tried becomes 11.
TEST_F(Parties, SavesOfNewAndEditedRows) {
  for (const Party& p : PartyScreens()) {
    SCOPED_TRACE(p.what);
    masters::TMasterForm* f = open(p);
    ASSERT_NE(f, nullptr);
    // The opener leaves the screen on a new row, so the first save below adds rather than edits.
    ASSERT_EQ(f->Data().State(), db::DatasetState::Insert);
    // A typed code is replaced by the new id, and the user is told the code it was saved under.
    EXPECT_EQ(save(*f, {{p.code, "ABC"}, {p.nameA, "جديد"}}),
              std::vector<std::string>{
                  "The program gives the code: the record was saved with code 10; the code typed, \"ABC\", was not "
                  "kept."});
    EXPECT_EQ(lastKind, "info");
    EXPECT_EQ(s.scalar("Select " + p.code + " From " + p.table + " Where " + p.nameA + " = 'جديد'").AsString(), "10");
    EXPECT_EQ(s.scalar("Select " + p.nameE + " From " + p.table + " Where " + p.id + " = 10").AsString(), "جديد")
        << "the blank English name takes the Arabic one";
    // The edit keeps a typed code and refuses a blank one.
    EXPECT_EQ(save(*f, {{p.code, ""}}), std::vector<std::string>{p.blankCode});
    // The refusal puts the stored code back in the field instead of leaving it blank.
    EXPECT_EQ(f->F(p.code).AsString(), "10");
    EXPECT_TRUE(save(*f, {{p.code, "ABC"}}).empty());
    EXPECT_EQ(s.scalar("Select " + p.code + " From " + p.table + " Where " + p.id + " = 10").AsString(), "ABC");
    // C9 belongs to row 9, so the edit of row 10 is refused; the cancel that follows drops it.
    EXPECT_EQ(save(*f, {{p.code, "C9"}}), std::vector<std::string>{p.codeTaken});
    s.t().click(*f, "btnCancel");
    // A new row whose new id, as text, is another row's code.
    s.exec("Update " + p.table + " Set " + p.code + " = '11' Where " + p.id + " = 9");
    // The highest id is 10, so this row gets 11, and its code would be "11", which row 9 has just
    // been given.
    s.t().click(*f, "btnAdd");
    EXPECT_EQ(save(*f, {{p.nameA, "Eleven"}}), std::vector<std::string>{p.codeTaken});
    s.t().click(*f, "btnCancel");
    // Gives row 9 its own code back, so that the later saves don't meet the same clash.
    s.exec("Update " + p.table + " Set " + p.code + " = 'C9' Where " + p.id + " = 9");
    // Both names blank, then an Arabic name another row holds (an information box).
    s.t().click(*f, "btnAdd");
    // A name of spaces counts as blank. The refused row stays open, and the next two saves go on
    // with it.
    EXPECT_FALSE(save(*f, {{p.nameE, "  "}}).empty());
    EXPECT_EQ(save(*f, {{p.nameA, "Same"}}), std::vector<std::string>{p.nameTaken});
    EXPECT_EQ(lastKind, "info");
    // The one row is number 5, inserted by open; the refused save added none.
    EXPECT_EQ(s.count("Select Count(*) From " + p.table + " Where " + p.nameA + " = 'Same'"), 1);
    // The refused attempt kept its id and code; a code typed now is kept.
    EXPECT_TRUE(save(*f, {{p.code, "KEEP"}, {p.nameA, "Other"}}).empty());
    EXPECT_EQ(s.count("Select Count(*) From " + p.table + " Where " + p.code + " = 'KEEP'"), 1);
    // An id typed into the dataset that another row holds.
    s.t().click(*f, "btnAdd");
    // Writes to the fields directly instead of typing in the boxes. Code and name are both unused,
    // so the id 9 is the one thing left to refuse.
    s.t().run([&] {
      f->F(p.id).setAsInteger(9);
      f->F(p.code).setAsString("NEW9");
      f->F(p.nameA).setAsString("Dup id");
    });
    s.t().click(*f, "btnSave");
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{p.idTaken});
  }
}

// The refusal comes as soon as a box is typed in, before any save, and a delete is refused with
// the same message and without a question.
TEST_F(Parties, RowZeroCanNeitherBeEditedNorDeleted) {
  for (const Party& p : PartyScreens()) {
    SCOPED_TRACE(p.what);
    masters::TMasterForm* f = open(p);
    ASSERT_NE(f, nullptr);
    go(*f, 0);
    s.t().setText(*f, "x" + p.nameE, "Changed");
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{p.rowZero});
    // The dataset never entered edit mode, so there is nothing to cancel before the delete is
    // tried.
    EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
    s.t().click(*f, "btnDel");
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{p.rowZero});
    EXPECT_TRUE(s.t().openDialogs().empty()) << "no question";
    // open stored the English name as the Arabic one plus " E"; finding it unchanged shows that
    // neither attempt reached the table.
    EXPECT_EQ(s.count("Select Count(*) From " + p.table + " Where " + p.id + " = 0 And " + p.nameE + " = 'عام E'"), 1);
  }
}

// Runs twice for both screens: first with a delete that succeeds, then with one the database
// refuses at the main row, where the ledger and item changes must be undone too.
TEST_F(Parties, ADeleteTakesTheLedgerAndItemLinksWithTheRowOrNothing) {
  for (const bool failing : {false, true}) {
    for (const Party& p : PartyScreens()) {
      SCOPED_TRACE(std::string(p.what) + (failing ? ", the row's deletion failing" : ""));
      // open refills the main table alone, so ledger and item rows of an earlier pass are cleared
      // here.
      s.exec("Delete From " + p.ledger);
      s.exec("Delete From Items");
      masters::TMasterForm* f = open(p);
      ASSERT_NE(f, nullptr);
      // Row 9 gets a ledger line as well, to show that the delete is limited to the ledger of row
      // 5.
      s.exec("Insert Into " + p.ledger + " (" + p.id + ", Year_id, Month_id) Values (5, 2024, 1), (9, 2024, 1)");
      // Inserted for customers too, though the link is checked for vendors alone. An item's link
      // does not make the vendor count as in use: the delete is still offered.
      s.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, Vendor_id) Values ('I1', 'i', 'i', 1, 5)");
      // The trigger must come after open, whose own Delete on this table it would otherwise abort.
      if (failing)
        s.exec("Create Trigger No_delete Before Delete On " + p.table +
               " Begin Select Raise(Abort, 'the row stays'); End");
      go(*f, 5);
      s.t().click(*f, "btnDel");
      // The delete waits for this Yes; if no question is open, answer returns false and the test
      // stops here.
      ASSERT_TRUE(s.answer(ui::mrYes));
      const auto shown = s.takeMessages();
      // The count expected for the row, its ledger line and its item link alike: 1 when everything
      // stays, 0 when everything goes.
      const int kept = failing ? 1 : 0;
      EXPECT_EQ(s.count("Select Count(*) From " + p.table + " Where " + p.id + " = 5"), kept);
      EXPECT_EQ(s.count("Select Count(*) From " + p.ledger + " Where " + p.id + " = 5"), kept);
      EXPECT_EQ(s.count("Select Count(*) From " + p.ledger + " Where " + p.id + " = 9"), 1);
      if (p.table == "Vendors") {
        EXPECT_EQ(s.count("Select Count(*) From Items Where Vendor_id = 5"), kept) << "the item keeps no vendor";
      }
      // A delete that works says nothing; one that fails must show a message.
      EXPECT_EQ(shown.empty(), !failing);
      // The next party creates a trigger of the same name, which fails while this one exists.
      if (failing) s.exec("Drop Trigger No_delete");
    }
  }
}

// Each statement is tried alone on a freshly opened screen, so the message must name the table
// that statement filled.
TEST_F(Parties, ARowNamedAnywhereIsInUse) {
  for (const Party& p : PartyScreens()) {
    for (const auto& [use, usedBy] : p.usedBy) {
      SCOPED_TRACE(use);
      masters::TMasterForm* f = open(p);
      ASSERT_NE(f, nullptr);
      s.exec(use);
      // The row came into use after the screen was opened. Going to 9 first makes the return to 5
      // a real move, on which the screen can look at the row again.
      go(*f, 9);
      go(*f, 5);
      // While other rows refer to it, the id can't be changed either.
      EXPECT_TRUE(f->F(p.id).ReadOnly);
      s.t().click(*f, "btnDel");
      EXPECT_EQ(s.takeMessages(), std::vector<std::string>{std::string(p.inUse) + " It is used by the " + usedBy + "."});
      EXPECT_TRUE(s.t().openDialogs().empty()) << "refused before any question";
      EXPECT_EQ(s.count("Select Count(*) From " + p.table + " Where " + p.id + " = 5"), 1);
      // "Insert Into " is 12 characters long, so the table name starts at 12 and ends before the
      // next space. For "Insert Into Vouchers (" that space is at 20, and the 8 characters between
      // are "Vouchers".
      const std::string table = use.substr(12, use.find(' ', 12) - 12);
      // Emptied so that the next statement's row is the only use of row 5.
      s.exec("Delete From " + table);
      s.t().click(*f, "btnClose");
    }
  }
}

class Customers : public ::testing::Test {
 protected:
  // The zones are stored before the screen opens: Cairo at the top and Maadi below it. The
  // messages of the opening are dropped, so each test starts with none.
  void SetUp() override {
    s.exec("Insert Into Areas (Area_id, Area_name, Parent_id) Values (1, 'Cairo', 0), (3, 'Maadi', 1)");
    f = s.open<TCustEdit>("CusTEdit");
    ASSERT_NE(f, nullptr);
    s.takeMessages();
  }
  MasterSession s;
  // Belongs to the session, not to the fixture; a test that closes the screen must take the new
  // pointer when it reopens it.
  TCustEdit* f = nullptr;
};

TEST_F(Customers, ZoneAndLimits) {
  // An empty zone and zone 0 are both accepted as no zone. Negative limits are stored as 0: "-100"
  // and "-3" give 0 and 0. Zone 99 is not among the two stored, so that save is refused. An empty
  // refusal marks a case that must be saved.
  struct Case {
    const char* area;
    const char* credits;
    const char* period;
    const char* refusal;
    const char* storedCredits;
    int storedPeriod;
  } cases[] = {{"", "500", "30", "", "500", 30},
               {"0", "-100", "-3", "", "0", 0},
               {"3", "12.5", "7", "", "12.5", 7},
               {"99", "0", "0", "incorrect city/zone number.", "", 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    const std::string name = "Cust " + std::to_string(++n);
    // Add is clicked only when no row is being entered, so a new row already open is used as it
    // is.
    if (!f->Data().IsEditing()) s.t().click(*f, "btnAdd");
    s.t().setText(*f, "xCust_name", name);
    s.t().setText(*f, "xArea_id", c.area);
    s.t().setText(*f, "xMax_credits", c.credits);
    s.t().setText(*f, "xMax_period", c.period);
    s.t().click(*f, "btnSave");
    const auto shown = s.takeMessages();
    if (*c.refusal) {
      EXPECT_EQ(shown, std::vector<std::string>{c.refusal});
      // The names are numbered from 1, so this looks for "Cust 4", the refused case, and must not
      // find it.
      EXPECT_EQ(s.count("Select Count(*) From Customers Where Cust_name = ?", {name}), 0);
      s.t().click(*f, "btnCancel");
      continue;
    }
    // shown[0] is evaluated only when the check fails, that is, when there is at least one
    // message.
    EXPECT_TRUE(shown.empty()) << shown[0];
    // Compared as amounts, not as text, so the number of decimals the engine returns makes no
    // difference.
    EXPECT_EQ(s.scalar("Select Max_credits From Customers Where Cust_name = ?", {name}).AsCurrency(),
              db::Currency::fromDouble(std::stod(c.storedCredits)));
    EXPECT_EQ(s.scalar("Select Max_period From Customers Where Cust_name = ?", {name}).AsInteger(), c.storedPeriod);
    // The row is stamped with the session's user, who is number 2.
    EXPECT_EQ(s.scalar("Select User_id From Customers Where Cust_name = ?", {name}).AsInteger(), 2);
  }
}

// A stored amount shows with two decimals, rounded from the stored value itself (never
// through a double): the limit and the balance columns alike, in the boxes and grids that
// show the fields' text.
TEST_F(Customers, MoneyShowsWithTwoDecimalsFromTheStoredAmount) {
  // Halves round away from zero: 5.55 times 0.9 is 4.995 and shows as 5.00, 44.505 shows as 44.51
  // and -0.005 as -0.01. Whole and one-decimal amounts are padded to two.
  struct Case {
    db::Currency stored;
    const char* shown;
  } cases[] = {{db::Currency::fromDouble(5.55).mul(db::Currency::fromDouble(0.9)), "5.00"},  // 4.995
               {db::Currency::fromDouble(44.505), "44.51"},
               {db::Currency::fromInt(160), "160.00"},
               {db::Currency::fromDouble(12.5), "12.50"},
               {db::Currency::fromDouble(-0.005), "-0.01"}};
  int id = 10;
  // The rows get ids 10 to 14; the comma operator raises id after each insert has used it. The
  // same amount goes into all three columns.
  for (const Case& c : cases)
    s.exec("Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Max_credits, Debits, Credits) Values "
           "(?, ?, ?, ?, ?, ?, ?)",
           {id, "M" + std::to_string(id), "Money " + std::to_string(id), "Money " + std::to_string(id), c.stored,
            c.stored, c.stored}), ++id;
  // The rows were inserted behind the open screen; closing and reopening it makes it read them.
  s.t().click(*f, "btnClose");
  f = s.open<TCustEdit>("CusTEdit");
  ASSERT_NE(f, nullptr);
  id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Keeps this case's id while the counter moves on; the order of the cases must match that of
    // the inserts.
    const int row = id++;
    s.t().run([&] { ASSERT_TRUE(f->Data().Locate("Cust_id", db::Value(row))); });
    for (const char* field : {"Max_credits", "Debits", "Credits"})
      EXPECT_EQ(f->Data().FieldByName(field).DisplayText(), c.shown) << field;
  }
}

TEST_F(Customers, TheZoneNameFollowsTheNumberAndSpacePicksAZone) {
  s.t().setText(*f, "xArea_id", "3");
  // The name is filled in by typing the number alone, with no save in between.
  EXPECT_EQ(s.t().comp<ui::Edit>(*f, "xAreaName").Text, "Maadi");
  // The space is sent as a key press instead of text, since it is the key itself that opens the
  // zone picker.
  s.t().event(*f, "xArea_id", "keypress", R"({"key":" "})");
  auto* picker = s.form<TUniFormSelectArea>();
  ASSERT_NE(picker, nullptr);
  // Picks Cairo, not the zone typed before, so the checks below can tell the picker's answer from
  // the old value.
  s.t().run([&] { picker->Tree->select(FindTreeNodeById(*picker->Tree, 1)); });
  s.t().click(*picker, "btnOk");
  EXPECT_EQ(f->F("Area_id").AsInteger(), 1);
  EXPECT_EQ(s.t().comp<ui::Edit>(*f, "xAreaName").Text, "Cairo");
}

// Two sessions with opposite rights. Without the third flag the screen does not open at all; with
// it, but without the first two, it opens on an existing customer and still shows the permission
// message.
TEST(CustomersOpener, AsksTheEditRightAndWithoutAddShowsTheFirstCustomer) {
  {
    MasterSession s(Engine::Sqlite, {.rights = {Right("Cust_Edit", true, true, false, true)}});
    EXPECT_EQ(s.open<TCustEdit>("CusTEdit"), nullptr);
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{kNoPermission});
  }
  MasterSession s(Engine::Sqlite, {.rights = {Right("Cust_Edit", false, false, true, true)}});
  s.exec("Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) Values (-1, 'CC', 'آجل', 'Credit')");
  TCustEdit* f = s.open<TCustEdit>("CusTEdit");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{kNoPermission});
  // The one stored row has a negative id, so -1 here means a real customer and not an empty
  // screen.
  EXPECT_EQ(f->CurrentId(), -1);
  // Customer -1 is an ordinary row.
  s.t().setText(*f, "xCust_nameE", "Credit sales");
  s.t().click(*f, "btnSave");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(s.scalar("Select Cust_nameE From Customers Where Cust_id = -1").AsString(), "Credit sales");
}

}  // namespace
}  // namespace masterstest
