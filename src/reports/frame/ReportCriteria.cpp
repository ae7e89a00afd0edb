/*
 * Turns what a person ticks, types or picks on a report screen into SQL conditions with bound
 * values and into report variables. Constructors place the controls and wire their events,
 * Defaults fills them, Validate refuses incomplete input, and Condition and Publish then read the
 * controls again. The controls themselves hold the state, so Condition relies on Validate having
 * passed on the same texts. Pickers and the calendar answer through callbacks, which first test
 * that their question still stands. Parties keep a hidden number beside the visible code, and only
 * that number reaches the query.
 */
#include "reports/frame/ReportCriteria.h"

#include <charconv>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/CalendarForm.h"
#include "frame/dialogs/DateBox.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/MissingDay.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/Messages.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/report/Report.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportPickers.h"
#include "reports/frame/ReportScreen.h"
#include "foundation/routines/DatabaseReadError.h"

namespace {

constexpr int kCaptionWidth = 170;

// True for an empty text as well, since nothing is found there either.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// A whole number a 32-bit key holds (0 is a key: the general vendor, the cash customer),
// or -1 when the text is none.
int keyOf(const std::string& text) {
  // Only spaces are trimmed, and the rest must be digits to the last character: " 12 " gives 12,
  // while "1,3" stops at the comma and gives -1. "-5" parses but is negative, and 99999999999 does
  // not fit an int, so both give -1 too.
  const auto b = text.find_first_not_of(' ');
  const auto e = text.find_last_not_of(' ');
  if (b == std::string::npos) return -1;
  int value = 0;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last && value >= 0 ? value : -1;
}

// Null when there is no session connection or it is not connected; each caller tests for that
// before it queries.
db::Connection* sessionDb() {
  Tx11AdoConnection* c = SessionConn();
  return c && c->Connected() ? c->Db() : nullptr;
}

// The Arabic or English column of a row, by the session's language; "" when there is none.
std::string nameOf(const std::string& sql, int key) {
  // The query must select the Arabic name first and the English one second, with one "?" for the
  // key. No connection, a negative key, a failed read and a missing row all give "", so a name box
  // simply goes empty.
  db::Connection* conn = sessionDb();
  if (!conn || key < 0) return {};
  const db::QueryResult r = conn->query(sql, {key});
  if (!r.ok || r.rows.empty()) return {};
  return r.rows[0][SessionIsRTL() ? 0 : 1].AsString();
}

ui::CheckBox& addCheck(TReportScreen& s, const std::string& name, ui::Component& row, const ui::BiStr& caption) {
  auto& c = s.add<ui::CheckBox>(name, &row);
  c.Caption = caption;
  c.TextFont.bold = true;
  c.Width = kCaptionWidth;
  return c;
}

ui::Button& addDots(TReportScreen& s, const std::string& name, ui::Component& row) {
  auto& b = s.add<ui::Button>(name, &row);
  b.Caption = ui::BiStr("...");
  b.Width = 30;
  b.Picks = true;
  return b;
}

ui::Edit& addEdit(TReportScreen& s, const std::string& name, ui::Component& row, int width) {
  auto& e = s.add<ui::Edit>(name, &row);
  e.Width = width;
  return e;
}

}  // namespace

// Assigning OnKeyDown replaces the handler the edit had, so when two criteria name the same edit,
// the one set up last answers Space. The closure lives as long as the edit keeps it, so whatever
// it captures must live that long too.
void SpaceOpensPicker(ui::Edit& edit, std::function<void()> open) {
  edit.Keys.push_back(" ");
  edit.OnKeyDown = [open = std::move(open)](ui::KeyEvent& key) {
    if (key.key != " " || key.shift || key.ctrl || key.alt) return;
    key.handled = true;
    open();
  };
}

// ---- stores ------------------------------------------------------------------------------

