// The program options screen: values shown from the settings, every refusal leaving the
// database and the session as they were, a save that keeps the cash customer and general
// vendor rows in step, the rounding switch, and the locks of settled switches.
#include <gtest/gtest.h>

#include "AdminSession.h"
#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/SettingsDb.h"
#include "frame/admin/BackupOptions.h"
#include "frame/admin/GeneralOptions.h"
#include "frame/routines/AmountInWords.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PageControl.h"

namespace {

using admintest::AdminSession;

// Drives the options screen in a headless administrator session, then looks at the places a save
// writes to: the settings rows, the session's SetupData and the Customers and Vendors tables. A
// test opens the form, changes controls, clicks btnOk and drains the message queue; an empty queue
// means the save went through. A successful save closes the form, so a test that goes on has to
// open it again and use the new reference. OpenOptions throws because a fatal gtest assertion
// cannot be used in a function that returns a value.
TGeneralOptions& OpenOptions(AdminSession& a) {
  a.t().run([] { ShowGeneralOptions(); });
  TGeneralOptions* f = a.form<TGeneralOptions>();
  if (!f) throw std::runtime_error("the options screen did not open");
  return *f;
}

// Reads a setting as its stored text, so a switch compares with "True" or "False" and a percentage
// with "15". The user number is part of the key: the tests read rows of both user 0 and user -1.
std::string Row(AdminSession& a, int id, int user) { return settingstest::SettingRow(a.s.db.conn(), id, user); }

TEST(GeneralOptions, ClosesWithoutTheOpenRight) {
  // The first flag is the open right and the other three stay granted, so the missing form can be
  // put down to that one right.
  AdminSession a(4095, {admintest::Right("Settings_General", false, true, true, true)});
  a.t().run([] { ShowGeneralOptions(); });
  EXPECT_EQ(a.form<TGeneralOptions>(), nullptr);
}

TEST(GeneralOptions, ARefusalChangesNothing) {
  // Each case spoils one value on an otherwise valid screen; message is the whole text the refusal
  // must show.
  struct Case {
    const char* what;
    std::function<void(AdminSession&, TGeneralOptions&)> set;
    const char* message;
  } cases[] = {
      {"expiry with batch stock",
       [](AdminSession& a, TGeneralOptions& f) {
         // The stock row goes in while the screen is already open, so the refusal has to come from
         // a look at the database made after opening.
         a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date) Values (1, 'A', 4, 0)");
         a.t().change(f, "UseExpireDate", "false");
       },
       "Can't disable [Use expire date] because some items has multiple stocks using expire date."},
      {"unknown cash customer", [](AdminSession&, TGeneralOptions& f) { f.CashCustomer->Text = "77"; },
       "Incorrect cash customer number."},
      {"cash customer not a number", [](AdminSession&, TGeneralOptions& f) { f.CashCustomer->Text = "x1"; },
       "Incorrect cash customer number."},
      {"default store without a store",
       [](AdminSession& a, TGeneralOptions& f) { a.t().change(f, "DefStoreName", "true"); },
       "Incorrect default Store number."},
      {"blank port",
       [](AdminSession& a, TGeneralOptions& f) {
         // The mail sender is switched on first, so that the port belongs to a feature in use when
         // btnOk checks it.
         a.t().change(f, "cAllowMailSender", "true");
         a.t().setText(f, "edtPort", "");
       },
       "Incorrect mail port."},
      {"port out of range",
       [](AdminSession& a, TGeneralOptions& f) {
         a.t().change(f, "cAllowMailSender", "true");
         // The largest TCP port is 65535, so 70000 is a well-formed number that fails on range
         // alone. The blank port above must end in the same message.
         a.t().setText(f, "edtPort", "70000");
       },
       "Incorrect mail port."},
      {"valid days not a number", [](AdminSession& a, TGeneralOptions& f) { a.t().setText(f, "Valid_days", "7d"); },
       "Incorrect offers valid days."},
      {"sales tax not a number", [](AdminSession&, TGeneralOptions& f) { f.txtSalesTax->Text = "1x"; },
       "Incorrect sales tax percentage: a number from 0 to 100."},
      {"main stock link without stores",
       [](AdminSession& a, TGeneralOptions& f) { a.t().change(f, "cbLinktomainStock", "true"); },
       "Choose the server, client and expiry stores of the main stock link."},
  };
  // The cases "7d" and "1x" begin with a digit on purpose: a conversion that stops at the first
  // letter would accept them as 7 and 1, so the whole text has to be a number.
  for (const Case& c : cases) {
    AdminSession a;
    auto& f = OpenOptions(a);
    // Expiry dates are switched on and saved first; otherwise the batch stock case would have
    // nothing to switch off.
    a.t().change(f, "UseExpireDate", "true");
    a.t().click(f, "btnOk");  // a first save stores every row
    ASSERT_TRUE(a.takeMessages().empty()) << c.what;
    // The first save closed the form behind f, so the rest of the case works on a new one.
    auto& g = OpenOptions(a);
    const std::string firm = Row(a, 100, 0);
    // These four edits are valid by themselves. They are made beside the bad value so that a save
    // which wrote some settings before checking the others would show up in the comparisons below.
    a.t().setText(g, "FirmName", "Changed firm");
    a.t().setText(g, "Curr1", "دينار");
    a.t().change(g, "cbUseCashCustomer", "true");
    a.t().change(g, "cbUseGeneralVendor", "true");
    // Taken after Curr1 was typed but before btnOk, so the later comparison tells whether the
    // refused save changed the names in use.
    const CurrencyNames names = GetCurrNames();
    c.set(a, g);
    a.t().click(g, "btnOk");
    // Comparing the whole list demands exactly one message: a second complaint, or a confirmation
    // after the refusal, fails too.
    EXPECT_EQ(a.takeMessages(), std::vector<std::string>{c.message}) << c.what;
    // The form stays open, so the user can correct the value without typing the rest again.
    EXPECT_NE(a.form<TGeneralOptions>(), nullptr) << c.what;
    EXPECT_EQ(Row(a, 100, 0), firm) << c.what;
    EXPECT_EQ(Row(a, 160, -1), "False") << c.what;
    // The session's copy is checked apart from the stored row, because a save could update one and
    // leave the other.
    EXPECT_EQ(a.s.module->SetupData->FirmInfo.FirmName, firm) << c.what;
    EXPECT_FALSE(a.s.module->SetupData->UseCashCustomer) << c.what;
    EXPECT_EQ(GetCurrNames(), names) << c.what;
    // Number 0 is the row that a save with the cash customer or the general vendor switched on
    // creates, so a count of 0 shows that the refused save did not get that far.
    EXPECT_EQ(a.count("Select Count(*) From Customers Where Cust_id = 0"), 0) << c.what;
    EXPECT_EQ(a.count("Select Count(*) From Vendors Where Vendor_id = 0"), 0) << c.what;
  }
}

