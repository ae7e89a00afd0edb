/*
 * Shows the lines of one document in a read-only grid. ShowInvoiceDetails puts the three key
 * values into the form, calls OpenLines to run the statement and then shows the form. OpenLines
 * builds a new dataset with two calculated columns and hands it to the grid only once it has
 * opened. The form owns the dataset while the grid merely points to it, so the grid is detached
 * before a dataset is dropped.
 */
#include "purchasing/InvoiceDetails.h"

#include <exception>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"

namespace {

// The placeholders are type, number and store, in that order, and OpenLines must fill them so. The
// left joins keep a line whose item or unit record is missing, with empty names.
const char* const kLinesSql =
    "SELECT Trans_b.Store_id,Trans_b.Trans_type,Trans_b.Trans_id,Trans_b.Row_id,Trans_b.Item_id,Trans_b.Batch_id,"
    "Trans_b.Trans_date,Trans_b.Exp_date,Trans_b.Unit_id,Trans_b.Unit_qty,Trans_b.Qty,Trans_b.Bonus_Qty,"
    "Trans_b.Qty_in,Trans_b.Qty_out,Trans_b.Cost,Trans_b.Price,Trans_b.Disc_a,Trans_b.Disc_b,Trans_b.Disc_a_2,"
    "Trans_b.Disc_b_2,Trans_b.Profit,Trans_b.Sales_Offer_Tr_Id,Trans_b.Sales_Offer_Store_Id,"
    "Trans_b.Pur_Off_Store_id,Trans_b.Pur_Off_Trans_id,Trans_b.Pur_Off_Trans_Type,Trans_b.Deleted,"
    "Trans_b.TaxAmount,Trans_b.TaxPercent,Trans_b.Return_id,  LUnit.Name_a AS UNameA, LUnit.Name_e AS UNameE, "
    "Items.Name_a as IName_a, Items.Name_e  as IName_E\n\n"
    "FROM (Trans_b LEFT JOIN Items ON Trans_b.Item_id = Items.Item_id) \n"
    "LEFT JOIN LUnit ON Trans_b.Unit_id = LUnit.Item_id\n"
    "where\n"
    "  (Trans_b.Trans_type = ? )  \n"
    "And   (Trans_b.Trans_id = ?)  and  (Trans_b.Store_id =?)\n"
    "Order By Trans_b.Row_id;";

}  // namespace

TInvoice_details::TInvoice_details() : Msg1("Msg1", "Invoice_details") {
  setName("Invoice_details");
  Caption = ui::BiStr("تفاصيل الفاتورة ", "Edit invoice detail ");
  Width = 860;
  Height = 420;
  // Both language slots hold the same statement, so GetStrE(1) in OpenLines gets it whatever the
  // session's language.
  Msg1.SetItems({{1, kLinesSql, kLinesSql}});

  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  auto& close = add<ui::Button>("btnClose", &bar);
  close.setCaption("خروج", "Close");
  close.Glyph = "exit";
  close.Cancel = true;
  close.OnClick = [this] { Close(); };

  G_ = &add<ui::DBGrid>("G");
  G_->Alignment = ui::Align::Client;
  G_->ReadOnly = true;
  G_->RowSelect = true;
  G_->addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 90);
  G_->addColumn("IName_a", ui::BiStr("اسم الصنف", "Item name"), 200);
  G_->addColumn("Batch_id", ui::BiStr("رقم التشغيلة", "Batch no."), 70);
  G_->addColumn("Exp_datestr", ui::BiStr("تاريخ الصلاحية", "Exp. date"), 90);
  G_->addColumn("Unit_id", ui::BiStr("رقم الوحدة", "Unit no."), 60);
  G_->addColumn("UNameA", ui::BiStr("الوحدة", "Unit"), 70);
  G_->addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  G_->addColumn("Bonus_Qty", ui::BiStr("البونص", "Bonus"), 60);
  G_->addColumn("Cost", ui::BiStr("التكلفة", "Cost"), 70);
  G_->addColumn("Price", ui::BiStr("سعر البيع", "Sales price"), 70);
  G_->addColumn("Disc_a", ui::BiStr("خصم ق", "Disc.A."), 60);
  G_->addColumn("Disc_b", ui::BiStr("خصم %", "Disc.%"), 60);
  G_->addColumn("Gross", ui::BiStr("الإجمالي", "Gross"), 80);
  // Only a plain Escape closes the form; with Shift, Ctrl or Alt the key is left unhandled.
  G_->OnKeyDown = [this](ui::KeyEvent& k) {
    if (k.key == "Escape" && !k.shift && !k.ctrl && !k.alt) {
      k.handled = true;
      Close();
    }
  };

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Msg1});
    if (!DialogUserLoggedIn()) Close();
  };
}

