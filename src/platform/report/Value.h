#pragma once
// The value of a report expression. Numbers are fixed point with 4 decimals (the
// scale of Currency), so totals of money add up exactly.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace report {

struct Value {
  enum class Kind { Null, Number, Text, Date, Bool };
  Kind kind = Kind::Null;
  std::int64_t num = 0;  // Number: value x 10^4; Date: yyyymmdd; Bool: 0/1
  std::string text;

  static Value null() { return {}; }
  static Value number(std::int64_t fixed4) { return {Kind::Number, fixed4, {}}; }
  static Value integer(std::int64_t n) { return {Kind::Number, n * 10000, {}}; }
  static Value string(std::string s) { return {Kind::Text, 0, std::move(s)}; }
  static Value date(int yyyymmdd) { return {Kind::Date, yyyymmdd, {}}; }
  static Value boolean(bool b) { return {Kind::Bool, b ? 1 : 0, {}}; }

  bool isNull() const { return kind == Kind::Null; }
  // Numbers for arithmetic: text that reads as a number counts, anything else 0.
  bool toFixed4(std::int64_t& out) const;
  bool truthy() const;
};

// Fixed point 4 decimals as text without trailing zeros: 125000 -> "12.5".
std::string FormatFixed4(std::int64_t fixed4);
// Number patterns: "0.00", "#,##0.00", "#,##0" (decimals after the point, grouping
// when a comma appears). Rounds half away from zero.
std::string FormatNumber(std::int64_t fixed4, std::string_view pattern);
// Date patterns with dd, d, mm, m, yyyy, yy (and any other characters as they
// stand); "" for 0 or an impossible date. A pattern of a whole date (day, month and year)
// is written by the date writer when the program installed one.
std::string FormatDate(int yyyymmdd, std::string_view pattern);
// How whole dates print: the program installs, once at start, the writer of the session's
// format and calendar, so every report writes its dates as the screens show them. It
// receives the stored yyyymmdd and answers "" to leave the pattern to write it.
void SetDateWriter(std::function<std::string(int yyyymmdd)> writer);
// hhmmss -> pattern with hh, nn, ss.
std::string FormatTime(int hhmmss, std::string_view pattern);

// The printed form of a value; dates use datePattern.
std::string ValueToText(const Value& v, std::string_view datePattern);

}  // namespace report
