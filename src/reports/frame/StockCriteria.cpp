/*
 * Puts the stock criteria on a report screen and turns what the user enters into bound conditions.
 * For items and groups, typed and picked values end up in the same edit, whose text Validate and
 * Condition read, while lookups on the session's connection fill the name beside it. Radio choices
 * and the item's unit add no condition; screens read them through Chosen and Read. The unit
 * criterion builds on an existing items criterion: it sits in the same row and wraps that edit's
 * change handler, so the items criterion must be created first.
 */
#include "reports/frame/StockCriteria.h"

#include <charconv>
#include <memory>

#include "engines/stock/Stock.h"
#include "foundation/routines/Messages.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportPickers.h"
#include "reports/frame/ReportScreen.h"
#include "foundation/routines/DatabaseReadError.h"

namespace {

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Strips spaces only, while blank also counts tabs and line ends. For "  12 " the first kept
// position is 2 and the last is 3, so 3 - 2 + 1 = 2 characters remain.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Null when there is no session connection or it is not open; callers test for that and skip their
// lookup.
db::Connection* sessionDb() {
  Tx11AdoConnection* c = SessionConn();
  return c && c->Connected() ? c->Db() : nullptr;
}

// "a" + "," + "b", without a comma after an empty text or an open range ("5-").
void appendToList(std::string& list, const std::string& item) {
  if (!list.empty() && list.back() != '-') list += ",";
  list += item;
}

ui::CheckBox& check(TReportScreen& s, const std::string& name, ui::Panel& row, const ui::BiStr& caption) {
  auto& c = s.add<ui::CheckBox>(name, &row);
  c.Caption = caption;
  c.TextFont.bold = true;
  c.Width = 170;
  return c;
}

ui::Button& dots(TReportScreen& s, const std::string& name, ui::Panel& row) {
  auto& b = s.add<ui::Button>(name, &row);
  b.Caption = ui::BiStr("...");
  b.Width = 30;
  b.Picks = true;
  return b;
}

}  // namespace

// ---- items -------------------------------------------------------------------------------

TItemsCriterion::TItemsCriterion(TReportScreen& screen, TItemsDecl decl) : TCriterion(screen), decl_(std::move(decl)) {
  ui::Panel& row = screen.CriteriaRow("pnl" + decl_.Edit);
  if (decl_.Always) {
    auto& caption = screen.add<ui::Label>("lbl" + decl_.Edit, &row);
    caption.Caption = decl_.Caption;
    caption.TextFont.bold = true;
    caption.Width = 170;
  }
  Check = &check(screen, decl_.Check, row, decl_.Caption);
  // The box still exists when Always is set, hidden and ticked. Validate, Condition, the picker
  // and TItemUnitCriterion::Read all test Checked, so none of them needs a case for Always.
  if (decl_.Always) {
    Check->Visible = false;
    Check->Checked = true;
  }
  Edit = &screen.add<ui::Edit>(decl_.Edit, &row);
  Edit->Width = 160;
  if (decl_.MaxLength > 0) Edit->MaxLength = decl_.MaxLength;
  Edit->OnChange = [this] { typed(); };
  Button = &dots(screen, decl_.Button, row);
  auto open = [this] {
    if (!Check->Checked) return;
    // The ask is taken when the picker opens and tested when the pick arrives. Asked is static and
    // works on the captured copy, so a pick it turns down is dropped before any member is touched.
    const TReportAsk ask = screen_.Ask();
    OpenReportPicker(TReportPicker::Item, [this, ask](const TPickedRow& picked) {
      if (!TReportScreen::Asked(ask) || blank(picked.Key)) return;
      Add(picked.Key);
      Edit->SetFocus();
    });
  };
  Button->OnClick = open;
  SpaceOpensPicker(*Edit, open);
  Name = &screen.add<ui::Edit>(decl_.Name, &row);
  Name->Width = 250;
  Name->ReadOnly = true;
}

