/*
 * Packs a refusal in two languages into one text, the mark first and a bar after each language,
 * and takes it apart again from a database's error; DeletedRecordSentence builds such a pair from
 * a noun.
 */
#include "platform/db/MissingRecord.h"

namespace db {

std::string MissingRecordRefusal(std::string_view arabic, std::string_view english) {
  return std::string(kMissingRecordMark) + std::string(arabic) + "|" + std::string(english) + "|";
}

std::optional<MissingRecordWords> MissingRecordOf(std::string_view databaseText) {
  // The mark is looked for anywhere in the text, so words put before it do no harm; the closing
  // bar likewise cuts off whatever follows the English.
  const size_t at = databaseText.find(kMissingRecordMark);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = databaseText.substr(at + kMissingRecordMark.size());
  const size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  const size_t end = rest.find('|', bar + 1);
  if (end == std::string_view::npos) return std::nullopt;
  // With rest "AA|BBB|x", bar is 2 and end is 6, giving "AA" and substr(3, 3), "BBB".
  return MissingRecordWords{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1, end - bar - 1))};
}

MissingRecordWords DeletedRecordSentence(const RecordNoun& noun, std::string_view id) {
  const bool f = noun.feminine;
  const std::string ar(noun.arabic), en(noun.english);
  // Arabic: the adjective, the verb and the pronoun agree with the noun.
  const std::string gone = std::string(f ? " لم تعد موجودة: حذفها مستخدم آخر" : " لم يعد موجودا: حذفه مستخدم آخر");
  if (id.empty())
    return {ar + (f ? " المذكورة هنا" : " المذكور هنا") + gone + ". لم يحفظ شيء.",
            "The " + en + " named here no longer exists: another user has deleted it. Nothing was saved."};
  const std::string n(id);
  return {ar + " (" + n + ")" + gone + " الآن. لم يحفظ شيء.",
          "The " + en + " (" + n + ") no longer exists: another user has just deleted it. Nothing was saved."};
}

}  // namespace db