TStoreCriterion::TStoreCriterion(TReportScreen& screen, TStoreDecl decl) : TCriterion(screen), decl_(std::move(decl)) {
  ui::Panel& row = screen.CriteriaRow("pnl" + decl_.Edit);
  // The box is created even when it is hidden, because the other methods ask Check->Checked
  // without looking at Optional. The label below then carries the caption in its place.
  Check = &addCheck(screen, decl_.Check, row, decl_.Caption);
  Check->Visible = decl_.Optional;
  if (!decl_.Optional) {
    auto& caption = screen.add<ui::Label>("lbl" + decl_.Edit, &row);
    caption.Caption = ui::BiStr("رقم المستودع", "Store no.");
    caption.TextFont.bold = true;
    caption.Width = kCaptionWidth;
  }
  Edit = &addEdit(screen, decl_.Edit, row, 110);
  Edit->Filter = ui::KeyFilter::NumberList;
  Edit->OnChange = [this] { showName(); };
  Button = &addDots(screen, decl_.Button, row);
  Button->OnClick = [this] { openPicker(); };
  if (decl_.SpaceOpens) SpaceOpensPicker(*Edit, [this] { openPicker(); });
  Name = &addEdit(screen, decl_.Name, row, 230);
  Name->ReadOnly = true;
}

void TStoreCriterion::openPicker() {
  if (!Check->Checked) return;
  // Taken before the picker opens, as the answer comes through a callback. Asked must stay the
  // first test in there: nothing of this object may be touched once the question no longer stands.
  const TReportAsk ask = screen_.Ask();
  OpenReportPicker(TReportPicker::Store, [this, ask](const TPickedRow& row) {
    if (!TReportScreen::Asked(ask)) return;
    Edit->Text = row.Key;
    showName();
    Edit->SetFocus();
  });
}

void TStoreCriterion::Defaults() {
  Check->Checked = true;
  const TUniMainModule* m = UniMainModule();
  // A store number of 0 or less, or no module at all, leaves the edit empty. The box is ticked all
  // the same, so OK is refused until a store is typed or picked.
  Edit->Text = m && m->CurStore_id > 0 ? std::to_string(m->CurStore_id) : std::string();
  showName();
}

void TStoreCriterion::showName() {
  // Only a single number names a store; a list shows no name.
  Name->Text = nameOf("Select Store_name, Store_nameE From Stores Where Store_id = ?", keyOf(Edit->Text));
}

void TStoreCriterion::Validate() {
  // A required store has no visible box to clear, so this catches one cleared by code; otherwise
  // the run would go on without a store condition.
  if (!decl_.Optional && !Check->Checked) screen_.Refuse(decl_.Message);
  if (Check->Checked && blank(Edit->Text)) screen_.Refuse(decl_.Message);
}

BoundCriteria TStoreCriterion::Condition() const {
  if (!Check->Checked) return {};
  return decl_.List == TNumberList::Ranges ? NumberListCriteriaBound(Edit->Text, decl_.Column)
                                           : InListCriteriaBound(Edit->Text, decl_.Column);
}

void TStoreCriterion::Publish(report::Report& Report) const {
  // When the store is not shown, both variables are still set, to empty texts, so the template
  // finds them in every run.
  const bool shown = Check->Checked || decl_.PublishUnticked;
  Report.setTextVariable("StoreID", shown ? Edit->Text : std::string());
  Report.setTextVariable("StoreName", shown ? Name->Text : std::string());
}

// ---- document numbers --------------------------------------------------------------------

TNumbersCriterion::TNumbersCriterion(TReportScreen& screen, TNumbersDecl decl)
    : TCriterion(screen), decl_(std::move(decl)) {
  ui::Panel& row = screen.CriteriaRow("pnl" + decl_.Edit);
  Check = &addCheck(screen, decl_.Check, row, decl_.Caption);
  Edit = &addEdit(screen, decl_.Edit, row, 280);
  Edit->Filter = ui::KeyFilter::NumberList;
}

