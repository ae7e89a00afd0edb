/*
 * Gives forms and frames their common look and runs their data buttons by name. A button's name is
 * split into an action and the name of a dataset component on the same form; one path uses that to
 * enable or disable the buttons, another to carry out a click. Parsed names are kept per thread
 * and found buttons per TDBButtons object, while the state of the dataset is read afresh at each
 * refresh. Names are compared without regard to case or surrounding blanks throughout.
 */
#include "frame/forms/FormSetup.h"

#include <cctype>
#include <unordered_map>
#include <vector>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "foundation/library/MsgHolder.h"
#include "foundation/session/UniMainModule.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/DataSetRef.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

// Returns a trimmed upper-case copy. The casts to unsigned char are needed because isspace and
// toupper are undefined for negative char values, which the bytes of Arabic text can be.
std::string upperTrim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  std::string out(s.substr(b, e - b));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Returns a view into the caller's text without copying, so it is valid only as long as that text.
std::string_view trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Folds a to z only, whatever the locale; other bytes, such as those of Arabic letters, must match
// exactly.
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool containsCI(std::string_view text, std::string_view part) { return upperTrim(text).find(upperTrim(part)) != std::string::npos; }

// One language still holding the placeholder is enough for the whole caption to count as unset.
bool isPlaceholder(const ui::BiStr& caption) {
  auto is = [](const std::string& s) { return s == "Type the caption" || s == "أكتب العنوان"; };
  return is(caption.en) || is(caption.ar);
}

void stylePanel(ui::Panel& p) {
  p.Color = kCaptionPanelColor;
  p.CaptionPanel = true;
  p.TextFont.color = kCaptionFontColor;
  p.TextFont.size = 16;
  p.TextFont.bold = true;
}

void styleGrid(ui::DBGrid& g) {
  g.TitleColor = kGridTitleColor;
  g.TitleFont.name = "Microsoft Sans Serif";
  g.TitleFont.color = kGridTitleFontColor;
  g.Color = kGridCellColor;
  g.TextFont.color = "";  // the window text colour
  g.TextFont.size = 8;
}

// Lists every descendant, each parent before its children. The component itself is not in the
// list.
void collect(ui::Component& c, std::vector<ui::Component*>& out) {
  for (ui::Component* k : c.children()) {
    out.push_back(k);
    collect(*k, out);
  }
}

// Two-spelling prefixes turned into their second spelling, ignoring case.
std::string normaliseButtonName(std::string_view name) {
  static const std::pair<const char*, const char*> prefixes[] = {
      {"btnAdd_", "btn_Add_"}, {"btnSave_", "btn_Save_"}, {"btnEdit_", "btn_Edit_"},
      {"btnDel_", "btn_Del_"}, {"btnCancel_", "btn_Cancel_"}};
  std::string n(name);
  for (const auto& [from, to] : prefixes) {
    const std::string f = upperTrim(from);
    for (std::size_t pos = 0;;) {
      std::string up = upperTrim(n);  // n has no surrounding blanks after the first pass
      pos = up.find(f, pos);
      if (pos == std::string::npos) break;
      n.replace(pos, f.size(), to);
      // Goes on after the text just put in, so a replacement is not searched again.
      pos += std::string(to).size();
    }
  }
  return n;
}

enum class DbAction { None, Add, Edit, Cancel, Save, Del, First, Prior, Next, Last };

// The action of a normalised name and the dataset name (every occurrence of the prefix removed).
DbAction actionOf(const std::string& n, std::string& datasetName,
                  std::initializer_list<std::pair<const char*, DbAction>> order) {
  const std::string up = upperTrim(n);
  // The order given decides: the first prefix found anywhere in the name wins, and the rest are
  // not tried. "btn_Save_DBItems" gives Save and the dataset name "DBItems". Without a match
  // datasetName is left untouched.
  for (const auto& [prefix, action] : order) {
    const std::string p = upperTrim(prefix);
    if (up.find(p) == std::string::npos) continue;
    std::string rest = n;
    for (std::size_t pos; (pos = upperTrim(rest).find(p)) != std::string::npos;) rest.erase(pos, p.size());
    datasetName = rest;
    return action;
  }
  return DbAction::None;
}

// What a button's name makes it in SetDBButtons: its action and its dataset's name. The
// names are few and the same on every form, so each is read once per thread.
struct ButtonRole {
  DbAction action = DbAction::None;
  std::string dataset;
};

