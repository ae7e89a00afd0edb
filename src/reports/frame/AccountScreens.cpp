/*
 * Sets up the criteria, messages and statements that the vendor and customer account screens
 * share. Each constructor hands its declaration to TReportScreen, registers its messages and then
 * adds criteria that refer to those messages by number, so the numbers in both places must agree.
 * The party kind picks the table, column and control names. The balance screen leaves the run to
 * its base class, while the ledger screen replaces OpenData to read from a computed month instead
 * of the stored ledger table.
 */
#include "reports/frame/AccountScreens.h"

#include <charconv>
#include <memory>

#include "engines/ledger/MonthLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

bool vendorKind(TPartyKind k) { return k == TPartyKind::Vendor; }

std::string ledgerTable(TPartyKind k) { return vendorKind(k) ? "Vendors_ledger" : "Cust_ledger"; }

// A whole number typed, or 0.
int numberOf(const std::string& text) {
  // Only surrounding spaces are ignored: " 7 " gives 7, while "12a", an empty text or a number too
  // large for an int gives 0. A typed 0 looks the same as a bad entry, which suits the callers
  // because neither a year nor a month may be 0.
  int value = 0;
  const auto b = text.find_first_not_of(' ');
  const auto e = text.find_last_not_of(' ');
  if (b == std::string::npos) return 0;
  const auto [end, ec] = std::from_chars(text.data() + b, text.data() + e + 1, value);
  return ec == std::errc() && end == text.data() + e + 1 ? value : 0;
}

ui::Label& caption(TReportScreen& screen, const std::string& name, ui::Panel& row, const ui::BiStr& text) {
  auto& l = screen.add<ui::Label>(name, &row);
  l.Caption = text;
  l.TextFont.bold = true;
  l.Width = 170;
  return l;
}

// The year and month of a ledger. Ledgers are kept by Gregorian month: a year outside
// 1980-2099 is refused (a Hijri year would open months that do not exist).
class TLedgerMonthCriterion : public TCriterion {
 public:
  // The table name is kept to qualify the columns in Condition, and it must match the name the
  // statement gives its ledger source.
  TLedgerMonthCriterion(TReportScreen& screen, std::string table) : TCriterion(screen), table_(std::move(table)) {
    ui::Panel& row = screen.CriteriaRow("pnlYear_id");
    caption(screen, "lblYear_id", row, {"السنة", "Year"});
    Year = &screen.add<ui::Edit>("Year_id", &row);
    Year->Width = 70;
    Year->MaxLength = 4;
    Year->Filter = ui::KeyFilter::Digits;
    // This label skips the caption helper and its fixed width of 170, as it stands in the middle
    // of the row, after the year.
    auto& m = screen.add<ui::Label>("lblMonth_id", &row);
    m.Caption = {"الشهر", "Month"};
    m.TextFont.bold = true;
    Month = &screen.add<ui::ComboBox>("Month_id", &row);
    Month->Width = 170;
  }
  // Refills the months and goes back to the current one, but keeps a year that is already typed;
  // only an empty, zero or unreadable year is replaced by today's. With no connection or a failed
  // query the month list stays empty.
  void Defaults() override {
    Month->clear();
    Tx11AdoConnection* c = SessionConn();
    if (c && c->Connected()) {
      const db::QueryResult r = c->Db()->query("Select Item_id, Name_a, Name_e From LMonth Order By Item_id", {});
      // The key is the bare month number, which selectKey and MonthNo rely on; the number in front
      // of the name is for display only.
      if (r.ok)
        for (const auto& row : r.rows)
          Month->addItem(row[0].AsString() + ": " + (SessionIsRTL() ? row[1] : row[2]).AsString(), row[0].AsString());
    }
    const int today = TodayIntDate();
    if (numberOf(Year->Text) == 0) Year->Text = std::to_string(IntDateYear(today));
    Month->selectKey(std::to_string(IntDateMonth(today)));
  }
  // Messages 4 and 5 belong to the ledger screen, so a screen that uses this criterion must define
  // both.
  void Validate() override {
    if (MonthNo() < 1 || MonthNo() > 12) screen_.Refuse(4);
    if (YearNo() < 1980 || YearNo() > 2099) screen_.Refuse(5);
  }
  BoundCriteria Condition() const override {
    // The values follow the order of the question marks: March 2024 for vendors gives
    // "(Vendors_ledger.Year_id = ?) And (Vendors_ledger.Month_id = ?)" with 2024 and 3.
    return BoundCriteria{"(" + table_ + ".Year_id = ?) And (" + table_ + ".Month_id = ?)", {YearNo(), MonthNo()}};
  }
  int YearNo() const { return numberOf(Year->Text); }
  int MonthNo() const { return numberOf(Month->selectedKey()); }

