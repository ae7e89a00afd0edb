/*
 * Shows one day's vouchers in a read-only grid with totals, and opens or deletes the selected one.
 * Stepping, picking a date, deleting and reactivating all lead to ShowDay, which replaces db_, the
 * dataset that the grid, the Delete button and the row search read. The grid only points to that
 * dataset, so the order of swapping and tearing down matters. A deletion first asks for
 * confirmation, and its conditions are checked again when the answer arrives.
 */
#include "pos/DailyTrans.h"

#include <utility>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/FailureText.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/CalendarForm.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/report/Value.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"
#include "pos/CashVouchers.h"

namespace {

// Vouchers without a time come after the timed ones on both engines.
constexpr const char* kDaySql =
    "SELECT Vouchers.Trans_type, Vouchers.Trans_id, Vouchers.Trans_date, Vouchers.Trans_time, Vouchers.Bill_type, "
    "Vouchers.Bill_id, Vouchers.Cust_id, Vouchers.Debits, Vouchers.Credits, Vouchers.Deleted, Vouchers.Pay_method, "
    "VoucherTypes.Name_a AS TransTypeA, VoucherTypes.Name_e AS TransTypeE, Customers.Cust_name, "
    "Customers.File_type, Customers.File_id, FileTypes.Name_a AS FileTypeA, FileTypes.Name_e AS FileTypeE "
    "FROM ((Vouchers LEFT JOIN VoucherTypes ON Vouchers.Trans_type = VoucherTypes.Item_id) "
    "LEFT JOIN Customers ON Vouchers.Cust_id = Customers.Cust_id) "
    "LEFT JOIN FileTypes ON Customers.File_type = FileTypes.Item_id "
    "WHERE (Vouchers.Trans_date = ?) "
    "ORDER BY CASE WHEN Vouchers.Trans_time IS NULL THEN 1 ELSE 0 END, Vouchers.Trans_time DESC, "
    "Vouchers.Trans_type, Vouchers.Trans_id DESC";

// The Delete right of a voucher's kind; none for the other kinds.
const char* deleteKey(int type) {
  switch (type) {
    case 0:
    case 1: return "Voucher_Collect";
    case 2: return "Voucher_Adjust";
    case 3: return "Voucher_Deposit";
    case 4: return "Voucher_Draw";
    default: return nullptr;
  }
}

bool useHijri() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData && m->SetupData->UseHijri;
}

// The day's week day, day, month and year in the session's language: in the Hijri calendar
// when the options use it, with the Hijri month's name.
std::string dayText(int day) {
  if (!useHijri()) return FormatIntDateLong(day, 0, false, false);
  const int hijri = ConvertIntDateCalendar(day);
  const std::string gregorian = FormatIntDateLong(day, 0, false, true);
  // The week day is cut from the Gregorian long text, up to its first space. Without a space, find
  // gives npos and the whole text is kept.
  const std::string weekDay = gregorian.substr(0, gregorian.find(' '));
  // The Hijri date is one number, taken apart by its digits: 14460915 gives day 15, month 915 /
  // 100 = 9 and year 1446.
  return weekDay + " " + std::to_string(hijri % 100) + " " + MonthName(hijri % 10000 / 100, true, SessionIsRTL()) + " " +
         std::to_string(hijri / 10000);
}

ui::SpeedButton& toolButton(ui::Form& f, ui::Toolbar& bar, const std::string& name, ui::BiStr caption) {
  auto& b = f.add<ui::SpeedButton>(name, &bar);
  b.Hint = caption;
  b.Caption = std::move(caption);
  return b;
}

}  // namespace

