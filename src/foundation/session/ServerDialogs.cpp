/*
 * Turns dialog calls into server log lines through logBox and returns at once: the yes/no forms
 * hand back the caller's default, the abort forms log first and then throw ui::Abort. The language
 * of a caption and of the added question follows the letters of the message, as HasArabicChars
 * finds them. Base64 goes through libsodium. The error log is separate from the server log: it
 * needs a name from SetErrorLogFileName first, and its name and appends share one mutex.
 */
#include "foundation/session/ServerDialogs.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "platform/db/AsciiCase.h"
#include "platform/ui/Abort.h"
#include "platform/ui/Log.h"

namespace {
// Guards errorLogFile and also the appends to the file it names.
std::mutex logMutex;
std::string errorLogFile;

// The Arabic letters of Windows-1256 that count, as Unicode code points: codes 0xC1-0xDF
// (hamza .. ghain with the multiplication sign at 0xD7), 0xE1, 0xE3-0xE6, 0xEC, 0xED.
bool isArabicTestChar(char32_t c) {
  switch (c) {
    case 0x0621: case 0x0622: case 0x0623: case 0x0624: case 0x0625: case 0x0626: case 0x0627:
    case 0x0628: case 0x0629: case 0x062A: case 0x062B: case 0x062C: case 0x062D: case 0x062E:
    case 0x062F: case 0x0630: case 0x0631: case 0x0632: case 0x0633: case 0x0634: case 0x0635:
    case 0x0636: case 0x00D7: case 0x0637: case 0x0638: case 0x0639: case 0x063A: case 0x0640:
    case 0x0641: case 0x0642: case 0x0643: case 0x0644: case 0x0645: case 0x0646: case 0x0647:
    case 0x0648: case 0x0649: case 0x064A:
      return true;
    default:
      return false;
  }
}

void logBox(const std::string& caption, const std::string& text, const std::string& answer = {}) {
  std::string line = "[server dialog] " + caption + ": " + text;
  if (!answer.empty()) line += " -> " + answer;
  ui::LogLine(line);
}
}  // namespace

// Decodes UTF-8 by hand and stops at the first letter that counts. The lead byte gives the length
// and the top bits, and each following byte adds six more: D8 AE starts as 0x18, then (0x18 << 6)
// | 0x2E = 0x062E, which is in the list.
bool HasArabicChars(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else if (c >= 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xC0) {
      len = 2;
      cp = c & 0x1F;
    }
    // A sequence cut off at the end of the text ends the scan, so the loop below never reads past
    // it.
    if (i + len > text.size()) break;
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (len > 1 && isArabicTestChar(cp)) return true;
    i += len;
  }
  return false;
}

ServerBoxText ErrorBoxText(const std::string& message) {
  return {HasArabicChars(message) ? " خطأ " : " Error ", message};
}

ServerBoxText ConfirmBoxText(const std::string& message, bool withQuestion) {
  const bool ar = HasArabicChars(message);
  ServerBoxText t{ar ? " تنبيه " : " Alert ", message};
  // The question is added in the language of the message, not of the session.
  if (withQuestion) t.text += ar ? "\r\nهل أنت متأكد ؟" : "\r\nAre you sure ?";
  return t;
}

void ShowError(const std::string& message) {
  // Only the log line is skipped here: ShowErrorAndAbort still throws after it. ShowErrorBox has
  // no such exception and logs this message like others.
  if (db::AsciiLower(message) == "operation aborted") return;
  logBox(HasArabicChars(message) ? "خطأ" : "Error", message);
}

void ShowErrorAndAbort(const std::string& message) {
  ShowError(message);
  throw ui::Abort{};
}

bool SelectYes(const std::string& message, bool defaultYes) {
  logBox(HasArabicChars(message) ? "تنبيه" : "Alert", message, defaultYes ? "Yes" : "No");
  return defaultYes;
}

void ShowErrorBox(const std::string& message) {
  const ServerBoxText t = ErrorBoxText(message);
  logBox(t.caption, t.text);
}

void ShowErrorBoxAndAbort(const std::string& message) {
  ShowErrorBox(message);
  throw ui::Abort{};
}

void ShowBilingualErrorBox(const std::string& arabic, const std::string& english, bool rightToLeft) {
  // The flag picks the text only; the caption still comes from the letters of the chosen text.
  ShowErrorBox(rightToLeft ? arabic : english);
}

void ShowBilingualErrorBoxAndAbort(const std::string& arabic, const std::string& english, bool rightToLeft) {
  ShowBilingualErrorBox(arabic, english, rightToLeft);
  throw ui::Abort{};
}

bool ConfirmBox(const std::string& message, bool defaultYes) {
  const ServerBoxText t = ConfirmBoxText(message, true);
  logBox(t.caption, t.text, defaultYes ? "Yes" : "No");
  return defaultYes;
}

bool ConfirmBoxPlain(const std::string& message, bool defaultYes) {
  const ServerBoxText t = ConfirmBoxText(message, false);
  logBox(t.caption, t.text, defaultYes ? "Yes" : "No");
  return defaultYes;
}

std::string Base64Encode(const std::string& bytes) {
  // sodium_init may be called repeatedly: it returns 1 when already started, and only a negative
  // result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  // The length libsodium gives includes a terminating zero: 3 bytes need 5 characters here, cut to
  // 4 below.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::string Base64Decode(const std::string& text) {
  if (text.size() % 4 != 0) throw std::runtime_error("Base64: Incorrect string format");
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  // Room for the longest possible result, three bytes per four characters; padding makes it
  // shorter. "TWE=" reserves 3 bytes and decodes to the 2 bytes "Ma".
  std::string out(text.size() / 4 * 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // No characters are skipped (the null argument), so a line break inside the text is refused.
  // Because `end` is passed, libsodium can report success after stopping early at a foreign
  // character; comparing `end` with the end of the text catches that.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    throw std::runtime_error("Base64: Incorrect string format");
  out.resize(len);
  return out;
}

void SetErrorLogFileName(const std::string& fileName) {
  std::lock_guard lk(logMutex);
  errorLogFile = fileName;
}

std::string ErrorLogFileName() {
  std::lock_guard lk(logMutex);
  return errorLogFile;
}

void WriteErrorLog(const std::string& text) {
  // Held until the line is written, so lines from several threads do not mix. errorLogFile is read
  // directly because ErrorLogFileName() would lock the same non-recursive mutex again.
  std::lock_guard lk(logMutex);
  if (errorLogFile.empty()) return;
  // Opened anew for each line and appended to; binary mode keeps "\r\n" as written instead of
  // letting Windows expand it. If the file cannot be opened, the line is dropped without an error
  // to the caller.
  std::ofstream out(errorLogFile, std::ios::app | std::ios::binary);
  out << text << "\r\n";
}

std::string BoolToText(bool value) { return value ? "True" : "False"; }
std::string IntToText(std::int64_t value) { return std::to_string(value); }