  ui::Edit* Year = nullptr;
  ui::ComboBox* Month = nullptr;

 private:
  std::string table_;
};

// Creditors only (what the account is owed) or debtors only; no category lists all.
struct TBalanceSideDecl {};
class TBalanceSideCriterion : public TCriterion {
 public:
  TBalanceSideCriterion(TReportScreen& screen, TBalanceSideDecl) : TCriterion(screen) {
    ui::Panel& row = screen.CriteriaRow("pnlBalance");
    caption(screen, "lblBalance", row, {"نوع الرصيد", "Balance"});
    Combo = &screen.add<ui::ComboBox>("Balance", &row);
    Combo->Width = 200;
  }
  void Defaults() override {
    Combo->clear();
    // The order of these messages fixes the indexes Condition tests: 4 becomes index 0 (no
    // category), 5 index 1 (creditors), 6 index 2 (debtors).
    for (int id : {4, 5, 6}) Combo->addItem(screen_.Message(id));
    Combo->ItemIndex = 0;
  }
  void Validate() override {
    if (Combo->ItemIndex < 0) screen_.Refuse(9);
  }
  BoundCriteria Condition() const override {
    // The side of the balance, not of the movements: an account settled in full is neither.
    if (Combo->ItemIndex == 1) return BoundCriteria{"Credits - Debits > 0", {}};
    if (Combo->ItemIndex == 2) return BoundCriteria{"Debits - Credits > 0", {}};
    return {};
  }

  ui::ComboBox* Combo = nullptr;
};

// Column and message come from the caller because the two screens differ: the ledger qualifies the
// column with its table and refuses with message 6, the balance screen uses the bare column and
// message 7.
TPartyListDecl partyList(const TAccountScreenDecl& d, const std::string& column, int message) {
  const bool vendor = vendorKind(d.Kind);
  return TPartyListDecl{.Kind = d.Kind,
                        .Column = column,
                        .Message = message,
                        .Caption = d.PartyCaption,
                        .Check = "C1",
                        .Code = vendor ? "VendorCode" : "CustCode",
                        .Button = vendor ? "btnPickVendor" : "btnPickCust",
                        .Id = vendor ? "Vendor_id" : "Cust_id",
                        .Name = vendor ? "VendorName" : "CustName"};
}

// Both month arrays are read at month number minus one, so they need twelve names each, in
// calendar order.
const char* const kMonthsE[] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthsA[] = {"يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
                                "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};

}  // namespace

