/*
 * Turns expression text into a tree of ExprNode and computes its value against an EvalContext. The
 * Parser reads one token ahead and descends by operator precedence; ParseExpression wraps it, and
 * ParseText cuts a mixed text into literal parts and bracketed expressions. Evaluate then walks
 * the tree, asking the context for fields, variables and aggregates and leaving the other
 * functions to CallFunction. Numbers are 64-bit integers with four decimals, so 1 is 10000, and
 * arithmetic goes through 128 bits before it is narrowed. A syntax error stops the parse with a
 * message in two languages, while evaluation answers with null where it has no result.
 */
#include "platform/report/Expression.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/report/ExprNode.h"
#include "platform/report/RowSource.h"

namespace report {

Expression::Expression() = default;
Expression::Expression(std::shared_ptr<const ExprNode> root) : root_(std::move(root)) {}
Expression::~Expression() = default;

namespace {

using NodePtr = std::shared_ptr<const ExprNode>;

// The text field holds an identifier, an operator or the contents of a quoted piece without its
// quotes. Number tokens fill the number field instead. The byte offset pos serves the error
// message.
struct Token {
  enum class Kind { End, Number, String, Ident, Quoted, Op, LParen, RParen, Comma, Dot };
  Kind kind = Kind::End;
  std::string text;
  Value number;
  size_t pos = 0;
};

// Bytes from 0x80 up are accepted so that names in UTF-8, such as Arabic ones, need no quotes, and
// '#' so that Page# is one name. Digits are allowed too, but not first, because advance tests for
// a number before it tests for a name.
bool IdentByte(unsigned char c) { return std::isalnum(c) || c == '_' || c == '#' || c >= 0x80; }

struct FunctionInfo {
  std::string_view name;
  int minArgs, maxArgs;
};
// Names are upper case because parsePrimary looks them up in that form. CallFunction indexes its
// arguments without checking, so the minimum counts here are what keeps it inside the list. A name
// added here without a branch in CallFunction would parse and then give null.
constexpr std::array<FunctionInfo, 16> kFunctions{{
    {"SUM", 1, 2},        {"AVG", 1, 2},         {"MIN", 1, 2},        {"MAX", 1, 2},
    {"COUNT", 0, 1},      {"IIF", 3, 3},         {"FORMATDATE", 2, 2}, {"FORMATNUMBER", 2, 2},
    {"FORMATTIME", 2, 2}, {"UPPER", 1, 1},       {"LOWER", 1, 1},      {"TRIM", 1, 1},
    {"COPY", 3, 3},       {"LENGTH", 1, 1},      {"STR", 1, 1},        {"ROUND", 1, 2},
}};

// These functions are passed to the context with their argument unevaluated, since it has to be
// computed again for each row.
bool IsAggregate(std::string_view f) {
  return f == "SUM" || f == "AVG" || f == "MIN" || f == "MAX" || f == "COUNT";
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// How deeply an expression may nest (brackets, operators in a row, function
// arguments). Parsing and evaluating recurse once per level, so a template with
// thousands of levels would overflow the stack; real expressions stay far below.
constexpr int kMaxDepth = 500;

// Precedence runs from loosest to tightest through parseOr, parseAnd, parseNot, parseCompare,
// parseAdd, parseMul, parseUnary and parsePrimary. Each of them starts with tok_ on the first
// token of its part and leaves it on the first token after it. Null means failure, with error
// already filled, so callers just pass it on. For example 1 + 2 * 3 gives a + node whose right
// side is the * node.
class Parser {
 public:
  explicit Parser(std::string_view src) : src_(src) {}

  // The whole text must be used up: 1 2 parses its first number and then fails on the second.
  NodePtr parseAll() {
    if (!advance()) return nullptr;
    NodePtr n = parseOr();
    if (!n) return nullptr;
    if (tok_.kind != Token::Kind::End) return fail("unexpected text", "نص غير متوقع");
    return n;
  }

  BiText error;

 private:
  std::string_view src_;
  size_t pos_ = 0;
  Token tok_;
  // Levels open at this moment over all parsing functions, not the depth of one of them.
  int depth_ = 0;

  // Counts the levels a parsing function adds (one on entry, one per operator of a
  // chain, since a + b + c nests to the left) and gives them back when it returns.
  class Depth {
   public:
    explicit Depth(int& depth) : depth_(depth) {}
    ~Depth() { depth_ -= added_; }
    // The count goes up before the test, so a refused level is also in added_ and the destructor
    // gives it back.
    bool step() {
      ++depth_;
      ++added_;
      return depth_ <= kMaxDepth;
    }

   private:
    int& depth_;
    int added_ = 0;
  };
  NodePtr tooDeep() { return fail("nested too deeply", "تداخل أعمق من اللازم"); }

  // Keeps the first error, which lies nearest the cause, and ignores what callers report
  // afterwards. The position shown counts bytes from 1. The null result lets a parsing function
  // return the call directly.
  NodePtr fail(std::string_view en, std::string_view ar) {
    if (error.en.empty()) {
      std::string where = " (" + std::to_string(tok_.pos + 1) + "): " + std::string(src_);
      error.en = "Expression error, " + std::string(en) + where;
      error.ar = "خطأ في التعبير، " + std::string(ar) + where;
    }
    return nullptr;
  }

  // Moves tok_ to the next token. False means a lexical error that fail has recorded; the end of
  // the text is a success with kind End.
  bool advance() {
    while (pos_ < src_.size() && std::isspace(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    tok_ = Token{};
    tok_.pos = pos_;
    if (pos_ >= src_.size()) return true;
    char c = src_[pos_];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t start = pos_;
      while (pos_ < src_.size() && (std::isdigit(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '.')) ++pos_;
      // The loop above takes a whole run of digits and dots, so 1.2.3 arrives here in one piece
      // and ParseFixed4 decides whether it is a number.
      auto v = ParseFixed4(src_.substr(start, pos_ - start));
      if (!v) {
        fail("bad number", "رقم غير صحيح");
        return false;
      }
      tok_.kind = Token::Kind::Number;
      tok_.number = Value::number(*v);
      return true;
    }
    if (c == '\'' || c == '"') {
      // 'text' is a string; "name" a quoted field name. A doubled quote stands for one.
      char q = c;
      std::string s;
      ++pos_;
      for (;;) {
        if (pos_ >= src_.size()) {
          fail("unclosed quote", "علامة تنصيص غير مغلقة");
          return false;
        }
        if (src_[pos_] == q) {
          if (pos_ + 1 < src_.size() && src_[pos_ + 1] == q) {
            s += q;
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        s += src_[pos_++];
      }
      // A double-quoted token has a meaning only after the dot of a field; at the start of a value
      // parsePrimary refuses it.
      tok_.kind = q == '\'' ? Token::Kind::String : Token::Kind::Quoted;
      tok_.text = std::move(s);
      return true;
    }
    if (IdentByte(static_cast<unsigned char>(c))) {
      size_t start = pos_;
      while (pos_ < src_.size() && IdentByte(static_cast<unsigned char>(src_[pos_]))) ++pos_;
      tok_.kind = Token::Kind::Ident;
      tok_.text = std::string(src_.substr(start, pos_ - start));
      return true;
    }
    ++pos_;
    switch (c) {
      case '(': tok_.kind = Token::Kind::LParen; return true;
      case ')': tok_.kind = Token::Kind::RParen; return true;
      case ',': tok_.kind = Token::Kind::Comma; return true;
      case '.': tok_.kind = Token::Kind::Dot; return true;
      case '+': case '-': case '*': case '/': case '=':
        tok_.kind = Token::Kind::Op;
        tok_.text = std::string(1, c);
        return true;
      case '<': case '>':
        tok_.kind = Token::Kind::Op;
        tok_.text = std::string(1, c);
        if (pos_ < src_.size() && (src_[pos_] == '=' || (c == '<' && src_[pos_] == '>'))) tok_.text += src_[pos_++];
        return true;
      default:
        fail("unexpected character", "حرف غير متوقع");
        return false;
    }
  }

  // Keywords are ordinary identifiers recognised by their place, in either case. A field called or
  // can therefore still be written after a dot. The sizes are compared first, as strncasecmp alone
  // would accept a longer word that starts with w.
  bool isWord(std::string_view w) const {
    return tok_.kind == Token::Kind::Ident && tok_.text.size() == w.size() &&
           strncasecmp(tok_.text.data(), w.data(), w.size()) == 0;
  }
  bool isOp(std::string_view op) const { return tok_.kind == Token::Kind::Op && tok_.text == op; }

  // Left operand in args[0], right operand in args[1]; Evaluate depends on this order.
  static NodePtr binary(std::string op, NodePtr l, NodePtr r) {
    auto n = std::make_shared<ExprNode>();
    n->type = ExprNode::Type::Binary;
    n->a = std::move(op);
    n->args = {std::move(l), std::move(r)};
    return n;
  }

  // Also the entry for bracketed contents and function arguments. The loop makes chains nest to
  // the left.
  NodePtr parseOr() {
    Depth depth(depth_);
    if (!depth.step()) return tooDeep();
    NodePtr l = parseAnd();
    while (l && isWord("or")) {
      if (!depth.step()) return tooDeep();
      if (!advance()) return nullptr;
      NodePtr r = parseAnd();
      if (!r) return nullptr;
      l = binary("or", l, r);
    }
    return l;
  }
  NodePtr parseAnd() {
    Depth depth(depth_);
    if (!depth.step()) return tooDeep();
    NodePtr l = parseNot();
    while (l && isWord("and")) {
      if (!depth.step()) return tooDeep();
      if (!advance()) return nullptr;
      NodePtr r = parseNot();
      if (!r) return nullptr;
      l = binary("and", l, r);
    }
    return l;
  }
  // Stands above comparison, so not a = b negates the whole comparison and not just a. It calls
  // itself for the operand, so not not a is accepted.
  NodePtr parseNot() {
    Depth depth(depth_);
    if (!depth.step()) return tooDeep();
    if (isWord("not")) {
      if (!advance()) return nullptr;
      NodePtr x = parseNot();
      if (!x) return nullptr;
      auto n = std::make_shared<ExprNode>();
      n->type = ExprNode::Type::Unary;
      n->a = "not";
      n->args = {x};
      return n;
    }
    return parseCompare();
  }
  // Takes at most one comparison: in 1 < 2 < 3 the second < is left over and parseAll reports it.
  // Operator tokens are compared whole, so the order of this list does not matter.
  NodePtr parseCompare() {
    NodePtr l = parseAdd();
    if (!l) return nullptr;
    for (std::string_view op : {"=", "<>", "<", ">", "<=", ">="}) {
      if (isOp(op)) {
        std::string o(op);
        if (!advance()) return nullptr;
        NodePtr r = parseAdd();
        if (!r) return nullptr;
        return binary(o, l, r);
      }
    }
    return l;
  }
  // Left nesting matters for subtraction: 10 - 3 - 2 becomes (10 - 3) - 2, which is 5.
  NodePtr parseAdd() {
    Depth depth(depth_);
    if (!depth.step()) return tooDeep();
    NodePtr l = parseMul();
    while (l && (isOp("+") || isOp("-"))) {
      if (!depth.step()) return tooDeep();
      std::string op = tok_.text;
      if (!advance()) return nullptr;
      NodePtr r = parseMul();
      if (!r) return nullptr;
      l = binary(op, l, r);
    }
    return l;
  }
  NodePtr parseMul() {
    Depth depth(depth_);
    if (!depth.step()) return tooDeep();
    NodePtr l = parseUnary();
    while (l && (isOp("*") || isOp("/"))) {
      if (!depth.step()) return tooDeep();
      std::string op = tok_.text;
      if (!advance()) return nullptr;
      NodePtr r = parseUnary();
      if (!r) return nullptr;
      l = binary(op, l, r);
    }
    return l;
  }
  // Binds tighter than * and /, and parseMul calls it for both operands, so 2 * -3 needs no
  // brackets.
  NodePtr parseUnary() {
    Depth depth(depth_);
    if (!depth.step()) return tooDeep();
    if (isOp("-")) {
      if (!advance()) return nullptr;
      NodePtr x = parseUnary();
      if (!x) return nullptr;
      auto n = std::make_shared<ExprNode>();
      n->type = ExprNode::Type::Unary;
      n->a = "-";
      n->args = {x};
      return n;
    }
    return parsePrimary();
  }

  // For a name, the token after it decides: a dot makes it a field, an opening bracket a call,
  // anything else a variable. Whether a field or variable exists is not known here; that is left
  // to the context.
  NodePtr parsePrimary() {
    Depth depth(depth_);
    if (!depth.step()) return tooDeep();
    auto n = std::make_shared<ExprNode>();
    switch (tok_.kind) {
      case Token::Kind::Number:
      case Token::Kind::String:
        n->type = ExprNode::Type::Literal;
        // The value is copied out before advance, which overwrites tok_.
        n->literal = tok_.kind == Token::Kind::Number ? tok_.number : Value::string(tok_.text);
        if (!advance()) return nullptr;
        return n;
      case Token::Kind::LParen: {
        if (!advance()) return nullptr;
        NodePtr inner = parseOr();
        if (!inner) return nullptr;
        if (tok_.kind != Token::Kind::RParen) return fail("')' expected", "متوقع ')'");
        if (!advance()) return nullptr;
        return inner;
      }
      case Token::Kind::Op:
        if (tok_.text == "<") {  // <db."Field">, the bracketed field form
          if (!advance()) return nullptr;
          // Reads a primary and not a full expression, because parseOr would take the closing >
          // for a comparison.
          NodePtr f = parsePrimary();
          if (!f) return nullptr;
          if (!isOp(">")) return fail("'>' expected", "متوقع '>'");
          if (!advance()) return nullptr;
          return f;
        }
        return fail("value expected", "متوقع قيمة");
      case Token::Kind::Ident:
        break;
      default:
        return fail("value expected", "متوقع قيمة");
    }
    std::string name = tok_.text;
    if (!advance()) return nullptr;
    if (tok_.kind == Token::Kind::Dot) {
      if (!advance()) return nullptr;
      if (tok_.kind != Token::Kind::Quoted && tok_.kind != Token::Kind::Ident)
        return fail("field name expected", "متوقع اسم حقل");
      n->type = ExprNode::Type::Field;
      n->a = name;
      n->b = tok_.text;
      if (!advance()) return nullptr;
      return n;
    }
    if (tok_.kind == Token::Kind::LParen) {
      std::string fn = Upper(name);
      auto info = std::find_if(kFunctions.begin(), kFunctions.end(), [&](const FunctionInfo& f) { return f.name == fn; });
      if (info == kFunctions.end()) return fail("unknown function " + name, "دالة غير معروفة " + name);
      if (!advance()) return nullptr;
      n->type = ExprNode::Type::Call;
      n->a = fn;
      if (tok_.kind != Token::Kind::RParen) {
        for (;;) {
          NodePtr arg = parseOr();
          if (!arg) return nullptr;
          n->args.push_back(arg);
          if (tok_.kind == Token::Kind::Comma) {
            if (!advance()) return nullptr;
            continue;
          }
          break;
        }
      }
      if (tok_.kind != Token::Kind::RParen) return fail("')' expected", "متوقع ')'");
      if (!advance()) return nullptr;
      // Checked after the arguments are read, so the node returned below has the counts
      // CallFunction relies on.
      int count = static_cast<int>(n->args.size());
      if (count < info->minArgs || count > info->maxArgs)
        return fail("wrong number of arguments to " + fn, "عدد معاملات غير صحيح للدالة " + fn);
      // The band argument of an aggregate is a band name, not a value.
      size_t bandArg = fn == "COUNT" ? 0 : 1;
      // A bare name parses as a Variable node, whose a field then serves as the band name. COUNT
      // takes it first, as in COUNT(Rows), and the others second, as in SUM(x, Rows).
      if (IsAggregate(fn) && n->args.size() > bandArg && n->args[bandArg]->type != ExprNode::Type::Variable)
        return fail("band name expected in " + fn, "متوقع اسم شريط في " + fn);
      return n;
    }
    n->type = ExprNode::Type::Variable;
    n->a = name;
    return n;
  }
};

// Rounds to the nearest integer, halves away from zero, by working on magnitudes and restoring the
// sign: -25 by 10 is (25 + 5) / 10 = 3, so -3. The divisor must not be zero; Evaluate tests for
// that first.
__int128 RoundDiv(__int128 num, __int128 den) {
  bool negative = (num < 0) != (den < 0);
  if (num < 0) num = -num;
  if (den < 0) den = -den;
  __int128 q = (num + den / 2) / den;
  return negative ? -q : q;
}

// A result beyond the range of the fixed-point numbers prints nothing, as a
// division by zero does, rather than a wrapped-around wrong figure.
Value Number(__int128 fixed4) {
  if (fixed4 > INT64_MAX || fixed4 < INT64_MIN) return Value::null();
  return Value::number(static_cast<std::int64_t>(fixed4));
}

// Null counts as a number here, so an empty field does not turn an addition into a joining of
// texts.
bool NumberLike(const Value& v) {
  return v.kind == Value::Kind::Number || v.kind == Value::Kind::Bool || v.kind == Value::Kind::Date ||
         v.kind == Value::Kind::Null;
}

// Gives -1, 0 or 1. Two texts are compared as text even when both look like numbers, so '10' comes
// before '9', while the number 10 against the text '9' is compared by value. The date pattern
// matters when a date has to be compared through its printed form.
int Compare(const Value& l, const Value& r, std::string_view datePattern) {
  std::int64_t a = 0, b = 0;
  bool numeric = false;
  if (NumberLike(l) && NumberLike(r)) {
    l.toFixed4(a);
    r.toFixed4(b);
    numeric = true;
  } else if (l.kind == Value::Kind::Text && r.kind == Value::Kind::Text) {
    numeric = false;
  } else {
    // Text against a number: numerically when the text reads as one.
    numeric = l.toFixed4(a) && r.toFixed4(b);
  }
  if (numeric) return a < b ? -1 : (a > b ? 1 : 0);
  // Plain byte order, with no rules of any language and with case significant.
  std::string x = ValueToText(l, datePattern), y = ValueToText(r, datePattern);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Code points of UTF-8 text, so that COPY and LENGTH count letters, not bytes.
std::vector<std::string_view> Letters(std::string_view s) {
  // The pieces are views into s, which must outlive them. The lead byte gives the length of a
  // letter; a sequence cut off at the end is shortened to the bytes that are left, and a stray
  // continuation byte counts as one letter.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t len = 1;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    len = std::min(len, s.size() - i);
    out.push_back(s.substr(i, len));
    i += len;
  }
  return out;
}

Value CallFunction(const ExprNode* n, EvalContext& ctx) {
  const std::string& f = n->a;
  if (IsAggregate(f)) {
    // An empty band name asks the context for its main data band.
    if (f == "COUNT") return ctx.aggregate(f, nullptr, n->args.empty() ? std::string_view() : n->args[0]->a);
    return ctx.aggregate(f, n->args[0].get(), n->args.size() > 1 ? std::string_view(n->args[1]->a) : std::string_view());
  }
  // Evaluates just the chosen branch, so the other one cannot make the context report an unknown
  // field. This is why IIF comes before the loop that evaluates all arguments.
  if (f == "IIF") return Evaluate(n->args[0].get(), ctx).truthy() ? Evaluate(n->args[1].get(), ctx) : Evaluate(n->args[2].get(), ctx);
  std::vector<Value> a;
  for (const auto& arg : n->args) a.push_back(Evaluate(arg.get(), ctx));
  auto text = [&](size_t i) { return ValueToText(a[i], ctx.datePattern()); };
  // Returns the raw value with four decimals; callers that want a whole number divide by 10000, so
  // 3.7 is 37000 and gives 3.
  auto fixed = [&](size_t i) {
    std::int64_t v = 0;
    a[i].toFixed4(v);
    return v;
  };
  if (f == "FORMATDATE") {
    // A Date holds its day as the plain number yyyymmdd, while a number carries four decimals:
    // 202401310000 is divided down to 20240131.
    std::int64_t d = a[1].kind == Value::Kind::Date ? a[1].num : fixed(1) / 10000;
    return Value::string(FormatDate(static_cast<int>(d), text(0)));
  }
  if (f == "FORMATTIME") return Value::string(FormatTime(static_cast<int>(fixed(1) / 10000), text(0)));
  if (f == "FORMATNUMBER") {
    // An empty value prints as nothing rather than as a formatted zero.
    if (a[1].isNull()) return Value::string("");
    return Value::string(FormatNumber(fixed(1), text(0)));
  }
  if (f == "UPPER" || f == "LOWER") {
    // Changes ASCII letters alone. Converting the bytes of a longer UTF-8 letter one at a time
    // could break it.
    std::string s = text(0);
    for (char& c : s)
      if (static_cast<unsigned char>(c) < 0x80)
        c = static_cast<char>(f == "UPPER" ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    return Value::string(s);
  }
  if (f == "TRIM") {
    std::string s = text(0);
    // A text of nothing but spaces and tabs finds no first letter and becomes empty.
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return Value::string(b == std::string::npos ? std::string() : s.substr(b, e - b + 1));
  }
  if (f == "LENGTH") return Value::integer(static_cast<std::int64_t>(Letters(text(0)).size()));
  if (f == "COPY") {
    std::string s = text(0);
    auto letters = Letters(s);
    // Positions count from 1: COPY('report', 2, 3) takes letters 2 to 4 and gives epo. A start
    // below 1 uses up part of the count, so start 0 with count 3 gives two letters.
    std::int64_t start = fixed(1) / 10000, count = fixed(2) / 10000;
    std::string out;
    for (std::int64_t i = std::max<std::int64_t>(start, 1); i < start + count && i <= static_cast<std::int64_t>(letters.size()); ++i)
      out += letters[static_cast<size_t>(i - 1)];
    return Value::string(out);
  }
  if (f == "STR") return Value::string(text(0));
  if (f == "ROUND") {
    std::int64_t decimals = a.size() > 1 ? fixed(1) / 10000 : 0;
    decimals = std::clamp<std::int64_t>(decimals, 0, 4);
    // The unit is the size of the last kept decimal in fixed-point terms. ROUND(2.345, 2) has
    // 23450 and unit 100; the division rounds to 235, and 23500 is 2.35. Without a second argument
    // the unit is 10000, a whole number.
    std::int64_t unit = 1;
    for (std::int64_t i = decimals; i < 4; ++i) unit *= 10;
    return Number(RoundDiv(fixed(0), unit) * unit);
  }
  return Value::null();
}

}  // namespace

ExpressionParse ParseExpression(std::string_view text) {
  Parser p(text);
  NodePtr root = p.parseAll();
  ExpressionParse result;
  if (!root) {
    result.error = p.error.en.empty() ? BiText{"تعبير فارغ", "Empty expression"} : p.error;
    return result;
  }
  result.value = Expression(root);
  return result;
}

// Total: [SUM(x)] pcs becomes a literal, an expression and a literal. An empty text succeeds with
// no parts. After an error the parts read so far remain in the result, so callers must test ok()
// first.
TextParse ParseText(std::string_view text) {
  TextParse r;
  size_t i = 0;
  std::string literal;
  while (i < text.size()) {
    char c = text[i];
    if (c != '[') {
      literal += c;
      ++i;
      continue;
    }
    // The expression runs to the matching ']', skipping brackets inside quotes.
    size_t j = i + 1;
    int depth = 1;
    char quote = 0;
    for (; j < text.size(); ++j) {
      char d = text[j];
      // A doubled quote closes the string and opens it again at the next character, so it needs no
      // case of its own.
      if (quote) {
        if (d == quote) quote = 0;
      } else if (d == '\'' || d == '"') {
        quote = d;
      } else if (d == '[') {
        ++depth;
      } else if (d == ']' && --depth == 0) {
        break;
      }
    }
    if (j >= text.size()) {
      r.error = {"قوس '[' غير مغلق: " + std::string(text), "Unclosed '[' in: " + std::string(text)};
      return r;
    }
    ExpressionParse e = ParseExpression(text.substr(i + 1, j - i - 1));
    if (!e.ok()) {
      r.error = e.error;
      return r;
    }
    // Empty literals are dropped, so a text that is just one [expression] gives exactly one part.
    // The layout recognises such texts by that count.
    if (!literal.empty()) r.parts.push_back({std::move(literal), {}});
    literal.clear();
    r.parts.push_back({{}, e.value});
    i = j + 1;
  }
  if (!literal.empty()) r.parts.push_back({std::move(literal), {}});
  return r;
}

// The found flags are ignored: what an unknown name yields, and whether it is reported, is up to
// the context. The recursion is as deep as the tree, which the parser has bounded.
Value Evaluate(const ExprNode* n, EvalContext& ctx) {
  switch (n->type) {
    case ExprNode::Type::Literal:
      return n->literal;
    case ExprNode::Type::Field: {
      bool found = false;
      return ctx.field(n->a, n->b, found);
    }
    case ExprNode::Type::Variable: {
      bool found = false;
      return ctx.variable(n->a, found);
    }
    case ExprNode::Type::Unary: {
      Value v = Evaluate(n->args[0].get(), ctx);
      if (n->a == "not") return Value::boolean(!v.truthy());
      std::int64_t x = 0;
      v.toFixed4(x);
      // Negated in 128 bits because the smallest 64-bit number has no positive counterpart; Number
      // turns that case into null.
      return Number(-static_cast<__int128>(x));
    }
    case ExprNode::Type::Call:
      return CallFunction(n, ctx);
    case ExprNode::Type::Binary:
      break;
  }
  const std::string& op = n->a;
  // The right side of and and or is evaluated only when the left side has not decided the result.
  if (op == "and") return Value::boolean(Evaluate(n->args[0].get(), ctx).truthy() && Evaluate(n->args[1].get(), ctx).truthy());
  if (op == "or") return Value::boolean(Evaluate(n->args[0].get(), ctx).truthy() || Evaluate(n->args[1].get(), ctx).truthy());
  Value l = Evaluate(n->args[0].get(), ctx);
  Value r = Evaluate(n->args[1].get(), ctx);
  if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
    int c = Compare(l, r, ctx.datePattern());
    bool res = op == "=" ? c == 0 : op == "<>" ? c != 0 : op == "<" ? c < 0 : op == ">" ? c > 0 : op == "<=" ? c <= 0 : c >= 0;
    return Value::boolean(res);
  }
  if (op == "+" && !(NumberLike(l) && NumberLike(r)))
    return Value::string(ValueToText(l, ctx.datePattern()) + ValueToText(r, ctx.datePattern()));
  // Two empty values stay empty instead of printing 0.
  if (l.isNull() && r.isNull()) return Value::null();
  std::int64_t a = 0, b = 0;
  l.toFixed4(a);
  r.toFixed4(b);
  if (op == "+") return Number(static_cast<__int128>(a) + b);
  if (op == "-") return Number(static_cast<__int128>(a) - b);
  // The raw product carries eight decimals, so it is scaled back by 10000: 1.5 * 2 is 15000 *
  // 20000 = 300000000, which gives 30000.
  if (op == "*") return Number(RoundDiv(static_cast<__int128>(a) * b, 10000));
  if (b == 0) return Value::null();  // division by zero prints nothing
  // Scaled up before dividing to keep four decimals: 1 / 3 is 100000000 / 30000, rounded to 3333,
  // or 0.3333.
  return Number(RoundDiv(static_cast<__int128>(a) * 10000, b));
}

std::string EvaluateText(const std::vector<TextPart>& parts, EvalContext& ctx) {
  std::string out;
  for (const TextPart& p : parts) {
    if (p.expr.empty()) out += p.literal;
    else out += ValueToText(Evaluate(p.expr, ctx), ctx.datePattern());
  }
  return out;
}

}  // namespace report
