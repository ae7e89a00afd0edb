#include "platform/report/Layout.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

#include "platform/report/ExprNode.h"
#include "platform/report/Expression.h"

namespace report {
namespace {

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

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
  std::vector<CompiledObject> objects;
  // DetailData: rows of the detail dataset by the key of the master's fields.
  std::vector<int> masterFieldIndex;
  std::unordered_map<std::string, std::vector<int>> detailRows;
};

struct LogEntry {
  int band;
  int row;
  int masterRow;
};

struct Group {
  int header = -1;
  int footer = -1;
  std::string current;
  bool open = false;
  size_t logStart = 0;
};

class Engine : public EvalContext {
 public:
  Engine(const Template& t, const std::vector<const RowSource*>& datasets, const LayoutOptions& options,
         std::vector<BiText>& problems)
      : t_(t), sources_(datasets), options_(options), problems_(problems), cursor_(datasets.size(), 0) {}

  bool compile();
  void run(PreparedReport& out, int totalPages);
  bool usesTotalPages() const { return usesTotalPages_; }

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
  std::set<std::string> reported_;
  bool failed_ = false;
  bool usesTotalPages_ = false;

  std::vector<CompiledBand> bands_;
  std::vector<std::pair<std::string, Expression>> variables_;
  std::unordered_map<std::string, std::pair<int, int>> fieldCache_;
  int depth_ = 0;

  int title_ = -1, pageHeader_ = -1, columnHeader_ = -1, master_ = -1, summary_ = -1, pageFooter_ = -1;
  std::vector<int> details_;
  std::vector<Group> groups_;

  // Run state.
  PreparedReport* out_ = nullptr;
  std::vector<int> cursor_;
  std::vector<LogEntry> log_;
  size_t pageLogStart_ = 0;
  size_t scopeStart_ = 0;
  int page_ = 0, totalPages_ = 0, line_ = 0, bandInstance_ = 0;
  double y_ = 0, limit_ = 0, contentStart_ = 0;
  double headerRoom_ = 0, footerRoom_ = 0;

  void problem(const std::string& ar, const std::string& en) {
    if (reported_.insert(en).second) problems_.push_back({ar, en});
  }
  void fail(const BiText& e, const std::string& where) {
    failed_ = true;
    problem(e.ar + " [" + where + "]", e.en + " [" + where + "]");
  }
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
  double bandHeight(int b) const { return b < 0 ? 0 : bands_[b].height; }
  bool visible(const Expression& e) { return e.empty() || Evaluate(e, *this).truthy(); }
  std::string masterKey(const CompiledBand& detail, int masterRow) const;

