/*
 * Reads and edits settings files by loading the whole text into a list of lines and searching that
 * list afresh for each call. An edit changes the lines in memory and then replaces the file with
 * them. The helpers take no lock: a public method either locks iniLock once around load, search
 * and save, or leaves the locking to another public method it calls. It must not do both, since
 * std::mutex cannot be locked twice by one thread.
 */
#include "foundation/library/IniFile.h"

#include "foundation/library/LibraryPaths.h"
#include "platform/db/AsciiCase.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {

// One lock for every settings file of the process: sessions share the main
// settings file, and a read-modify-write must not interleave with another.
std::mutex iniLock;

// The UTF-8 byte order mark. Left in the text, it would hide a section header on the first line,
// because that line would no longer start with "[".
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The file in memory. The string_views that the helpers hand out point into these lines, so they
// are valid only until the line is changed or erased.
struct Document {
  bool exists = false;
  bool bom = false;
  // Held without line ends; save ends each line with "\n", so a file with "\r\n" ends comes out
  // with "\n" after an edit.
  std::vector<std::string> lines;
};

// Gives a view into the caller's text, not a copy, so the text must outlive the result.
std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

using db::SameName;

// A "[name]" line gives its name.
bool sectionHeader(std::string_view line, std::string_view& name) {
  auto t = trim(line);
  if (t.empty() || t.front() != '[') return false;
  auto close = t.find(']');
  if (close == std::string_view::npos) return false;
  // Text after the first "]" is ignored: "[Main] x" gives "Main".
  name = trim(t.substr(1, close - 1));
  return true;
}

// A "key=value" line (not a comment) gives its key and value.
bool keyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  auto t = trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return false;
  // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c". A line without "=", or with
  // nothing before it, is no key line.
  auto eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = trim(t.substr(0, eq));
  value = trim(t.substr(eq + 1));
  return !key.empty();
}

// A missing file is an empty document for both uses. With forWriting, other failures to open or
// read throw, because saving after them would replace the existing settings with just the new
// keys. A plain read gives an empty document instead, so callers fall back to their defaults.
Document load(const std::string& fileName, bool forWriting) {
  Document doc;
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || !forWriting) return doc;
    throw std::system_error(errno, std::generic_category(), "cannot open settings file " + fileName);
  }
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close, which may set errno itself.
      int err = errno;
      ::close(fd);
      if (!forWriting) return doc;
      throw std::system_error(err, std::generic_category(), "cannot read settings file " + fileName);
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  doc.exists = true;
  if (text.starts_with(kBom)) {
    doc.bom = true;
    text.erase(0, kBom.size());
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without "\n" still counts, while a final "\n" adds no empty line: "a\nb" and
    // "a\nb\n" both load as two lines.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    doc.lines.push_back(std::move(line));
    start = end + 1;
  }
  return doc;
}

// A write may take fewer bytes than asked, so the loop goes on from the first unwritten one. On
// failure it closes fd and removes the temporary file before throwing, so the caller must do
// neither.
void writeAll(int fd, const std::string& data, const std::string& tmp) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      throw std::system_error(err, std::generic_category(), "cannot write settings file " + tmp);
    }
    done += static_cast<size_t>(n);
  }
}

// Temporary file + rename: the old file stays whole until the new one is.
void save(const std::string& fileName, const Document& doc) {
  static std::atomic<unsigned> counter{0};
  std::string data;
  if (doc.bom) data += kBom;
  for (const auto& line : doc.lines) {
    data += line;
    data += '\n';
  }
  // The process id keeps the name apart from those of other running processes, the counter from
  // earlier saves in this one.
  std::string tmp = fileName + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write settings file " + fileName);
  writeAll(fd, data, tmp);
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw std::system_error(err, std::generic_category(), "cannot write settings file " + fileName);
  }
  // Comes after fsync, so the settings name is only moved to contents that have already been
  // flushed.
  if (::rename(tmp.c_str(), fileName.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw std::system_error(err, std::generic_category(), "cannot replace settings file " + fileName);
  }
}

// The "not found" result of the searches that return a line index.
constexpr size_t npos = static_cast<size_t>(-1);

// Gives the first matching header. Later sections of the same name are out of reach until that one
// is erased, which EraseSection relies on to remove them one by one.
size_t findSection(const Document& doc, std::string_view section) {
  std::string_view name;
  for (size_t i = 0; i < doc.lines.size(); ++i)
    if (sectionHeader(doc.lines[i], name) && SameName(name, trim(section))) return i;
  return npos;
}

