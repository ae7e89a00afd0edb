/*
 * Builds the two-language failure of a refused step: the database's text goes to the log, and only
 * its kind, asked of Overran before Unanswered, adds a sentence to the message.
 */
#include "foundation/migration/StepFailure.h"

#include "platform/db/AnswerLimit.h"

namespace migration {

schema::Outcome StepFailed(std::string arabic, std::string english, const std::string& databaseText,
                           const LogFn& log) {
  // Logged before the hints are appended, so the log line is the step and the database's words.
  if (log) log(english + " " + (databaseText.empty() ? std::string("(no text)") : databaseText));
  if (db::Overran(databaseText)) {
    arabic += " استغرق ذلك وقتًا أطول مما تسمح به مهلة الرد من قاعدة البيانات فأُوقف.";
    english += " It took longer than the database's answer limit allows and was stopped.";
  } else if (db::Unanswered(databaseText)) {
    arabic += " لم تُجب قاعدة البيانات في الوقت المحدد أو تعذر الوصول إليها.";
    english += " The database did not answer in time or cannot be reached.";
  }
  return schema::Outcome::Failure(arabic + " التفاصيل في سجل العمليات.", english + " The details are in the operation log.");
}

}  // namespace migration
