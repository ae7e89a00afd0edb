#include "reports/stock/Rep459.h"

#include "engines/stock/BatchCost.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SessionDates.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DateBox.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportOpeners.h"

namespace {

// Per batch, what its base unit cost (BatchCost): its own purchase price in it, else what it
// cost in the unit it was bought in, by the units' factors, else the unit's last cost; the
// five columns from OwnPurch on are in the order of TBatchCostParts. Its sales price is its
// own in the base unit, else the unit's price.
std::string select(const db::Dialect& d) {
  const std::string own = "From Items_prices p Where p.Item_id = Items_stock.Item_id And p.Unit_id = Items.Unit_id "
                          "And p.Batch_ID = Items_stock.Batch_id And p.Exp_Date = Items_stock.Exp_date" +
                          d.limitClause(1) + ")";
  return "Select Items_stock.Store_id, Stores.Store_name As StoreNameA, Stores.Store_nameE As StoreNameE, "
         "Items_stock.Item_id, Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, "
         "LUnit.Name_e As UnitNameE, Items_stock.Batch_id, Items_stock.Exp_date, Items_stock.Qty_in, "
         "Items_stock.Qty_out, Items.Vendor_id, Vendors.Vendor_name, Vendors.Vendor_nameE, "
         "(Select p.Sales_Price " + own + " As OwnSales, Items_units.Price As UnitPrice, "
         "(Select p.Purch_Price " + own + " As OwnPurch, " +
         BoughtCostColumnsOf(d, "Items_stock.Item_id", "Items_stock.Batch_id", "Items_stock.Exp_date") +
         ", Items_units.Qty As UnitFactor, Items_units.Cost As UnitCost "
         "From ((((Items_stock Inner Join Stores On Items_stock.Store_id = Stores.Store_id) "
         "Inner Join Items On Items_stock.Item_id = Items.Item_id) "
         "Inner Join LUnit On Items.Unit_id = LUnit.Item_id) "
         "Left Join Vendors On Items.Vendor_id = Vendors.Vendor_id) "
         "Left Join Items_units On Items_units.Item_id = Items_stock.Item_id And Items_units.Unit_id = Items.Unit_id";
}
const char* kOrderBy = " Order By Items_stock.Store_id, Items.Vendor_id, Items_stock.Item_id, Items_stock.Batch_id";

// The printed prices of a base unit of the row's batch, from the columns of select.
void addBatchPrices(db::Dataset& d) {
  d.AddCalcField("Sales_Price", db::FieldType::Currency);
  d.AddCalcField("Purch_Price", db::FieldType::Currency);
  d.OnCalcFields = [](db::Dataset& ds) {
    int first = 0;
    while (first < ds.FieldCount() && !ui::SameTextCI(ds.Fields(first).Name(), "OwnPurch")) ++first;
    std::vector<db::Value> parts;
    for (int i = first; i < first + 5 && i < ds.FieldCount(); ++i) parts.push_back(ds.Fields(i).AsValue());
    ds.FieldByName("Purch_Price").setAsCurrency(BatchCost(BatchCostPartsAt(parts, 0)));
    const Currency own = db::FieldMoney(ds.FieldByName("OwnSales"));
    ds.FieldByName("Sales_Price").setAsCurrency(own > Currency{} ? own : db::FieldMoney(ds.FieldByName("UnitPrice")));
  };
}

// A Gregorian day typed in the session's order (a Hijri one converted); 0 when none.
int dayOf(const std::string& text) {
  if (text.find_first_not_of(' ') == std::string::npos) return 0;
  int date = EnteredDateToInt(text);
  if (!IsValidDateInt(date)) return 0;
  if (IsHijriDateInt(date)) date = ConvertCalendarInt(date);
  return IsValidDateInt(date) && !IsHijriDateInt(date) ? date : 0;
}

// The expiry window: up to a date (required), from a date when one is typed. Batches with
// stock and a batch number only.
class TExpiryCriterion : public TCriterion {
 public:
  TExpiryCriterion(TReportScreen& screen, int message) : TCriterion(screen), message_(message) {
    ui::Panel& row = screen.CriteriaRow("pnlExpiry");
    auto side = [&](const char* label, ui::BiStr caption, const char* edit, const char* button) {
      auto& l = screen.add<ui::Label>(label, &row);
      l.Caption = std::move(caption);
      l.TextFont.bold = true;
      auto& e = screen.add<ui::Edit>(edit, &row);
      e.Width = 100;
      BindDateBox(e, {}, {.RefuseOnLeave = false, .SideButton = false});
      auto& b = screen.add<ui::Button>(button, &row);
      b.Caption = ui::BiStr("...");
      b.Width = 30;
      ui::Edit* target = &e;
      b.OnClick = [this, target] { PickDateInto(screen_, *target); };
      e.OnButtonClick = b.OnClick;
      return &e;
    };
    From = side("lbltxtDateFrom", {"من تاريخ", "From Date"}, "txtDateFrom", "btnPickDateFrom");
    To = side("lblDateRange", {"إلى", "To"}, "DateRange", "btnPickDate");
  }
  // Offered at the start: every batch expired by today.
  void Defaults() override {
    From->Text.clear();
    To->Text = SessionDateText(TodayIntDate());
  }
  void Validate() override {
    // No last date typed: the window offered at the start (up to today) is filled in and
    // used, rather than a refusal of a report that has an obvious meaning.
    if (To->Text.find_first_not_of(' ') == std::string::npos) To->Text = SessionDateText(TodayIntDate());
    if (dayOf(To->Text) == 0) screen_.Refuse(message_);
    if (From->Text.find_first_not_of(' ') != std::string::npos && dayOf(From->Text) == 0) screen_.Refuse(message_);
    RefuseReversedRange(screen_, dayOf(From->Text), dayOf(To->Text));
  }
  BoundCriteria Condition() const override {
    // Without a first date: every expiry up to the last one (0 is no expiry).
    const int from = dayOf(From->Text);
    return BoundCriteria{"(Items_stock.Exp_date Between ? And ?) And ((Items_stock.Qty_in - Items_stock.Qty_out) > 0) "
                         "And (Items_stock.Batch_id > 0)",
                         {from == 0 ? 1 : from, dayOf(To->Text)}};
  }