void TNumbersCriterion::Validate() {
  // Only a ticked box asks for numbers; a text left behind an unticked one is neither checked nor
  // used.
  if (Check->Checked && blank(Edit->Text)) screen_.Refuse(decl_.Message);
}

BoundCriteria TNumbersCriterion::Condition() const {
  if (!Check->Checked) return {};
  return decl_.List == TNumberList::Ranges ? NumberListCriteriaBound(Edit->Text, decl_.Column)
                                           : InListCriteriaBound(Edit->Text, decl_.Column);
}

// ---- date range --------------------------------------------------------------------------

namespace {

// A date box's text as the session types dates, as the Gregorian day documents are stored
// under; 0 when it is empty or no real day.
int gregorianOf(const std::string& text) { return blank(text) ? 0 : SessionDateValue(text); }

}  // namespace

TDateRangeCriterion::TDateRangeCriterion(TReportScreen& screen, TDateRangeDecl decl)
    : TCriterion(screen), decl_(std::move(decl)) {
  ui::Panel& row = screen.CriteriaRow("pnl" + decl_.From);
  // The check box is hidden further down for such a screen and its caption goes with it, so a
  // label shows the same words.
  if (decl_.Always) {
    auto& caption = screen.add<ui::Label>("lbl" + decl_.Check, &row);
    caption.Caption = decl_.Caption;
    caption.TextFont.bold = true;
    caption.Width = kCaptionWidth;
  }
  Check = &addCheck(screen, decl_.Check, row, decl_.Caption);
  // Builds one end of the range: label, edit and button. The parameter e is a reference to the
  // member being filled and is gone when the lambda returns, so the handlers keep target, a copy
  // of the pointer.
  auto side = [&](const std::string& label, const ui::BiStr& caption, const std::string& edit,
                  const std::string& button, ui::Edit*& e, ui::Button*& b) {
    auto& l = screen.add<ui::Label>(label, &row);
    l.Caption = caption;
    l.TextFont.bold = true;
    e = &addEdit(screen, edit, row, 100);
    BindDateBox(*e, {}, {.RefuseOnLeave = false, .SideButton = false});
    b = &addDots(screen, button, row);
    ui::Edit* target = e;
    b->OnClick = [this, target] { pick(target); };
    e->OnButtonClick = [this, target] { pick(target); };
  };
  side("lbl" + decl_.From, ui::BiStr("من", "From"), decl_.From, decl_.PickFrom, From, PickFrom);
  side("lbl" + decl_.To, ui::BiStr("إلى", "To"), decl_.To, decl_.PickTo, To, PickTo);
  if (decl_.Always) {
    Check->Visible = false;
    Check->Checked = true;
  }
}

void PickDateInto(TReportScreen& screen, ui::Edit& edit) {
  // The edit is captured as a pointer and may only be used after Asked has confirmed the question,
  // since the calendar's answer can come when the screen is no longer there.
  const TReportAsk ask = screen.Ask();
  ui::Edit* target = &edit;
  ShowCalendar(
      [ask, target](TTUniFormCalendar& calendar, int result) {
        if (result != ui::mrOk || !TReportScreen::Asked(ask)) return;
        // The day in the calendar the picker shows at closing.
        int date = calendar.SelDate;
        // SelDate may be held in the other calendar than the one on show. It is converted only
        // when the two differ, so the text is written in the calendar the person was looking at. A
        // result of 0 leaves the edit as it was.
        if (calendar.Hijri != IsHijriDateInt(date)) date = ConvertCalendarInt(date);
        if (date == 0) return;
        target->Text = FormatDateText(date);
        target->SetFocus();
      },
      false, 0);
}

void TDateRangeCriterion::pick(ui::Edit* edit) { PickDateInto(screen_, *edit); }

