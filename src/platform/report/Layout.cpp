/*
 * Lays the bands of a template over pages, filling them from the rows of the datasets.
 * Engine::compile parses the expressions and ties groups, footers and details to their master
 * bands; run then prints, and may be repeated when a text names the total of pages. Inside a run,
 * runSection moves the row cursors, emit breaks pages and place writes the items. Engine is also
 * the context its expressions read, so the cursors, the row log and the aggregate scope must be
 * set before a band is printed. Problems are collected in two languages, and those raised through
 * fail while compiling stop the report.
 */
#include "platform/report/Layout.h"


#include <algorithm>
#include <optional>
#include <cstring>
#include <set>
#include <unordered_map>

#include "platform/report/ExprNode.h"
#include "platform/report/Expression.h"
#include "platform/db/AsciiCase.h"

namespace report {
namespace {

// ASCII letters only, independent of the locale; other bytes stay as they are. Makes the keys for
// variables and cached fields.
std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

using db::SameName;

// The object pointer leads into the template, which must outlive the engine. An empty visible
// expression means the object is shown.
struct CompiledObject {
  const ReportObject* object = nullptr;
  std::vector<TextPart> text;  // Text, Picture, Barcode
  Expression checked;          // CheckBox
  Expression visible;
};

struct CompiledBand {
  const Band* band = nullptr;
  int index = 0;
  double height = 0;
  Expression visible;
  Expression condition;
  int dataset = -1;  // index into datasets
  int master = -1;   // DetailData: the master band it follows
  std::vector<CompiledObject> objects;
  // DetailData: rows of the detail dataset by the key of the master's fields.
  std::vector<int> masterFieldIndex;
  // Row numbers stay in dataset order under each key. The keys must be built exactly as masterKey
  // builds them.
  std::unordered_map<std::string, std::vector<int>> detailRows;
};

// One data row the layout has reached, in printing order; aggregates are computed from these. The
// row is a row of the band's own dataset, and masterRow is -1 for rows of a master band.
struct LogEntry {
  int band;
  int row;
  int masterRow;
};

// Header and footer are indexes into the bands, with -1 for no footer. The current text is the
// condition's value for the open group, and logStart is where its rows begin in the log, so the
// footer can total them alone.
struct Group {
  int header = -1;
  int footer = -1;
  std::string current;
  bool open = false;
  size_t logStart = 0;
};

// A master data band with the bands that print around its rows: the group headers
// written before it, the detail bands and group footers written after it.
struct Section {
  int master = -1;
  // Outermost group first: a change in one group also closes and reopens those after it.
  std::vector<Group> groups;
  std::vector<int> details;
};

// Keeps references to the template, datasets, options and problem list, so these must outlive it.
// What compile fills stays the same between runs, while run resets the state of the printing.
class Engine : public EvalContext {
 public:
  Engine(const Template& t, const std::vector<const RowSource*>& datasets, const LayoutOptions& options,
         std::vector<BiText>& problems)
      : t_(t), sources_(datasets), options_(options), problems_(problems), cursor_(datasets.size(), 0) {}

  bool compile();
  // With a sink, each page goes to it once it is finished and is dropped from out.
  void run(PreparedReport& out, int totalPages, const PageSink* sink = nullptr);
  bool usesTotalPages() const { return usesTotalPages_; }
  int pagesMade() const { return page_; }

  // EvalContext
  Value field(std::string_view dataset, std::string_view field, bool& found) override;
  Value variable(std::string_view name, bool& found) override;
  Value aggregate(std::string_view function, const ExprNode* arg, std::string_view band) override;
  std::string_view datePattern() const override { return options_.datePattern; }

 private:
  const Template& t_;
  const std::vector<const RowSource*>& sources_;
  const LayoutOptions& options_;
  std::vector<BiText>& problems_;
  // English texts already reported, so a field missing on a thousand rows, or met again in a
  // second run, is reported once.
  std::set<std::string> reported_;
  bool failed_ = false;
  bool usesTotalPages_ = false;

  std::vector<CompiledBand> bands_;
  std::vector<std::pair<std::string, Expression>> variables_;
  // The variables being evaluated: one met again refers to itself. Stopping at the
  // first repeat matters, as X = X + X + X ... would otherwise grow exponentially.
  std::vector<bool> evaluating_;
  bool aggregating_ = false;  // evaluating the argument of an aggregate
  // Dataset and field index by upper-case names. Failed lookups are kept as well, with -1.
  std::unordered_map<std::string, std::pair<int, int>> fieldCache_;
  int depth_ = 0;

  int title_ = -1, pageHeader_ = -1, columnHeader_ = -1, summary_ = -1, pageFooter_ = -1;
  std::vector<Section> sections_;
  int master_ = -1;  // the master band being printed, else the first one