// The base class is initialised before decl_, so it reads decl while it is still whole; only
// afterwards is decl moved into the member.
TAccountLedgerScreen::TAccountLedgerScreen(TAccountScreenDecl decl)
    : TReportScreen({.FormName = decl.FormName,
                     .ScreenKey = decl.ScreenKey,
                     .Title = decl.Title,
                     .Template = decl.Template,
                     .Select = decl.Select + " From " + ledgerTable(decl.Kind) + " " + decl.Join,
                     .OrderBy = decl.OrderBy}),
      decl_(std::move(decl)) {
  // From here on decl_ must be used, since decl has been moved from.
  const bool vendor = vendorKind(decl_.Kind);
  Fx.SetItems({
      {1, "جميع السجلات", "All records"},
      {2, "المتاح التعامل معهم", "Active only"},
      {3, "الغير متاح التعامل معهم", "Non-active only"},
      {4, "رقم الشهر غير صحيح.", "Incorrect month."},
      {5, "رقم السنة غير صحيح.", "incorrect year."},
      {6, vendor ? "رقم المورد غير صحيح." : "رقم العميل غير صحيح.",
       vendor ? "Incorrect vendor number." : "Incorrect Customer number."},
      {7, "من فضلك حدد حالة السجلات.", "Please specify records status."},
  });
  const std::string table = ledgerTable(decl_.Kind);
  auto& month = Criterion<TLedgerMonthCriterion>(table);
  Year_id = month.Year;
  Month_id = month.Month;
  Parties = &Criterion<TPartyListCriterion>(partyList(decl_, table + (vendor ? ".Vendor_id" : ".Cust_id"), 6));
  // The status combo always holds a choice (its first entry at the start).
  Status = &Criterion<TStatusCriterion>(
      TStatusDecl{.Column = vendor ? "Vendors.Is_active" : "Customers.Is_active", .Combo = "Status"});
  // Month 3 with year 2024 prints "March 2024". A month outside 1 to 12 prints the year alone,
  // which keeps the index inside the arrays. The criterion is captured by reference and must live
  // as long as this variable.
  Variable("DateName", [this, &month] {
    const int m = month.MonthNo();
    if (m < 1 || m > 12) return month.Year->Text;
    return std::string(SessionIsRTL() ? kMonthsA[m - 1] : kMonthsE[m - 1]) + " " + month.Year->Text;
  });
}

void TAccountLedgerScreen::OpenData(const BoundCriteria& where) {
  // Every account with history before the month is listed with the row the ledger would
  // open for it, read in the run's one state: nothing is written, so a run never holds
  // the write lock or an account's ledger lock while it reads.
  const bool vendor = vendorKind(decl_.Kind);
  const std::string table = ledgerTable(decl_.Kind);
  const db::Statement month = ledger::MonthAsOpened(table, vendor ? "Vendor_id" : "Cust_id",
                                                    numberOf(Year_id->Text), numberOf(Month_id->selectedKey()));
  // The computed month takes the ledger table's own name as its alias, so the column list, the
  // join and the criteria can go on using names such as Vendors_ledger.Year_id.
  db::Statement run{decl_.Select + " From (" + month.sql + ") " + table + " " + decl_.Join +
                        (where.empty() ? std::string() : " Where " + where.sql) + OrderBy(),
                    month.params};
  // The month's parameters come first because its question marks stand in the From part, ahead of
  // those in the Where part.
  run.params.insert(run.params.end(), where.params.begin(), where.params.end());
  SetLastStatement(run);
  OpenQuery(Setup().Dataset, run.sql, run.params);
}

TAccountBalanceScreen::TAccountBalanceScreen(TAccountScreenDecl decl)
    : TReportScreen({.FormName = decl.FormName,
                     .ScreenKey = decl.ScreenKey,
                     .Title = decl.Title,
                     .Template = decl.Template,
                     .Select = decl.Select,
                     .OrderBy = decl.OrderBy}) {
  const bool vendor = vendorKind(decl.Kind);
  Fx.SetItems({
      {1, "جميع السجلات", "All records"},
      {2, "المتاح التعامل معهم", "Active only"},
      {3, "الغير متاح التعامل معهم", "Non-active only"},
      {4, "بدون تصنيف", "No category"},
      {5, "الدائنون فقط", "Creditors only"},
      {6, "المدينون فقط", "Debitors only"},
      {7, vendor ? "رقم المورد غير صحيح." : "رقم العميل غير صحيح.",
       vendor ? "Incorrect vendor number." : "Incorrect customer number."},
      {8, "من فضلك حدد حالة السجلات.", "Please specify records status."},
      {9, "من فضلك حدد نوع الرصيد.", "Please specify balance type."},
  });
  Parties = &Criterion<TPartyListCriterion>(partyList(decl, vendor ? "Vendor_id" : "Cust_id", 7));
  Status = &Criterion<TStatusCriterion>(TStatusDecl{.Column = "Is_active", .Combo = "Status"});
  // The criterion's type is local to this source, so the screen exposes only its combo box.
  Balance = Criterion<TBalanceSideCriterion>(TBalanceSideDecl{}).Combo;
}