// The role depends on the name alone, so one table serves all forms of the thread. Names without a
// role are kept too, which spares parsing them again. The reference stays good as the table grows,
// because an unordered_map does not move its elements and none is erased here.
const ButtonRole& roleOf(const std::string& name) {
  thread_local std::unordered_map<std::string, ButtonRole> known;
  if (auto it = known.find(name); it != known.end()) return it->second;
  ButtonRole r;
  const std::string n = normaliseButtonName(name);
  // A name without "_DB" keeps the action None, so the refresh passes it over even when it starts
  // with a known prefix.
  if (upperTrim(n).find("_DB") != std::string::npos)
    r.action = actionOf(n, r.dataset,
                        {{"btn_Add_", DbAction::Add}, {"btn_Edit_", DbAction::Edit},
                         {"btn_Cancel_", DbAction::Cancel}, {"btn_Save_", DbAction::Save},
                         {"btn_Del_", DbAction::Del}, {"btnFirst_", DbAction::First},
                         {"btnPrior_", DbAction::Prior}, {"btnNext_", DbAction::Next},
                         {"btnLast_", DbAction::Last}});
  return known.emplace(name, std::move(r)).first->second;
}

// Null when the form has no such component, when it is no dataset reference, or when its dataset
// is of another class; callers cannot tell these apart.
db::Dataset* datasetNamed(const ui::Form& form, const std::string& name) {
  auto* ref = dynamic_cast<ui::DataSetRef*>(FindComponentCI(form, name));
  if (!ref) return nullptr;
  return dynamic_cast<Tx60ADODataSet*>(ref->DataSet);
}

}  // namespace

