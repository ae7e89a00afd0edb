/*
 * Turns a database failure into one sentence for the user, while the raw text and the statement go
 * to the log. DatasetErrorText sorts an exception into a field refusal, the dataset's own message,
 * a failed read or a failed save, and hands the last two to the matching text function. Those log
 * first, then test the database's text against the known causes, and the first match gives the
 * answer. The only state read is the current session, which decides the language.
 */
#include "platform/ui/DatabaseFailure.h"

#include "platform/db/MissingRecord.h"
#include "platform/db/ReadFailure.h"
#include "platform/db/StorageFull.h"
#include "platform/ui/Log.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/FieldCaption.h"

namespace ui {

namespace {

// An empty database text is logged as "(no text)", and the statement is added only when there is
// one: text "x" with statement "y" ends the line in "x / y".
void logRefusal(const std::string& databaseText, const std::string& sql) {
  LogLine("database refused a statement: " + (databaseText.empty() ? std::string("(no text)") : databaseText) +
          (sql.empty() ? std::string() : " / " + sql));
}

// False when no session is current, so callers get the English text instead of dereferencing null.
bool arabicSession() {
  const Session* s = Session::current();
  return s && s->rtl();
}

}  // namespace

// The database's disk is full: the cure is the user's to give (room on that disk).
static std::string StorageFullText(bool saving) {
  if (arabicSession())
    return saving ? "تعذر حفظ البيانات: قرص قاعدة البيانات ممتلئ، ولم يُحفظ شيء. أفرغ مساحة على قرص قاعدة البيانات ثم أعد "
                    "المحاولة."
                  : "تعذر فتح البيانات: قرص قاعدة البيانات ممتلئ. أفرغ مساحة على قرص قاعدة البيانات ثم أعد المحاولة.";
  return saving ? "The data could not be saved: the disk of the database is full, and nothing was saved. Free space "
                  "on the database's disk and try again."
                : "The data could not be opened: the disk of the database is full. Free space on the database's "
                  "disk and try again.";
}

// The texts promise different things about the data, so a caller must pass the state it really
// knows: all but AwayAtCommit say that nothing was saved.
std::string DatabaseSilenceText(db::Silence silence) {
  const bool ar = arabicSession();
  switch (silence) {
    case db::Silence::Busy:
      return ar ? "لم تُجب قاعدة البيانات في الوقت المحدد: يشغلها عمل طويل لمستخدم آخر. لم يُحفظ شيء من هذه العملية، "
                  "والشاشة كما كانت قبلها؛ أعد المحاولة بعد قليل."
                : "The database did not answer in time: a long task of another user holds it. Nothing of this was "
                  "saved and the screen is as it was before; try again in a moment.";
    case db::Silence::Overran:
      // The database answered: it was our own limit that stopped the work, not a server away.
      return ar ? "استغرق العمل وقتًا أطول مما تسمح به مهلة الرد من قاعدة البيانات فأُوقف: لم يُحفظ شيء منه، "
                  "والشاشة كما كانت قبله. قاعدة البيانات نفسها تُجيب؛ التفاصيل في سجل البرنامج."
                : "The work took longer than the database's answer limit allows and was stopped: nothing of it was "
                  "saved, and the screen is as it was before. The database itself is answering; the details are "
                  "in the program's log.";
    // The one case that must not promise that nothing was saved: with the commit under way the
    // outcome is unknown, and a user told otherwise could enter the same document twice.
    case db::Silence::AwayAtCommit:
      return ar ? "لم تُجب قاعدة البيانات في الوقت المحدد أثناء إتمام الحفظ: ربما توقف خادمها أو عُلّق أو انقطع "
                  "عن الشبكة. لا يُعرف إن حُفظ ما أُرسل إلا حين تعود قاعدة البيانات: راجع المستند عندئذ قبل إدخاله "
                  "مرة أخرى. التفاصيل في سجل البرنامج."
                : "The database did not answer in time while the save was being completed: its server may be "
                  "stopped, paused or out of the network. Whether it was kept shows only once the database answers "
                  "again: look at the document then before entering it again. The details are in the program's "
                  "log.";
    // Silence::Away has no case of its own and lands here, as would a value added to the enum
    // later.
    default:
      return ar ? "لم تُجب قاعدة البيانات في الوقت المحدد أو تعذر الوصول إليها: ربما توقف خادمها أو عُلّق أو انشغل "
                  "أو انقطع عن الشبكة. لم يُحفظ شيء من هذه العملية، والشاشة كما كانت قبلها؛ أعد المحاولة بعد قليل. "
                  "التفاصيل في سجل البرنامج."
                : "The database did not answer in time or cannot be reached: its server may be stopped, paused, "
                  "busy or out of the network. Nothing of this was saved and the screen is as it was before; try "
                  "again in a moment. The details are in the program's log.";
  }
}

std::string DatabaseReadFailureText(const std::string& databaseText, const std::string& sql) {
  logRefusal(databaseText, sql);
  if (db::StorageFull(databaseText)) return StorageFullText(false);
  if (db::Overran(databaseText)) return DatabaseSilenceText(db::Silence::Overran);
  if (db::Unanswered(databaseText)) return DatabaseSilenceText(db::Silence::Away);
  return arabicSession() ? "تعذر فتح البيانات: رفضت قاعدة البيانات الطلب. التفاصيل في سجل البرنامج."
                         : "The data could not be opened: the database refused the request. The details are in the "
                           "program's log.";
}

std::string DatabaseFailureText(const std::string& databaseText, const std::string& sql) {
  logRefusal(databaseText, sql);
  if (db::StorageFull(databaseText)) return StorageFullText(true);
  if (db::Overran(databaseText)) return DatabaseSilenceText(db::Silence::Overran);
  if (db::Unanswered(databaseText)) return DatabaseSilenceText(db::Silence::Away);
  // Tried on the save path only, after the causes that concern the server itself; an empty result
  // falls through to the general refusal.
  if (const auto gone = db::MissingRecordOf(databaseText)) return arabicSession() ? gone->arabic : gone->english;
  const Session* s = Session::current();
  return s && s->rtl() ? "تعذر حفظ البيانات: رفضتها قاعدة البيانات. التفاصيل في سجل البرنامج."
                       : "The data could not be saved: the database refused it. The details are in the program's log.";
}

std::string DatasetErrorText(const db::DatasetError& e) {
  // A value refused for a field no box caught: named by the box that shows the field.
  if (const auto* v = dynamic_cast<const db::FieldValueError*>(&e))
    return v->named(CaptionOfField(v->field()).pick(arabicSession()), arabicSession());
  // A refusal that did not come from the database is shown in its own words, and nothing is
  // logged.
  if (!e.fromDatabase()) return e.message(arabicSession());
  // The text is taken with false, the non-Arabic form, whatever the session's language, because it
  // feeds the log and the cause tests. A DatabaseReadError gets the wording for opening data; any
  // other database error counts as a failed save.
  return dynamic_cast<const db::DatabaseReadError*>(&e) ? DatabaseReadFailureText(e.message(false), e.sql()) : DatabaseFailureText(e.message(false), e.sql());
}

}  // namespace ui