// Looks up the whole text as one code, so a list such as "12,15" normally finds nothing and gives
// "". A failed query gives "" as well, which callers can't tell from an unknown code.
std::string TItemsCriterion::SingleItem() const {
  const std::string code = ui::LatinDigits(trimmed(Edit->Text));
  db::Connection* conn = sessionDb();
  if (code.empty() || !conn) return {};
  const db::QueryResult r = conn->query("Select Item_id From Items Where Item_id = ?", {code});
  return r.ok && !r.rows.empty() ? r.rows[0][0].AsString() : std::string();
}

// The name is cleared first, so each early return or failed lookup leaves it blank rather than
// showing the previous item's. Other code relies on this: the unit picker opens only while Name
// has text.
void TItemsCriterion::typed() {
  Name->Text.clear();
  db::Connection* conn = sessionDb();
  const std::string code = ui::LatinDigits(trimmed(Edit->Text));
  if (!conn || code.empty()) return;
  // A barcode typed alone stands for its item.
  if (SingleItem().empty() && code.find_first_of(",-") == std::string::npos) {
    // Reached only when the text is no item code itself and holds no comma or dash, so a real code
    // wins over an equal barcode. Exactly one row is required: a barcode shared by two items
    // leaves the text as typed.
    const db::QueryResult r = conn->query("Select Item_ID From Items_Barcode Where BarCode = ?", {code});
    if (r.ok && r.rows.size() == 1) Edit->Text = r.rows[0][0].AsString();
  }
  // Reads the edit again instead of using code, because the barcode step may have replaced the
  // text with the item's code.
  const db::QueryResult n =
      conn->query("Select Name_a, Name_e From Items Where Item_id = ?", {ui::LatinDigits(trimmed(Edit->Text))});
  if (n.ok && !n.rows.empty()) Name->Text = n.rows[0][SessionIsRTL() ? 0 : 1].AsString();
}

// With "12" in the edit, picking 15 gives "12,15", or just "15" when PickReplaces is set. typed
// then refreshes the name for the new text.
void TItemsCriterion::Add(const std::string& Item_id) {
  std::string list = decl_.PickReplaces ? std::string() : Edit->Text;
  appendToList(list, Item_id);
  Edit->Text = list;
  typed();
}

void TItemsCriterion::Validate() {
  if (Check->Checked && blank(Edit->Text)) screen_.Refuse(decl_.Message);
}

// An unticked box gives an empty condition even if text is still in the edit. Item codes are
// matched as text, unlike group numbers below.
BoundCriteria TItemsCriterion::Condition() const {
  if (!Check->Checked) return {};
  return TextListCriteriaBound(Edit->Text, decl_.Column);
}

// ---- groups ------------------------------------------------------------------------------

std::string GroupWithDescendants(int Group_id) {
  std::string list = std::to_string(Group_id);
  TUniMainModule* m = UniMainModule();
  Tx11AdoConnection* conn = SessionConn();
  // Owns a stock object made just for this call when the session has none. It must outlive the use
  // of stock below, hence its place outside the if.
  std::unique_ptr<TTStock> own;
  TTStock* stock = m && m->StockAdm ? m->StockAdm.get() : nullptr;
  if (!stock && conn) {
    own = TTStock::CreateUser(*conn);
    stock = own.get();
  }
  // Without a stock object the group stands alone; its subgroups are then not part of the list.
  if (!stock) return list;
  const std::string below = stock->SubGroups(Group_id);
  if (!below.empty()) list += ", " + below;
  return list;
}