TEST(GeneralOptions, ASaveTellsWhatShowsTheFirmOnceTheSessionHoldsIt) {
  AdminSession a;
  std::vector<std::string> seen;  // the firm's name each time the hook ran
  // The hook records the name held by the session at the moment it runs. Called too early it would
  // record the old name, and called twice it would leave two entries; the comparison with a
  // one-element list catches both.
  a.t().run([&] { ShowGeneralOptions([&] { seen.push_back(a.s.module->SetupData->FirmInfo.FirmName); }); });
  TGeneralOptions* f = a.form<TGeneralOptions>();
  ASSERT_NE(f, nullptr);
  a.t().setText(*f, "FirmName", "Nile Pharmacy");
  a.t().click(*f, "btnOk");
  ASSERT_TRUE(a.takeMessages().empty());
  EXPECT_EQ(seen, std::vector<std::string>{"Nile Pharmacy"});
}

TEST(GeneralOptions, SavingKeepsTheCashCustomerAndVendorRowsInStep) {
  AdminSession a;
  // The currency names are read and set without naming a session, so they are kept here and put
  // back at the end for the tests that follow.
  const CurrencyNames before = GetCurrNames();
  auto& f = OpenOptions(a);
  a.t().setText(f, "FirmName", "صيدلية الشفاء");
  a.t().setText(f, "Curr1", "دينار");
  a.t().change(f, "cbUseCashCustomer", "true");
  a.t().change(f, "cbUseGeneralVendor", "true");
  a.t().setText(f, "txtSalesTax", "15");
  a.t().click(f, "btnOk");
  ASSERT_TRUE(a.takeMessages().empty());
  EXPECT_EQ(a.form<TGeneralOptions>(), nullptr);
  EXPECT_EQ(Row(a, 252, 0), "15");
  EXPECT_EQ(Row(a, 100, 0), "صيدلية الشفاء");
  EXPECT_EQ(a.s.module->SetupData->FirmInfo.FirmName, "صيدلية الشفاء");
  // Index 1 holds the name typed into Curr1; the names run from 1 to 4, as the restoring call at
  // the end shows.
  EXPECT_EQ(GetCurrNames()[1], "دينار");
  // The cash customer is an ordinary Customers row with the fixed number 0 and code '0', owned by
  // user -1. Other code may look for any of these values, so the query pins them together.
  EXPECT_EQ(a.count("Select Count(*) From Customers Where Cust_id = 0 And Cust_Code = '0' And User_id = -1 "
                    "And Is_active = 1 And Cust_nameE = 'Sales Cash Customer'"),
            1);
  EXPECT_EQ(a.count("Select Count(*) From Vendors Where Vendor_id = 0 And Is_active = 1"), 1);

  // A new form has to load its values again, which proves that they were stored and not just left
  // in the controls.
  auto& g = OpenOptions(a);
  EXPECT_TRUE(g.cbUseCashCustomer->Checked);
  EXPECT_EQ(g.txtSalesTax->Text, "15");
  a.t().change(g, "cbUseCashCustomer", "false");
  a.t().change(g, "cbUseGeneralVendor", "false");
  a.t().click(g, "btnOk");
  ASSERT_TRUE(a.takeMessages().empty());
  // Deactivated, never deleted.
  EXPECT_EQ(a.count("Select Count(*) From Customers Where Cust_id = 0 And Is_active = 0"), 1);
  EXPECT_EQ(a.count("Select Count(*) From Vendors Where Vendor_id = 0 And Is_active = 0"), 1);
  // Puts back the four names, since this test's save replaced the first one.
  SetCurrNames(before[1], before[2], before[3], before[4]);
}