  // Run state.
  PreparedReport* out_ = nullptr;
  const PageSink* sink_ = nullptr;
  // The current row of each dataset, in the order of sources_. Fields are read at these rows.
  std::vector<int> cursor_;
  // Grows over the whole run and is not cut at page or group ends; scopes are starting positions
  // in it.
  std::vector<LogEntry> log_;
  size_t pageLogStart_ = 0;
  // Aggregates read the log from here to its end, and 0 means the whole report so far. Whoever
  // narrows it for a footer puts the old value back.
  size_t scopeStart_ = 0;
  int page_ = 0, totalPages_ = 0, line_ = 0, bandInstance_ = 0;
  // y_ is the next free position down the page, limit_ the lowest one the body may reach, and
  // contentStart_ the place below the page's headers, where the body begins.
  double y_ = 0, limit_ = 0, contentStart_ = 0;
  // Heights kept for the page header and footer, which run may set below the heights of the bands.
  double headerRoom_ = 0, footerRoom_ = 0;

  void problem(const std::string& ar, const std::string& en) {
    if (reported_.insert(en).second) problems_.push_back({ar, en});
  }
  // Marks the report as impossible but lets compile go on, so the user sees the other errors in
  // the same attempt.
  void fail(const BiText& e, const std::string& where) {
    failed_ = true;
    problem(e.ar + " [" + where + "]", e.en + " [" + where + "]");
  }
  // An empty text is no error and gives an empty expression.
  Expression parse(const std::string& text, const std::string& where) {
    if (text.empty()) return {};
    ExpressionParse p = ParseExpression(text);
    if (!p.ok()) fail(p.error, where);
    return p.value;
  }
  int datasetIndex(std::string_view name) const {
    for (size_t i = 0; i < sources_.size(); ++i)
      if (SameName(sources_[i]->name(), name)) return static_cast<int>(i);
    return -1;
  }
  bool openLength() const { return t_.page.openLength; }
  // An index of -1, for a band the template lacks, has no height.
  double bandHeight(int b) const { return b < 0 ? 0 : bands_[b].height; }
  bool visible(const Expression& e) { return e.empty() || Evaluate(e, *this).truthy(); }
  std::string masterKey(const CompiledBand& detail, int masterRow) const;

