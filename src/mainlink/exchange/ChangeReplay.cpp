/*
 * Turns the text of one logged change into a statement with bound values, and derives follow-up
 * statements from one already parsed. ParseChange runs a Parser, which pulls tokens one at a time
 * from a Lexer and checks each table and column against the schema's list of logged tables. SQL
 * text is put together from the schema's own spellings and fixed words, while received literals go
 * into the parameters in the order of their question marks. RemakeOf and TakeOverOf work on a
 * parsed statement: the first makes an insert from an update, the second a count and an update
 * from an insert.
 */
#include "mainlink/exchange/ChangeReplay.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/schema/ChangeLogTriggers.h"
#include "mainlink/exchange/PackageXml.h"
#include "platform/db/AsciiCase.h"

namespace exchange {
namespace {

// End means the text ran out cleanly, Bad that a character or literal does not fit. No parser step
// accepts Bad, so it stops the parse wherever it turns up.
enum class Tok { Word, Number, Text, Null, LParen, RParen, Comma, Equals, End, Bad };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // a word as written, a number's digits, a text's value
};

// Walks the text once, left to right, without going back. It keeps a view and no copy, so the text
// must outlive the lexer.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  // At the end of the text it returns End however often it is called.
  Token next() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    if (i_ == s_.size()) return {Tok::End, {}};
    const char c = s_[i_];
    switch (c) {
      case '(': ++i_; return {Tok::LParen, "("};
      case ')': ++i_; return {Tok::RParen, ")"};
      case ',': ++i_; return {Tok::Comma, ","};
      case '=': ++i_; return {Tok::Equals, "="};
      case '\'': return text();
      default: break;
    }
    // The minus sign belongs to the number, as the grammar has no arithmetic. A leading plus or
    // decimal point starts no token and comes back as Bad.
    if (c == '-' || IsDigit(c)) return number();
    if (IsWordStart(c)) {
      const size_t b = i_;
      while (i_ < s_.size() && (IsWordStart(s_[i_]) || IsDigit(s_[i_]))) ++i_;
      std::string w(s_.substr(b, i_ - b));
      // An unquoted NULL in any case is the null literal. The quoted 'NULL' went through text()
      // above and stays a text of four letters.
      if (db::SameName(w, "NULL")) return {Tok::Null, w};
      return {Tok::Word, w};
    }
    return {Tok::Bad, std::string(1, c)};
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

  Token text() {
    std::string v;
    ++i_;
    while (i_ < s_.size()) {
      if (s_[i_] == '\'') {
        // Two quotes in a row stand for one inside the text, so 'it''s' gives it's. The next
        // character must be looked at before a quote is taken as the closing one.
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
          v += '\'';
          i_ += 2;
          continue;
        }
        ++i_;
        return {Tok::Text, v};
      }
      v += s_[i_++];
    }
    return {Tok::Bad, "'"};  // unterminated
  }

  // Takes an optional sign, digits, an optional fraction and an optional exponent, such as
  // -12.5e3. Each part that is begun needs at least one digit, so "-", "12." and "3e+" are all
  // Bad.
  Token number() {
    const size_t b = i_;
    if (s_[i_] == '-') ++i_;
    const size_t digits = i_;
    while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
    if (i_ == digits) return {Tok::Bad, "-"};
    if (i_ < s_.size() && s_[i_] == '.') {
      const size_t f = ++i_;
      while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
      if (i_ == f) return {Tok::Bad, "."};
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      const size_t e = i_;
      while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
      if (i_ == e) return {Tok::Bad, "e"};
    }
    // A number runs into nothing but a separator.
    if (i_ < s_.size() && (IsWordStart(s_[i_]) || s_[i_] == '\'' || s_[i_] == '.')) return {Tok::Bad, "number"};
    return {Tok::Number, std::string(s_.substr(b, i_ - b))};
  }

  std::string_view s_;
  size_t i_ = 0;
};