TEST(GeneralOptions, UntickingTotalApproximationClearsBothRoundings) {
  AdminSession a;
  auto& f = OpenOptions(a);
  a.t().change(f, "cbUseApproximateTotal", "true");
  // The half rounding is ticked under the total switch and lands in setting 164, which is why that
  // row reads "True" after the save.
  a.t().change(f, "ApproxHalf", "true");
  a.t().click(f, "btnOk");
  ASSERT_TRUE(a.takeMessages().empty());
  EXPECT_EQ(Row(a, 164, 0), "True");

  auto& g = OpenOptions(a);
  EXPECT_TRUE(g.cbUseApproximateTotal->Checked);
  EXPECT_TRUE(g.xGroupBox2->Enabled);
  a.t().change(g, "cbUseApproximateTotal", "false");
  // The group box follows the switch at once, before anything is saved.
  EXPECT_FALSE(g.xGroupBox2->Enabled);
  a.t().click(g, "btnOk");
  ASSERT_TRUE(a.takeMessages().empty());
  // Only the total switch was unticked on this opening, yet both 163 and 164 must be "False". A
  // leftover "True" in 164 would keep the half rounding stored under a switch that looks off.
  EXPECT_EQ(Row(a, 163, 0), "False");
  EXPECT_EQ(Row(a, 164, 0), "False");
  auto& h = OpenOptions(a);
  EXPECT_FALSE(h.cbUseApproximateTotal->Checked);
}

TEST(GeneralOptions, SettledSwitchesAreLocked) {
  AdminSession a;
  auto& f = OpenOptions(a);
  EXPECT_FALSE(f.cbPurchaseAffectCashBox->ReadOnly);
  EXPECT_FALSE(f.UseExpireDate->ReadOnly);
  // The locks are worked out when the screen opens, so it is closed before the invoice is added
  // and opened again afterwards.
  a.t().closeForm(f);
  // A deleted purchase invoice still locks the cash-box switch.
  a.exec("Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) Values (1, 5, 1, 20260101, 1)");
  auto& g = OpenOptions(a);
  EXPECT_TRUE(g.cbPurchaseAffectCashBox->ReadOnly);
  // A read-only look is not enough: a change sent to the control regardless must be refused as
  // well.
  EXPECT_FALSE(a.t().change(g, "cbPurchaseAffectCashBox", "true").ok());
}

