#pragma once
// Small procedures several screens share: date text, a date typed in the session's
// order, file paths in the session's cache folder, the branch check, distance between
// two map points, and the file-name prompts of the exchange packages.
#include <functional>
#include <optional>
#include <string>

#include "foundation/library/DateInt.h"

// The date as integer-date text ("yyyy-mm-dd" in Arabic sessions, "dd-mm-yyyy" in English).
std::string DateToIntDateStr(TDateTime Date);

// A date typed with "-": year-month-day in an Arabic session, day-month-year in an
// English one. Throws std::invalid_argument (with a bilingual text) for a day that does
// not exist.
TDateTime StrToDateLang(const std::string& Text);

// The session's cache folder + Name + "." + Ext; "" without a session.
std::string MakeFileURL(const std::string& Name, const std::string& Ext);

// True when the session has chosen its store; otherwise says "Please Select Branch"
// (the event goes on) and answers false.
bool CheckBranchSelected();

// A point on the map; a customer without a location has none.
struct TGeoPoint {
  double Latitude = 0;
  double Longitude = 0;
};
// Kilometres between two points in degrees (haversine, earth radius 6371), or nothing
// when either point is missing. The equator and the prime meridian are ordinary places.
std::optional<double> GeoDistance(const std::optional<TGeoPoint>& From, const std::optional<TGeoPoint>& To);

// The file prompts of a web session: saving is a download to the browser, opening an
// upload from it.
//
// Save: FileName comes in as the name the browser offers (its folders dropped; blank:
// "File"; DefaultExt added when it has no extension) and goes out as the server file the
// browser downloads. Write receives that path and writes the file; when it answers true
// the download goes to the browser with the event's reply and the prompt answers true.
// False, with nothing sent and no file left behind, when Write answers false or no
// session is current.
bool PromptSaveFileName(std::string& FileName, const std::string& DefaultExt, const std::string& Filter,
                        const std::function<bool(const std::string& Path)>& Write);
// Open: shows the file-open dialog, its upload box offering the types of Filter (".zip"
// for "Compressed Files|*.Zip"). When a file arrives, Callback runs in that event with the
// server path of the file, which is removed once Callback returns; Cancel runs nothing.
void PromptOpenFileName(const std::string& DefaultExt, const std::string& Filter,
                        std::function<void(const std::string& FileName)> Callback);