// A literal token as the value to bind.
bool LiteralValue(const Token& t, db::Value& out) {
  switch (t.kind) {
    case Tok::Null:
      out = db::Value();
      return true;
    case Tok::Text:
      out = db::Value(t.text);
      return true;
    case Tok::Number: {
      // Whole numbers are tried first so that they bind as integers, the one type StoreOf accepts
      // for a store.
      if (auto i = ParseInt(t.text)) {
        out = db::Value(static_cast<long long>(*i));
        return true;
      }
      // Without an exponent the digits are read straight as an amount; going through a double
      // first could change the last decimals.
      if (t.text.find_first_of("eE") == std::string::npos) {
        if (auto m = ParseMoney(t.text)) {
          out = db::Value(*m);
          return true;
        }
        // Digits no amount holds are taken as the number they are, for the column's rule to
        // refuse as too big; any other amount no package writes is not a literal.
        const double d = std::strtod(t.text.c_str(), nullptr);
        // The raw limit divided by the scale is the limit in the amount's own units. A value below
        // it that ParseMoney refused is rejected here and not rounded to fit.
        if (!std::isfinite(d) || std::fabs(d) < static_cast<double>(Currency::kLimitRaw) / Currency::kScale) return false;
        out = db::Value(d);
        return true;
      }
      // strtod sets errno on a range error but does not clear it on success, so a value left by an
      // earlier call would make a good number look failed.
      errno = 0;
      char* end = nullptr;
      const double d = std::strtod(t.text.c_str(), &end);
      if (errno != 0 || end != t.text.c_str() + t.text.size()) return false;
      // A number no amount holds stays what it is, for the column's rule to refuse by name;
      // it is never brought down to the largest amount.
      if (!(std::fabs(d) < static_cast<double>(Currency::kLimitRaw) / Currency::kScale)) {
        if (!std::isfinite(d)) return false;
        out = db::Value(d);
        return true;
      }
      // Within the limit an exponent form becomes an amount like any other: 1.5e2 is bound as the
      // amount 150.
      out = db::Value(Currency::fromDouble(d));
      return true;
    }
    // Words and punctuation are no values, which is what refuses a column name or a function call
    // on the right of an equals sign.
    default:
      return false;
  }
}

// The column names of a logged table's list ("User_Id=-1" names User_Id).
std::string ColumnName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The canonical spelling of `name` among `names`; empty when it is not one of them.
std::string Canonical(const std::string& name, const std::vector<std::string>& names) {
  for (const auto& n : names) {
    const std::string c = ColumnName(n);
    // Returning the schema's spelling keeps the received one out of the SQL and lets later
    // duplicate checks compare with a plain ==.
    if (db::SameName(c, name)) return c;
  }
  return {};
}

// A recursive descent parser with one token of lookahead: tok_ is the token not yet consumed, and
// a method advances only past what it accepted. It fills out_ as it goes, so after a failure out_
// may be half filled until ParseChange clears it.
class Parser {
 public:
  Parser(std::string_view text, ChangeLog log, ReplayStatement& out, std::string& why)
      : lex_(text), log_(log), out_(out), why_(why) {
    advance();
  }

  bool run() {
    if (isWord("INSERT")) return insert();
    if (isWord("UPDATE")) return update();
    if (isWord("DELETE")) return remove();
    return fail("it is not an insert, update or delete");
  }

 private:
  void advance() { tok_ = lex_.next(); }
  bool isWord(const char* w) const { return tok_.kind == Tok::Word && db::SameName(tok_.text, w); }
  bool fail(const std::string& why) {
    why_ = why;
    return false;
  }
  bool word(const char* w) {
    if (!isWord(w)) return fail(std::string("\"") + w + "\" expected");
    advance();
    return true;
  }
  bool punct(Tok k, const char* shown) {
    if (tok_.kind != k) return fail(std::string("\"") + shown + "\" expected");
    advance();
    return true;
  }
  // A semicolon is a Bad token, not End, so even a lone trailing one is refused here.
  bool end() {
    if (tok_.kind != Tok::End) return fail("something follows the statement");
    return true;
  }