// One past the last line of the section that starts at header.
size_t sectionEnd(const Document& doc, size_t header) {
  std::string_view name;
  size_t i = header + 1;
  while (i < doc.lines.size() && !sectionHeader(doc.lines[i], name)) ++i;
  return i;
}

// The first of several equal keys wins, so reading a key and changing it meet the same line.
size_t findKey(const Document& doc, size_t header, std::string_view key) {
  std::string_view k, v;
  size_t end = sectionEnd(doc, header);
  for (size_t i = header + 1; i < end; ++i)
    if (keyValue(doc.lines[i], k, v) && SameName(k, trim(key))) return i;
  return npos;
}

bool lookup(const Document& doc, std::string_view section, std::string_view key, std::string& value) {
  size_t header = findSection(doc, section);
  if (header == npos) return false;
  size_t line = findKey(doc, header, key);
  if (line == npos) return false;
  std::string_view k, v;
  // Cannot fail here: findKey has just accepted this line by the same test.
  keyValue(doc.lines[line], k, v);
  value.assign(v);
  return true;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Refuses names that would not read back as written. A section "a]b" would read as "a", a key
// "a=b" would split at its "=", and a key starting with ";", "#" or "[" would be taken for a
// comment or a header.
void checkNames(const std::string& section, const std::string& key) {
  auto s = trim(section);
  if (s.empty() || hasLineBreak(section) || section.find(']') != std::string::npos)
    throw std::invalid_argument("invalid settings section name: " + section);
  if (key.empty() || trim(key).empty() || hasLineBreak(key) || key.find('=') != std::string::npos ||
      trim(key).front() == ';' || trim(key).front() == '#' || trim(key).front() == '[')
    throw std::invalid_argument("invalid settings key name: " + key);
}

// The part after a break would load as a line of its own, and could pass for another key or a
// section header.
void checkValue(const std::string& value) {
  if (hasLineBreak(value)) throw std::invalid_argument("a settings value cannot hold a line break");
}

// Sets one key in the document, adding the section or the key where needed.
void put(Document& doc, const std::string& section, const std::string& key, const std::string& value) {
  std::string cleanKey(trim(key));
  // Blanks around a value are dropped on writing, as keyValue would drop them on reading anyway.
  std::string cleanValue(trim(value));
  size_t header = findSection(doc, section);
  if (header == npos) {
    // Sets the new section off with one blank line, unless the file is empty or already ends with
    // a blank one.
    if (!doc.lines.empty() && !trim(doc.lines.back()).empty()) doc.lines.emplace_back();
    doc.lines.push_back("[" + std::string(trim(section)) + "]");
    doc.lines.push_back(cleanKey + "=" + cleanValue);
    return;
  }
  size_t line = findKey(doc, header, cleanKey);
  if (line != npos) {
    std::string_view k, v;
    keyValue(doc.lines[line], k, v);
    // k points into the line being replaced; the new text is built in full before the assignment,
    // so the view is still valid when it is copied.
    doc.lines[line] = std::string(k) + "=" + cleanValue;  // keep the key's spelling
    return;
  }
  // After the section's last non-blank line, so blank separators stay below.
  size_t insertAt = sectionEnd(doc, header);
  while (insertAt > header + 1 && trim(doc.lines[insertAt - 1]).empty()) --insertAt;
  // With the header at 0, a key at 1, a blank at 2 and the next header at 3, insertAt goes from 3
  // to 2 and the new key lands right under the old one.
  doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), cleanKey + "=" + cleanValue);
}

}  // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  std::lock_guard guard(iniLock);
  Document doc = load(fileName_, false);
  std::string value;
  // A key that is present with an empty value gives the empty text, not the default.
  return lookup(doc, section, key, value) ? value : defaultValue;
}

long long IniFile::ReadInteger(const std::string& section, const std::string& key, long long defaultValue) const {
  // ReadString takes the lock, so it must not be held here. Its empty default makes an absent key
  // and an empty value look alike, and both give defaultValue.
  std::string text = ReadString(section, key, {});
  auto t = trim(text);
  if (t.empty()) return defaultValue;
  long long value = 0;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (*first == '+' && ++first != last && *first == '-') return defaultValue;  // "+-5" is no number
  // from_chars takes no leading "+", hence the skip above. A lone "+" leaves an empty range, which
  // it rejects.
  auto [ptr, ec] = std::from_chars(first, last, value);
  // The whole text must be a number in range: "12x" and a value too large for long long both give
  // the default.
  if (ec != std::errc() || ptr != last) return defaultValue;
  return value;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
  std::string text = ReadString(section, key, {});
  if (trim(text).empty()) return defaultValue;
  // Compared as text, not as a number, so "00" and "false" both read as true.
  return trim(text) != "0";
}

