#pragma once
// Settings files: "[Section]" headers and "Key=Value" lines, UTF-8.
//
// Section and key names compare case-insensitively (ASCII letters). Every call
// opens the file, reads or changes it and closes it again, all under one
// process-wide lock shared by every IniFile, so concurrent sessions never lose
// each other's keys. A change is written to a temporary file in the same folder
// and renamed over the old one, so a reader never sees a half-written file.
// Comments, blank lines and the order of sections and keys are kept.
#include <string>
#include <utility>
#include <vector>

class IniFile {
 public:
  explicit IniFile(std::string fileName);
  const std::string& FileName() const { return fileName_; }

  // Reads give the default when the file, the section or the key is absent.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue = {}) const;
  // A number written in decimal; the default when absent or not a number.
  long long ReadInteger(const std::string& section, const std::string& key, long long defaultValue) const;
  // "0" reads as false, any other present value as true.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
  // A folder or file name: Windows separators ("files\Reports\") read as "/".
  std::string ReadPath(const std::string& section, const std::string& key,
                       const std::string& defaultValue = {}) const;

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSections() const;
  // The key names of a section, in file order.
  std::vector<std::string> ReadSection(const std::string& section) const;
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section) const;

  // Writes throw std::system_error when the file cannot be written, and
  // std::invalid_argument for a name or value that would break the file's
  // layout (a line break anywhere, "]" in a section name, "=" in a key).
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, long long value);
  void WriteBool(const std::string& section, const std::string& key, bool value);  // "1" / "0"
  // Several keys of one section in a single replace of the file.
  void WriteValues(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values);
  void DeleteKey(const std::string& section, const std::string& key);
  void EraseSection(const std::string& section);

 private:
  std::string fileName_;
};

// Windows separators to "/" ("files\Reports\" -> "files/Reports/").
std::string NormalizeIniPath(std::string path);

// The main settings file (MainIniName()), opened for each call.
std::string ReadIniSetting(const std::string& section, const std::string& key, const std::string& defaultValue);
std::string ReadIniSetting(const std::string& section, const std::string& key, long long defaultValue);
void WriteIniSetting(const std::string& section, const std::string& key, const std::string& value);
void WriteIniSetting(const std::string& section, const std::string& key, long long value);