  void startPage();
  void finishPage();
  void place(int b, double height);
  void emit(int b, const LogEntry* row = nullptr);
  bool fits(double height) const { return openLength() || y_ + height <= limit_ + 1e-9; }
  void emitGroupFooters(size_t from);
};

bool Engine::compile() {
  for (const auto& [name, text] : t_.variables) {
    variables_.emplace_back(Upper(name), parse(text, "variable " + name));
    if (strcasestr(text.c_str(), "TotalPages#")) usesTotalPages_ = true;
  }
  for (size_t i = 0; i < t_.bands.size(); ++i) {
    const Band& b = t_.bands[i];
    CompiledBand cb;
    cb.band = &b;
    cb.index = static_cast<int>(i);
    cb.height = b.height;
    std::string where = std::string(BandKindName(b.kind)) + " " + b.name;
    cb.visible = parse(b.visible, where);
    cb.condition = parse(b.condition, where);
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
  std::vector<int> footers;
  for (CompiledBand& cb : bands_) {
    int i = cb.index;
    switch (cb.band->kind) {
      case BandKind::ReportTitle: if (title_ < 0) title_ = i; break;
      case BandKind::PageHeader: if (pageHeader_ < 0) pageHeader_ = i; break;
      case BandKind::ColumnHeader: if (columnHeader_ < 0) columnHeader_ = i; break;
      case BandKind::ReportSummary: if (summary_ < 0) summary_ = i; break;
      case BandKind::PageFooter: if (pageFooter_ < 0) pageFooter_ = i; break;
      case BandKind::GroupHeader: groups_.push_back({i, -1, {}, false, 0}); break;
      case BandKind::GroupFooter: footers.push_back(i); break;
      case BandKind::MasterData:
        if (master_ < 0) master_ = i;
        else problem("يطبع شريط البيانات الرئيسي الأول فقط: " + cb.band->name,
                     "Only the first master data band is printed; not " + cb.band->name);
        break;
      case BandKind::DetailData: details_.push_back(i); break;
    }
  }
  for (size_t k = 0; k < footers.size(); ++k) {
    const Band& f = *bands_[footers[k]].band;
    Group* g = nullptr;
    if (!f.masterBand.empty()) {
      for (Group& candidate : groups_)
        if (SameName(bands_[candidate.header].band->name, f.masterBand)) g = &candidate;
    } else if (k < groups_.size()) {
      g = &groups_[k];
    }
    if (g) g->footer = footers[k];
    else problem("تذييل مجموعة بلا رأس: " + f.name, "Group footer without its header: " + f.name);
  }
  if ((!groups_.empty() || !details_.empty()) && master_ < 0)
    fail({"لا يوجد شريط بيانات رئيسي", "No master data band"}, t_.name);
  for (int d : details_) {
    CompiledBand& cb = bands_[d];
    const Band& b = *cb.band;
    if (!b.masterBand.empty() && master_ >= 0 && !SameName(b.masterBand, bands_[master_].band->name))
      problem("شريط التفاصيل مرتبط بشريط غير مطبوع: " + b.name, "Detail band tied to a band that is not printed: " + b.name);
    if (cb.dataset < 0 || master_ < 0) continue;
    if (b.masterFields.size() != b.detailFields.size()) {
      fail({"عدد حقول الربط غير متساو", "Master and detail field lists differ in length"}, b.name);
      continue;
    }
    const RowSource* detail = sources_[cb.dataset];
    const int masterDs = bands_[master_].dataset;
    std::vector<int> detailIdx;
    for (size_t k = 0; k < b.masterFields.size(); ++k) {
      int mi = masterDs < 0 ? -1 : sources_[masterDs]->fieldIndex(b.masterFields[k]);
      int di = detail->fieldIndex(b.detailFields[k]);
      if (mi < 0 || di < 0) {
        fail({"حقل ربط غير موجود", "Link field not found"}, b.name + " " + b.masterFields[k] + "/" + b.detailFields[k]);
        continue;
      }
      cb.masterFieldIndex.push_back(mi);
      detailIdx.push_back(di);
    }
    for (int r = 0; r < detail->rowCount(); ++r) {
      std::string key;
      for (int di : detailIdx) key += detail->text(r, di) + '\x1f';
      cb.detailRows[key].push_back(r);
    }
  }
  return !failed_;
}

std::string Engine::masterKey(const CompiledBand& detail, int masterRow) const {
  std::string key;
  const RowSource* m = sources_[bands_[master_].dataset];
  for (int mi : detail.masterFieldIndex) key += m->text(masterRow, mi) + '\x1f';
  return key;
}

Value Engine::field(std::string_view dataset, std::string_view fieldName, bool& found) {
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
      return v && *v ? Value::date(static_cast<int>(*v / 10000)) : Value::null();
    }
  }
  return Value::null();
}

