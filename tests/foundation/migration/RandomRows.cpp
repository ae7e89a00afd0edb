#include "foundation/migration/RandomRows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>

#include "platform/db/AsciiCase.h"

namespace migrationtest {
namespace {

// Pieces texts are made of: each is one the SQL text, a parameter or an encoding could
// get wrong.
const std::vector<std::string>& TextPieces() {
  static const std::vector<std::string> pieces = {
      "O'Brien",  "''",     "\"q\"",    "back\\slash", "\\\\",     "\\x00",   "%_",    "?",        "$1",
      "; --",     "صيدلية", "دواء 500", "ـــ",         "😀",       "👨‍👩‍👧",      "🇪🇬",   "\t",       "\r\n",
      " ",        "a",      "Z",        "0",           "-1.5e3",   "NULL",    "null",  "E'x'",     "&amp;",
      "<b>",      "é",      "ß",        "中",          "\xC2\xA0", "٠١٢٣٤", "‏",     "\xEF\xBB\xBF"};
  return pieces;
}

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

int DeclaredLength(const std::string& type) {
  const size_t open = type.find('(');
  return open == std::string::npos ? 0 : std::atoi(type.c_str() + open + 1);
}

class Draw {
 public:
  explicit Draw(uint64_t seed) : rng_(seed) {}

  int64_t Between(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }
  bool Chance(int percent) { return Between(1, 100) <= percent; }

