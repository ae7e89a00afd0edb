/*
 * Guards a search at both ends: an overlong text is refused before any statement runs, and a
 * failed statement is logged and reported in general words.
 */
#include "frame/routines/FindText.h"

#include "foundation/routines/Messages.h"
#include "platform/ui/Log.h"

namespace {

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so a two-byte Arabic letter
// counts once.
std::size_t Characters(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

void CheckFindText(const std::string& Text, ui::Form* Form) {
  // Exactly 250 characters pass; 251 are refused.
  if (Characters(Text) <= kMaxFindChars) return;
  const std::string most = std::to_string(kMaxFindChars);
  RaiseError(LangText("النص المطلوب البحث عنه طويل جداً: " + most + " حرفاً على الأكثر. لم يتم البحث.",
                      "The text to find is too long: at most " + most + " characters. Nothing was searched."),
             Form);
}

void RaiseFindFailure(const std::string& DatabaseText, const std::string& Sql, ui::Form* Form) {
  // Logged first, because RaiseError does not come back and the message itself omits these
  // details.
  ui::LogLine("a search failed: " + (DatabaseText.empty() ? std::string("(no text)") : DatabaseText) +
              (Sql.empty() ? std::string() : " / " + Sql));
  RaiseError(LangText("تعذر إجراء البحث: رفضت قاعدة البيانات الطلب، ولم يتغير شيء. التفاصيل في سجل البرنامج.",
                      "The search could not be run: the database refused it, and nothing was changed. The details "
                      "are in the program's log."),
             Form);
}