Value Engine::variable(std::string_view name, bool& found) {
  found = true;
  if (SameName(name, "Page#")) return Value::integer(page_);
  if (SameName(name, "TotalPages#")) return Value::integer(totalPages_);
  if (SameName(name, "Line#")) return Value::integer(line_);
  std::string key = Upper(name);
  for (auto& [n, e] : variables_) {
    if (n != key) continue;
    if (depth_ > 16) {
      problem("متغير يشير إلى نفسه: " + std::string(name), "Variable refers to itself: " + std::string(name));
      return Value::null();
    }
    ++depth_;
    Value v = Evaluate(e, *this);
    --depth_;
    return v;
  }
  if (key == "DATE") return Value::date(options_.today);
  if (key == "TIME") return Value::string(FormatTime(options_.now, "hh:nn:ss"));
  found = false;
  problem("متغير غير معروف: " + std::string(name), "Unknown variable: " + std::string(name));
  return Value::null();
}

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
  std::vector<int> saved = cursor_;
  const int ds = bands_[target].dataset;
  const int masterDs = master_ < 0 ? -1 : bands_[master_].dataset;
  std::int64_t count = 0, sum = 0, best = 0;
  bool any = false;
  for (size_t i = scopeStart_; i < log_.size(); ++i) {
    const LogEntry& e = log_[i];
    if (e.band != target) continue;
    ++count;
    if (!arg) continue;
    if (ds >= 0) cursor_[ds] = e.row;
    if (e.masterRow >= 0 && masterDs >= 0) cursor_[masterDs] = e.masterRow;
    Value v = Evaluate(arg, *this);
    std::int64_t x = 0;
    if (!v.toFixed4(x)) continue;
    sum += x;
    if (!any || (function == "MIN" ? x < best : x > best)) best = x;
    any = true;
  }
  cursor_ = std::move(saved);
  if (function == "COUNT") return Value::integer(count);
  if (function == "SUM") return Value::number(sum);
  if (!any) return Value::null();
  if (function == "AVG") return Value::number(count ? sum / count : 0);
  return Value::number(best);
}

void Engine::startPage() {
  ++page_;
  PreparedPage p;
  p.width = t_.page.pageWidth();
  p.height = t_.page.pageHeight();
  out_->pages.push_back(std::move(p));
  y_ = t_.page.marginTop;
  limit_ = openLength() ? 1e12 : t_.page.pageHeight() - t_.page.marginBottom - footerRoom_;
  pageLogStart_ = log_.size();
  contentStart_ = y_;
  if (page_ == 1 && title_ >= 0) emit(title_);
  if (pageHeader_ >= 0 && visible(bands_[pageHeader_].visible)) place(pageHeader_, headerRoom_);
  if (columnHeader_ >= 0 && visible(bands_[columnHeader_].visible))
    place(columnHeader_, std::min(bandHeight(columnHeader_), std::max(0.0, limit_ - y_)));
  contentStart_ = y_;
}

void Engine::finishPage() {
  if (pageFooter_ < 0) return;
  size_t savedScope = scopeStart_;
  scopeStart_ = pageLogStart_;
  if (!openLength()) y_ = t_.page.pageHeight() - t_.page.marginBottom - footerRoom_;
  if (visible(bands_[pageFooter_].visible)) place(pageFooter_, footerRoom_);
  scopeStart_ = savedScope;
}