TEST(GeneralOptions, TheDefaultStoreIsPickedAndStored) {
  AdminSession a;
  a.exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (4, 'الرئيسى', 'Main')");
  auto& f = OpenOptions(a);
  // The store button is usable only while the default store switch is ticked, so the order here is
  // tick, click, answer.
  EXPECT_FALSE(f.btnStore->Enabled);
  a.t().change(f, "DefStoreName", "true");
  EXPECT_TRUE(f.btnStore->Enabled);
  a.t().click(f, "btnStore");
  ASSERT_EQ(a.t().lastDialog().kind, "prompt");
  a.t().answerLast(ui::mrOk, "4");
  // The prompt itself is in the message queue. It is dropped here so that the check after btnOk
  // sees just what the save says.
  a.takeMessages();
  EXPECT_EQ(f.StoreNo->Text, "4");
  // The name comes from Store_nameE, not from the Arabic Store_name.
  EXPECT_EQ(f.StoreName->Text, "Main");
  a.t().click(f, "btnOk");
  ASSERT_TRUE(a.takeMessages().empty());
  EXPECT_TRUE(a.s.module->SetupData->UseDefaultStore);
  EXPECT_EQ(a.s.module->SetupData->DStoreNo, "4");
}

// A number typed into the store or terminal prompt that names no row chooses nothing and
// says so, in the session's language.
TEST(GeneralOptions, ANumberThatNamesNoRowIsRefusedWithAMessage) {
  // Two languages and two pickers make four prompts, with a fresh session for each language.
  for (const bool arabic : {false, true}) {
    AdminSession a(4095, {}, arabic);
    a.exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (4, 'الرئيسى', 'Main')");
    auto& f = OpenOptions(a);
    struct Case {
      const char* check;
      const char* button;
      ui::Edit* number;
    };
    for (const Case& c : {Case{"DefStoreName", "btnStore", f.StoreNo}, Case{"chPOS", "btnGetPOS", f.edtPOSID}}) {
      a.t().change(f, c.check, "true");
      // Read after the switch is ticked, so the later comparison covers the prompt's answer and
      // nothing else.
      const std::string before = c.number->Text;
      a.t().click(f, c.button);
      ASSERT_EQ(a.t().lastDialog().kind, "prompt") << c.button;
      a.t().answerLast(ui::mrOk, "9");
      // The prompt itself, then the refusal.
      const std::vector<std::string> shown = a.takeMessages();
      ASSERT_EQ(shown.size(), 2u) << c.button;
      EXPECT_EQ(shown[1], arabic ? "لا يوجد سجل بهذا الرقم" : "There is no record with this number") << c.button;
      EXPECT_EQ(c.number->Text, before) << c.button;
    }
  }
}

// In a two-column grid a caption must sit in the first column with its field right after
// it; anywhere else a check box or a hidden control would push it beside the wrong field.
void ExpectCaptionsBesideTheirFields(const ui::Component& c) {
  // Hidden children are left out because they take no cell; the index in this list is therefore
  // the cell number in the grid.
  std::vector<const ui::Component*> shown;
  for (const ui::Component* k : c.children())
    if (k->Visible) shown.push_back(k);
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!dynamic_cast<const ui::Label*>(shown[i])) continue;
    SCOPED_TRACE(shown[i]->name());
    // This must be fatal, since the next line reads shown[i + 1].
    ASSERT_LT(i + 1, shown.size()) << "a caption with no field after it";
    EXPECT_EQ(dynamic_cast<const ui::Label*>(shown[i + 1]), nullptr) << "a caption followed by a caption";
    if (c.ChildLayout == ui::Layout::Grid) {
      // With two columns, cells 0, 2 and 4 pass, while a caption in cell 1 gives 1 % 2 = 1 and
      // fails.
      EXPECT_EQ(i % c.Columns, 0u) << "a caption away from the first column";
    } else {
      // Outside a grid, a row is the one layout accepted, because it puts the next child beside
      // the caption.
      EXPECT_EQ(c.ChildLayout, ui::Layout::Row) << "a caption above or below its field";
    }
  }
  // Goes down into nested panels and groups, each judged by its own layout.
  for (const ui::Component* k : shown) ExpectCaptionsBesideTheirFields(*k);
}

TEST(GeneralOptions, EveryCaptionSitsBesideItsField) {
  AdminSession a;
  auto& f = OpenOptions(a);
  for (const ui::TabSheet* page : {f.Page_1, f.Page_2, f.Page_4, f.Page_5, f.Page_6, f.UniTabSheet2}) {
    SCOPED_TRACE(page->name());
    ExpectCaptionsBesideTheirFields(*page);
  }
}

}  // namespace
