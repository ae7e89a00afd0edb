#pragma once
// Helpers of the report tests: a temporary folder and the text of files produced
// by the engine, read back with the command-line tools of poppler and unzip.
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace report_test {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("kestrum-report-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string folder() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

inline std::string Run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
  return out;
}

// Text of the PDF in reading order, pages separated by form feeds. pdftotext wraps
// right-to-left runs in embedding marks (U+202A..U+202E); they are dropped here.
inline std::string PdfText(const std::string& pdf) {
  std::string raw = Run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (i + 2 < raw.size() && raw[i] == '\xE2' && raw[i + 1] == '\x80' &&
        static_cast<unsigned char>(raw[i + 2]) >= 0xAA && static_cast<unsigned char>(raw[i + 2]) <= 0xAE) {
      i += 2;
      continue;
    }
    out += raw[i];
  }
  return out;
}

inline int PdfPages(const std::string& pdf) {
  std::string info = Run("pdfinfo '" + pdf + "' 2>/dev/null");
  auto p = info.find("Pages:");
  return p == std::string::npos ? -1 : std::stoi(info.substr(p + 6));
}

// "Page size:      226.77 x 411.02 pts"
inline std::pair<double, double> PdfPageSize(const std::string& pdf) {
  std::string info = Run("pdfinfo '" + pdf + "' 2>/dev/null");
  auto p = info.find("Page size:");
  if (p == std::string::npos) return {-1, -1};
  double w = 0, h = 0;
  std::sscanf(info.c_str() + p + 10, "%lf x %lf", &w, &h);
  return {w, h};
}

inline std::string ZipEntry(const std::string& zip, const std::string& entry) {
  return Run("unzip -p '" + zip + "' '" + entry + "' 2>/dev/null");
}

// Every text cell of a workbook's first sheet, each as its <t> element: the shared
// strings, and the strings written in the sheet itself (a sheet written row by row holds
// its texts there). Numbers and dates are not among them.
inline std::string XlsxTexts(const std::string& xlsx) {
  std::string texts = ZipEntry(xlsx, "xl/sharedStrings.xml");
  const std::string sheet = ZipEntry(xlsx, "xl/worksheets/sheet1.xml");
  for (size_t p = sheet.find("<is>"); p != std::string::npos; p = sheet.find("<is>", p)) {
    const size_t e = sheet.find("</is>", p);
    if (e == std::string::npos) break;
    texts += sheet.substr(p + 4, e - p - 4);
    p = e;
  }
  return texts;
}

// The line of text holding needle ("" when none). pdftotext lays a line with mixed
// directions out visually, so numbers next to Arabic words are checked per line.
inline std::string LineWith(const std::string& text, const std::string& needle) {
  size_t p = text.find(needle);
  if (p == std::string::npos) return {};
  size_t b = text.rfind('\n', p);
  size_t e = text.find('\n', p);
  b = b == std::string::npos ? 0 : b + 1;
  return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

inline int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + needle.size())) ++n;
  return n;
}

}  // namespace report_test