  ui::Edit* From = nullptr;
  ui::Edit* To = nullptr;

 private:
  int message_;
};

}  // namespace

TRep459::TRep459()
    : TReportScreen({.FormName = "Rep459",
                     .ScreenKey = kScreenKey,
                     .Title = {"الاصناف منتهية الصلاحية", "Expired items"},
                     .Template = "459",
                     .Select = {},
                     .OrderBy = kOrderBy,
                     .Dataset = "dsExpired"}) {
  Fx.SetItems({
      {1, "من فضلك أدخل رقم المستودع.", "Please, Enter the Store number."},
      {2, "رقم الصنف غير صحيح.", "Incorrect item number."},
      {3, "من فضلك ادخل تاريخ انتهاء الصلاحية.", "Please, Enter the expire date."},
      {5, "رقم المجموعة غير صحيح", "Incorrect group number(s)."},
      {6, "رقم المورد غير صحيح.", "Incorrect vendor number."},
  });
  Store = &Criterion<TStoreCriterion>(
      TStoreDecl{.Column = "Items_stock.Store_id", .List = TNumberList::Plain, .Message = 1});
  Groups = &Criterion<TGroupsCriterion>(TGroupsDecl{.Message = 5, .PickReplaces = true});
  Vendors = &Criterion<TPartyListCriterion>(TPartyListDecl{.Kind = TPartyKind::Vendor,
                                                           .Column = "Items.Vendor_id",
                                                           .Message = 6,
                                                           .Caption = {"مورد / موردين", "Specific vendor(s)"},
                                                           .Check = "C4",
                                                           .Code = "VendorCode",
                                                           .Button = "B4",
                                                           .Id = "F4",
                                                           .Name = "VendorName"});
  Items = &Criterion<TItemsCriterion>(
      TItemsDecl{.Column = "Items_stock.Item_id", .Message = 2, .Caption = {"رقم الصنف", "Item number(s)"}, .MaxLength = 10});
  auto& expiry = Criterion<TExpiryCriterion>(3);
  txtDateFrom = expiry.From;
  DateRange = expiry.To;
  WhereOrder({Store, Items, &expiry, Groups, Vendors});
  Variable("GroupName", [this] { return Groups->Check->Checked ? Groups->Name->Text : std::string(); });
}

void TRep459::OpenData(const BoundCriteria& where) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db())
    RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."), this);
  const std::string sql =
      select(conn->Db()->dialect()) + (where.empty() ? std::string() : " Where " + where.sql) + OrderBy();
  SetLastStatement({sql, where.params});
  OpenQuery("dsExpired", sql, where.params, addBatchPrices);
}

void PrintRep459() { ShowReportScreen<TRep459>(); }
