/*
 * Writes a package's XML into one growing string, with no document built first. The constructor
 * leaves the root's start tag unfinished; attr adds to such an unfinished tag, and the next child,
 * row or close finishes it, which is how an element without children comes out self-closed. The
 * names of open elements wait on a stack for their end tags, and finish empties that stack before
 * it gives the text away.
 */
#include "mainlink/exchange/PackageTextWriter.h"

namespace exchange {
namespace {

// An attribute's value as the document writer escapes it: & < and the quote as entities,
// control characters as two-digit character references; a NUL ends the value.
void AppendEscaped(std::string& out, std::string_view v) {
  // The first byte not yet copied: runs of ordinary characters go out in one append. A tab, code
  // 9, is written with the digits 09.
  size_t plain = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(v[i]);
    if (ch >= 32 && ch != '&' && ch != '<' && ch != '"') continue;
    out.append(v.data() + plain, i - plain);
    plain = i + 1;
    switch (ch) {
      case 0:
        return;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += "&#";
        out += static_cast<char>('0' + ch / 10);
        out += static_cast<char>('0' + ch % 10);
        out += ';';
    }
  }
  out.append(v.data() + plain, v.size() - plain);
}

}  // namespace

PackageTextWriter::PackageTextWriter(const char* root) {
  text_ += '<';
  text_ += root;
  open_.push_back(root);
  startTagOpen_ = true;
}

void PackageTextWriter::endStartTag() {
  if (!startTagOpen_) return;
  text_ += '>';
  startTagOpen_ = false;
}

void PackageTextWriter::open(const char* element) {
  endStartTag();
  text_ += '<';
  text_ += element;
  // Keeps the pointer, not the characters, so the name must outlive the matching close.
  open_.push_back(element);
  startTagOpen_ = true;
}

void PackageTextWriter::attr(const char* name, std::string_view value) {
  text_ += ' ';
  text_ += name;
  text_ += "=\"";
  AppendEscaped(text_, value);
  text_ += '"';
}

void PackageTextWriter::attr(const char* name, long long number) { attr(name, std::to_string(number)); }

void PackageTextWriter::row(const std::vector<Column>& columns, const std::vector<db::Value>& values) {
  endStartTag();
  text_ += "<R";
  std::string_view v;
  for (size_t i = 0; i < columns.size(); ++i)
    if (ColumnAttr(columns[i], values[i], scratch_, v)) attr(columns[i].attr, v);
  text_ += "/>";
}

void PackageTextWriter::close() {
  if (open_.empty()) return;
  if (startTagOpen_) {
    text_ += "/>";
    startTagOpen_ = false;
  } else {
    text_ += "</";
    text_ += open_.back();
    text_ += '>';
  }
  open_.pop_back();
}

std::string PackageTextWriter::finish() {
  while (!open_.empty()) close();
  // Moves the text out, so the writer is spent after this call.
  return std::move(text_);
}

}  // namespace exchange