bool TDateRangeCriterion::Active() const { return decl_.Always || Check->Checked; }
// With OneDate, an empty end borrows the other one: only 17 February 2024 in To makes both ends
// 20240217, a range of one day. Without OneDate the empty end stays 0, which Validate refuses. A
// text that is no real day also gives 0 and is not replaced by the other end.
int TDateRangeCriterion::FromDate() const {
  if (!Active()) return 0;
  if (decl_.OneDate && blank(From->Text)) return gregorianOf(To->Text);
  return gregorianOf(From->Text);
}
// The mirror of FromDate. With both edits empty the borrowed text is empty too, so both ends are
// 0.
int TDateRangeCriterion::ToDate() const {
  if (!Active()) return 0;
  if (decl_.OneDate && blank(To->Text)) return gregorianOf(From->Text);
  return gregorianOf(To->Text);
}

// The order of the tests decides which message appears. A day that does not exist is reported
// first, with its own text and the box it stands in. The test for 0 must come before the reversed
// range: with 20240201 and an empty end, 20240201 > 0 would otherwise be reported as a period that
// starts after it ends.
void TDateRangeCriterion::Validate() {
  if (!Active()) return;
  for (ui::Edit* box : {From, To})
    if (!MissingDay(box->Text).empty()) RaiseError(BadDateBoxText(box->Text), &screen_, box);
  if (FromDate() == 0 || ToDate() == 0)
    screen_.Refuse(decl_.Message, "من فضلك أدخل التاريخ أو مجال الفترة.", "Please enter date or date range.");
  RefuseReversedRange(screen_, FromDate(), ToDate());
}

// Equal ends pass, so a period may be a single day.
void RefuseReversedRange(TReportScreen& screen, int from, int to) {
  if (from > to) RaiseError(LangText("تاريخ بداية الفترة بعد تاريخ نهايتها.", "The period starts after it ends."), &screen);
}

std::string TDateRangeCriterion::RangeText() const {
  return Active() ? DateRangeText(FromDate(), ToDate()) : std::string();
}

std::string DateRangeText(int from, int to) {
  // Each date is kept left to right inside the Arabic line, so the line reads from its start.
  const std::string a = SessionDateText(from), b = SessionDateText(to);
  // U+2066 opens a left-to-right isolate and U+2069 closes it. The two must stay paired around
  // each date, or the isolate runs on over the words that follow.
  return LangText("من \u2066" + a + "\u2069 إلى \u2066" + b + "\u2069", "from " + a + " to " + b);
}

BoundCriteria TDateRangeCriterion::Condition() const {
  if (!Active()) return {};
  // Between includes both ends: 20240201 and 20240217 list the documents of those two days as
  // well. The values must stay in this order, as the marks are filled from left to right.
  return BoundCriteria{decl_.Column + " Between ? And ?", {FromDate(), ToDate()}};
}

// The texts are written from the parsed days and not copied from the edits, so with OneDate and
// one end filled the report shows that day for both.
void TDateRangeCriterion::Publish(report::Report& Report) const {
  Report.setTextVariable("DateFrom", Active() ? SessionDateText(FromDate()) : std::string());
  Report.setTextVariable("DateTo", Active() ? SessionDateText(ToDate()) : std::string());
}

// ---- a vendor or a customer --------------------------------------------------------------