  void startPage();
  void finishPage();
  void handOver();
  std::string objectText(const CompiledObject& co, PreparedItem* item);
  bool formattedValue(const ExprNode* n, PreparedItem& item, std::string& text);
  static bool stretches(const CompiledBand& cb, const ReportObject& o);
  double growth(int b);
  void place(int b, double height, double growth = 0);
  void emit(int b, const LogEntry* row = nullptr);
  // The small tolerance keeps rounding in added heights from pushing out a band that fills the
  // page exactly.
  bool fits(double height) const { return openLength() || y_ + height <= limit_ + 1e-9; }
  void emitGroupFooters(Section& s, size_t from);
  void runSection(Section& s);
};

// Works in steps that depend on each other: variables and bands are parsed, bands are sorted by
// kind into sections, then footers and details are tied, which needs the full list of sections.
// Call it once, and run only after it returned true.
bool Engine::compile() {
  for (const auto& [name, text] : t_.variables) {
    variables_.emplace_back(Upper(name), parse(text, "variable " + name));
    // Searches the raw text, so the name inside a quoted string matches too; that costs an extra
    // pass and nothing else.
    if (strcasestr(text.c_str(), "TotalPages#")) usesTotalPages_ = true;
  }
  evaluating_.assign(variables_.size(), false);
  for (size_t i = 0; i < t_.bands.size(); ++i) {
    const Band& b = t_.bands[i];
    CompiledBand cb;
    cb.band = &b;
    cb.index = static_cast<int>(i);
    cb.height = b.height;
    std::string where = std::string(BandKindName(b.kind)) + " " + b.name;
    cb.visible = parse(b.visible, where);
    cb.condition = parse(b.condition, where);
    // Without a condition there would be no value whose change starts a new group.
    if (b.kind == BandKind::GroupHeader && b.condition.empty())
      fail({"شريط المجموعة بلا شرط", "Group header without a condition"}, where);
    if (!b.dataset.empty()) {
      cb.dataset = datasetIndex(b.dataset);
      if (cb.dataset < 0) fail({"مجموعة البيانات غير موجودة: " + b.dataset, "Dataset not given: " + b.dataset}, where);
    }
    for (const ReportObject& o : b.objects) {
      CompiledObject co;
      co.object = &o;
      std::string owhere = where + " / " + o.name;
      co.visible = parse(o.visible, owhere);
      if (o.kind == ObjectKind::CheckBox) {
        // A check box holds one bare expression, without the square brackets of a text.
        co.checked = parse(o.text, owhere);
      } else if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Picture || o.kind == ObjectKind::Barcode) {
        TextParse tp = ParseText(o.text);
        if (!tp.ok()) fail(tp.error, owhere);
        co.text = std::move(tp.parts);
        if (strcasestr(o.text.c_str(), "TotalPages#")) usesTotalPages_ = true;
      }
      cb.objects.push_back(std::move(co));
    }
    bands_.push_back(std::move(cb));
  }
  // Group headers belong to the next master band; details and group footers to the
  // master band before them (a detail band may also name its master).
  std::vector<int> pendingHeaders;
  std::vector<std::vector<int>> footers;  // per section, in band order
  std::vector<std::pair<int, int>> details;  // band, section by position
  for (CompiledBand& cb : bands_) {
    int i = cb.index;
    switch (cb.band->kind) {
      // Of these five kinds the first band in the template is used and later ones are passed over.
      case BandKind::ReportTitle: if (title_ < 0) title_ = i; break;
      case BandKind::PageHeader: if (pageHeader_ < 0) pageHeader_ = i; break;
      case BandKind::ColumnHeader: if (columnHeader_ < 0) columnHeader_ = i; break;
      case BandKind::ReportSummary: if (summary_ < 0) summary_ = i; break;
      case BandKind::PageFooter: if (pageFooter_ < 0) pageFooter_ = i; break;
      case BandKind::GroupHeader: pendingHeaders.push_back(i); break;
      case BandKind::GroupFooter:
        // A footer that stands before the first master band lands in this first slot and so
        // belongs to the first section.
        if (footers.empty()) footers.emplace_back();
        footers.back().push_back(i);
        break;
      case BandKind::MasterData: {
        Section sec;
        sec.master = i;
        // Each header becomes a group of the master band that follows, the first header being the
        // outermost group.
        for (int h : pendingHeaders) sec.groups.push_back({h, -1, {}, false, 0});
        pendingHeaders.clear();
        sections_.push_back(std::move(sec));
        footers.resize(sections_.size());
        break;
      }
      case BandKind::DetailData: details.emplace_back(i, static_cast<int>(sections_.size()) - 1); break;
    }
  }
  // A report of titles, headers and a summary alone is valid. Group headers or details need a
  // master band to print around.
  if (sections_.empty()) {
    if (!pendingHeaders.empty() || !details.empty())
      fail({"لا يوجد شريط بيانات رئيسي", "No master data band"}, t_.name);
    return !failed_;
  }
  for (int h : pendingHeaders)
    problem("رأس مجموعة بعد آخر شريط بيانات: " + bands_[h].band->name,
            "Group header after the last master data band: " + bands_[h].band->name);
  master_ = sections_.front().master;
  footers.resize(sections_.size());
  for (size_t s = 0; s < sections_.size(); ++s) {
    std::vector<Group>& groups = sections_[s].groups;
    size_t k = 0;
    for (int fi : footers[s]) {
      const Band& f = *bands_[fi].band;
      Group* g = nullptr;
      // A footer may name its header, which is then looked for in all sections. Otherwise position
      // decides: the first footer of a section goes to its first header, the second to its second.
      if (!f.masterBand.empty()) {
        for (Section& sec : sections_)
          for (Group& candidate : sec.groups)
            if (SameName(bands_[candidate.header].band->name, f.masterBand)) g = &candidate;
      } else if (k < groups.size()) {
        g = &groups[k];
      }
      // Counted for named footers as well, so they use up a position.
      ++k;
      if (g) g->footer = fi;
      else problem("تذييل مجموعة بلا رأس: " + f.name, "Group footer without its header: " + f.name);
    }
  }
  for (auto [d, bySection] : details) {
    CompiledBand& cb = bands_[d];
    const Band& b = *cb.band;
    // A detail band above all master bands has section -1 and is given to the first one.
    int section = std::max(bySection, 0);
    if (!b.masterBand.empty()) {
      section = -1;
      for (size_t s = 0; s < sections_.size(); ++s)
        if (SameName(b.masterBand, bands_[sections_[s].master].band->name)) section = static_cast<int>(s);
      if (section < 0) {
        // Reported without failing: the band is left out and the rest of the report still prints.
        problem("شريط التفاصيل مرتبط بشريط غير موجود: " + b.name, "Detail band tied to an unknown band: " + b.name);
        continue;
      }
    }
    sections_[section].details.push_back(d);
    cb.master = sections_[section].master;
    if (cb.dataset < 0) continue;
    if (b.masterFields.size() != b.detailFields.size()) {
      fail({"عدد حقول الربط غير متساو", "Master and detail field lists differ in length"}, b.name);
      continue;
    }
    const RowSource* detail = sources_[cb.dataset];
    const int masterDs = bands_[cb.master].dataset;
    std::vector<int> detailIdx;
    for (size_t k = 0; k < b.masterFields.size(); ++k) {
      int mi = masterDs < 0 ? -1 : sources_[masterDs]->fieldIndex(b.masterFields[k]);
      int di = detail->fieldIndex(b.detailFields[k]);
      if (mi < 0 || di < 0) {
        fail({"حقل ربط غير موجود", "Link field not found"}, b.name + " " + b.masterFields[k] + "/" + b.detailFields[k]);
        continue;
      }
      // Both lists grow together, so the parts of a key stand in the same order on the master and
      // the detail side.
      cb.masterFieldIndex.push_back(mi);
      detailIdx.push_back(di);
    }
    // Sorting the detail rows by key once makes each master row a lookup instead of a search
    // through the whole detail dataset.
    for (int r = 0; r < detail->rowCount(); ++r) {
      std::string key;
      // The separator after each part keeps ab and c apart from a and bc. Links match on the
      // printed text, so 1 and 01 do not meet.
      for (int di : detailIdx) key += detail->text(r, di) + '\x1f';
      cb.detailRows[key].push_back(r);
    }
  }
  return !failed_;
}

// Call it just for details with link fields: compile has then made sure that the master band has a
// dataset, whose index is used here unchecked.
std::string Engine::masterKey(const CompiledBand& detail, int masterRow) const {
  std::string key;
  const RowSource* m = sources_[bands_[detail.master].dataset];
  for (int mi : detail.masterFieldIndex) key += m->text(masterRow, mi) + '\x1f';
  return key;
}

Value Engine::field(std::string_view dataset, std::string_view fieldName, bool& found) {
  // The separator keeps dataset and field names from running together into the key of another
  // pair.
  std::string key = Upper(dataset) + '\x01' + Upper(fieldName);
  auto it = fieldCache_.find(key);
  if (it == fieldCache_.end()) {
    int ds = datasetIndex(dataset);
    int f = ds < 0 ? -1 : sources_[ds]->fieldIndex(fieldName);
    it = fieldCache_.emplace(key, std::make_pair(ds, f)).first;
  }
  auto [ds, f] = it->second;
  if (ds < 0 || f < 0) {
    found = false;
    std::string name = std::string(dataset) + ".\"" + std::string(fieldName) + "\"";
    problem("حقل غير موجود: " + name, "Unknown field: " + name);
    return Value::null();
  }
  found = true;
  const RowSource* s = sources_[ds];
  int row = cursor_[ds];
  // Also covers a dataset without rows, whose cursor stays at 0.
  if (row < 0 || row >= s->rowCount()) return Value::null();
  switch (s->fieldType(f)) {
    case FieldType::Text:
      return Value::string(s->text(row, f));
    case FieldType::Number: {
      auto v = s->number(row, f);
      return v ? Value::number(*v) : Value::null();
    }
    case FieldType::Date: {
      auto v = s->number(row, f);
      // A date arrives as yyyymmdd with four decimals, so 202401310000 becomes 20240131. Zero
      // means no date.
      return v && *v ? Value::date(static_cast<int>(*v / 10000)) : Value::null();
    }
  }
  return Value::null();
}

// The page and line numbers come first and cannot be redefined. The template's variables come
// before DATE and TIME, so a template may define its own variable under those two names.
Value Engine::variable(std::string_view name, bool& found) {
  found = true;
  if (SameName(name, "Page#")) return Value::integer(page_);
  if (SameName(name, "TotalPages#")) return Value::integer(totalPages_);
  if (SameName(name, "Line#")) return Value::integer(line_);
  std::string key = Upper(name);
  for (size_t i = 0; i < variables_.size(); ++i) {
    if (variables_[i].first != key) continue;
    // Chains of different variables are also stopped once they nest too deeply, with the same
    // message.
    if (evaluating_[i] || depth_ > 16) {
      problem("متغير يشير إلى نفسه: " + std::string(name), "Variable refers to itself: " + std::string(name));
      return Value::null();
    }
    evaluating_[i] = true;
    ++depth_;
    Value v = Evaluate(variables_[i].second, *this);
    --depth_;
    evaluating_[i] = false;
    return v;
  }
  if (key == "DATE") return Value::date(options_.today);
  if (key == "TIME") return Value::string(FormatTime(options_.now, "hh:nn:ss"));
  found = false;
  problem("متغير غير معروف: " + std::string(name), "Unknown variable: " + std::string(name));
  return Value::null();
}

// Replays the logged rows of one band from scopeStart_ on, putting the cursors on each row before
// evaluating the argument. It sees just the rows reached so far: in the report title the log is
// still empty, so COUNT and SUM give 0 and the others null.
Value Engine::aggregate(std::string_view function, const ExprNode* arg, std::string_view bandName) {
  int target = master_;
  if (!bandName.empty()) {
    target = -1;
    for (const CompiledBand& b : bands_)
      if (SameName(b.band->name, bandName)) target = b.index;
    if (target < 0) {
      problem("شريط غير موجود: " + std::string(bandName), "Unknown band: " + std::string(bandName));
      return Value::null();
    }
  }
  if (target < 0) return Value::null();
  // An aggregate inside the argument of another (directly or through a variable)
  // would run over all rows once per row, and once more per level: a few levels
  // over a long list never end. It has no meaning either, so it prints nothing.
  if (aggregating_) {
    problem("دالة تجميع داخل دالة تجميع: " + std::string(function),
            "Aggregate inside an aggregate: " + std::string(function));
    return Value::null();
  }
  // The argument is evaluated with moved cursors, so they are restored before the band being
  // printed reads its next field.
  std::vector<int> saved = cursor_;
  const int ds = bands_[target].dataset;
  std::int64_t count = 0, sum = 0, best = 0;
  bool any = false, overflow = false;
  for (size_t i = scopeStart_; i < log_.size(); ++i) {
    const LogEntry& e = log_[i];
    if (e.band != target) continue;
    ++count;
    if (!arg) continue;
    if (ds >= 0) cursor_[ds] = e.row;
    // For a detail row the master's cursor moves too, so an argument that multiplies a detail
    // field by a master field reads the pair that belongs together.
    if (e.masterRow >= 0) {
      const int m = bands_[e.band].master;
      const int masterDs = m < 0 ? -1 : bands_[m].dataset;
      if (masterDs >= 0) cursor_[masterDs] = e.masterRow;
    }
    aggregating_ = true;
    Value v = Evaluate(arg, *this);
    aggregating_ = false;
    std::int64_t x = 0;
    if (!v.toFixed4(x)) continue;
    // A total beyond the range of the numbers prints nothing rather than a
    // wrapped-around figure.
    overflow = overflow || __builtin_add_overflow(sum, x, &sum);
    // The first value is taken whatever it is; comparing it with the initial 0 would make the MAX
    // of -5 and -3 come out as 0.
    if (!any || (function == "MIN" ? x < best : x > best)) best = x;
    any = true;
  }
  cursor_ = std::move(saved);
  if (function == "COUNT") return Value::integer(count);
  if ((function == "SUM" || function == "AVG") && overflow) return Value::null();
  if (function == "SUM") return Value::number(sum);
  // With no values SUM has already answered 0, while an average, least or greatest value does not
  // exist.
  if (!any) return Value::null();
  if (function == "AVG") return Value::number(count ? sum / count : 0);
  return Value::number(best);
}

// The finished page goes to the sink, when there is one, and leaves memory.
void Engine::handOver() {
  // Called before the next page is added and at the end of run, after the footer is in place, so
  // the sink receives finished pages.
  if (!sink_ || out_->pages.empty()) return;
  (*sink_)(out_->pages.back());
  out_->pages.clear();
}

// Opens a page and prints what stands at its top: the report title on page one, then the page
// header, then the column header.
void Engine::startPage() {
  handOver();
  ++page_;
  PreparedPage p;
  p.width = t_.page.pageWidth();
  p.height = t_.page.pageHeight();
  out_->pages.push_back(std::move(p));
  y_ = t_.page.marginTop;
  // A page of open length gets a limit no content reaches. Otherwise the footer's room is kept
  // free from the start, so finishPage finds it empty.
  limit_ = openLength() ? 1e12 : t_.page.pageHeight() - t_.page.marginBottom - footerRoom_;
  pageLogStart_ = log_.size();
  // Set before the title is printed, because emit starts a new page only below this point. Without
  // it a title taller than the page would call startPage again from inside itself.
  contentStart_ = y_;
  if (page_ == 1 && title_ >= 0) emit(title_);
  // Placed directly, since going through emit could break the page while its header is being
  // printed.
  if (pageHeader_ >= 0 && visible(bands_[pageHeader_].visible)) place(pageHeader_, headerRoom_);
  if (columnHeader_ >= 0 && visible(bands_[columnHeader_].visible)) {
    const double grow = growth(columnHeader_);
    // The heading may grow only into the room left on the page, or the rows would have none and
    // the text would run past the limit.
    place(columnHeader_, std::min(bandHeight(columnHeader_) + grow, std::max(0.0, limit_ - y_)), grow);
  }
  // Moved below the headers, so that a page holding just them counts as empty for emit.
  contentStart_ = y_;
}

// Prints the page footer with the scope narrowed to the rows logged since the page began, so SUM
// there is a page total, and then restores the scope.
void Engine::finishPage() {
  if (pageFooter_ < 0) return;
  size_t savedScope = scopeStart_;
  scopeStart_ = pageLogStart_;
  // On a page of fixed size the footer stands at the bottom however short the body is; at open
  // length it follows the last band.
  if (!openLength()) y_ = t_.page.pageHeight() - t_.page.marginBottom - footerRoom_;
  if (visible(bands_[pageFooter_].visible)) place(pageFooter_, footerRoom_);
  scopeStart_ = savedScope;
}

// With an item, the text's value is stored beside it; growth passes null because it only measures.
// A mixed text such as No. [x] has no single value and keeps just its text.
std::string Engine::objectText(const CompiledObject& co, PreparedItem* item) {
  if (co.text.empty()) return {};
  if (co.object->kind == ObjectKind::Text && co.text.size() == 1 && !co.text[0].expr.empty()) {
    if (item) {
      std::string text;
      if (formattedValue(co.text[0].expr.root(), *item, text)) return text;
    }
    Value v = Evaluate(co.text[0].expr, *this);
    if (item && v.kind == Value::Kind::Number) item->number = static_cast<double>(v.num) / 10000.0;
    return ValueToText(v, options_.datePattern);
  }
  return EvaluateText(co.text, *this);
}

// A text that is one FORMATNUMBER or FORMATDATE with a written pattern keeps its value and
// pattern, or its day, beside the text: a spreadsheet made of the report then holds
// numbers it can sum and dates it can sort. False for any other expression.
bool Engine::formattedValue(const ExprNode* n, PreparedItem& item, std::string& text) {
  // The pattern must be a literal string, as in FORMATNUMBER('0.00', x). One that is computed
  // could not be kept as a fixed format, so such a text takes the ordinary path.
  if (!n || n->type != ExprNode::Type::Call || n->args.size() != 2 || n->args[0]->type != ExprNode::Type::Literal ||
      n->args[0]->literal.kind != Value::Kind::Text)
    return false;
  const bool number = n->a == "FORMATNUMBER";
  if (!number && n->a != "FORMATDATE") return false;
  const std::string& pattern = n->args[0]->literal.text;
  const Value v = Evaluate(n->args[1].get(), *this);
  std::int64_t fixed = 0;
  const bool numeric = v.toFixed4(fixed);
  if (number) {
    // Prints nothing and stores no number, as CallFunction does for the same expression.
    if (v.isNull()) return text.clear(), true;
    text = FormatNumber(fixed, pattern);
    if (numeric) {
      item.number = static_cast<double>(fixed) / 10000.0;
      item.numberFormat = pattern;
    }
    return true;
  }
  // Finds the day as FORMATDATE does in CallFunction; the two must agree or the stored date would
  // differ from the printed one.
  const std::int64_t day = v.kind == Value::Kind::Date ? v.num : fixed / 10000;
  text = FormatDate(static_cast<int>(day), pattern);
  // Zero or a number that is no eight-digit day from 1900 on stays text alone.
  if (day >= 19000101 && day <= 99991231) item.date = static_cast<int>(day);
  return true;
}

// A column heading takes the room its text needs: every text and frame of the column
// header grows with it, so the headings keep one height and their frames meet.
bool Engine::stretches(const CompiledBand& cb, const ReportObject& o) {
  if (o.stretch) return true;
  return cb.band->kind == BandKind::ColumnHeader && (o.kind == ObjectKind::Text || o.kind == ObjectKind::Rect);
}

// How much band b must grow for the texts of its stretching objects to fit.
double Engine::growth(int b) {
  // Without a way to measure text, bands keep the heights of the template. Otherwise the largest
  // need wins: a text needing 30 in a height of 12 asks for 18, one needing 24 in 10 asks for 14,
  // and the band grows by 18. It does not shrink when texts are short.
  if (!options_.measureText) return 0;
  double grow = 0;
  for (const CompiledObject& co : bands_[b].objects) {
    const ReportObject& o = *co.object;
    if (!stretches(bands_[b], o) || o.kind != ObjectKind::Text || !o.wordWrap || !visible(co.visible)) continue;
    std::string text = objectText(co, nullptr);
    if (text.empty()) continue;
    grow = std::max(grow, options_.measureText(o, text) - o.height);
  }
  return grow;
}

// Prints band b at the current position with the given height (objects below it
// are cut off) and moves down. Stretching objects are taller by growth.
void Engine::place(int b, double height, double growth) {
  const CompiledBand& cb = bands_[b];
  PreparedPage& page = out_->pages.back();
  // Items printed by the same call share this number, which tells two printings of one band apart.
  ++bandInstance_;
  for (const CompiledObject& co : cb.objects) {
    const ReportObject& o = *co.object;
    // Objects that begin below the cut are left out, except a line of no height exactly on the
    // lower edge, which would otherwise vanish from the bottom of its band.
    if (o.top >= height && !(o.height == 0 && o.top == height)) continue;
    if (!visible(co.visible)) continue;
    PreparedItem item;
    // Points into the template, which must therefore live as long as the prepared pages are used.
    item.object = &o;
    item.band = cb.band->kind;
    item.bandInstance = bandInstance_;
    item.x = t_.page.marginLeft + o.left;
    item.y = y_ + o.top;
    item.width = o.width;
    // Cut at the band's lower edge: in a height of 50, an object at 30 that is 40 tall keeps 20.
    item.height = std::min(o.height + (stretches(cb, o) ? growth : 0), height - o.top);
    if (o.kind == ObjectKind::CheckBox) {
      item.checked = !co.checked.empty() && Evaluate(co.checked, *this).truthy();
    } else {
      item.text = objectText(co, &item);
    }
    page.items.push_back(std::move(item));
  }
  y_ += height;
}

// A body band: moves to a new page when it does not fit; a band taller than a whole
// page is cut to what the page can hold.
// A data row is logged for the aggregates after the page break it may cause, so
// that it counts on the page where it is printed.
void Engine::emit(int b, const LogEntry* row) {
  const CompiledBand& cb = bands_[b];
  if (!visible(cb.visible)) {
    // A hidden row takes no room but still counts in the totals.
    if (row) log_.push_back(*row);
    return;
  }
  const double grow = growth(b);
  double h = cb.height + grow;
  // On a page whose body is still empty a break would gain nothing and would leave a blank page
  // behind, so the band is cut below instead.
  if (!fits(h) && y_ > contentStart_ + 1e-9) {
    finishPage();
    startPage();
  }
  if (row) log_.push_back(*row);
  if (!fits(h)) {
    problem("شريط أطول من الصفحة قُطع: " + cb.band->name, "Band taller than the page was cut: " + cb.band->name);
    h = std::max(0.0, limit_ - y_);
  }
  place(b, h, grow);
}

// Closes the groups from the innermost out to index from, each footer totalling the rows since its
// own group began. Groups not yet open are skipped, which is the case at the first row.
void Engine::emitGroupFooters(Section& s, size_t from) {
  for (size_t i = s.groups.size(); i-- > from;) {
    Group& g = s.groups[i];
    if (!g.open) continue;
    if (g.footer >= 0) {
      size_t saved = scopeStart_;
      scopeStart_ = g.logStart;
      emit(g.footer);
      scopeStart_ = saved;
    }
    g.open = false;
  }
}

// The rows of one master data band with its groups and details.
void Engine::runSection(Section& s) {
  master_ = s.master;
  const CompiledBand& m = bands_[master_];
  // A master band without a dataset prints once.
  const int rows = m.dataset < 0 ? 1 : sources_[m.dataset]->rowCount();
  for (int r = 0; r < rows; ++r) {
    if (m.dataset >= 0) cursor_[m.dataset] = r;
    // The number of groups stands for no change.
    size_t changed = s.groups.size();
    std::vector<std::string> values(s.groups.size());
    for (size_t i = 0; i < s.groups.size(); ++i) {
      values[i] = ValueToText(Evaluate(bands_[s.groups[i].header].condition, *this), options_.datePattern);
      // Finds the outermost group that changes. With groups for region and city, a new city gives
      // 1 and reopens the city alone, while a new region gives 0 and reopens both, even when the
      // city's name is the same.
      if (changed == s.groups.size() && (!s.groups[i].open || values[i] != s.groups[i].current)) changed = i;
    }
    if (changed < s.groups.size()) {
      // The footers belong to the group that just ended, so their fields must read its last row
      // and not the first row of the next group.
      if (r > 0 && m.dataset >= 0) cursor_[m.dataset] = r - 1;
      scopeStart_ = 0;
      emitGroupFooters(s, changed);
      if (m.dataset >= 0) cursor_[m.dataset] = r;
      // A group header never stays alone at the foot of a page.
      double needed = m.height;
      for (size_t i = changed; i < s.groups.size(); ++i) needed += bandHeight(s.groups[i].header);
      // The move is made only if an empty page can hold the headers and the row together;
      // otherwise it would waste a page without keeping them together.
      if (!fits(needed) && y_ > contentStart_ + 1e-9 && needed <= limit_ - contentStart_) {
        finishPage();
        startPage();
      }
      for (size_t i = changed; i < s.groups.size(); ++i) {
        Group& g = s.groups[i];
        g.current = values[i];
        g.open = true;
        // Taken before the first row is logged, so the footer's totals include that row.
        g.logStart = log_.size();
        emit(g.header);
      }
    }
    // Data rows see everything printed so far, which makes an aggregate in them a running total
    // that includes the row itself.
    scopeStart_ = 0;
    line_ = r + 1;
    const LogEntry masterRow{master_, r, -1};
    emit(master_, &masterRow);
    for (int d : s.details) {
      CompiledBand& cb = bands_[d];
      // A detail band without a dataset prints once under each master row and logs nothing.
      if (cb.dataset < 0) {
        line_ = 1;
        emit(d);
        continue;
      }
      std::vector<int> all;
      const std::vector<int>* rowsOf = nullptr;
      // Without link fields every master row is followed by all rows of the detail dataset.
      if (cb.masterFieldIndex.empty()) {
        all.resize(sources_[cb.dataset]->rowCount());
        for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
        rowsOf = &all;
      } else {
        auto it = cb.detailRows.find(masterKey(cb, r));
        // A master row without matching details prints none.
        if (it == cb.detailRows.end()) continue;
        rowsOf = &it->second;
      }
      int n = 0;
      for (int dr : *rowsOf) {
        cursor_[cb.dataset] = dr;
        line_ = ++n;
        const LogEntry detailRow{d, dr, r};
        emit(d, &detailRow);
      }
    }
  }
  // Ends the groups still open, with the cursor on the last row. A dataset without rows has opened
  // none, so nothing is printed.
  emitGroupFooters(s, 0);
}

// Prints the whole report from the start. The state left by an earlier run is reset here, so a
// second run with a known page total begins as the first did; totalPages is simply what
// TotalPages# prints.
void Engine::run(PreparedReport& out, int totalPages, const PageSink* sink) {
  out_ = &out;
  sink_ = sink;
  out.pages.clear();
  totalPages_ = totalPages;
  page_ = 0;
  bandInstance_ = 0;
  log_.clear();
  std::fill(cursor_.begin(), cursor_.end(), 0);
  for (Section& sec : sections_)
    for (Group& g : sec.groups) g.open = false;

  // Page header and footer must leave room for the body; when they do not, they
  // are cut to a third of the printable height each.
  double printable = t_.page.pageHeight() - t_.page.marginTop - t_.page.marginBottom;
  headerRoom_ = bandHeight(pageHeader_);
  footerRoom_ = bandHeight(pageFooter_);
  if (!openLength() && headerRoom_ + footerRoom_ + bandHeight(columnHeader_) > printable * 0.9) {
    problem("رأس الصفحة وتذييلها لا يتركان مكانا للبيانات وقد قُطعا",
            "Page header and footer leave no room for the data and were cut");
    // Only a band above a third is cut. With 700 printable, a header of 600 and a footer of 50
    // become about 233 and 50.
    headerRoom_ = std::min(headerRoom_, printable / 3);
    footerRoom_ = std::min(footerRoom_, printable / 3);
  }

  scopeStart_ = 0;
  startPage();
  for (Section& sec : sections_) runSection(sec);
  // Aggregates that name no band mean the first master band again in the summary.
  if (!sections_.empty()) master_ = sections_.front().master;
  scopeStart_ = 0;
  if (summary_ >= 0) emit(summary_);
  finishPage();
  // The height of an open page is known only now, after the footer. It must be set before
  // handOver, which gives the page away.
  if (openLength()) {
    PreparedPage& p = out.pages.back();
    p.height = y_ + t_.page.marginBottom;
  }
  handOver();
}

}  // namespace

