#pragma once
// Package files between the server and the user's computer: a package goes to the browser
// as a download of its zip file, and comes back as an upload of one.
#include <functional>
#include <string>

// The default extension and the filter of package files.
inline constexpr const char* kPackageFileExt = "Zip";
inline constexpr const char* kPackageFileFilter = "Compressed Files|*.Zip";

// Writes the package into a zip file and sends it to the browser as ShownName (".Zip"
// added when it has no extension). False, with the reason in ErrorMsg, when it could not
// be written; nothing is sent then.
bool DownloadPackage(const std::string& XmlStr, const std::string& ShownName, std::string& ErrorMsg);

// Asks the user for a package file. When one arrives, Callback runs (in that event) with
// the package text it holds; a file that holds no readable package shows why in an error
// box and runs nothing.
void UploadPackage(std::function<void(const std::string& XmlStr)> Callback);
