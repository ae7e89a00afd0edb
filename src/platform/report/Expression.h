#pragma once
// Report expressions: fields (db."Field"), variables, literals ('text', 12.5),
// arithmetic and comparison, and, or, not, functions (SUM, COUNT, AVG, MIN, MAX
// over a data band; IIF, FORMATDATE, FORMATNUMBER, FORMATTIME, UPPER, LOWER, TRIM,
// COPY, LENGTH) and the page numbers Page# and TotalPages#.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/BiText.h"
#include "platform/report/Value.h"

namespace report {

struct ExprNode;

class Expression {
 public:
  Expression();
  explicit Expression(std::shared_ptr<const ExprNode> root);
  ~Expression();

  const ExprNode* root() const { return root_.get(); }
  bool empty() const { return !root_; }

 private:
  std::shared_ptr<const ExprNode> root_;
};

struct ExpressionParse {
  Expression value;
  BiText error;  // empty on success
  bool ok() const { return error.en.empty(); }
};

ExpressionParse ParseExpression(std::string_view text);

// A text mixing literal parts with [expressions].
struct TextPart {
  std::string literal;
  Expression expr;  // empty for a literal part
};
struct TextParse {
  std::vector<TextPart> parts;
  BiText error;
  bool ok() const { return error.en.empty(); }
};
TextParse ParseText(std::string_view text);

// What an expression reads while it is evaluated.
class EvalContext {
 public:
  virtual ~EvalContext() = default;
  // The value of a field of a dataset at its current row. found = false when the
  // dataset or field does not exist.
  virtual Value field(std::string_view dataset, std::string_view field, bool& found) = 0;
  // A variable or built-in name (Page#, TotalPages#, Line#, DATE, TIME).
  virtual Value variable(std::string_view name, bool& found) = 0;
  // SUM/COUNT/AVG/MIN/MAX of arg over the rows of band (empty: the main data band)
  // in the current scope. arg is null for COUNT.
  virtual Value aggregate(std::string_view function, const ExprNode* arg, std::string_view band) = 0;
  // Print pattern of dates.
  virtual std::string_view datePattern() const { return "dd/mm/yyyy"; }
};

Value Evaluate(const ExprNode* node, EvalContext& context);
inline Value Evaluate(const Expression& e, EvalContext& context) {
  return e.root() ? Evaluate(e.root(), context) : Value::null();
}
std::string EvaluateText(const std::vector<TextPart>& parts, EvalContext& context);

}  // namespace report