namespace {

// What differs between vendors and customers. Each query takes the party's number as its single
// "?". tableOf fills the members by position, so their order here and the order in its lists must
// change together.
struct PartyTable {
  const char* count;
  const char* names;
  TReportPicker picker;
  const char* codes;  // the code twice (read as a name in either language)
};

PartyTable tableOf(TPartyKind kind) {
  if (kind == TPartyKind::Customer)
    return {"Select Count(*) From Customers Where Cust_id = ?",
            "Select Cust_name, Cust_nameE From Customers Where Cust_id = ?", TReportPicker::Customer,
            "Select Cust_Code, Cust_Code From Customers Where Cust_id = ?"};
  return {"Select Count(*) From Vendors Where Vendor_id = ?",
          "Select Vendor_name, Vendor_nameE From Vendors Where Vendor_id = ?", TReportPicker::Vendor,
          "Select Vendor_Code, Vendor_Code From Vendors Where Vendor_id = ?"};
}

// The number of the party a typed code belongs to, "" when none does.
std::string idOfCode(TPartyKind kind, const std::string& code) {
  // A failed read looks the same as an unknown code: both give "". When several parties share a
  // code, the first row returned is taken.
  db::Connection* conn = sessionDb();
  if (!conn) return {};
  const char* sql = kind == TPartyKind::Customer ? "Select Cust_id From Customers Where Cust_Code = ?"
                                                 : "Select Vendor_id From Vendors Where Vendor_Code = ?";
  const db::QueryResult r = conn->query(sql, {code});
  return r.ok && !r.rows.empty() ? r.rows[0][0].AsString() : std::string();
}

// The code a picked row is known by: the picker's, else the table's.
std::string codeOf(TPartyKind kind, const TPickedRow& row) {
  // The codes query selects the same column twice, so nameOf gives the code whichever language the
  // session uses.
  return row.Code.empty() ? nameOf(tableOf(kind).codes, keyOf(row.Key)) : row.Code;
}

}  // namespace

TPartyCriterion::TPartyCriterion(TReportScreen& screen, TPartyDecl decl) : TCriterion(screen), decl_(std::move(decl)) {
  ui::Panel& row = screen.CriteriaRow("pnl" + decl_.Code);
  if (decl_.Always) {
    auto& caption = screen.add<ui::Label>("lbl" + decl_.Code, &row);
    caption.Caption = decl_.Caption;
    caption.TextFont.bold = true;
    caption.Width = kCaptionWidth;
  }
  Check = &addCheck(screen, decl_.Check, row, decl_.Caption);
  Code = &addEdit(screen, decl_.Code, row, 70);
  Code->MaxLength = 4;
  Code->Filter = ui::KeyFilter::NumberList;
  Code->OnChange = [this] {
    // Emptying the code clears the number in either mode. With TypedCodeChooses each change looks
    // the code up again; a code nobody has gives an empty number, which Validate refuses.
    if (!blank(Code->Text) && !decl_.TypedCodeChooses) return;
    Id->Text = blank(Code->Text) ? std::string() : idOfCode(decl_.Kind, Code->Text);
    showName();
  };
  Button = &addDots(screen, decl_.Button, row);
  Button->OnClick = [this] { openPicker(); };
  Name = &addEdit(screen, decl_.Name, row, 270);
  Name->ReadOnly = true;
  Id = &addEdit(screen, decl_.Id, row, 50);
  Id->Visible = false;
  Id->OnChange = [this] { showName(); };
  // The names are looked up now, so only edits already on the screen are found: this criterion's
  // own and those of criteria declared before it. A name not found is skipped, which lets the
  // default list serve screens that lack some of these edits.
  for (const std::string& name : decl_.SpaceOpens) {
    auto* edit = dynamic_cast<ui::Edit*>(screen.findComponent(name));
    if (!edit) continue;
    SpaceOpensPicker(*edit, [this] { openPicker(); });
  }
  if (decl_.Always) {
    Check->Visible = false;
    Check->Checked = true;
  }
}

void TPartyCriterion::openPicker() {
  if (!Check->Checked) return;
  const TReportAsk ask = screen_.Ask();
  OpenReportPicker(tableOf(decl_.Kind).picker, [this, ask](const TPickedRow& row) {
    // A row whose key is no whole number from 0 up is dropped, and the earlier choice stays.
    if (!TReportScreen::Asked(ask) || keyOf(row.Key) < 0) return;
    Choose(keyOf(row.Key), codeOf(decl_.Kind, row));
  });
}

// The number is what Validate and Condition go by; the code is there to be read. A caller must
// therefore pass the two of the same party.
void TPartyCriterion::Choose(int id, const std::string& code) {
  Id->Text = std::to_string(id);
  Code->Text = code;
  showName();
}