TGroupsCriterion::TGroupsCriterion(TReportScreen& screen, TGroupsDecl decl) : TCriterion(screen), decl_(std::move(decl)) {
  ui::Panel& row = screen.CriteriaRow("pnl" + decl_.Edit);
  Check = &check(screen, decl_.Check, row, decl_.Caption);
  Edit = &screen.add<ui::Edit>(decl_.Edit, &row);
  Edit->Width = 160;
  Edit->Filter = ui::KeyFilter::NumberList;
  Edit->OnChange = [this] {
    Name->Text.clear();
    int id = 0;
    const std::string t = trimmed(Edit->Text);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), id);
    db::Connection* conn = sessionDb();
    // A name is shown for a single whole number only. In "5, 7" the parse stops at the comma
    // before the end of the text, and a number too large for int sets ec; both leave the name
    // blank.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !conn) return;
    const db::QueryResult r = conn->query("Select Group_name, Group_name_e From IGroups Where Group_id = ?", {id});
    if (r.ok && !r.rows.empty()) Name->Text = r.rows[0][SessionIsRTL() ? 0 : 1].AsString();
  };
  Button = &dots(screen, decl_.Button, row);
  auto open = [this] {
    if (!Check->Checked) return;
    const TReportAsk ask = screen_.Ask();
    OpenReportPicker(TReportPicker::Group, [this, ask](const TPickedRow& picked) {
      if (!TReportScreen::Asked(ask)) return;
      int id = 0;
      std::from_chars(picked.Key.data(), picked.Key.data() + picked.Key.size(), id);
      // id stays 0 when the picked key doesn't start with a number, so this drops such a pick as
      // well as zero and negative ones.
      if (id <= 0) return;
      Pick(id, SessionIsRTL() ? picked.NameA : picked.NameE);
      Edit->SetFocus();
    });
  };
  Button->OnClick = open;
  SpaceOpensPicker(*Edit, open);
  Name = &screen.add<ui::Edit>(decl_.Name, &row);
  Name->Width = 250;
  Name->ReadOnly = true;
}

// Picking 5 with 7 and 9 below it turns "3" into "3,5, 7, 9", or into "5, 7, 9" with PickReplaces.
// Name is set last because the edit's change handler clears it and finds no name for a list.
void TGroupsCriterion::Pick(int Group_id, const std::string& Shown) {
  const std::string groups = GroupWithDescendants(Group_id);
  std::string list = decl_.PickReplaces ? std::string() : Edit->Text;
  appendToList(list, groups);
  Edit->Text = list;
  Name->Text = Shown;
}

void TGroupsCriterion::Validate() {
  if (Check->Checked && blank(Edit->Text)) screen_.Refuse(decl_.Message);
}

BoundCriteria TGroupsCriterion::Condition() const {
  if (!Check->Checked) return {};
  return NumberListCriteriaBound(Edit->Text, decl_.Column);
}

// ---- radio choices -----------------------------------------------------------------------

TRadioCriterion::TRadioCriterion(TReportScreen& screen, TRadioDecl decl) : TCriterion(screen), decl_(std::move(decl)) {
  ui::Panel& row = screen.CriteriaRow("pnl" + decl_.Group);
  auto& caption = screen.add<ui::Label>("lbl" + decl_.Group, &row);
  caption.Caption = decl_.Caption;
  caption.TextFont.bold = true;
  caption.Width = 170;
  // Buttons keeps the order of Entries, and Chosen returns a position in it. Reordering a report's
  // entries therefore changes what each returned number means.
  for (const TRadioEntry& e : decl_.Entries) {
    auto& r = screen.add<ui::RadioButton>(e.Name, &row);
    r.Caption = e.Caption;
    r.Group = decl_.Group;
    Buttons.push_back(&r);
  }
}

// Keeps a choice already made; the first button is ticked only when none is.
void TRadioCriterion::Defaults() {
  for (const ui::RadioButton* b : Buttons)
    if (b->Checked) return;
  if (!Buttons.empty()) Buttons.front()->Checked = true;
}

int TRadioCriterion::Chosen() const {
  for (std::size_t i = 0; i < Buttons.size(); ++i)
    if (Buttons[i]->Checked) return static_cast<int>(i);
  return 0;
}

