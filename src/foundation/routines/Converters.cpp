/*
 * Turns database values into plain ones, falling back to a neutral result where a value does not
 * convert, and reads or builds a few text forms: batch codes, file names and percent-encoding. The
 * strict parser ParseStrictInt is shared by the flag, integer and batch code checks, so trailing
 * characters are refused alike in all three. The only state kept between calls is the random
 * engine behind NewGuidName, one for each thread.
 */
#include "foundation/routines/Converters.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <random>

#include "foundation/library/StringRoutines.h"

namespace {

// Strict decimal integer: optional "-", digits, nothing else.
bool ParseStrictInt(const std::string& text, long long& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int VarToIntDef(const db::Value& V) {
  const long long n = StrToIntDef0(V.AsString());
  // A number outside int gives 0 instead of wrapping: 3000000000 would otherwise turn negative.
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(n);
}

std::string VarToIntStr(const db::Value& V) { return std::to_string(VarToIntDef(V)); }

std::string VarToStrSafe(const db::Value& V) { return V.AsString(); }

std::string VarToStrDef0(const db::Value& V) {
  std::string s = V.AsString();
  return IsEmptyStr(s) ? std::string("0") : s;
}

bool VarIsTrue(const db::Value& V) {
  if (V.isNull()) return false;
  if (V.isNumber()) return V.AsFloat() != 0.0;
  if (V.isText()) {
    const std::string t = Trim(V.text());
    long long n = 0;
    // The text is trimmed first, so " 2 " is true; "0" and other words are false unless TextIsTrue
    // accepts them.
    return TextIsTrue(t) || (ParseStrictInt(t, n) && n != 0);
  }
  return false;
}

Currency VarToCurr(const db::Value& V) {
  if (V.isNull()) return Currency{};
  if (V.type() == db::ValueType::Currency || V.type() == db::ValueType::Integer) return V.AsCurrency();
  const std::string text = Trim(V.AsString());
  // The exact parse comes first so that decimals do not pass through binary floating point; the
  // double is the fallback for texts it does not read.
  if (auto exact = Currency::parse(text)) return *exact;
  return Currency::fromDouble(StrToFloatDef0(text));
}

std::string CurrToStrSafe(Currency Value) { return " '" + Value.toString() + "' "; }

std::string IntToStrPad(int Width, std::int64_t Value) { return IntToStrPadded(Width, Value); }

bool IsIntegerText(const std::string& Text) {
  long long n = 0;
  // Writing the number back and comparing catches what the parser lets through: "-0" parses as 0,
  // whose text is "0".
  return ParseStrictInt(Text, n) && std::to_string(n) == Text;
}

std::string NewGuidName(const std::string& Ext) {
  // Seeded once per thread, at the first call there, so no lock is needed and later names cost no
  // new seed.
  static thread_local std::mt19937_64 engine{[] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }()};
  unsigned char bytes[16];
  // Two draws of 64 bits fill the 16 bytes.
  for (int i = 0; i < 16; i += 8) {
    const std::uint64_t r = engine();
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
  bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant
  static const char* hex = "0123456789ABCDEF";
  std::string name;
  for (unsigned char b : bytes) {
    name += hex[b >> 4];
    name += hex[b & 0x0F];
  }
  return name + Ext;
}

std::string NewFileNameInFolder(const std::string& FilesFolder, const std::string& SubFolder,
                                const std::string& Ext) {
  const std::string folder = FilesFolder + SubFolder;
  std::error_code ec;
  // The error is not looked at, so a folder that could not be made shows only when the caller
  // opens the file. The overload with ec reports failure without throwing.
  std::filesystem::create_directory(folder, ec);  // one level; an existing folder is fine
  return folder + "/" + NewGuidName(Ext);
}

bool ParseBatchCode(const std::string& Text, std::string& Item_id, int& Batch_id, int& Exp_date) {
  const auto first = Text.find('$');
  if (first == std::string::npos) return false;
  const auto second = Text.find('$', first + 1);
  // Exactly two "$" are allowed. "A12$7$251231" splits into item "A12", batch 7 and expiry 251231;
  // blanks around the batch and expiry are dropped, those in the item are kept.
  if (second == std::string::npos || Text.find('$', second + 1) != std::string::npos) return false;
  const std::string item = Text.substr(0, first);
  const std::string batch = Trim(Text.substr(first + 1, second - first - 1));
  const std::string expiry = Trim(Text.substr(second + 1));
  if (item.empty() || batch.empty() || expiry.empty()) return false;

  long long b = 0, e = 0;
  if (!ParseStrictInt(batch, b) || b < std::numeric_limits<int>::min() || b > std::numeric_limits<int>::max())
    return false;
  // yymmdd: exactly six digits making a real date of this century.
  if (expiry.size() != 6 || expiry.find_first_not_of("0123456789") != std::string::npos) return false;
  // The result needs no check because the text is known to be eight digits. 20251231 then splits
  // into 2025, 12 and 31.
  ParseStrictInt("20" + expiry, e);
  const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(e / 10000)),
                                        std::chrono::month(static_cast<unsigned>(e / 100 % 100)),
                                        std::chrono::day(static_cast<unsigned>(e % 100))};
  // ok() knows the length of each month and leap years, so 250229 is refused.
  if (!ymd.ok()) return false;

  // Nothing is assigned before all checks have passed. The parts are copies, so Item_id may be the
  // same string as Text.
  Item_id = item;
  Batch_id = static_cast<int>(b);
  Exp_date = static_cast<int>(e);
  return true;
}

std::string URLEncode(const std::string& Text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(Text.size());
  // Read as unsigned so that bytes from 0x80 up give table indexes of 0 to 15: 0xD9 becomes "%D9".
  // A UTF-8 letter of two bytes becomes two such groups.
  for (unsigned char c : Text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

std::string URLDecode(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    // The length test keeps both digits inside the text, so a "%4" at the very end is copied as it
    // stands.
    if (c == '%' && i + 2 < Text.size() && HexValue(Text[i + 1]) >= 0 && HexValue(Text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(Text[i + 1]) * 16 + HexValue(Text[i + 2]));
      // Skips the two digits; the loop's own step passes the "%". "%41" gives 4 * 16 + 1 = 65, the
      // letter A.
      i += 2;
    } else if (c == '+') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}