// Prints band b at the current position with the given height (objects below it
// are cut off) and moves down.
void Engine::place(int b, double height) {
  const CompiledBand& cb = bands_[b];
  PreparedPage& page = out_->pages.back();
  ++bandInstance_;
  for (const CompiledObject& co : cb.objects) {
    const ReportObject& o = *co.object;
    if (o.top >= height && !(o.height == 0 && o.top == height)) continue;
    if (!visible(co.visible)) continue;
    PreparedItem item;
    item.object = &o;
    item.band = cb.band->kind;
    item.bandInstance = bandInstance_;
    item.x = t_.page.marginLeft + o.left;
    item.y = y_ + o.top;
    item.width = o.width;
    item.height = std::min(o.height, height - o.top);
    if (o.kind == ObjectKind::CheckBox) {
      item.checked = !co.checked.empty() && Evaluate(co.checked, *this).truthy();
    } else if (!co.text.empty()) {
      if (o.kind == ObjectKind::Text && co.text.size() == 1 && !co.text[0].expr.empty()) {
        Value v = Evaluate(co.text[0].expr, *this);
        if (v.kind == Value::Kind::Number) item.number = static_cast<double>(v.num) / 10000.0;
        item.text = ValueToText(v, options_.datePattern);
      } else {
        item.text = EvaluateText(co.text, *this);
      }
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
    if (row) log_.push_back(*row);
    return;
  }
  double h = cb.height;
  if (!fits(h) && y_ > contentStart_ + 1e-9) {
    finishPage();
    startPage();
  }
  if (row) log_.push_back(*row);
  if (!fits(h)) {
    problem("شريط أطول من الصفحة قُطع: " + cb.band->name, "Band taller than the page was cut: " + cb.band->name);
    h = std::max(0.0, limit_ - y_);
  }
  place(b, h);
}

void Engine::emitGroupFooters(size_t from) {
  for (size_t i = groups_.size(); i-- > from;) {
    Group& g = groups_[i];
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

void Engine::run(PreparedReport& out, int totalPages) {
  out_ = &out;
  out.pages.clear();
  totalPages_ = totalPages;
  page_ = 0;
  bandInstance_ = 0;
  log_.clear();
  std::fill(cursor_.begin(), cursor_.end(), 0);
  for (Group& g : groups_) g.open = false;

  // Page header and footer must leave room for the body; when they do not, they
  // are cut to a third of the printable height each.
  double printable = t_.page.pageHeight() - t_.page.marginTop - t_.page.marginBottom;
  headerRoom_ = bandHeight(pageHeader_);
  footerRoom_ = bandHeight(pageFooter_);
  if (!openLength() && headerRoom_ + footerRoom_ + bandHeight(columnHeader_) > printable * 0.9) {
    problem("رأس الصفحة وتذييلها لا يتركان مكانا للبيانات وقد قُطعا",
            "Page header and footer leave no room for the data and were cut");
    headerRoom_ = std::min(headerRoom_, printable / 3);
    footerRoom_ = std::min(footerRoom_, printable / 3);
  }

  scopeStart_ = 0;
  startPage();
  if (master_ >= 0) {
    const CompiledBand& m = bands_[master_];
    const int rows = m.dataset < 0 ? 1 : sources_[m.dataset]->rowCount();
    for (int r = 0; r < rows; ++r) {
      if (m.dataset >= 0) cursor_[m.dataset] = r;
      size_t changed = groups_.size();
      std::vector<std::string> values(groups_.size());
      for (size_t i = 0; i < groups_.size(); ++i) {
        values[i] = ValueToText(Evaluate(bands_[groups_[i].header].condition, *this), options_.datePattern);
        if (changed == groups_.size() && (!groups_[i].open || values[i] != groups_[i].current)) changed = i;
      }
      if (changed < groups_.size()) {
        if (r > 0 && m.dataset >= 0) cursor_[m.dataset] = r - 1;
        scopeStart_ = 0;
        emitGroupFooters(changed);
        if (m.dataset >= 0) cursor_[m.dataset] = r;
        // A group header never stays alone at the foot of a page.
        double needed = m.height;
        for (size_t i = changed; i < groups_.size(); ++i) needed += bandHeight(groups_[i].header);
        if (!fits(needed) && y_ > contentStart_ + 1e-9 && needed <= limit_ - contentStart_) {
          finishPage();
          startPage();
        }
        for (size_t i = changed; i < groups_.size(); ++i) {
          Group& g = groups_[i];
          g.current = values[i];
          g.open = true;
          g.logStart = log_.size();
          emit(g.header);
        }
      }
      scopeStart_ = 0;
      line_ = r + 1;
      const LogEntry masterRow{master_, r, -1};
      emit(master_, &masterRow);
      for (int d : details_) {
        CompiledBand& cb = bands_[d];
        if (cb.dataset < 0) {
          line_ = 1;
          emit(d);
          continue;
        }
        std::vector<int> all;
        const std::vector<int>* rowsOf = nullptr;
        if (cb.masterFieldIndex.empty()) {
          all.resize(sources_[cb.dataset]->rowCount());
          for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
          rowsOf = &all;
        } else {
          auto it = cb.detailRows.find(masterKey(cb, r));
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
    emitGroupFooters(0);
  }
  scopeStart_ = 0;
  if (summary_ >= 0) emit(summary_);
  finishPage();
  if (openLength()) {
    PreparedPage& p = out.pages.back();
    p.height = y_ + t_.page.marginBottom;
  }
}

}  // namespace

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

}  // namespace report
