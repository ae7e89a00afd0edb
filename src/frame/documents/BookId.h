#pragma once
// A book id as a person types it into the prompt of a conversion: the number of the paper
// invoice book, a whole number from 1 to 2147483647, typed in Latin digits or in either set
// of Arabic digits, blanks around it allowed. Anything else (an empty answer, a letter, a
// sign, a decimal point, an exponent) is no book id.
#include <optional>
#include <string>

#include "platform/ui/Component.h"

namespace documents {

struct TBookIdAnswer {
  std::string Latin;                // the number in Latin digits, without leading zeros
  std::optional<ui::BiStr> Refusal;  // why the answer is no book id
};

TBookIdAnswer ReadBookId(const std::string& typed);

}  // namespace documents