  // Ids, counts, dates yyyymmdd, times, flags (INTEGER is 32 bits on PostgreSQL).
  db::Value Integer() {
    switch (Between(0, 6)) {
      case 0: return db::Value(Between(0, 1));
      case 1: return db::Value(Between(1900, 2199) * 10000 + Between(1, 12) * 100 + Between(1, 28));
      case 2: return db::Value(Between(0, 235959));
      case 3: return db::Value(static_cast<int64_t>(Chance(50) ? std::numeric_limits<int32_t>::max()
                                                                : std::numeric_limits<int32_t>::min()));
      case 4: return db::Value(Between(-1000, 1000));
      default: return db::Value(Between(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
  }

  // An amount with four decimals, bound as SQLite stores money (a double).
  db::Value Money() {
    int64_t raw = 0;
    switch (Between(0, 4)) {
      case 0: raw = Between(-10000, 10000); break;                        // fractions of a unit
      case 1: raw = Between(0, 1000000) * 100; break;                     // prices in cents
      case 2: raw = Between(-99999999999, 99999999999); break;            // up to ten million
      case 3: raw = Between(-9000000000000000000 / 9, 9000000000000000000 / 9); break;  // ~10^14 units
      default: raw = Between(1, 9) * 1000000000000000 + Between(0, 9999); break;  // 15 digits, 4 decimals
    }
    return db::Value(db::Currency::fromRaw(raw).toDouble());
  }

  db::Value Floating() {
    switch (Between(0, 7)) {
      case 0: return db::Value(0.1);
      case 1: return db::Value(-0.0);
      case 2: return db::Value(std::numeric_limits<double>::max());
      case 3: return db::Value(std::numeric_limits<double>::min());
      case 4: return db::Value(1.0 / 3.0);
      case 5: return db::Value(static_cast<double>(Between(-1000000, 1000000)) / 7.0);
      default: {
        const double mantissa = std::uniform_real_distribution<double>(-1.0, 1.0)(rng_);
        return db::Value(std::ldexp(mantissa, static_cast<int>(Between(-60, 60))));
      }
    }
  }

  // A text of at most `max` characters (0 = unbounded; then sometimes a very long one).
  std::string Text(int max) {
    if (Chance(8)) return {};
    const auto& pieces = TextPieces();
    std::string s;
    const size_t want = max > 0 ? static_cast<size_t>(Between(1, max)) : static_cast<size_t>(Between(1, 60));
    if (max == 0 && Chance(10)) {
      // Very long: a few hundred thousand bytes of mixed scripts.
      while (s.size() < 300000) s += pieces[Between(0, pieces.size() - 1)];
      return s;
    }
    while (true) {
      const std::string& p = pieces[Between(0, pieces.size() - 1)];
      if (CodePoints(s) + CodePoints(p) > want) break;
      s += p;
    }
    while (CodePoints(s) < want) s += static_cast<char>('a' + Between(0, 25));
    return s;
  }

 private:
  std::mt19937_64 rng_;
};

// The value of one column in row `row`: key columns unique per row, others random (null
// now and then where the column allows it).
db::Value ValueFor(Draw& d, const db::ColumnInfo& col, int row) {
  const std::string type = db::AsciiLower(col.declaredType);
  const db::TypeFamily family = db::typeFamily(col.declaredType);
  const int max = DeclaredLength(type);
  if (col.primaryKey) {
    if (family == db::TypeFamily::Text) {
      std::string t = std::to_string(row) + "ك";
      return db::Value(max > 0 && static_cast<int>(CodePoints(t)) > max ? std::to_string(row % 10) : t);
    }
    return db::Value(static_cast<int64_t>(row * 37 + col.keyOrder));
  }
  if (col.nullable && d.Chance(10)) return db::Value();
  switch (family) {
    case db::TypeFamily::Integer:
    case db::TypeFamily::Boolean:
      // SMALLINT holds 16 bits on PostgreSQL (times hhmm, kinds).
      if (type == "smallint") return db::Value(d.Between(-32768, 32767));
      return d.Integer();
    case db::TypeFamily::Float:
      // Money is REAL on SQLite; FLOAT columns hold measures, rates and coordinates.
      return type == "real" ? d.Money() : d.Floating();
    case db::TypeFamily::Numeric:
      return d.Money();
    default:
      return db::Value(d.Text(max));
  }
}

struct Canon {
  db::TypeFamily family;
  bool money;
};

// A key value as text, the same on both engines.
std::string KeyText(const db::Value& v, const Canon& c) {
  if (v.isNull()) return "<null>";
  if (c.money) return v.AsCurrency().toString();
  if (c.family == db::TypeFamily::Integer) return std::to_string(v.AsInteger());
  return v.AsString();
}

std::string Shown(const db::Value& v) {
  static const char* names[] = {"null", "integer", "float", "money", "text", "blob"};
  std::string s = v.AsString();
  if (s.size() > 80) s = s.substr(0, 80) + "...(" + std::to_string(s.size()) + " bytes)";
  return std::string(names[static_cast<int>(v.type())]) + " " + s;
}

// Whether a value arrived as the program reads it: the same type and content, except
// that an SQLite money column (REAL, read as floating) arrives as the same amount to four
// decimals in a PostgreSQL money column (read as money).
bool Arrived(const db::Value& s, const db::Value& t, const Canon& c, db::Kind targetKind) {
  if (s.isNull() || t.isNull()) return s.isNull() && t.isNull();
  if (c.money && targetKind == db::Kind::Postgres)
    return t.type() == db::ValueType::Currency && s.AsCurrency() == t.AsCurrency();
  if (s.type() != t.type()) return false;
  if (s.type() == db::ValueType::Float) {
    const double a = s.AsFloat(), b = t.AsFloat();
    return a == b && std::signbit(a) == std::signbit(b);
  }
  if (s.type() == db::ValueType::Blob) return s.AsBlob() == t.AsBlob();
  return s == t;
}

}  // namespace

void FillRandomly(db::Connection& c, uint64_t seed, int rows) {
  Draw d(seed);
  for (const std::string& table : c.tables()) {
    const auto cols = c.columns(table);
    std::string names, marks;
    for (size_t i = 0; i < cols.size(); ++i) {
      names += (i ? ", " : "") + cols[i].name;
      marks += i ? ", ?" : "?";
    }
    const std::string insert = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    c.exec("DELETE FROM " + table);
    for (int row = 1; row <= rows; ++row) {
      for (int attempt = 0; attempt < 5; ++attempt) {
        db::Params params;
        for (const auto& col : cols) params.push_back(ValueFor(d, col, row));
        if (c.exec(insert, params).ok) break;
      }
    }
  }
  if (!c.commit()) throw std::runtime_error(c.lastError());
}

std::vector<std::string> RowDifferences(db::Connection& source, db::Connection& target, const std::string& table) {
  std::vector<std::string> out;
  const auto sourceCols = source.columns(table);
  std::vector<std::string> names;
  std::vector<Canon> canon;
  std::vector<size_t> keyAt;
  for (const auto& tc : target.columns(table)) {
    const auto s = std::find_if(sourceCols.begin(), sourceCols.end(),
                                [&](const db::ColumnInfo& x) { return db::SameName(x.name, tc.name); });
    if (s == sourceCols.end()) continue;
    if (tc.primaryKey) keyAt.push_back(names.size());
    const db::TypeFamily tf = db::typeFamily(tc.declaredType);
    // Money: numeric on the target, or REAL (not FLOAT) on an SQLite target.
    const bool money = tf == db::TypeFamily::Numeric || db::AsciiLower(tc.declaredType) == "real";
    canon.push_back({tf, money});
    names.push_back(tc.name);
  }
  if (names.empty()) return {"no shared columns"};
  std::string select;
  for (const auto& n : names) select += (select.empty() ? "" : ", ") + n;

  auto read = [&](db::Connection& c, const char* side) {
    std::map<std::string, std::vector<db::Value>> rows;
    const auto r = c.query("SELECT " + select + " FROM " + table);
    if (!r.ok) out.push_back(std::string(side) + " cannot be read: " + r.error);
    for (const auto& row : r.rows) {
      std::string key;
      if (keyAt.empty()) {
        for (size_t i = 0; i < row.size(); ++i) key += KeyText(row[i], canon[i]) + "\x1f";
      } else {
        for (size_t i : keyAt) key += KeyText(row[i], canon[i]) + "\x1f";
      }
      if (!rows.emplace(key, row).second) out.push_back(std::string(side) + ": key twice: " + key);
    }
    return rows;
  };
  const auto s = read(source, "source");
  const auto t = read(target, "target");
  for (const auto& [key, row] : s) {
    const auto found = t.find(key);
    if (found == t.end()) {
      out.push_back("row missing: " + key);
      continue;
    }
    for (size_t i = 0; i < names.size(); ++i)
      if (!Arrived(row[i], found->second[i], canon[i], target.kind()))
        out.push_back("row " + key + " column " + names[i] + ": " + Shown(row[i]) + " became " +
                      Shown(found->second[i]));
  }
  for (const auto& [key, row] : t)
    if (!s.count(key)) out.push_back("extra row: " + key);
  return out;
}

}  // namespace migrationtest
