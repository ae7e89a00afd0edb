/*
 * Makes a random path for a package file, reads and writes the whole file at that path, and
 * deletes it with the object. The constructor only prepares the folder and the name; no file
 * exists until Write, or other code using the path, creates one.
 */
#include "mainlink/PackageTempFile.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Each digit takes the low four bits of one draw, so the name carries 128 random bits. The
// generator is per thread, so concurrent callers need no lock.
std::string NewName() {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < 32; ++i) s += hex[gen() & 15];
  return s;
}

}  // namespace

// A folder that cannot be created is not reported here; it surfaces when Write fails to open the
// file and throws.
TPackageTempFile::TPackageTempFile(const std::string& folder, const std::string& ext) {
  std::error_code ec;
  fs::path dir = folder.empty() ? fs::temp_directory_path(ec) : fs::path(folder);
  fs::create_directories(dir, ec);
  path_ = (dir / (NewName() + ext)).string();
}

TPackageTempFile::~TPackageTempFile() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing, and a file that was never written is
  // no error.
  fs::remove(path_, ec);
}

std::string TPackageTempFile::Read() const {
  std::error_code ec;
  if (!fs::exists(path_, ec)) return {};
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  // An empty file sets the fail bit on out, not on in, so it returns "" rather than throwing.
  if (!in && !in.eof()) throw std::runtime_error("The package file " + path_ + " cannot be read.");
  return out.str();
}

void TPackageTempFile::Write(const std::string& bytes) const {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes the buffer, so a failure in the last bytes is also caught.
  out.close();
  if (!out) throw std::runtime_error("The package file " + path_ + " cannot be written.");
}
