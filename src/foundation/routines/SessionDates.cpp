#include "foundation/routines/SessionDates.h"

#include "foundation/library/DateInt.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/DatasetError.h"
#include "platform/db/Field.h"

namespace {

bool ShowsHijri() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData && m->SetupData->UseHijriDate;
}

}  // namespace

std::string SessionDateText(int StoredDate) {
  if (StoredDate <= 0 || !IsValidDateInt(StoredDate)) return StoredDate == 0 ? std::string() : std::to_string(StoredDate);
  return IntDateToStr(ShowsHijri() && !IsHijriDateInt(StoredDate) ? ConvertCalendarInt(StoredDate) : StoredDate);
}

int SessionDateValue(const std::string& Text) {
  std::string t = Text;
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.pop_back();
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.erase(0, 1);
  // Eight digits are the stored form itself (yyyymmdd).
  const bool eightDigits = t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos;
  const int date = eightDigits ? std::stoi(t) : EnteredDateToInt(t);
  if (date <= 0 || !IsValidDateInt(date)) return 0;
  const int stored = IsHijriDateInt(date) ? ConvertCalendarInt(date) : date;
  return IsValidDateInt(stored) ? stored : 0;
}

void BindSessionDateField(db::Field& Field) {
  Field.OnGetText = [](const db::Field& f) {
    return f.IsNull() ? std::string() : SessionDateText(static_cast<int>(f.AsInteger()));
  };
  Field.OnSetText = [](db::Field& f, const std::string& text) {
    if (IsEmptyStr(text)) {
      f.Clear();
      return;
    }
    const int date = SessionDateValue(text);
    if (date == 0) throw db::FieldValueError(f.Label(), text, "التاريخ غير صحيح.", "Incorrect date.");
    f.setAsInteger(date);
  };
}