// Keeps all pages in memory. When a text names the total of pages, the first run prints 0 for it
// and serves to count, and the second replaces its pages. On false the report is left empty and
// problems says why.
bool LayoutReport(const Template& t, const std::vector<const RowSource*>& datasets, const LayoutOptions& options,
                  PreparedReport& out, std::vector<BiText>& problems) {
  out.pages.clear();
  Engine engine(t, datasets, options, problems);
  if (!engine.compile()) return false;
  engine.run(out, 0);
  if (engine.usesTotalPages()) {
    int total = static_cast<int>(out.pages.size());
    engine.run(out, total);
  }
  return true;
}

// Keeps one page in memory and hands each to the sink when it is finished. A positive value in
// totalPages is taken as the known total and saves the counting pass; on success the page count is
// written back there.
bool LayoutReportPages(const Template& t, const std::vector<const RowSource*>& datasets,
                       const LayoutOptions& options, const PageSink& sink, std::vector<BiText>& problems,
                       int* totalPages) {
  Engine engine(t, datasets, options, problems);
  if (!engine.compile()) return false;
  PreparedReport window;  // the page being laid out, never more
  int total = totalPages ? *totalPages : 0;
  if (engine.usesTotalPages() && total <= 0) {
    // A first pass only counts the pages for the texts that name their number.
    const PageSink count = [](PreparedPage&) {};
    engine.run(window, 0, &count);
    // Taken from the engine's counter, because window has already dropped its pages.
    total = engine.pagesMade();
  }
  engine.run(window, total, &sink);
  if (totalPages) *totalPages = engine.usesTotalPages() ? total : engine.pagesMade();
  return true;
}

}  // namespace report
