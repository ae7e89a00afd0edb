#include "foundation/routines/Messages.h"
#include "foundation/routines/LanguageScope.h"

#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/library/LetterCode.h"
#include "foundation/routines/DatabaseReadError.h"
#include "foundation/session/UniMainModule.h"
#include "platform/db/MissingRecord.h"
#include "platform/ui/Abort.h"
#include "platform/ui/DatabaseFailure.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"

namespace {

struct TranslatedText {
  const char* english;
  const char* arabic;
};

// The fixed English texts that older parts raise in English only.
const TranslatedText kTranslated[] = {
    {"Port already used by another program", "رقم البورت مشغول بواسطة برنامج اخر"},
    {"You have no premission to do this task", "ليس لديك الصلاحية لتنفيذ هذا الامر"},
    {"Select directory", "اختيار مجلد"},
    {"You do not have permission to do this task", "ليس لديك الصلاحية لعمل هذه الوظيفة"},
    {"Data Already used.It will not be deleted", "البيان مستخدم بالفعل . لن يتم حذف البيان"},
};

// Decodes one UTF-8 sequence at text[i], advancing i; malformed bytes read as themselves.
char32_t NextCodePoint(const std::string& text, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  auto cont = [&](std::size_t k) -> int {
    if (i + k >= text.size()) return -1;
    const auto b = static_cast<unsigned char>(text[i + k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  if (b0 < 0x80) { ++i; return b0; }
  if ((b0 & 0xE0) == 0xC0) {
    const int c1 = cont(1);
    if (c1 >= 0) { i += 2; return (char32_t(b0 & 0x1F) << 6) | char32_t(c1); }
  } else if ((b0 & 0xF0) == 0xE0) {
    const int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1;
    if (c2 >= 0) { i += 3; return (char32_t(b0 & 0x0F) << 12) | (char32_t(c1) << 6) | char32_t(c2); }
  } else if ((b0 & 0xF8) == 0xF0) {
    const int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1, c3 = c2 >= 0 ? cont(3) : -1;
    if (c3 >= 0) {
      i += 4;
      return (char32_t(b0 & 0x07) << 18) | (char32_t(c1) << 12) | (char32_t(c2) << 6) | char32_t(c3);
    }
  }
  ++i;
  return b0;
}

}  // namespace

namespace {

// An engine's refusal leads with the routine that refused, "[OuTfrxomStock]" and a line
// break, for whoever reads the engine's text (a log, a remote caller). A person reads only
// what happened.
std::string WithoutRoutineTag(const std::string& Text) {
  if (Text.size() < 3 || Text[0] != '[') return Text;
  std::size_t i = 1;
  while (i < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[i])) || Text[i] == '_')) ++i;
  if (i == 1 || i >= Text.size() || Text[i] != ']') return Text;
  std::size_t rest = i + 1;
  if (Text.compare(rest, 2, "\r\n") == 0)
    rest += 2;
  else if (rest < Text.size() && Text[rest] == '\n')
    rest += 1;
  else
    return Text;
  return Text.substr(rest);
}

}  // namespace

void ShowErrorMsg(ui::Form*, const std::string& Given, ui::Component*) {
  const std::string Text = WithoutRoutineTag(Given);
  try {
    // An engine's refusal that carries the database's own words of a row naming a deleted
    // record: the user reads what the database said for them, in the session's language.
    if (const auto gone = db::MissingRecordOf(Text)) {
      ui::ShowMessage(ui::MsgKind::Error, SessionIsRTL() ? gone->arabic : gone->english);
      return;
    }
    ui::ShowMessage(ui::MsgKind::Error, Text);
  } catch (...) {
    // Showing a message must never be the cause of a second failure.
  }
}

void RaiseError(const std::string& Text, ui::Form* Form, ui::Component* Control) {
  ShowErrorMsg(Form, Text, Control);
  throw ui::Abort{};
}

void RaiseDatabaseError(const std::string& DatabaseText, const std::string& Sql, ui::Form* Form) {
  RaiseError(ui::DatabaseFailureText(DatabaseText, Sql), Form);
}

void RaiseDatabaseReadError(const std::string& DatabaseText, const std::string& Sql, ui::Form* Form) {
  RaiseError(ui::DatabaseReadFailureText(DatabaseText, Sql), Form);
}

void RaiseDbError(const std::string& Detail, ui::Form* Form) {
  RaiseDatabaseError(Detail, std::string(), Form);
}

void RaiseInfo(const std::string& Text, ui::Form*) {
  ui::ShowMessage(ui::MsgKind::Info, Text);
  throw ui::Abort{};
}

namespace {
// -1: the session's language; 0: English; 1: Arabic (a TLanguageScope).
thread_local int languageOfThread = -1;
}  // namespace

TLanguageScope::TLanguageScope(bool rtl) : previous_(languageOfThread) { languageOfThread = rtl ? 1 : 0; }
TLanguageScope::~TLanguageScope() { languageOfThread = previous_; }

bool SessionIsRTL() {
  if (languageOfThread >= 0) return languageOfThread == 1;
  if (const TUniMainModule* module = UniMainModule()) return module->RTL;
  const ui::Session* session = ui::Session::current();
  return session != nullptr && session->rtl();
}

std::string LangText(const std::string& ArabicText, const std::string& EnglishText) {
  return SessionIsRTL() ? ArabicText : EnglishText;
}

std::string LangTextGlobal(const std::string& ArabicText, const std::string& EnglishText) {
  return LangText(ArabicText, EnglishText);
}

std::string TranslatedErrorText(const std::string& EnglishText) {
  for (const auto& t : kTranslated)
    if (EnglishText == t.english) return t.arabic;
  return {};
}

void ShowTranslatedError(const std::string& Text, ui::Form* Form) {
  if (!SessionIsRTL()) RaiseError(Text, Form);
  const std::string arabic = TranslatedErrorText(Text);
  if (!arabic.empty()) RaiseError(arabic, Form);
  RaiseError(Text, nullptr);
}

bool HasArabicAnsiChar(const std::string& Text) {
  for (std::size_t i = 0; i < Text.size();) {
    const char32_t c = NextCodePoint(Text, i);
    // Hamza U+0621 .. ghain U+063A, tatweel U+0640 .. yeh U+064A, and the sign U+00D7.
    if ((c >= 0x0621 && c <= 0x063A) || (c >= 0x0640 && c <= 0x064A) || c == 0x00D7) return true;
  }
  return false;
}

std::optional<std::string> StrToLetterHex_2(const std::string& Text) { return StrToLetterHex(Text); }

bool CloseMDIChildren() { return true; }

std::string LoadFileToStream(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "Cannot open file " + FileName);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::system_error(EIO, std::generic_category(), "Cannot read file " + FileName);
  return bytes;
}