void TPartyCriterion::showName() { Name->Text = nameOf(tableOf(decl_.Kind).names, keyOf(Id->Text)); }

void TPartyCriterion::Validate() {
  if (!Check->Checked) return;
  const int id = keyOf(Id->Text);
  db::Connection* conn = sessionDb();
  // Refuse ends the event and does not come back, so conn is not null in the query below. The
  // number 0 passes this test because it is a valid key.
  if (id < 0 || !conn) screen_.Refuse(decl_.Message);
  const db::QueryResult r = conn->query(tableOf(decl_.Kind).count, {id});
  // A count that fails is no proof the party exists.
  if (!r.ok) RaiseDatabaseReadError(r.error, {}, &screen_);
  // A number without a row is refused here, for instance a party deleted after it was picked,
  // instead of printing an empty report.
  if (r.scalar().AsInteger() == 0) screen_.Refuse(decl_.Message);
}

BoundCriteria TPartyCriterion::Condition() const {
  if (!Check->Checked) return {};
  // Needs a Validate that passed: with an empty number keyOf would bind -1.
  return BoundCriteria{decl_.Column + " = ?", {keyOf(Id->Text)}};
}

// ---- several vendors or customers -------------------------------------------------------

namespace {

// "a" + "," + "b", without a comma after an empty text or a range left open ("5-").
void appendToList(std::string& list, const std::string& item) {
  // "12" and "15" give "12,15"; after an open range, "5-" and "9" give "5-9".
  if (!list.empty() && list.back() != '-') list += ",";
  list += item;
}

}  // namespace

TPartyListCriterion::TPartyListCriterion(TReportScreen& screen, TPartyListDecl decl)
    : TCriterion(screen), decl_(std::move(decl)) {
  ui::Panel& row = screen.CriteriaRow("pnl" + decl_.Code);
  Check = &addCheck(screen, decl_.Check, row, decl_.Caption);
  Code = &addEdit(screen, decl_.Code, row, 280);
  // Without this handler, emptying the codes leaves the hidden numbers as they are, and they still
  // count in the condition.
  if (decl_.EmptyCodeForgets)
    Code->OnChange = [this] {
      if (blank(Code->Text)) Id->Text.clear();
    };
  Button = &addDots(screen, decl_.Button, row);
  Button->OnClick = [this] { openPicker(); };
  // Name stays null on a screen that declares none, so any use of it needs the test that showName
  // makes.
  if (!decl_.Name.empty()) {
    Name = &addEdit(screen, decl_.Name, row, 200);
    Name->ReadOnly = true;
  }
  Id = &addEdit(screen, decl_.Id, row, 50);
  Id->Visible = false;
  Id->OnChange = [this] { showName(); };
  Code->Keys.push_back(" ");
  Code->OnKeyDown = [this](ui::KeyEvent& key) {
    if (key.key != " " || key.shift || key.ctrl || key.alt) return;
    key.handled = true;
    openPicker();
  };
}

void TPartyListCriterion::openPicker() {
  if (!Check->Checked) return;
  const TReportAsk ask = screen_.Ask();
  OpenReportPicker(tableOf(decl_.Kind).picker, [this, ask](const TPickedRow& row) {
    if (!TReportScreen::Asked(ask) || keyOf(row.Key) < 0) return;
    Add(keyOf(row.Key), codeOf(decl_.Kind, row));
  });
}

void TPartyListCriterion::showName() {
  // keyOf reads only a single number: "12" shows that party's name, while "12,15" gives -1 and so
  // an empty name.
  if (Name) Name->Text = nameOf(tableOf(decl_.Kind).names, keyOf(Id->Text));
}

