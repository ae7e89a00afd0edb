/*
 * Turns an exception into the text a user reads: its type decides between a dataset's own wording
 * and the general database failure text, and ShowFailure puts the result in an error box.
 */
#include "frame/data/FailureText.h"

#include "foundation/routines/Messages.h"
#include "platform/db/DatasetError.h"
#include "platform/ui/DatabaseFailure.h"

std::string FailureText(const std::exception& Error, const std::string& Sql, TDataAccess Access) {
  if (const auto* d = dynamic_cast<const db::DatasetError*>(&Error)) {
    if (!d->fromDatabase()) return d->message(SessionIsRTL());
    // The caller's statement is preferred; the one the exception carries is used only when Sql is
    // empty.
    const std::string sql = Sql.empty() ? d->sql() : Sql;
    return Access == TDataAccess::Reading ? ui::DatabaseReadFailureText(d->message(false), sql)
                                          : ui::DatabaseFailureText(d->message(false), sql);
  }
  return Access == TDataAccess::Reading ? ui::DatabaseReadFailureText(Error.what(), Sql)
                                        : ui::DatabaseFailureText(Error.what(), Sql);
}

void ShowFailure(ui::Form* Owner, const std::exception& Error, const std::string& Sql, TDataAccess Access) {
  ShowErrorMsg(Owner, FailureText(Error, Sql, Access));
}