// Names are compared without building upper-case copies: a form refreshes its buttons
// after every change of its data, each button looking up its dataset by name.
bool SameNameCI(std::string_view a, std::string_view b) {
  // Trimming comes before the length test, so " Items " and "ITEMS" are the same name.
  a = trimmed(a);
  b = trimmed(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

// The first match in the form's component order wins; the pointer stays owned by the form.
ui::Component* FindComponentCI(const ui::Form& form, std::string_view name) {
  for (const auto& c : form.components())
    if (SameNameCI(c->name(), name)) return c.get();
  return nullptr;
}

std::string GlyphForButtonName(std::string_view name, bool rtl) {
  struct Rule {
    std::vector<const char*> parts;
    const char* glyph;
    const char* glyphRtl;
  };
  static const std::vector<Rule> rules = {
      {{"add", "New"}, "add", nullptr},
      {{"btnok", "btn_ok"}, "ok", nullptr},
      {{"delete", "btn_del", "btndel"}, "delete", nullptr},
      {{"cancel"}, "cancel", nullptr},
      {{"save"}, "save", nullptr},
      {{"close"}, "exit", nullptr},
      {{"btnedit", "btn_Edit_"}, "edit", nullptr},
      {{"btnfind", "btn_find", "Search"}, "search", nullptr},
      {{"btnPrint", "btn_Print"}, "print", nullptr},
      {{"btnRefresh", "btn_Refresh"}, "refresh", nullptr},
      {{"btn_Date", "btnDate"}, "calendar", nullptr},
      {{"btnFirst", "btn_First"}, "first", "last"},
      {{"btnPrior", "btn_Prior", "btnPrev", "btn_Prev"}, "prior", "next"},
      {{"btnNext", "btn_Next"}, "next", "prior"},
      {{"btnlast", "btn_Last"}, "last", "first"},
      {{"btnJump", "btn_Jump"}, "select", nullptr},
      {{"btnClear", "btn_Clear", "Empty"}, "clear", nullptr},
      {{"Adjust"}, "adjust", nullptr},
      {{"Pay", "Deposit"}, "pay", nullptr},
      {{"Outlay", "Draw"}, "outlay", nullptr},
      {{"Collect"}, "pay2", nullptr},
  };
  std::string glyph;
  // Every rule is tried and the last hit wins, so the order of the table matters: "btnPrintNew"
  // hits "add" by its "New", then "print", and gets "print". A new rule with a short part belongs
  // above the more specific ones it could override. No hit gives an empty name.
  for (const auto& r : rules) {
    bool hit = false;
    for (const char* p : r.parts) hit = hit || containsCI(name, p);
    // Only the four moving buttons have a second glyph: right to left, "btnFirst" gets "last" and
    // "btnNext" gets "prior".
    if (hit) glyph = rtl && r.glyphRtl ? r.glyphRtl : r.glyph;
  }
  return glyph;
}

// Applies the session's direction, the window settings and the common styles. Without a main
// module nothing is changed, not even the border.
void InitForm(ui::Form& form, int borderStyle, int formStyle, int position,
              std::initializer_list<Tx60MsgHolder*> messageTables) {
  TUniMainModule* m = UniMainModule();
  if (!m) return;
  // Set before the loop and the message tables, since the glyphs, the label alignment and the
  // tables' language are all read from it.
  form.RightToLeft = m->RTL;
  // A page that fills the browser stays so: the position named here is a window's.
  if (form.FormPosition != ui::Position::Fill)
    form.FormPosition = position == 4 || position == 6 ? ui::Position::ScreenCenter : ui::Position::Design;
  form.FormStyle = formStyle;
  switch (borderStyle) {
    case 0: form.Border = ui::BorderStyle::None; break;
    case 1: form.Border = ui::BorderStyle::Single; break;
    case 3: form.Border = ui::BorderStyle::Dialog; break;
    default: form.Border = ui::BorderStyle::Sizeable; break;
  }
  for (const auto& up : form.components()) {
    ui::Component* c = up.get();
    if (auto* p = dynamic_cast<ui::Panel*>(c)) {
      // A single blank takes the place of the placeholder, so the prompt for a caption is not
      // shown to the user.
      if (isPlaceholder(p->Caption)) p->Caption = " ";
      if (p->name() == "FormCap" || p->name() == "PFCaption" || containsCI(p->name(), "PFPanel")) stylePanel(*p);
    }
    if (auto* b = dynamic_cast<ui::SpeedButton*>(c)) {
      // A name that fits no rule leaves the glyph the button already has.
      std::string g = GlyphForButtonName(b->name(), form.RightToLeft);
      if (!g.empty()) b->Glyph = g;
    }
    // Only right-aligned labels are turned, and only to the left, so running this again on the
    // same form changes nothing more.
    if (auto* l = dynamic_cast<ui::Label*>(c); l && form.RightToLeft && l->TextAlignment == ui::TextAlign::Right)
      l->TextAlignment = ui::TextAlign::Left;
    if (auto* g = dynamic_cast<ui::DBGrid*>(c)) styleGrid(*g);
  }
  for (Tx60MsgHolder* h : messageTables) {
    if (!h) continue;
    h->ISintraweb = true;
    h->IsArabic = form.RightToLeft;
  }
}

// The frame's counterpart of InitForm. It has to walk the tree of children, and it styles caption
// panels and message tables only: glyphs, labels and grids are left alone.
void InitFrame(ui::Component& frame, std::initializer_list<Tx60MsgHolder*> messageTables) {
  TUniMainModule* m = UniMainModule();
  if (!m) return;
  std::vector<ui::Component*> all;
  // The tree is listed in full first, and the changes are made on the list.
  collect(frame, all);
  for (ui::Component* c : all) {
    if (auto* p = dynamic_cast<ui::Panel*>(c)) {
      if (isPlaceholder(p->Caption)) p->Caption = " ";
      if (p->name() == "FormCap") stylePanel(*p);
    }
  }
  for (Tx60MsgHolder* h : messageTables) {
    if (!h) continue;
    h->ISintraweb = true;
    h->IsArabic = m->RTL;
  }
}

// Centres the form across the area and leaves a third of the spare height above it, but at least
// 92. In an area of 1000 by 700 a form of 400 by 400 lands at 300, 100; one 500 high would get 66
// and so starts at 92.
void PlaceForm(ui::Form& form, int areaWidth, int areaHeight) {
  form.Left = (areaWidth - form.Width) / 2;
  form.Top = std::max(92, (areaHeight - form.Height) / 3);
  form.FormPosition = ui::Position::Design;
}

bool BringFormToFront(const std::string& Name) {
  if (Name.empty()) return false;
  try {
    if (ui::Session* s = ui::Session::current())
      for (ui::Form* f : s->forms())
        if (!f->closed() && SameNameCI(f->name(), Name)) {
          f->BringToFront();
          return true;
        }
  } catch (...) {
  }
  return false;
}

void BringNamedFormToFront(const std::string& name) { BringFormToFront(name); }

namespace {

// While browsing an active but empty dataset, Add is enabled, and Delete and the four moves are
// not. During an edit or insert only Save and Cancel are enabled. A button whose dataset is
// missing is disabled.
void EnableFor(ui::Button& b, DbAction a, db::Dataset* ds) {
  if (!ds) {
    b.Enabled = false;
    return;
  }
  const bool browsing = ds->Active() && !ds->IsEditing();
  switch (a) {
    case DbAction::Add:
    case DbAction::Edit: b.Enabled = browsing; break;
    case DbAction::Cancel:
    case DbAction::Save: b.Enabled = ds->IsEditing(); break;
    default: b.Enabled = browsing && ds->RecordCount() > 0; break;
  }
}

db::Dataset* DatasetOf(ui::DataSetRef* ref) { return ref ? dynamic_cast<Tx60ADODataSet*>(ref->DataSet) : nullptr; }

}  // namespace

// Finds the form's data buttons once and afterwards only refreshes their state. The entries point
// into the form, so the object must be used with the same form and not outlive it.
void TDBButtons::Set(ui::Form& form) {
  // A changed number of components is the sign to search again; until then the entries found
  // earlier are used.
  if (!found_ || components_ != form.components().size()) {
    entries_.clear();
    // The name, known per thread, rules out almost every component before any cast.
    for (const auto& up : form.components()) {
      const ButtonRole& role = roleOf(up->name());
      if (role.action == DbAction::None) continue;
      auto* b = dynamic_cast<ui::Button*>(up.get());
      if (!b || !(dynamic_cast<ui::SpeedButton*>(b) || dynamic_cast<ui::BitBtn*>(b))) continue;
      // The dataset reference is kept and not the dataset, so one attached to it later is picked
      // up at the next refresh. A name that finds no reference is stored as null, and its button
      // stays disabled.
      entries_.push_back({b, static_cast<int>(role.action),
                          dynamic_cast<ui::DataSetRef*>(FindComponentCI(form, role.dataset))});
    }
    components_ = form.components().size();
    found_ = true;
  }
  for (const Entry& e : entries_) EnableFor(*e.button, static_cast<DbAction>(e.action), DatasetOf(e.dataset));
}

// The temporary object keeps nothing, so each call searches the whole form. A form that refreshes
// often does better with a TDBButtons of its own.
void SetDBButtons(ui::Form& form) { TDBButtons().Set(form); }

// Carries out the action that the sender's name spells; senders other than speed buttons are
// ignored. It does not touch the enabled state of the buttons, which is left to the refresh.
void Button_BDClick_(ui::Form& form, ui::Component& sender) {
  if (!dynamic_cast<ui::SpeedButton*>(&sender)) return;
  const std::string n = normaliseButtonName(sender.name());
  std::string dsName;
  const DbAction a = actionOf(n, dsName,
                              {{"btn_Edit_", DbAction::Edit}, {"btn_Add_", DbAction::Add},
                               {"btn_Cancel_", DbAction::Cancel}, {"btn_Save_", DbAction::Save},
                               {"btn_Del_", DbAction::Del}, {"btnFirst_", DbAction::First},
                               {"btnPrior_", DbAction::Prior}, {"btnNext_", DbAction::Next},
                               {"btnLast_", DbAction::Last}});
  // A name without an action is no error, unlike a known action whose dataset cannot be found.
  if (a == DbAction::None) return;
  db::Dataset* ds = datasetNamed(form, dsName);
  // A button naming no dataset of the right class is a programming error: it is reported
  // as an error box, like any other failure of an event.
  if (!ds) throw std::runtime_error("Button_BDClick_: no dataset '" + dsName + "' on " + form.name());
  switch (a) {
    case DbAction::Edit: ds->Edit(); break;
    case DbAction::Add: ds->Insert(); break;
    case DbAction::Cancel: ds->Cancel(); break;
    case DbAction::Save: ds->Post(); break;
    case DbAction::First: ds->First(); break;
    case DbAction::Prior: ds->Prior(); break;
    case DbAction::Next: ds->Next(); break;
    case DbAction::Last: ds->Last(); break;
    case DbAction::Del: {
      // The answer comes later: capture the form's session id and the names, not pointers
      // that may be gone by then.
      ui::Session* session = &form.owner();
      const std::string formId = form.id();
      TUniMainModule* m = UniMainModule();
      const std::string text = m && m->RTL ? "سيتم حذف هذا السجل " : "This record will be deleted ";
      ui::Confirm(text, [session, formId, dsName](int r) {
        // Every answer but Yes leaves the record alone.
        if (r != ui::mrYes) return;
        ui::Form* f = session->formById(formId);
        if (!f) return;
        if (db::Dataset* d = datasetNamed(*f, dsName)) d->Delete();
      });
      break;
    }
    case DbAction::None: break;
  }
}

// Binds each data edit that has no field yet to the field named in its hint. An edit that already
// has a field keeps it, so a second run does not rebind it.
void BindDBEditsFromHint(ui::Form& form) {
  for (const auto& up : form.components()) {
    auto* e = dynamic_cast<ui::DBEdit*>(up.get());
    if (!e || !e->DataField().empty()) continue;
    // The English hint is preferred and the Arabic one used when it is empty; with both empty the
    // edit stays unbound.
    const std::string hint = e->Hint.en.empty() ? e->Hint.ar : e->Hint.en;
    if (!hint.empty()) e->Link.setFieldName(hint);
  }
}
