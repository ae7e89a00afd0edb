#pragma once
// A package's text written straight out, element by element, laid out exactly as the
// document writer lays out the same document (no declaration, no blanks between
// elements): for packages of hundreds of thousands of rows, where building the document
// first would cost more than writing it.
#include <string>
#include <string_view>
#include <vector>

#include "mainlink/exchange/PackageXml.h"

namespace exchange {

class PackageTextWriter {
 public:
  // Starts the root element.
  explicit PackageTextWriter(const char* root);

  // An element inside the open one; attributes go to the element opened last, before any
  // child of it.
  void open(const char* element);
  void attr(const char* name, std::string_view text);
  void attr(const char* name, long long number);
  // A row element "R" with the columns' attributes (by their null forms).
  void row(const std::vector<Column>& columns, const std::vector<db::Value>& values);
  // Ends the element opened last.
  void close();
  // Ends every open element and hands over the text.
  std::string finish();

 private:
  void endStartTag();

  std::string text_;
  std::vector<const char*> open_;
  bool startTagOpen_ = false;
  std::string scratch_;
};

}  // namespace exchange