  // Sets t_, which assignment(), where() and the statement builders read; it must succeed before
  // any of them runs.
  bool table() {
    if (tok_.kind != Tok::Word) return fail("a table name expected");
    for (const auto& t : schema::ChangeLogTables())
      if (db::SameName(t.table, tok_.text)) {
        // The table must belong to the log being replayed: a stock table in the items log is
        // refused, and the reverse.
        if (t.stockLog != (log_ == ChangeLog::Stock))
          return fail(std::string("the table ") + t.table + " does not belong to this change log");
        t_ = &t;
        advance();
        return true;
      }
    return fail("the table " + tok_.text + " is not a logged table");
  }

  // column = literal, checked against the allowed names; none twice.
  bool assignment(const std::vector<std::string>& allowed, std::vector<std::string>& seen, std::string& column,
                  db::Value& value) {
    if (tok_.kind != Tok::Word) return fail("a column name expected");
    column = Canonical(tok_.text, allowed);
    if (column.empty()) return fail("the column " + tok_.text + " is not a logged column of " + t_->table);
    for (const auto& s : seen)
      if (s == column) return fail("the column " + column + " appears twice");
    seen.push_back(column);
    advance();
    if (!punct(Tok::Equals, "=")) return false;
    return literal(value);
  }

  bool literal(db::Value& value) {
    if (!LiteralValue(tok_, value)) return fail("a literal value expected");
    advance();
    return true;
  }

  // WHERE k = v AND ... over exactly the table's keys.
  bool where(std::string& sql) {
    if (!word("WHERE")) return false;
    std::vector<std::string> seen;
    for (;;) {
      std::string column;
      db::Value value;
      if (!assignment(t_->keys, seen, column, value)) return false;
      // assignment() has already added this column to seen, so a size of 1 marks the first
      // condition.
      sql += (seen.size() == 1 ? " WHERE " : " AND ") + column + " = ?";
      if (db::SameName(column, "Store_id")) out_.storeBefore = StoreOf(value);
      out_.params.push_back(std::move(value));
      out_.columns.push_back(column);
      if (!isWord("AND")) break;
      advance();
    }
    // Each name seen is a key and none is repeated, so equal counts mean that all the keys are
    // there. With two keys and one condition, 1 != 2 refuses a statement that could touch several
    // rows.
    if (seen.size() != t_->keys.size()) return fail("the row is not named by all its keys");
    return true;
  }

  // Null, text and amounts give no store, leaving it to the caller to treat the store as unknown.
  static std::optional<long long> StoreOf(const db::Value& v) {
    if (v.type() != db::ValueType::Integer) return std::nullopt;
    return v.AsInteger();
  }

