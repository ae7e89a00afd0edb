/*
 * Checks a typed book id and answers with either its number in Latin digits or a bilingual
 * refusal, never both.
 */
#include "frame/documents/BookId.h"

#include "platform/ui/controls/Edit.h"

namespace documents {

namespace {

constexpr long long kLargestBookId = 2147483647;

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

TBookIdAnswer ReadBookId(const std::string& typed) {
  TBookIdAnswer a;
  // Arabic digits read as the Latin digits they are; every other character stays as typed.
  const std::string text = trimmed(ui::LatinDigits(typed));
  if (text.empty()) {
    a.Refusal = ui::BiStr("أدخل الرقم الدفتري أو اضغط [إهمال].", "Enter the book id or press [Cancel].");
    return a;
  }
  long long n = 0;
  bool number = true;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') {
      number = false;
      break;
    }
    n = n * 10 + (ch - '0');
    // Testing inside the loop stops a long run of digits before n can overflow: 2147483648 is
    // refused at its tenth digit.
    if (n > kLargestBookId) {
      number = false;
      break;
    }
  }
  // The test for n < 1 refuses "0" and "000", which pass the digit loop.
  if (!number || n < 1) {
    a.Refusal = ui::BiStr("الرقم الدفتري عدد صحيح من 1 إلى 2147483647.",
                          "A book id is a whole number from 1 to 2147483647.");
    return a;
  }
  // Printing the number drops leading zeros: "007" becomes "7".
  a.Latin = std::to_string(n);
  return a;
}

}  // namespace documents
