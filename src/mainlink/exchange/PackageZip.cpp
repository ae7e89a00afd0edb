// Package files: a zip archive (libzip) holding the package text as its one entry.
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/PackageTexts.h"

namespace {

// The entry that holds the package text.
constexpr const char* kPackageEntry = "Package.xml";

// How far a package may unpack beyond its packed size: at most kMaxPackRatio times it, and
// never less than kPackedFloorBytes allowed (a small package of blanks-free text may pack
// well).
constexpr uint64_t kMaxPackRatio = 100;
constexpr uint64_t kPackedFloorBytes = uint64_t(16) << 20;

std::string ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string s = zip_error_strerror(&e);
  zip_error_fini(&e);
  return s;
}

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// What went wrong with a package file: the user's words in ErrorMsg (and both languages in
// `pair`), the file's folder and libzip's words in `detail`, for the log.
void FileFailed(std::string& error, std::string& detail, exchange::text::TTextPair* pair,
                const exchange::text::TTextPair& what, const std::string& file, const std::string& reason) {
  error = exchange::text::Pick(what);
  detail = file + ": " + reason;
  if (pair) *pair = what;
}

}  // namespace

bool TExpVoucher::ConvertXmlStrToCompressedFile(const std::string& ZipFileName, const std::string& XmlStr) {
  ErrorMsg.clear();
  ErrorDetail.clear();
  int code = 0;
  // libzip writes a temporary file beside the target and renames it over the target only
  // when everything was written: a failure leaves no half-written package.
  std::unique_ptr<zip_t, ZipDiscard> z(zip_open(ZipFileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!z) {
    FileFailed(ErrorMsg, ErrorDetail, nullptr, exchange::text::ZipUnwritablePair(), ZipFileName, ZipErrorText(code));
    return false;
  }
  zip_source_t* src = zip_source_buffer(z.get(), XmlStr.data(), XmlStr.size(), 0);
  if (!src) {
    FileFailed(ErrorMsg, ErrorDetail, nullptr, exchange::text::ZipUnwritablePair(), ZipFileName, zip_strerror(z.get()));
    return false;
  }
  const zip_int64_t index = zip_file_add(z.get(), kPackageEntry, src, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(src);
    FileFailed(ErrorMsg, ErrorDetail, nullptr, exchange::text::ZipUnwritablePair(), ZipFileName, zip_strerror(z.get()));
    return false;
  }
  zip_set_file_compression(z.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
  // XmlStr must outlive the source: zip_close reads it now.
  if (zip_close(z.get()) != 0) {
    FileFailed(ErrorMsg, ErrorDetail, nullptr, exchange::text::ZipUnwritablePair(), ZipFileName, zip_strerror(z.get()));
    return false;
  }
  z.release();  // closed
  return true;
}

std::string TImportVoucher::CompressedFileToConvertXmlStr(const std::string& ZipFileName) {
  return CompressedFileToConvertXmlStr(ZipFileName, kMaxPackageBytes);
}

std::string TImportVoucher::CompressedFileToConvertXmlStr(const std::string& ZipFileName, size_t MaxBytes) {
  ErrorMsg.clear();
  ErrorDetail.clear();
  FileError = {};
  int code = 0;
  std::unique_ptr<zip_t, ZipDiscard> z(zip_open(ZipFileName.c_str(), ZIP_RDONLY, &code));
  if (!z) {
    FileFailed(ErrorMsg, ErrorDetail, &FileError, exchange::text::ZipUnreadablePair(), ZipFileName, ZipErrorText(code));
    return {};
  }
  const zip_int64_t index = zip_name_locate(z.get(), kPackageEntry, 0);
  if (index < 0) {
    FileFailed(ErrorMsg, ErrorDetail, &FileError, exchange::text::ZipNoPackagePair(), ZipFileName, "no entry " + std::string(kPackageEntry));
    return {};
  }
  zip_stat_t st;
  zip_stat_init(&st);
  const bool stated = zip_stat_index(z.get(), static_cast<zip_uint64_t>(index), 0, &st) == 0;
  // A package's text packs to a tenth or so of its size; one that unpacks to hundreds of
  // times its packed size is blanks or repeats meant to fill memory, and is refused once it
  // passes that, long before the cap.
  if (stated && (st.valid & ZIP_STAT_COMP_SIZE)) {
    const uint64_t bound = std::max<uint64_t>(kPackedFloorBytes, static_cast<uint64_t>(st.comp_size) * kMaxPackRatio);
    if (bound < MaxBytes) MaxBytes = static_cast<size_t>(bound);
  }
  if (stated && (st.valid & ZIP_STAT_SIZE) && st.size > MaxBytes) {
    FileFailed(ErrorMsg, ErrorDetail, &FileError, exchange::text::ZipTooLargePair(MaxBytes), ZipFileName, "larger than " + std::to_string(MaxBytes) + " bytes");
    return {};
  }
  std::unique_ptr<zip_file_t, ZipFileClose> f(zip_fopen_index(z.get(), static_cast<zip_uint64_t>(index), 0));
  if (!f) {
    FileFailed(ErrorMsg, ErrorDetail, &FileError, exchange::text::ZipUnreadablePair(), ZipFileName, zip_strerror(z.get()));
    return {};
  }
  // The size the archive states is not trusted: reading stops at the limit whatever it says.
  std::string text;
  // Grown to the stated size at once (within the limit), not by doubling past it.
  if (stated && (st.valid & ZIP_STAT_SIZE)) text.reserve(static_cast<size_t>(st.size));
  char buf[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
    if (n < 0) {
      FileFailed(ErrorMsg, ErrorDetail, &FileError, exchange::text::ZipUnreadablePair(), ZipFileName, zip_file_strerror(f.get()));
      return {};
    }
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > MaxBytes) {
      FileFailed(ErrorMsg, ErrorDetail, &FileError, exchange::text::ZipTooLargePair(MaxBytes), ZipFileName, "larger than " + std::to_string(MaxBytes) + " bytes");
      return {};
    }
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}