TDailyTrans::TDailyTrans() : Fx("Fx", "DailyTrans"), Msg1("MSG1", "DailyTrans") {
  setName("DailyTrans");
  Caption = ui::BiStr("الحركات المالية", " DailyTransactions");
  Width = 820;
  Height = 520;
  Fx.SetItems({{1, "عدد الحركات =", "Record count ="}, {2, "سيتم إلغاء السند التالي:", "Attempt to delete this transaction:"}});
  Msg1.SetItems({{1, kDaySql, kDaySql}});

  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Top;
  toolButton(*this, bar, "btnDayPrior", {"السابق", "Prior"}).OnClick = [this] { PriorDay(); };
  toolButton(*this, bar, "btnDayNext", {"التالي", "Next"}).OnClick = [this] { NextDay(); };
  btnDel_ = &toolButton(*this, bar, "btnDel", {"إلغاء", "Delete"});
  btnDel_->OnClick = [this] { DeleteCurrent(); };
  toolButton(*this, bar, "btnEdit", {"تعديل", "Edit"}).OnClick = [this] { EditCurrent(); };
  toolButton(*this, bar, "btnPrint", {"طباعة", "Print"}).OnClick = [this] { Print(); };
  btnGoto_ = &toolButton(*this, bar, "btnGoto", {"التاريخ", "Date"});
  btnGoto_->OnClick = [this] { PickDay(); };
  // The menu is created further down; the lambda reads addMenu_ only when the button is clicked,
  // and by then it is set.
  toolButton(*this, bar, "btnAdd", {"جديد", "Add"}).OnClick = [this] { addMenu_->Popup(*btnGoto_); };
  toolButton(*this, bar, "btnrefresh", {"تحديث", "Refresh"}).OnClick = [this] { Refresh(); };
  toolButton(*this, bar, "btnClose", {"خروج", "Close"}).OnClick = [this] { Close(); };

  addMenu_ = &add<ui::PopupMenu>("AddMenu");
  // The collecting, outlay and adjustment slips are not started from the journal.
  addMenu_->add({"سند قبض", "Collecting slip"});
  addMenu_->add({"سند صرف", "Outlay slip"});
  addMenu_->add({"تسوية", "Adjustment"});
  addMenu_->add({"إيداع نقدي", "Cash deposit"}, [this] { AddDeposit(); });
  addMenu_->add({"سحب نقدي", "Cash draw"}, [this] { AddDraw(); });

  auto& bottom = add<ui::Panel>("pnlBottom");
  bottom.Alignment = ui::Align::Bottom;
  bottom.ChildLayout = ui::Layout::Grid;
  bottom.Columns = 4;
  bottom.Gap = 8;
  bottom.Padding = 6;
  LDate_ = &add<ui::Label>("LDate", &bottom);
  LDebits_ = &add<ui::Label>("LDebits", &bottom);
  LCredits_ = &add<ui::Label>("LCredits", &bottom);
  LCount_ = &add<ui::Label>("LCount", &bottom);

  G_ = &add<ui::DBGrid>("G");
  G_->Alignment = ui::Align::Client;
  G_->ReadOnly = true;
  G_->RowSelect = true;
  G_->OnDblClick = [this] { EditCurrent(); };
  G_->OnKeyDown = [this](ui::KeyEvent& k) {
    if (k.key != "Enter" || k.shift || k.ctrl || k.alt) return;
    k.handled = true;
    EditCurrent();
  };

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx, &Msg1});
    if (!DialogUserLoggedIn()) {
      Close();
      return;
    }
    const bool arabic = SessionIsRTL();
    G_->addColumn("TransTimeStr", ui::BiStr("الوقت", "Time"), 70);
    G_->addColumn(arabic ? "TransTypeA" : "TransTypeE", ui::BiStr("السند", "Voucher"), 160);
    G_->addColumn("Trans_id", ui::BiStr("المسلسل", "Serial"), 70);
    G_->addColumn("Cust_name", ui::BiStr("اسم المريض", "Patient name"), 180);
    G_->addColumn(arabic ? "FileTypeA" : "FileTypeE", ui::BiStr("نوع الملف", "File type"), 100);
    G_->addColumn("File_id", ui::BiStr("رقم الملف", "File no."), 80);
    G_->addColumn("Debits", ui::BiStr("مدين", "Debits"), 90);
    G_->addColumn("Credits", ui::BiStr("دائن", "Credits"), 90);
    ShowDay(TodayIntDate());
  };
  OnActivate = [this] { Reactivated(); };
}

TDailyTrans::~TDailyTrans() {
  // The grid holds a plain pointer to the dataset, and db_ is destroyed right after this body, so
  // the link is cut first.
  if (G_) G_->setDataSource(nullptr);
}