void TPartyListCriterion::Add(int id, const std::string& code) {
  // Both new texts are built before either edit is set, so a change handler run by the first
  // assignment cannot alter what the second one gets. There is no test for duplicates: a party
  // picked twice stands in both lists twice.
  std::string ids = Id->Text, codes = Code->Text;
  appendToList(ids, std::to_string(id));
  appendToList(codes, code);
  Id->Text = ids;
  Code->Text = codes;
}

void TPartyListCriterion::Validate() {
  // The hidden numbers are tested and not the visible codes, so codes that were only typed do not
  // count as a choice.
  if (Check->Checked && blank(Id->Text)) screen_.Refuse(decl_.Message);
}

BoundCriteria TPartyListCriterion::Condition() const {
  if (!Check->Checked) return {};
  return NumberListCriteriaBound(Id->Text, decl_.Column);
}

// ---- a typed text ------------------------------------------------------------------------

TTextCriterion::TTextCriterion(TReportScreen& screen, TTextDecl decl) : TCriterion(screen), decl_(std::move(decl)) {
  ui::Panel& row = screen.CriteriaRow("pnl" + decl_.Edit);
  Check = &addCheck(screen, decl_.Check, row, decl_.Caption);
  Edit = &addEdit(screen, decl_.Edit, row, 280);
  Edit->MaxLength = decl_.MaxLength;
}

void TTextCriterion::Validate() {
  if (Check->Checked && blank(Edit->Text)) screen_.Refuse(decl_.Message);
}

BoundCriteria TTextCriterion::Condition() const {
  if (!Check->Checked) return {};
  // An exact match binds the text untouched; "*" and "%" are plain characters here.
  if (decl_.Match == TTextMatch::Equal) return BoundCriteria{decl_.Column + " = ?", {Edit->Text}};
  // What the user typed matches itself; only "*" is a wildcard.
  std::string pattern;
  // Builds the Like pattern one character at a time: "a_b*" becomes "a\_b%", where the underscore
  // matches only itself and the star matches any text. The backslash must be escaped too, or a
  // typed one would take away the meaning of the character after it.
  for (char ch : Edit->Text) {
    if (ch == '\\' || ch == '%' || ch == '_') pattern += '\\';
    pattern += ch == '*' ? '%' : ch;
  }
  // The escape character named here must be the one the loop puts in. Both sides are lowered, so
  // case does not matter.
  return BoundCriteria{"Lower(" + decl_.Column + ") Like Lower(?) Escape '\\'", {pattern}};
}

// ---- record status -----------------------------------------------------------------------

TStatusCriterion::TStatusCriterion(TReportScreen& screen, TStatusDecl decl) : TCriterion(screen), decl_(std::move(decl)) {
  ui::Panel& row = screen.CriteriaRow("pnl" + decl_.Combo);
  auto& caption = screen.add<ui::Label>("lbl" + decl_.Combo, &row);
  caption.Caption = decl_.Caption;
  caption.TextFont.bold = true;
  caption.Width = kCaptionWidth;
  Combo = &screen.add<ui::ComboBox>(decl_.Combo, &row);
  Combo->Width = 200;
}

void TStatusCriterion::Defaults() {
  // Cleared first, so that a second call does not double the entries. Their order is fixed:
  // Condition knows them only by position, 1 for deleted and 2 for undeleted, and the start at 0
  // lists all records.
  Combo->clear();
  for (int id : {decl_.All, decl_.Deleted, decl_.Undeleted}) Combo->addItem(screen_.Message(id));
  Combo->ItemIndex = 0;
}

BoundCriteria TStatusCriterion::Condition() const {
  // Any value other than 0 counts as deleted. A position that is neither 1 nor 2 adds no
  // condition.
  if (Combo->ItemIndex == 1) return BoundCriteria{decl_.Column + "<>0", {}};
  if (Combo->ItemIndex == 2) return BoundCriteria{decl_.Column + "=0", {}};
  return {};
}

// ---- one entry of a code list -------------------------------------------------------------