// ---- the unit of one item ------------------------------------------------------------------

TItemUnitCriterion::TItemUnitCriterion(TReportScreen& screen, TItemUnitDecl decl)
    : TCriterion(screen), decl_(std::move(decl)) {
  // The handlers below hold this reference, so Items must be set and must outlive them.
  TItemsCriterion& items = *decl_.Items;
  auto* row = dynamic_cast<ui::Panel*>(items.Edit->parent());
  auto& label = screen.add<ui::Label>("lbl" + decl_.Edit, row);
  label.Caption = {"الوحدة", "Unit"};
  Edit = &screen.add<ui::Edit>(decl_.Edit, row);
  Edit->Width = 100;
  Edit->ReadOnly = true;
  Edit->Keys.push_back(" ");
  Edit->OnKeyDown = [this, &items](ui::KeyEvent& key) {
    // Marks each key as handled before looking at it, so the unit can't be typed; only a plain
    // Space goes on, and only while a single known item shows its name.
    key.handled = true;
    if (key.key != " " || key.shift || key.ctrl || key.alt || items.Name->Text.empty()) return;
    const TReportAsk ask = screen_.Ask();
    OpenReportPicker(
        TReportPicker::Unit,
        [this, ask, &items](const TPickedRow& picked) {
          db::Connection* conn = sessionDb();
          int unit = 0;
          std::from_chars(picked.Key.data(), picked.Key.data() + picked.Key.size(), unit);
          // The item is tested again here because its edit may have changed between opening the
          // picker and this reply.
          if (!TReportScreen::Asked(ask) || items.Name->Text.empty() || !conn || unit <= 0) return;
          const db::QueryResult r = conn->query("Select Name_a, Name_e From LUnit Where Item_id = ?", {unit});
          if (r.ok && !r.rows.empty()) Edit->Text = r.rows[0][SessionIsRTL() ? 0 : 1].AsString();
        },
        trimmed(items.Edit->Text));
  };
  // Keeps the items criterion's own handler and calls it after emptying the unit, since a unit of
  // the old item means nothing for the new one. Assigning without the saved copy would end the
  // name and barcode lookups.
  const auto itemTyped = items.Edit->OnChange;
  items.Edit->OnChange = [this, itemTyped] {
    Edit->Text.clear();
    if (itemTyped) itemTyped();
  };
}

// Finds the unit by the name shown in the edit, in the column of the session's language, the same
// column the picker filled it from. An unticked item, a blank unit, no connection or no matching
// row gives 1, 1, 1.
TItemUnitCriterion::Unit TItemUnitCriterion::Read() const {
  Unit u;
  db::Connection* conn = sessionDb();
  if (!decl_.Items->Check->Checked || blank(Edit->Text) || !conn) return u;
  const db::QueryResult r = conn->query(
      std::string("Select Items_units.Qty, Items_units.Cost, Items_units.Price From Items_units Inner Join LUnit On "
                  "LUnit.Item_id = Items_units.Unit_id Where Items_units.Item_id = ? And LUnit.") +
          (SessionIsRTL() ? "Name_a" : "Name_e") + " = ?",
      {trimmed(decl_.Items->Edit->Text), Edit->Text});
  // A failed read is raised instead of falling back to the defaults, which would pass for a report
  // without a unit.
  if (!r.ok) RaiseDatabaseReadError(r.error, {}, &screen_);
  if (r.rows.empty()) return u;
  const Currency qty = r.rows[0][0].AsCurrency();
  // A factor below 1 is raised to 1: 12 stays 12, while 0 or 0.5 becomes 1. Cost and price are
  // taken as stored.
  u.Qty = qty < Currency::fromInt(1) ? Currency::fromInt(1) : qty;
  u.Cost = r.rows[0][1].AsCurrency();
  u.Price = r.rows[0][2].AsCurrency();
  return u;
}