  bool insert() {
    advance();
    if (!word("INTO") || !table() || !punct(Tok::LParen, "(")) return false;
    std::vector<std::string> columns;
    for (;;) {
      if (tok_.kind != Tok::Word) return fail("a column name expected");
      const std::string c = Canonical(tok_.text, t_->insertCols);
      if (c.empty()) return fail("the column " + tok_.text + " is not a logged column of " + t_->table);
      for (const auto& s : columns)
        if (s == c) return fail("the column " + c + " appears twice");
      columns.push_back(c);
      advance();
      if (tok_.kind != Tok::Comma) break;
      advance();
    }
    if (!punct(Tok::RParen, ")") || !word("VALUES") || !punct(Tok::LParen, "(")) return false;
    // Reads exactly one value per column. With three columns, a second value followed by ")" fails
    // at the comma, and a fourth value fails at the closing parenthesis below.
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i && !punct(Tok::Comma, ",")) return false;
      db::Value v;
      if (!literal(v)) return false;
      // An insert has no earlier row, so both stores are the one it is written for.
      if (db::SameName(columns[i], "Store_id")) out_.storeBefore = out_.storeAfter = StoreOf(v);
      out_.params.push_back(std::move(v));
    }
    out_.kind = ReplayStatement::Kind::Insert;
    out_.table = t_->table;
    out_.columns = columns;
    if (!punct(Tok::RParen, ")") || !end()) return false;
    out_.sql = std::string("INSERT INTO ") + t_->table + " (";
    for (size_t i = 0; i < columns.size(); ++i) out_.sql += (i ? ", " : "") + columns[i];
    out_.sql += ") VALUES (";
    for (size_t i = 0; i < columns.size(); ++i) out_.sql += i ? ", ?" : "?";
    out_.sql += ")";
    return true;
  }

  bool update() {
    advance();
    if (!table() || !word("SET")) return false;
    // Keys may be set as well, since a change can give a row a new key. Such a column then stands
    // twice in out_.columns, first with its new value and later, from WHERE, with its old one.
    std::vector<std::string> allowed = t_->updateCols;
    allowed.insert(allowed.end(), t_->keys.begin(), t_->keys.end());
    std::vector<std::string> seen;
    std::string sql = std::string("UPDATE ") + t_->table + " SET ";
    bool movesStore = false;
    for (;;) {
      std::string column;
      db::Value value;
      if (!assignment(allowed, seen, column, value)) return false;
      sql += (seen.size() == 1 ? "" : ", ") + column + " = ?";
      if (db::SameName(column, "Store_id")) {
        movesStore = true;
        out_.storeAfter = StoreOf(value);
      }
      out_.params.push_back(std::move(value));
      out_.columns.push_back(column);
      if (tok_.kind != Tok::Comma) break;
      advance();
    }
    if (!where(sql) || !end()) return false;
    // Runs after where(), which fills storeBefore. SET Store_id = 2 WHERE Store_id = 1 gives 1
    // before and 2 after; without the SET both are 1. The flag is needed because a store set to a
    // non-integer also leaves storeAfter empty.
    if (!movesStore) out_.storeAfter = out_.storeBefore;
    out_.kind = ReplayStatement::Kind::Update;
    out_.table = t_->table;
    out_.sql = std::move(sql);
    return true;
  }

  bool remove() {
    advance();
    if (!word("FROM") || !table()) return false;
    std::string sql = std::string("DELETE FROM ") + t_->table;
    if (!where(sql) || !end()) return false;
    out_.storeAfter = out_.storeBefore;
    out_.kind = ReplayStatement::Kind::Delete;
    out_.table = t_->table;
    out_.sql = std::move(sql);
    return true;
  }

  Lexer lex_;
  ChangeLog log_;
  ReplayStatement& out_;
  std::string& why_;
  Token tok_;
  // Null until table() succeeds; points into the schema's list and is not owned.
  const schema::ChangeLogTable* t_ = nullptr;
};

}  // namespace

