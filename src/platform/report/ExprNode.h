#pragma once
// The parsed form of an expression; used by the evaluator and by the layout, which
// evaluates aggregate arguments row by row.
#include <memory>
#include <string>
#include <vector>

#include "platform/report/Value.h"

namespace report {

struct ExprNode {
  enum class Type { Literal, Field, Variable, Unary, Binary, Call };
  Type type = Type::Literal;
  Value literal;
  std::string a;  // Field: dataset; Variable: name; Unary/Binary: operator; Call: function (upper case)
  std::string b;  // Field: field name
  std::vector<std::shared_ptr<const ExprNode>> args;
};

}  // namespace report
