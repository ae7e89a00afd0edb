#include "platform/ui/DatabaseFailure.h"

#include "platform/db/ReadFailure.h"
#include "platform/db/StorageFull.h"
#include "platform/ui/Log.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/FieldCaption.h"

namespace ui {

namespace {

void logRefusal(const std::string& databaseText, const std::string& sql) {
  LogLine("database refused a statement: " + (databaseText.empty() ? std::string("(no text)") : databaseText) +
          (sql.empty() ? std::string() : " / " + sql));
}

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

std::string DatabaseReadFailureText(const std::string& databaseText, const std::string& sql) {
  logRefusal(databaseText, sql);
  if (db::StorageFull(databaseText)) return StorageFullText(false);
  return arabicSession() ? "تعذر فتح البيانات: رفضت قاعدة البيانات الطلب. التفاصيل في سجل البرنامج."
                         : "The data could not be opened: the database refused the request. The details are in the "
                           "program's log.";
}

std::string DatabaseFailureText(const std::string& databaseText, const std::string& sql) {
  logRefusal(databaseText, sql);
  if (db::StorageFull(databaseText)) return StorageFullText(true);
  const Session* s = Session::current();
  return s && s->rtl() ? "تعذر حفظ البيانات: رفضتها قاعدة البيانات. التفاصيل في سجل البرنامج."
                       : "The data could not be saved: the database refused it. The details are in the program's log.";
}

std::string DatasetErrorText(const db::DatasetError& e) {
  // A value refused for a field no box caught: named by the box that shows the field.
  if (const auto* v = dynamic_cast<const db::FieldValueError*>(&e))
    return v->named(CaptionOfField(v->field()).pick(arabicSession()), arabicSession());
  if (!e.fromDatabase()) return e.message(arabicSession());
  return dynamic_cast<const db::DatabaseReadError*>(&e) ? DatabaseReadFailureText(e.message(false), e.sql()) : DatabaseFailureText(e.message(false), e.sql());
}

}  // namespace ui
