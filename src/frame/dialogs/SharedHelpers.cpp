/*
 * Converts dates to and from text in the session's order, measures map distances, checks the
 * chosen store and runs the file prompts. A save lets Write fill a newly named file in the
 * session's folder, which the browser then downloads under its readable name. An open shows
 * TOpenFileDialog and hands the uploaded file to Callback, so its result arrives there and not
 * from the call itself.
 */
#include "frame/dialogs/SharedHelpers.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/dialogs/OpenFileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/FileUpload.h"

namespace fs = std::filesystem;

namespace {

// Reads a whole number and gives 0 for empty text, trailing characters or a value too large for
// int. StrToDateLang counts on 0 being no valid year, month or day, so "12x" or a missing part
// ends as an invalid date.
int partOf(const std::string& s) {
  try {
    std::size_t used = 0;
    const int v = std::stoi(s, &used);
    return used == s.size() ? v : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

std::string DateToIntDateStr(TDateTime Date) { return IntDateToStr(DateToInt(Date)); }

TDateTime StrToDateLang(const std::string& Text) {
  std::string parts[3];
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dash = Text.find('-', start);
    parts[i] = Text.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  const bool arabic = SessionIsRTL();
  const int year = partOf(arabic ? parts[0] : parts[2]);
  const int month = partOf(parts[1]);
  const int day = partOf(arabic ? parts[2] : parts[0]);
  // Packs the parts as yyyymmdd: "2024-5-6" in an Arabic session and "6-5-2024" in an English one
  // both give 20240506.
  const int date = year * 10000 + month * 100 + day;
  const TDateTime value = (year >= 1 && month >= 1 && month <= 12 && day >= 1) ? IntToDate(date) : 0;
  if (value == 0)
    throw std::invalid_argument(LangText("'" + Text + "' ليس تاريخاً صحيحاً", "'" + Text + "' is not a valid date"));
  return value;
}

std::string MakeFileURL(const std::string& Name, const std::string& Ext) {
  ui::Session* s = ui::Session::current();
  if (!s) return {};
  return (s->filesDir() / (Name + "." + Ext)).string();
}

bool CheckBranchSelected() {
  const TUniMainModule* m = UniMainModule();
  if (m && m->CurStore_id > 0) return true;
  ui::ShowMessage(ui::MsgKind::Warning, LangText("لم يتم اختيار الفرع", "Please Select Branch"));
  return false;
}

std::optional<double> GeoDistance(const std::optional<TGeoPoint>& From, const std::optional<TGeoPoint>& To) {
  if (!From || !To) return std::nullopt;
  constexpr double kRadians = 3.14159265358979323846 / 180.0;
  const double lat1 = From->Latitude * kRadians, lat2 = To->Latitude * kRadians;
  const double dLat = (To->Latitude - From->Latitude) * kRadians;
  const double dLon = (To->Longitude - From->Longitude) * kRadians;
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // The atan2 term is half the central angle in radians, hence the doubling. One degree of
  // longitude on the equator is 0.0174533 radians, about 111.19 km.
  return 6371.0 * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

bool PromptSaveFileName(std::string& FileName, const std::string& DefaultExt, const std::string& Filter,
                        const std::function<bool(const std::string& Path)>& Write) {
  (void)Filter;  // the browser saves whatever it is given
  ui::Session* s = ui::Session::current();
  if (!s || !Write) return false;
  std::string shown = fs::path(FileName).filename().string();
  if (shown.empty()) shown = "File";
  // DefaultExt is given without a dot: "out/Data" with "zip" is offered as "Data.zip", while
  // "Data.txt" keeps its own extension.
  if (!fs::path(shown).has_extension() && !DefaultExt.empty()) shown += "." + DefaultExt;
  const std::string ext = fs::path(shown).extension().string();
  const std::string stored = NewGuidName(ext);
  const fs::path path = s->filesDir() / stored;
  if (!Write(path.string())) {
    // The error_code overload keeps a failed removal from throwing, so the caller still gets false
    // and an unchanged FileName.
    std::error_code ec;
    fs::remove(path, ec);
    return false;
  }
  s->download(stored, shown);
  FileName = path.string();
  return true;
}

void PromptOpenFileName(const std::string& DefaultExt, const std::string& Filter,
                        std::function<void(const std::string& FileName)> Callback) {
  TOpenFileDialog& f = ui::FormInstance<TOpenFileDialog>();
  if (f.closed()) return;
  f.upFile->Accept = AcceptedTypes(DefaultExt, Filter);
  TOpenFileDialog* dialog = &f;
  // The dialog is freed only after this callback has run (it closes in the event that
  // answers it).
  f.ShowModal([dialog, Callback = std::move(Callback)](int result) {
    const std::string file = dialog->FileName;
    if (result != ui::mrOk || file.empty() || !Callback) return;
    // The destructor removes the upload also when an exception unwinds out of Callback. A Callback
    // that needs the file later must copy it.
    struct RemoveAfter {
      std::string path;
      ~RemoveAfter() {
        std::error_code ec;
        fs::remove(path, ec);
      }
    } removeAfter{file};
    Callback(file);
  });
}