std::string IniFile::ReadPath(const std::string& section, const std::string& key,
                              const std::string& defaultValue) const {
  // The default goes through the same conversion as a stored path.
  return NormalizeIniPath(ReadString(section, key, defaultValue));
}

bool IniFile::SectionExists(const std::string& section) const {
  std::lock_guard guard(iniLock);
  return findSection(load(fileName_, false), section) != npos;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
  std::lock_guard guard(iniLock);
  Document doc = load(fileName_, false);
  std::string value;
  return lookup(doc, section, key, value);
}

std::vector<std::string> IniFile::ReadSections() const {
  std::lock_guard guard(iniLock);
  Document doc = load(fileName_, false);
  std::vector<std::string> names;
  std::string_view name;
  for (const auto& line : doc.lines) {
    if (!sectionHeader(line, name)) continue;
    bool seen = false;
    // Names that differ only in case are listed once, in the spelling that comes first.
    for (const auto& n : names) seen = seen || SameName(n, name);
    if (!seen) names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  // The locking is done in ReadSectionValues; taking iniLock here as well would lock it twice.
  for (auto& [k, v] : ReadSectionValues(section)) keys.push_back(k);
  return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(const std::string& section) const {
  std::lock_guard guard(iniLock);
  Document doc = load(fileName_, false);
  std::vector<std::pair<std::string, std::string>> values;
  // Covers only the first section of that name, in step with lookup.
  size_t header = findSection(doc, section);
  if (header == npos) return values;
  size_t end = sectionEnd(doc, header);
  std::string_view k, v;
  for (size_t i = header + 1; i < end; ++i) {
    if (!keyValue(doc.lines[i], k, v)) continue;
    bool seen = false;  // the first of two equal keys is the one that reads
    for (const auto& kv : values) seen = seen || SameName(kv.first, k);
    if (!seen) values.emplace_back(std::string(k), std::string(v));
  }
  return values;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  WriteValues(section, {{key, value}});
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteValues(const std::string& section,
                          const std::vector<std::pair<std::string, std::string>>& values) {
  // Every pair is checked before the file is touched, so one bad name or value leaves all of them
  // unwritten. An empty list has nothing to check but still saves, which creates a missing file.
  for (const auto& [k, v] : values) {
    checkNames(section, k);
    checkValue(v);
  }
  std::lock_guard guard(iniLock);
  Document doc = load(fileName_, true);
  for (const auto& [k, v] : values) put(doc, section, k, v);
  save(fileName_, doc);
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
  std::lock_guard guard(iniLock);
  Document doc = load(fileName_, true);
  size_t header = findSection(doc, section);
  if (header == npos) return;
  bool changed = false;
  // Removes every copy of the key in the section; with only the first gone, the next one would
  // start to be read. The header index stays right because all erased lines lie below it.
  for (size_t line; (line = findKey(doc, header, key)) != npos; changed = true)
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(line));
  if (changed) save(fileName_, doc);
}

void IniFile::EraseSection(const std::string& section) {
  std::lock_guard guard(iniLock);
  Document doc = load(fileName_, true);
  bool changed = false;
  // Repeats until no section of that name is left. Comments and blank lines up to the next header
  // go with each one.
  for (size_t header; (header = findSection(doc, section)) != npos; changed = true) {
    size_t end = sectionEnd(doc, header);
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(header),
                    doc.lines.begin() + static_cast<std::ptrdiff_t>(end));
  }
  if (changed) save(fileName_, doc);
}

std::string NormalizeIniPath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string ReadIniSetting(const std::string& section, const std::string& key, const std::string& defaultValue) {
  // The name is fetched on each call, so a changed main settings file takes effect from the next
  // call on.
  return IniFile(MainIniName()).ReadString(section, key, defaultValue);
}

std::string ReadIniSetting(const std::string& section, const std::string& key, long long defaultValue) {
  // The number only supplies the default; a stored value comes back as its text, even when it is
  // not numeric.
  return ReadIniSetting(section, key, std::to_string(defaultValue));
}

void WriteIniSetting(const std::string& section, const std::string& key, const std::string& value) {
  IniFile(MainIniName()).WriteString(section, key, value);
}

void WriteIniSetting(const std::string& section, const std::string& key, long long value) {
  WriteIniSetting(section, key, std::to_string(value));
}