TLookupCriterion::TLookupCriterion(TReportScreen& screen, TLookupDecl decl) : TCriterion(screen), decl_(std::move(decl)) {
  ui::Panel& row = screen.CriteriaRow("pnl" + decl_.Combo);
  auto& caption = screen.add<ui::Label>("lbl" + decl_.Combo, &row);
  caption.Caption = decl_.Caption;
  caption.TextFont.bold = true;
  caption.Width = kCaptionWidth;
  Combo = &screen.add<ui::ComboBox>(decl_.Combo, &row);
  Combo->Width = 280;
}

void TLookupCriterion::Defaults() {
  Combo->clear();
  db::Connection* conn = sessionDb();
  // Without a connection, or when the read fails, the combo stays empty. An optional criterion
  // then adds no condition, and a required one is refused on OK.
  if (!conn) return;
  const db::QueryResult r = conn->query(decl_.Sql, {});
  if (!r.ok) return;
  // The number is used twice, in the text shown and as the entry's key: a row with 3 and the
  // English name Cash shows "3: Cash" under the key "3". Validate and Condition read the key, so
  // the wording may change freely.
  for (const auto& row : r.rows)
    Combo->addItem(row[0].AsString() + ": " + row[SessionIsRTL() ? 1 : 2].AsString(), row[0].AsString());
}

void TLookupCriterion::Validate() {
  // An entry with the number 0 is a choice like the others; only a key that is no number counts as
  // nothing chosen.
  if (decl_.Required != 0 && keyOf(Combo->selectedKey()) < 0) screen_.Refuse(decl_.Required);
}

BoundCriteria TLookupCriterion::Condition() const {
  const int key = keyOf(Combo->selectedKey());
  if (key < 0) return {};
  return BoundCriteria{decl_.Column + " = ?", {key}};
}

// ---- check boxes of fixed conditions -----------------------------------------------------

TChoiceCriterion::TChoiceCriterion(TReportScreen& screen, TChoiceDecl decl) : TCriterion(screen), decl_(std::move(decl)) {
  // The row takes its name from the first entry's check box; an empty list has none to offer,
  // hence the fixed name.
  ui::Panel& row = screen.CriteriaRow("pnl" + (decl_.Entries.empty() ? std::string("Choice") : decl_.Entries[0].Check));
  for (const TChoiceEntry& e : decl_.Entries) {
    ui::CheckBox& c = addCheck(screen, e.Check, row, e.Caption);
    c.Width = 0;
    // Checks[i] belongs to Entries[i]. Condition pairs them by index, so each entry must add
    // exactly one box, in order.
    Checks.push_back(&c);
  }
}

BoundCriteria TChoiceCriterion::Condition() const {
  std::string ticked;
  for (std::size_t i = 0; i < Checks.size(); ++i)
    if (Checks[i]->Checked) AddCriteria(decl_.Entries[i].Condition, ticked, false);
  if (ticked.empty()) return BoundCriteria{decl_.WhenNone, {}};
  // The brackets hold the Or together when the screen joins this with other conditions: without
  // them, A And B Or C would list every C whatever A says. They are added only when something is
  // ticked, as an empty pair would be no valid SQL.
  return BoundCriteria{"(" + ticked + ")", {}};
}

// ---- a condition every run holds ------------------------------------------------------

TFixedCriterion::TFixedCriterion(TReportScreen& screen, std::string condition)
    : TCriterion(screen), condition_(std::move(condition)) {}

// ---- the user's own documents ------------------------------------------------------------

TUserCriterion::TUserCriterion(TReportScreen& screen, std::string column)
    : TCriterion(screen), column_(std::move(column)) {}

// The setting and the user number are read at each call and not kept from construction, so a run
// goes by the values of that moment.
BoundCriteria TUserCriterion::Condition() const {
  const TUniMainModule* m = UniMainModule();
  if (!m || !m->SetupData || !m->SetupData->RestrictUser) return {};
  return BoundCriteria{column_ + " = ?", {SessionUserId()}};
}