std::optional<ReplayStatement> RemakeOf(const ReplayStatement& update) {
  if (update.kind != ReplayStatement::Kind::Update) return std::nullopt;
  const schema::ChangeLogTable* t = nullptr;
  for (const auto& table : schema::ChangeLogTables())
    if (db::SameName(table.table, update.table)) t = &table;
  if (!t) return std::nullopt;
  ReplayStatement out;
  out.kind = ReplayStatement::Kind::Insert;
  out.table = update.table;
  out.storeBefore = out.storeAfter = update.storeAfter;
  // The values set, then the keys not set (a changed key's new value is among those set).
  for (size_t i = 0; i < update.columns.size(); ++i) {
    bool known = false;
    for (const auto& c : out.columns) known = known || db::SameName(c, update.columns[i]);
    // The first value of a column wins, and SET values come before WHERE values. For SET Store_id
    // = 2 WHERE Store_id = 1 the new row gets 2.
    if (known) continue;
    out.columns.push_back(update.columns[i]);
    out.params.push_back(update.params[i]);
  }
  // Every logged column must be there; a literal the insert always logs ("User_Id=-1") too.
  for (const auto& entry : t->insertCols) {
    const size_t eq = entry.find('=');
    const std::string column = ColumnName(entry);
    bool known = false;
    for (const auto& c : out.columns) known = known || db::SameName(c, column);
    if (known) continue;
    // A logged column with neither a value in the update nor a fixed literal in the schema would
    // leave the row incomplete, so no insert is made.
    if (eq == std::string::npos) return std::nullopt;
    db::Value v;
    // The schema's literal goes through the same lexer as a received one, so "User_Id=-1" binds
    // the integer -1.
    Lexer lex(std::string_view(entry).substr(eq + 1));
    if (!LiteralValue(lex.next(), v)) return std::nullopt;
    out.columns.push_back(column);
    out.params.push_back(std::move(v));
  }
  out.sql = std::string("INSERT INTO ") + t->table + " (";
  for (size_t i = 0; i < out.columns.size(); ++i) out.sql += (i ? ", " : "") + out.columns[i];
  out.sql += ") VALUES (";
  for (size_t i = 0; i < out.columns.size(); ++i) out.sql += i ? ", ?" : "?";
  out.sql += ")";
  return out;
}

std::optional<TakeOver> TakeOverOf(const ReplayStatement& insert) {
  if (insert.kind != ReplayStatement::Kind::Insert) return std::nullopt;
  const schema::ChangeLogTable* t = nullptr;
  for (const auto& table : schema::ChangeLogTables())
    if (db::SameName(table.table, insert.table)) t = &table;
  if (!t) return std::nullopt;
  TakeOver out;
  std::string where;
  db::Params keys;
  for (const auto& k : t->keys) {
    size_t i = 0;
    while (i < insert.columns.size() && !db::SameName(insert.columns[i], k)) ++i;
    // Without a value for every key the row cannot be named, so there is nothing to take over.
    if (i == insert.columns.size()) return std::nullopt;
    where += (where.empty() ? " WHERE " : " AND ") + k + " = ?";
    keys.push_back(insert.params[i]);
  }
  // The statement is a SELECT although its kind says Update, as Kind has no value for a query. Its
  // columns stay empty, so it should be run by its sql and params alone.
  out.find.kind = ReplayStatement::Kind::Update;
  out.find.table = t->table;
  out.find.sql = std::string("SELECT COUNT(*) FROM ") + t->table + where;
  out.find.params = keys;
  ReplayStatement& u = out.update;
  u.kind = ReplayStatement::Kind::Update;
  u.table = t->table;
  u.storeBefore = u.storeAfter = insert.storeAfter;
  std::string set;
  for (size_t i = 0; i < insert.columns.size(); ++i) {
    bool key = false;
    for (const auto& k : t->keys) key = key || db::SameName(k, insert.columns[i]);
    // Keys are left out of SET because the row is found by these same values.
    if (key) continue;
    set += (set.empty() ? "" : ", ") + insert.columns[i] + " = ?";
    u.columns.push_back(insert.columns[i]);
    u.params.push_back(insert.params[i]);
  }
  // With nothing but keys in the insert, update.sql stays empty; a caller must test for that
  // before running it.
  if (set.empty()) return out;
  // The key values follow the set values because WHERE comes after SET in the SQL. keys was filled
  // in the order of t->keys, so one index serves both.
  for (size_t i = 0; i < t->keys.size(); ++i) {
    u.columns.push_back(t->keys[i]);
    u.params.push_back(keys[i]);
  }
  u.sql = std::string("UPDATE ") + t->table + " SET " + set + where;
  return out;
}

bool ParseChange(std::string_view text, ChangeLog log, ReplayStatement& out, std::string& why) {
  out = ReplayStatement{};
  Parser p(text, log, out, why);
  if (p.run()) return true;
  // Drops whatever the parser had filled in, so a caller never sees part of a refused statement;
  // why keeps the reason.
  out = ReplayStatement{};
  return false;
}

}  // namespace exchange
