#include "platform/ui/controls/DBGrid.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/db/DatasetError.h"
#include "platform/ui/Form.h"
#include "platform/ui/Session.h"
#include "platform/ui/Writer.h"
#include "platform/ui/controls/DateColumn.h"
#include "platform/ui/controls/FieldCaption.h"
#include "platform/ui/controls/TypedText.h"
#include "platform/ui/detail/Json.h"

namespace ui {

namespace {
const char* kindName(ColumnKind k) {
  switch (k) {
    case ColumnKind::Number: return "number";
    case ColumnKind::Check: return "check";
    case ColumnKind::Lookup: return "lookup";
    case ColumnKind::Date: return "date";
    default: break;
  }
  return "text";
}
// A new row is typed from its start: the first column typed in becomes current. The screen
// may send the user elsewhere afterwards (its new-record handler runs after this). A list
// nobody types in keeps its column.
void StartAtFirstColumn(DBGrid& g) {
  const db::Dataset* ds = g.DataSource();
  if (g.ReadOnly || !ds || ds->ReadOnly) return;
  for (const GridColumn& c : g.Columns) {
    const db::Field* f = g.editedField(c);
    if (c.Visible && !c.ReadOnly && f && !f->ReadOnly && !f->IsCalculated()) {
      g.SelectedField = c.FieldName;
      return;
    }
  }
}
}  // namespace

DBGrid::~DBGrid() {
  if (ds_) ds_->removeObserver(this);
}

void DBGrid::setDataSource(db::Dataset* ds) {
  if (ds_ == ds) return;
  if (ds_) ds_->removeObserver(this);
  ds_ = ds;
  if (ds_) ds_->addObserver(this);
  dirty_ = reset_ = true;
  ++version_;
}

GridColumn& DBGrid::addColumn(std::string field, BiStr title, int width) {
  // A column is known by its field, to the browser too (the cell typed in, the one moved
  // to): a second column over the same field would take the first one's place. A name
  // shown for a key is a field of its own (a calculated one, or a search column's).
  if (column(field)) throw std::logic_error("'" + name() + "': a second column over the field " + field);
  GridColumn c;
  c.FieldName = std::move(field);
  c.Title = std::move(title);
  c.Width = width;
  Columns.push_back(std::move(c));
  dirty_ = reset_ = true;
  return Columns.back();
}

GridColumn* DBGrid::column(std::string_view field) {
  for (auto& c : Columns)
    if (SameTextCI(c.FieldName, field)) return &c;
  return nullptr;
}

void DBGrid::removeColumn(std::string_view field) {
  std::erase_if(Columns, [&](const GridColumn& c) { return SameTextCI(c.FieldName, field); });
  dirty_ = reset_ = true;
  ++version_;
}

ColumnKind DBGrid::kindOf(const GridColumn& c) const {
  if (c.Kind != ColumnKind::Auto) return c.Kind;
  if (c.LookupSource || !c.PickList.empty() || c.Search) return ColumnKind::Lookup;
  return kindOf(c, ds_ ? ds_->FindField(c.FieldName) : nullptr);
}

ColumnKind DBGrid::kindOf(const GridColumn& c, const db::Field* f) const {
  if (c.Kind != ColumnKind::Auto) return c.Kind;
  if (c.LookupSource || !c.PickList.empty() || c.Search) return ColumnKind::Lookup;
  if (!f) return ColumnKind::Text;
  switch (f->DataType()) {
    case db::FieldType::Boolean: return ColumnKind::Check;
    case db::FieldType::Integer: return IsDateFieldName(f->Name()) ? ColumnKind::Date : ColumnKind::Number;
    case db::FieldType::Float:
    case db::FieldType::Currency: return ColumnKind::Number;
    default: return ColumnKind::Text;
  }
}

std::string DBGrid::cellText(int row, const GridColumn& c) const {
  if (!ds_ || !ds_->Active()) return {};
  const db::Field* f = ds_->FindField(c.FieldName);
  return cellText(row, c, f, kindOf(c, f));
}

std::string DBGrid::cellText(int row, const GridColumn& c, const db::Field* f, ColumnKind kind) const {
  std::string text = fieldText(row, c, f, kind);
  if (refused_ && refused_->row == row && SameTextCI(refused_->field, c.FieldName) && ds_ && ds_->IsEditing() &&
      ds_->RecNo() - 1 == row && text == refused_->over)
    return refused_->typed;
  return text;
}

std::string DBGrid::fieldText(int row, const GridColumn& c, const db::Field* f, ColumnKind kind) const {
  if (!ds_ || !ds_->Active() || !f) return {};
  if (kind == ColumnKind::Date && !f->OnGetText) {
    const db::Value v = ds_->ValueAt(row, f->Index());
    return v.isNull() ? std::string() : DateColumnText(v.AsInteger());
  }
  if (kind == ColumnKind::Lookup) {
    const std::string key = ds_->ValueAt(row, f->Index()).AsString();
    if (key.empty()) return {};
    for (const auto& [k, t] : c.PickList)
      if (k == key) return t;
    if (c.LookupSource && c.LookupSource->Active()) {
      const std::string& res = rtl() ? (c.LookupResultA.empty() ? c.LookupResultE : c.LookupResultA)
                                     : (c.LookupResultE.empty() ? c.LookupResultA : c.LookupResultE);
      const std::string& other = res == c.LookupResultA ? c.LookupResultE : c.LookupResultA;
      const std::string keyField = c.LookupKeyField.empty() ? c.FieldName : c.LookupKeyField;
      // The session's language, the other one where that name is blank.
      for (const std::string* field : {&res, &other}) {
        if (field->empty()) continue;
        auto v = c.LookupSource->Lookup(keyField, {ds_->ValueAt(row, f->Index())}, *field);
        if (!v.empty() && !v.front().AsString().empty()) return v.front().AsString();
      }
      return {};
    }
    return key;
  }
  if (!c.FieldNameE.empty()) {
    const db::Field* e = ds_->FindField(c.FieldNameE);
    const db::Field* mine = rtl() || !e ? f : e;
    const db::Field* other = mine == f ? e : f;
    std::string text = ds_->DisplayTextAt(row, mine->Index());
    if (text.empty() && other) text = ds_->DisplayTextAt(row, other->Index());
    return text;
  }
  return ds_->DisplayTextAt(row, f->Index());
}

void DBGrid::writeTyped(db::Field& f, ColumnKind kind, const std::string& typed) {
  if (kind != ColumnKind::Date || f.OnSetText) {
    f.setText(typed);
    return;
  }
  if (typed.find_first_not_of(" \t") == std::string::npos) {
    f.Clear();
    return;
  }
  const std::int64_t date = DateColumnValue(typed);
  if (date <= 0) throw db::FieldValueError(f.Label(), typed, "التاريخ غير صحيح.", "Incorrect date.");
  f.setAsInteger(date);
}

std::string DBGrid::rowColor(int row) const {
  if (RowColor) return RowColor(row);
  if (RowColorField.empty() || !ds_) return {};
  db::Field* f = ds_->FindField(RowColorField);
  if (!f) return {};
  auto it = RowColors.find(ds_->ValueAt(row, f->Index()).AsString());
  return it == RowColors.end() ? std::string() : it->second;
}

void DBGrid::writeProps(Writer& w) const {
  Component::writeProps(w);
  const bool r = rtl();
  w.key("columns");
  w.beginArray();
  for (const auto& c : Columns) {
    db::Field* f = ds_ ? ds_->FindField(c.FieldName) : nullptr;
    const ColumnKind kind = kindOf(c, f);
    w.beginObject();
    w.prop("field", c.FieldName);
    w.prop("title", !c.Title.empty() ? c.Title.pick(r) : (f ? f->Label() : c.FieldName));
    w.prop("w", c.Width);
    w.prop("visible", c.Visible && (!f || f->Visible));
    if (c.Search) {
      db::Field* key = editedField(c);
      w.prop("readOnly", c.ReadOnly || !key || key->ReadOnly);
      w.prop("search", true);
    } else {
      w.prop("readOnly", c.ReadOnly || !f || f->ReadOnly || f->IsCalculated());
    }
    w.prop("kind", kindName(kind));
    w.prop("filter", KeyFilterName(c.Filter));  // one name per filter, as edits send it
    if (c.Alignment) w.prop("align", TextAlignName(*c.Alignment));
    if (c.Whole) w.prop("whole", true);
    if (c.Scanned) w.prop("scanned", true);
    if (kind == ColumnKind::Lookup) {
      w.key("items");
      w.beginArray();
      for (const auto& [k, t] : c.PickList) {
        w.beginArray();
        w.value(k);
        w.value(t);
        w.endArray();
      }
      if (c.LookupSource && c.LookupSource->Active()) {
        db::Field* kf = c.LookupSource->FindField(c.LookupKeyField.empty() ? c.FieldName : c.LookupKeyField);
        db::Field* lf = c.LookupSource->FindField(r ? (c.LookupResultA.empty() ? c.LookupResultE : c.LookupResultA)
                                                    : (c.LookupResultE.empty() ? c.LookupResultA : c.LookupResultE));
        if (kf && lf) {
          const int n = c.LookupSource->RecordCount();
          for (int i = 0; i < n; ++i) {
            w.beginArray();
            w.value(c.LookupSource->ValueAt(i, kf->Index()).AsString());
            w.value(c.LookupSource->DisplayTextAt(i, lf->Index()));
            w.endArray();
          }
        }
      }
      w.endArray();
    }
    w.endObject();
  }
  w.endArray();
  const bool active = ds_ && ds_->Active();
  w.prop("readOnly", ReadOnly || !ds_ || ds_->ReadOnly || (active && !ds_->CanModify()));
  w.prop("rowSelect", RowSelect);
  w.prop("titleColor", TitleColor);
  w.key("titleFont");
  w.beginObject();
  w.prop("name", TitleFont.name);
  w.prop("size", TitleFont.size);
  w.prop("bold", TitleFont.bold);
  w.prop("italic", TitleFont.italic);
  w.prop("color", TitleFont.color);
  w.endObject();
  w.prop("total", rowCount());
  w.prop("row", active && ds_->RecNo() > 0 ? ds_->RecNo() - 1 : -1);
  w.prop("col", SelectedField);
  w.prop("state", active ? (ds_->State() == db::DatasetState::Edit     ? "edit"
                            : ds_->State() == db::DatasetState::Insert ? "insert"
                                                                       : "browse")
                         : "inactive");
  w.key("keys");
  w.beginArray();
  for (const auto& k : Keys) w.value(k);
  if (OnKeyDown && EnterToServer && std::find(Keys.begin(), Keys.end(), "Enter") == Keys.end()) w.value("Enter");
  w.endArray();
  w.prop("version", version_);
}

void DBGrid::sendRows(int from, int count, bool reset) {
  if (!form()) return;
  const int total = rowCount();
  from = std::clamp(from, 0, std::max(0, total));
  count = std::clamp(count, 0, kMaxFetch);
  const int end = std::min(total, from + count);
  sentTotal_ = total;
  const std::string formId = form()->id(), comp = name();
  // Each column's field and kind, looked up once for all the rows.
  struct Resolved {
    const db::Field* field;
    ColumnKind kind;
  };
  std::vector<Resolved> cols;
  cols.reserve(Columns.size());
  bool anyCheck = false;
  for (const auto& c : Columns) {
    const db::Field* f = ds_ ? ds_->FindField(c.FieldName) : nullptr;
    cols.push_back({f, kindOf(c, f)});
    anyCheck = anyCheck || cols.back().kind == ColumnKind::Check;
  }
  session().emit([&](Writer& w) {
    w.prop("op", "grid.rows");
    w.prop("form", formId);
    w.prop("comp", comp);
    w.prop("total", total);
    w.prop("from", from);
    w.prop("reset", reset);
    w.key("rows");
    w.beginArray();
    for (int row = from; row < end; ++row) {
      w.beginObject();
      w.key("c");
      w.beginArray();
      for (std::size_t i = 0; i < Columns.size(); ++i)
        w.value(cols[i].kind == ColumnKind::Check ? std::string() : cellText(row, Columns[i], cols[i].field, cols[i].kind));
      w.endArray();
      if (anyCheck) {
        w.key("chk");
        w.beginArray();
        for (const Resolved& c : cols)
          w.value(c.kind == ColumnKind::Check && c.field && ds_->ValueAt(row, c.field->Index()).AsBoolean());
        w.endArray();
      }
      const std::string bg = rowColor(row);
      if (!bg.empty()) w.prop("bg", bg);
      w.endObject();
    }
    w.endArray();
  });
}

int DBGrid::rowCount() const {
  if (!ds_ || !ds_->Active()) return 0;
  // The record being inserted is shown too: it is the row the user is typing.
  return ds_->RecordCount() + (ds_->State() == db::DatasetState::Insert ? 1 : 0);
}

void DBGrid::afterSync(bool opened) {
  if (!opened && !dirty_ && !moved_ && changedRows_.empty() && shiftedFrom_ < 0) return;
  const int cur = ds_ && ds_->Active() ? ds_->RecNo() - 1 : 0;
  const int total = rowCount();
  bool whole = opened || dirty_;
  // Records only inserted since the last sync (a line added to a document): the rows before
  // the first of them are as the browser holds them; from it on they are new or moved.
  int from = -1;
  if (!whole && total != sentTotal_) {
    if (shiftedFrom_ >= 0 && total > sentTotal_) from = shiftedFrom_;
    else whole = true;
  }
  // Keep the window the browser last asked for while it holds the current row.
  if (cur < winFrom_ || cur >= winFrom_ + winCount_) {
    winFrom_ = std::max(0, cur - kWindow / 2);
    winCount_ = kWindow;
    whole = true;
  }
  // Only the records whose values changed go again when nothing else moved: a line saved
  // in a long document sends its own row, not the window around it.
  if (whole) {
    sendRows(winFrom_, winCount_, opened || reset_);
  } else {
    const int end = std::min(total, winFrom_ + winCount_);
    for (int row : changedRows_)
      if (row >= winFrom_ && row < end && (from < 0 || row < from)) sendRows(row, 1, false);
    // The inserted and moved rows of the window, and the new count in any case.
    if (from >= 0) {
      const int first = std::min(std::max(from, winFrom_), total);
      sendRows(first, std::max(0, end - first), false);
    }
  }
  dirty_ = reset_ = moved_ = false;
  shiftedFrom_ = -1;
  changedRows_.clear();
}

void DBGrid::dataEvent(db::Dataset& ds, db::DataEvent ev, const db::Field*) {
  switch (ev) {
    case db::DataEvent::Destroyed:
      if (&ds == ds_) ds_ = nullptr;
      dirty_ = reset_ = true;
      return;
    case db::DataEvent::Scrolled:
      moved_ = true;
      return;
    case db::DataEvent::RecordChanged:
    case db::DataEvent::FieldChanged:
    case db::DataEvent::StateChanged:
      if (ev == db::DataEvent::StateChanged && ds.State() == db::DatasetState::Insert) StartAtFirstColumn(*this);
      // Saved or given up: a refused typing of the record is gone with its edit.
      if (ev == db::DataEvent::StateChanged && !ds.IsEditing()) refused_.reset();
      if (ds.Active() && ds.RecNo() > 0) {
        changedRows_.insert(ds.RecNo() - 1);
        // A record inserted here moves the rows after it (none when it is appended).
        if (ev == db::DataEvent::StateChanged && ds.State() == db::DatasetState::Insert)
          shiftedFrom_ = shiftedFrom_ < 0 ? ds.RecNo() - 1 : std::min(shiftedFrom_, ds.RecNo() - 1);
      } else {
        dirty_ = true;
      }
      return;
    case db::DataEvent::DatasetChanged:
      break;
  }
  dirty_ = reset_ = true;
  ++version_;
}

void DBGrid::beforePost(db::Dataset& ds) {
  if (&ds == ds_) refuseWhileShowingRefused();
}

void DBGrid::refuseWhileShowingRefused() {
  if (!refused_ || !ds_ || !ds_->IsEditing() || ds_->RecNo() - 1 != refused_->row) return;
  db::Dataset& ds = *ds_;
  const GridColumn* column = nullptr;
  for (const auto& c : Columns)
    if (SameTextCI(c.FieldName, refused_->field)) column = &c;
  const db::Field* f = column ? ds.FindField(column->FieldName) : nullptr;
  if (!f || fieldText(refused_->row, *column, f, kindOf(*column, f)) != refused_->over) return;
  SelectedField = column->FieldName;
  SetFocus();
  ThrowStillRefused(column->Title.empty() ? BiStr("هذا العمود", "this column") : column->Title, refused_->typed);
}

void DBGrid::moveTo(std::int64_t row) {
  if (!ds_ || !ds_->Active()) throw Refused("'" + name() + "' has no open dataset");
  // The row being inserted is the current one: staying on it is no move.
  if (ds_->State() == db::DatasetState::Insert && row == ds_->RecNo() - 1) return;
  if (row < 0 || row >= ds_->RecordCount()) throw Refused("'" + name() + "': no row " + std::to_string(row));
  if (ds_->RecNo() != row + 1) ds_->setRecNo(static_cast<int>(row + 1));
}

db::Field* DBGrid::editedField(const GridColumn& c) const {
  if (!ds_) return nullptr;
  return ds_->FindField(c.Search ? c.SearchKeyField : c.FieldName);
}

const GridColumn& DBGrid::editableColumn(const std::string& field) const {
  if (ReadOnly || !ds_ || ds_->ReadOnly) throw Refused("'" + name() + "' is read-only");
  for (const auto& c : Columns) {
    if (!SameTextCI(c.FieldName, field)) continue;
    db::Field* f = editedField(c);
    if (!f || c.ReadOnly || f->ReadOnly || f->IsCalculated() || !c.Visible)
      throw Refused("'" + name() + "': column " + field + " is read-only");
    return c;
  }
  throw Refused("'" + name() + "': no column " + field);
}

namespace {
// The row was saved by Enter (or Tab) past its last column typed in. The owner hears that
// Enter as a key of the grid, after the save: a document starts its next line there, as the
// person typing expects; a grid without a key handler stays on the saved row.
bool UntouchedNewRow(const db::Dataset& ds) { return ds.State() == db::DatasetState::Insert && !ds.Modified(); }

void RowEndedWithEnter(DBGrid& g) {
  const db::Dataset* ds = g.DataSource();
  if (!g.OnKeyDown || !ds || ds->IsEditing()) return;
  KeyEvent k = KeyEvent::fromName("Enter");
  g.OnKeyDown(k);
}
}  // namespace

void DBGrid::advance(int step) {
  auto at = std::find_if(Columns.begin(), Columns.end(), [&](const GridColumn& c) { return SameTextCI(c.FieldName, SelectedField); });
  if (at == Columns.end()) return;
  auto typedIn = [this](const GridColumn& c) {
    const db::Field* f = ds_ ? editedField(c) : nullptr;
    return c.Visible && !c.ReadOnly && f && !f->ReadOnly && !f->IsCalculated();
  };
  for (auto i = at - Columns.begin() + step; i >= 0 && i < static_cast<std::ptrdiff_t>(Columns.size()); i += step)
    if (typedIn(Columns[static_cast<std::size_t>(i)])) {
      SelectedField = Columns[static_cast<std::size_t>(i)].FieldName;
      if (OnColEnter) OnColEnter();
      return;
    }
  if (step > 0 && ds_ && ds_->IsEditing() && !UntouchedNewRow(*ds_)) {
    ds_->Post();
    RowEndedWithEnter(*this);
  }
}

void DBGrid::beforeKey(const Args& args) {
  if (args.has("row") && ds_ && ds_->Active()) {
    const auto row = args.num("row", -1);
    if (row >= 0 && row < ds_->RecordCount()) moveTo(row);
  }
  if (args.has("field")) SelectedField = args.str("field");
}

void DBGrid::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "gridfetch") {
    // Bounded so that the window's end (from + count) stays a valid int.
    const int from = static_cast<int>(
        std::clamp<std::int64_t>(args.num("from", 0), 0, std::numeric_limits<int>::max() - kMaxFetch));
    const int count = static_cast<int>(std::clamp<std::int64_t>(args.num("count", kWindow), 0, kMaxFetch));
    winFrom_ = from;
    winCount_ = count;
    sendRows(from, count, false);
    return;
  }
  requireReachable();
  if (ev == "gridrow") {
    moveTo(args.num("row", -1));
  } else if (ev == "gridcol") {
    const std::string f = args.str("field");
    bool known = false;
    for (const auto& c : Columns) known = known || SameTextCI(c.FieldName, f);
    if (!known) throw Refused("'" + name() + "': no column " + f);
    if (f != SelectedField) {
      SelectedField = f;
      if (OnColEnter) OnColEnter();
    }
  } else if (ev == "gridedit") {
    const std::string field = args.str("field");
    const GridColumn& c = editableColumn(field);
    if (args.has("row") && !(ds_->State() == db::DatasetState::Insert && args.num("row") == ds_->RecNo() - 1))
      moveTo(args.num("row", -1));
    if (!ds_->IsEditing()) ds_->Edit();
    // The cell typed in is the current one while its rules run; they may move on themselves.
    SelectedField = c.FieldName;
    db::Field& f = *editedField(c);
    switch (kindOf(c)) {
      case ColumnKind::Check: f.setAsBoolean(args.flag("value")); break;
      case ColumnKind::Lookup: {
        const std::string key = args.str("value");
        if (key.empty() && c.Search) break;  // a search text wiped out names nothing: the key stays
        if (key.empty()) f.Clear();
        else f.setAsString(key);
        break;
      }
      default: {
        // The column's filter and size judge the typing as a box's do: refused whole, never
        // dropped from or cut.
        Edit box;
        box.Filter = c.Filter;
        if (f.DataType() == db::FieldType::Text) box.MaxLength = f.Size();
        std::string typed = box.accept(args.str("value"));
        const std::optional<BiStr> why = TypedRefusal(box, typed);
        // A number typed on an Arabic keyboard reads as the same number.
        const db::FieldType t = f.DataType();
        if (!why && (t == db::FieldType::Integer || t == db::FieldType::Float || t == db::FieldType::Currency))
          typed = NumericText(typed);
        const int row = ds_->RecNo() - 1;
        Refusal kept{row, c.FieldName, typed, fieldText(row, c, &f, kindOf(c, &f))};
        try {
          if (why) throw db::FieldValueError(f.Label(), typed, why->ar, why->en);
          writeTyped(f, kindOf(c, &f), typed);
          refused_.reset();
        } catch (const db::FieldValueError& e) {
          refused_ = std::move(kept);
          changedRows_.insert(row);
          SelectedField = c.FieldName;
          SetFocus();
          ThrowNamed(e, c.Title.empty() ? BiStr("هذا العمود", "this column") : c.Title);
        } catch (...) {
          // Refused by the screen (its message already shown): the typing stays in the cell,
          // and the cell stays the current one with the keyboard back in the grid.
          refused_ = std::move(kept);
          changedRows_.insert(row);
          SelectedField = c.FieldName;
          SetFocus();
          throw;
        }
      }
    }
    // Enter or Tab with the edit: on to the next column typed in, unless the edit's rules
    // already chose where the user goes; past the last one the row is saved.
    if (const auto step = args.num("next", 0); step != 0 && SameTextCI(SelectedField, c.FieldName)) advance(step > 0 ? 1 : -1);
  } else if (ev == "gridsearch") {
    // The rows of a search column for the text typed so far, back to the browser's editor.
    const std::string field = args.str("field"), text = args.str("text");
    const GridColumn& c = editableColumn(field);
    if (!c.Search) throw Refused("'" + name() + "': column " + field + " has no search");
    const auto rows = c.Search(text);
    const std::string formId = form() ? form()->id() : std::string(), comp = name();
    session().emit([&](Writer& w) {
      w.prop("op", "grid.search");
      w.prop("form", formId);
      w.prop("comp", comp);
      w.prop("field", c.FieldName);
      w.prop("text", text);
      w.key("items");
      w.beginArray();
      for (const auto& [key, shown] : rows) {
        w.beginArray();
        w.value(key);
        w.value(shown);
        w.endArray();
      }
      w.endArray();
    });
  } else if (ev == "gridpost") {
    // "next": Enter past the row's last column typed in, not a move to another row. A new
    // row nobody typed into is no line to save: Enter leaves it waiting, a move drops it.
    if (ds_ && ds_->IsEditing()) {
      if (args.num("next", 0) <= 0) {
        ds_->CheckBrowseMode();
      } else if (!UntouchedNewRow(*ds_)) {
        ds_->Post();
        RowEndedWithEnter(*this);
      }
    }
  } else if (ev == "gridcancel") {
    if (ds_ && ds_->IsEditing()) ds_->Cancel();
  } else if (ev == "gridinsert") {
    if (ReadOnly || !ds_ || !ds_->Active() || ds_->ReadOnly) throw Refused("'" + name() + "' is read-only");
    if (args.flag("append")) ds_->Append();
    else ds_->Insert();
  } else if (ev == "gridpick") {
    // The picker of a date cell (Alt+Down): the calendar opens on the cell's date, and the
    // day picked there is written as if typed, through the same checks.
    const std::string field = args.str("field");
    const GridColumn& c = editableColumn(field);
    if (kindOf(c) != ColumnKind::Date) throw Refused("'" + name() + "': column " + field + " holds no date");
    if (args.has("row") && !(ds_->State() == db::DatasetState::Insert && args.num("row") == ds_->RecNo() - 1))
      moveTo(args.num("row", -1));
    SelectedField = c.FieldName;
    const db::Field& f = *editedField(c);
    const std::string formId = form() ? form()->id() : std::string(), grid = name(), column = c.FieldName;
    const int row = ds_->RecNo() - 1;
    OpenDatePicker(f.IsNull() ? 0 : f.AsInteger(), [formId, grid, column, row](std::int64_t picked) {
      Session* s = Session::current();
      Form* owner = s ? s->formById(formId) : nullptr;
      auto* g = owner && !owner->closed() ? dynamic_cast<DBGrid*>(owner->findComponent(grid)) : nullptr;
      if (!g || !g->ds_ || !g->ds_->Active()) return;
      const detail::json edit = {{"field", column}, {"row", row}, {"value", DateColumnText(picked)}};
      g->handleEvent("gridedit", detail::JsonArgs(edit));
    });
  } else if (ev == "gridcheck") {
    const std::string field = args.str("field");
    const GridColumn& c = editableColumn(field);
    if (kindOf(c) != ColumnKind::Check) throw Refused("'" + name() + "': column " + field + " is not a check box");
    moveTo(args.num("row", -1));
    db::Field& f = *ds_->FindField(c.FieldName);
    const bool was = f.AsBoolean();
    if (!ds_->IsEditing()) ds_->Edit();
    f.setAsBoolean(!was);
    ds_->Post();
  } else if (ev == "click" || ev == "dblclick") {
    if (args.has("row")) moveTo(args.num("row", -1));
    if (args.has("field")) SelectedField = args.str("field");
    if (ev == "click" && OnCellClick) OnCellClick();
    Component::handleEvent(ev, args);
  } else {
    Component::handleEvent(ev, args);
  }
}

}  // namespace ui