// Members are destroyed before the base form, so db_ would go while the grid still pointed to it.
TInvoice_details::~TInvoice_details() {
  if (G_) G_->setDataSource(nullptr);
}

void TInvoice_details::OpenLines() {
  G_->setDataSource(nullptr);
  const TUniMainModule* m = UniMainModule();
  // Batch and expiry columns go when the setup does not use expiry dates. Without a main module or
  // setup data they stay.
  if (m && m->SetupData && !m->SetupData->UseExpireDate) {
    G_->removeColumn("Batch_id");
    G_->removeColumn("Exp_datestr");
  }
  Tx11AdoConnection* conn = SessionConn();
  auto ds = std::make_unique<db::Dataset>(conn ? conn->Db() : nullptr);
  ds->Name = "db_";
  ds->ReadOnly = true;
  ds->setCommandText(Msg1.GetStrE(1));
  ds->setParams({Trans_type, Trans_id, Store_id});
  ds->AddCalcField("Gross", db::FieldType::Currency);
  ds->AddCalcField("Exp_datestr", db::FieldType::Text, 20);
  // The handler captures a copy of the type, so a later change of Trans_type on the form does not
  // alter how this dataset's lines are calculated.
  const int type = Trans_type;
  ds->OnCalcFields = [type](db::Dataset& d) {
    const Currency qty = d.FieldByName("Qty").AsCurrency();
    const Currency disc = d.FieldByName("Disc_a").AsCurrency();
    // The discount is taken off the unit amount before multiplying: cost 12.00, discount 2.00 and
    // quantity 3 give 30.00. Disc_b does not enter into it.
    if (type == 5) d.FieldByName("Gross").setAsCurrency((d.FieldByName("Cost").AsCurrency() - disc).mul(qty, db::Rounding::HalfEven));
    if (type == 7) d.FieldByName("Gross").setAsCurrency((d.FieldByName("Price").AsCurrency() - disc).mul(qty, db::Rounding::HalfEven));
    // An expiry of 0 means no date and shows as blank.
    const int exp = static_cast<int>(d.FieldByName("Exp_date").AsInteger());
    d.FieldByName("Exp_datestr").setAsString(exp ? SessionDateText(exp) : std::string());
  };
  // The previous document's lines are dropped before the new ones open, so a failure leaves an
  // empty grid rather than another document's lines.
  db_.reset();
  if (!ds->connection()) return;
  try {
    ds->Open();
  } catch (const std::exception&) {
    return;  // the viewer shows what it can; a failed statement leaves it empty
  }
  db_ = std::move(ds);
  G_->setDataSource(db_.get());
}

void ShowInvoiceDetails(int Trans_type, int Trans_id, int Store_id) {
  if (Trans_type == 0 && Trans_id == 0 && Store_id == 0) return;
  auto& f = ui::FormInstance<TInvoice_details>();
  // The form may already have closed itself, as OnCreate does when no user is logged in.
  if (f.closed()) return;
  f.Trans_type = Trans_type;
  f.Trans_id = Trans_id;
  f.Store_id = Store_id;
  f.OpenLines();
  f.Show();
}