// Builds the new dataset aside and hands it to the grid and db_ only after both queries have
// succeeded. A failure before that leaves the previous dataset in place and is shown as a message
// instead of reaching the caller.
void TDailyTrans::ShowDay(int day) {
  day_ = day;
  Tx11AdoConnection* conn = SessionConn();
  try {
    if (!conn || !conn->Db())
      throw std::runtime_error(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
    auto ds = std::make_unique<db::Dataset>(conn->Db());
    ds->Name = "db";
    ds->ReadOnly = true;
    ds->setCommandText(Msg1.GetStrE(1));
    ds->setParams({day});
    ds->AddCalcField("TransTimeStr", db::FieldType::Text, 10);
    // Trans_time is a number, so the grid shows this text field in its place; a voucher without a
    // time gets an empty cell.
    ds->OnCalcFields = [](db::Dataset& d) {
      const db::Field& t = d.FieldByName("Trans_time");
      d.FieldByName("TransTimeStr").setAsString(t.IsNull() ? std::string() : IntTimeToStr(FieldInt(t), false));
    };
    ds->AfterScroll = [this](db::Dataset&) { scrolled(); };
    ds->Open();
    for (const char* money : {"Debits", "Credits"})
      ds->FieldByName(money).OnGetText = [](const db::Field& f) {
        return f.IsNull() ? std::string() : report::FormatNumber(f.AsCurrency().raw(), "#,##0.00");
      };
    // The totals leave out deleted vouchers, which the grid and the record count still include, so
    // they can be lower than the sum of the visible rows. COALESCE gives 0 on a day without
    // vouchers, where SUM is null.
    const auto sums = conn->Db()->query(
        "SELECT COALESCE(SUM(Debits), 0), COALESCE(SUM(Credits), 0) FROM Vouchers WHERE (Trans_date = ?) AND "
        "(Deleted = 0)",
        {day});
    if (!sums.ok) throw std::runtime_error(sums.error);
    // The grid must move to the new dataset before db_ takes it over, because that assignment
    // destroys the old one the grid was pointing to.
    G_->setDataSource(ds.get());
    db_ = std::move(ds);
    const std::string date = " " + dayText(day) + " ";
    LDate_->Caption = ui::BiStr(date, date);
    auto money = [](const db::Value& v) {
      const std::string t = " " + report::FormatNumber(v.AsCurrency().raw(), "#,##0.00");
      return ui::BiStr(t, t);
    };
    LDebits_->Caption = money(sums.rows[0][0]);
    LCredits_->Caption = money(sums.rows[0][1]);
    const std::string count = " " + Fx.GetItem(1) + " " + std::to_string(db_->RecordCount());
    LCount_->Caption = ui::BiStr(count, count);
    // An AfterScroll raised while the dataset was opening would have seen the old db_, so the
    // Delete button is set again now that db_ is the new one.
    scrolled();
  } catch (const std::exception& e) {
    ShowFailure(this, e);
  }
}

void TDailyTrans::scrolled() { btnDel_->Enabled = DeleteEnabled(); }

bool TDailyTrans::DeleteEnabled() const {
  return db_ && db_->Active() && !db_->IsEmpty() && FieldInt(db_->FieldByName("Deleted")) == 0;
}

void TDailyTrans::stepDay(int days) {
  // The day stays Gregorian whatever calendar the dates are shown in.
  const TDateTime t = IntToDate(day_);
  if (t == 0) return;
  // Stepping goes through a real date, so the day after 20240131 is 20240201 and not 20240132.
  ShowDay(DateToInt(AddDays(days, t)));
}

void TDailyTrans::PriorDay() { stepDay(-1); }
void TDailyTrans::NextDay() { stepDay(1); }

void TDailyTrans::PickDay() {
  ui::Form* self = this;
  ShowCalendar(
      [self](TTUniFormCalendar& cal, int result) {
        // The day changes only after an OK with a date chosen, and only while the journal is still
        // open.
        if (result != ui::mrOk || cal.SelDate == 0) return;
        if (auto* j = dynamic_cast<TDailyTrans*>(self); j && !j->closed()) j->ShowDay(cal.SelDate);
      },
      false, 0);
}

void TDailyTrans::Print() { CallPrint("PrintDailyVouchers", {day_}); }

void TDailyTrans::AddDeposit() {
  // Starting a voucher needs the Add right here and the Open right inside the opener; with only
  // one of them no editor appears.
  if (HasPermission("Voucher_Deposit", "Add")) OpenVoucherDeposit(0);
}

void TDailyTrans::AddDraw() {
  if (HasPermission("Voucher_Draw", "Add")) OpenVoucherDraw(0);
}

void TDailyTrans::EditCurrent() {
  if (!db_ || !db_->Active() || db_->IsEmpty()) return;
  const int type = FieldInt(db_->FieldByName("Trans_type"));
  const int id = FieldInt(db_->FieldByName("Trans_id"));
  // Only deposits and draws have an editor here, so a double click on a voucher of another type
  // does nothing.
  if (type == 3 && HasPermission("Voucher_Deposit", "Edit")) OpenVoucherDeposit(id);
  if (type == 4 && HasPermission("Voucher_Draw", "Edit")) OpenVoucherDraw(id);
}

void TDailyTrans::DeleteCurrent() {
  if (!DeleteEnabled()) return;
  // Copied before the question is asked, so the answer applies to the voucher named in it even if
  // the cursor has moved since.
  const int type = FieldInt(db_->FieldByName("Trans_type"));
  const int id = FieldInt(db_->FieldByName("Trans_id"));
  if (const char* key = deleteKey(type); key && !HasPermission(key, "Delete")) return;
  const std::string kind = db_->FieldByName(SessionIsRTL() ? "TransTypeA" : "TransTypeE").AsString();
  const std::string text = Fx.GetItem(2) + " " + kind + " " + std::to_string(id);
  ui::Form* self = this;
  // Remembered for comparison with the user at the time of the answer: if someone else is logged
  // in on the session by then, a yes is ignored.
  const int asker = SessionUserId();
  ui::Confirm(text, [self, type, id, asker](int answer) {
    if (answer != ui::mrYes || SessionUserId() != asker) return;
    if (auto* j = dynamic_cast<TDailyTrans*>(self); j && !j->closed()) j->deleteConfirmed(type, id);
  });
}

void TDailyTrans::deleteConfirmed(int type, int id) {
  // Asked again because the rights may have changed while the question was open.
  if (const char* key = deleteKey(type); key && !HasPermission(key, "Delete")) return;
  TUniMainModule* m = UniMainModule();
  if (!m || !m->CashAdm) return;
  if (!m->CashAdm->DeleteVoucher(type, id, SessionIsRTL())) {
    ShowErrorMsg(this, m->CashAdm->ErrorMsg);
    return;
  }
  // The day's query does not filter on Deleted, so a voucher that is only marked as deleted is
  // still there for locate to find. If its row is gone, the cursor goes to the first one.
  ShowDay(day_);
  locate(type, id);
}

// The cursor is the result the callers use: it stays on the matching row, or returns to the first
// when none matches. Type and number are compared together, as the pair identifies a voucher.
bool TDailyTrans::locate(int type, int id) {
  if (!db_ || !db_->Active()) return false;
  for (db_->First(); !db_->Eof(); db_->Next())
    if (FieldInt(db_->FieldByName("Trans_type")) == type && FieldInt(db_->FieldByName("Trans_id")) == id) return true;
  db_->First();
  return false;
}

void TDailyTrans::Reactivated() {
  if (!db_ || !db_->Active()) return;
  // The selection is read before ShowDay replaces the dataset. The -1 and 0 only fill in for an
  // empty day and are not looked up.
  const bool any = !db_->IsEmpty();
  const int type = any ? FieldInt(db_->FieldByName("Trans_type")) : -1;
  const int id = any ? FieldInt(db_->FieldByName("Trans_id")) : 0;
  ShowDay(day_);
  if (any) locate(type, id);
}

void OpenDailyTrans() {
  if (!HasPermission("Daily_Trans", "Open")) return;
  TDailyTrans& j = ui::FormInstance<TDailyTrans>();
  // OnCreate closes the form when no user is logged in, and a form closed that way must not be
  // shown.
  if (j.closed()) return;
  j.Show();
  j.BringToFront();
}
