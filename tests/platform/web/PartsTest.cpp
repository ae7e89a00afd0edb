// The server's small pieces: paths, multipart bodies, cookies, content hashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/web/Gzip.h"
#include "platform/web/Multipart.h"
#include "platform/web/SafePath.h"
#include "platform/web/SessionCookie.h"
#include "platform/web/StaticFiles.h"

namespace fs = std::filesystem;

// Checks the small helpers of the web server against real folders and hand-written input, with no
// server running. The path and static file tests build a scratch folder under the system temp
// directory, named with a fresh session id so that runs do not collide, and remove it at the end.
// Helpers that may refuse their input answer with an empty optional, an empty string or an
// exception, and the tests pin which one goes with which bad input. Tables of cases run under a
// trace, so a failure names the input that caused it.
TEST(SafePath, KeepsEveryPathInsideItsFolder) {
  auto root = fs::temp_directory_path() / ("kestrum-safepath-" + web::newSessionId());
  fs::create_directories(root / "sub");
  // This sibling's name begins with the whole name of root, so a prefix comparison that left out
  // the separator would take a path in it for one inside root.
  fs::create_directories(root.parent_path() / (root.filename().string() + "-evil"));
  // A path through this link has no ".." and looks inside root by its text; only resolving the
  // link shows that it leads out.
  fs::create_symlink("/etc", root / "etc-link");
  struct Case {
    std::string rel;
    bool ok;
  } cases[] = {
      {"a.pdf", true},
      {"sub/b.xlsx", true},
      {"new/not-yet.txt", true},
      {"../x", false},
      {"sub/../../x", false},
      {"./a.pdf", false},
      {"/etc/passwd", false},
      {"sub\\..\\..\\x", false},
      {"", false},
      {"etc-link/passwd", false},
      {"../" + root.filename().string() + "-evil/x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rel);
    auto p = web::resolveInside(root, c.rel);
    EXPECT_EQ(p.has_value(), c.ok);
    if (p) {
      // The root is made canonical first because the temp directory may itself be reached through
      // a link. rfind with position 0 can match only at the start, so 0 means the result begins
      // with root and a slash.
      EXPECT_EQ(p->string().rfind(fs::weakly_canonical(root).string() + "/", 0), 0u);
    }
  }
  // remove_all deletes the link itself and does not follow it, so /etc is untouched.
  fs::remove_all(root);
  fs::remove_all(root.parent_path() / (root.filename().string() + "-evil"));
}

TEST(SafePath, PercentDecodingRefusesBrokenEscapesAndNul) {
  EXPECT_EQ(web::percentDecode("a%20b%2Fc"), "a b/c");
  EXPECT_EQ(web::percentDecode("%D8%B9"), "\xD8\xB9");
  // A plus sign stays a plus: reading it as a space belongs to form encoding, not to paths.
  EXPECT_EQ(web::percentDecode("a+b"), "a+b");
  EXPECT_FALSE(web::percentDecode("%"));
  EXPECT_FALSE(web::percentDecode("%4"));
  EXPECT_FALSE(web::percentDecode("%zz"));
  EXPECT_FALSE(web::percentDecode("a%00b"));
}

TEST(Multipart, FindsTheFilePartAmongFields) {
  std::string body =
      "--b1\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n"
      "--b1\r\nContent-Disposition: form-data; name=\"file\"; filename=\"C:\\\\Users\\\\x\\\\صورة.png\"\r\n"
      "Content-Type: image/png\r\n\r\n\x89PNG\r\n--b1 inside\r\n"
      "--b1--\r\n";
  // The data holds a line that starts with the delimiter but goes on with " inside", so it must be
  // kept as content.
  auto part = web::firstFilePart(body, "b1");
  ASSERT_TRUE(part);
  // The folders of the sent name are dropped; only what follows the last backslash remains.
  EXPECT_EQ(part->fileName, "صورة.png");
  EXPECT_EQ(part->contentType, "image/png");
  EXPECT_EQ(part->data, "\x89PNG\r\n--b1 inside");
}

TEST(Multipart, RefusesWhatIsNotAWellFormedUpload) {
  EXPECT_EQ(web::multipartBoundary("multipart/form-data; boundary=----WebKitFormBoundaryA1"),
            "----WebKitFormBoundaryA1");
  EXPECT_EQ(web::multipartBoundary("multipart/form-data; boundary=\"quoted b\""), "quoted b");
  EXPECT_EQ(web::multipartBoundary("text/plain; boundary=x"), "");
  EXPECT_EQ(web::multipartBoundary("multipart/form-data"), "");
  // In turn: a part with no filename, data with no closing delimiter, headers that never end, no
  // delimiter at all, and an empty body.
  for (std::string body : {
           std::string("--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nno file\r\n--b--\r\n"),
           std::string("--b\r\nContent-Disposition: form-data; filename=\"a\"\r\n\r\nunterminated"),
           std::string("--b\r\nContent-Disposition: form-data; filename=\"a\""),
           std::string("garbage"),
           std::string(""),
       }) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(web::firstFilePart(body, "b"));
  }
}

TEST(SessionCookie, IdsAreRandomHexAndCookiesAreParsedStrictly) {
  auto a = web::newSessionId(), b = web::newSessionId();
  EXPECT_TRUE(web::isSessionId(a));
  EXPECT_NE(a, b);
  // The length is right at 32 characters, so the capitals alone cause the refusal; the next id is
  // lowercase but has only 16.
  EXPECT_FALSE(web::isSessionId("0123456789ABCDEF0123456789abcdef"));
  EXPECT_FALSE(web::isSessionId("0123456789abcdef"));
  EXPECT_EQ(web::cookieValue("a=1; kestrum_sid=abc ; b=2", "kestrum_sid"), "abc");
  // The name must match whole, not as the tail of a longer one.
  EXPECT_EQ(web::cookieValue("xkestrum_sid=1", "kestrum_sid"), "");
  EXPECT_EQ(web::cookieValue("kestrum_sid=\"q\"", "kestrum_sid"), "q");
  auto c = web::sessionSetCookie(a, true);
  EXPECT_NE(c.find("HttpOnly"), std::string::npos);
  EXPECT_NE(c.find("SameSite=Strict"), std::string::npos);
  EXPECT_NE(c.find("Secure"), std::string::npos);
  EXPECT_EQ(web::sessionSetCookie(a, false).find("Secure"), std::string::npos);
}

TEST(StaticFiles, OnlyHashedNamesAreImmutableAndTinyFilesStayUncompressed) {
  EXPECT_TRUE(web::hasContentHash("app-7QK2ZD4M.js"));
  EXPECT_TRUE(web::hasContentHash("app-7QK2ZD4M.css"));
  EXPECT_FALSE(web::hasContentHash("app.js"));
  EXPECT_FALSE(web::hasContentHash("index.html"));
  // A hyphen before the extension is not enough: "file" does not pass for a hash.
  EXPECT_FALSE(web::hasContentHash("my-file.js"));

  auto dir = fs::temp_directory_path() / ("kestrum-static-" + web::newSessionId());
  fs::create_directories(dir);
  // The temporary stream is closed at the end of the statement, so the content is on disk before
  // it is looked up.
  std::ofstream(dir / "tiny.css") << "a{}";
  std::ofstream(dir / "big.css") << std::string(5000, 'a');
  web::StaticFiles files(dir);
  auto tiny = files.find("/tiny.css");
  auto big = files.find("/big.css?v=3");
  ASSERT_TRUE(tiny && big);
  // An empty gzipBody means there is no compressed form; the 3-byte file has none, while the
  // 5000-byte one does.
  EXPECT_TRUE(tiny->gzipBody.empty());
  EXPECT_EQ(web::gzipDecompress(big->gzipBody), std::string(5000, 'a'));
  EXPECT_FALSE(files.find("/missing.css"));
  EXPECT_THROW(web::gzipDecompress("not gzip"), std::runtime_error);
  fs::remove_all(dir);
}

TEST(StaticFiles, EverySpellingOfAFileSharesOneCacheEntry) {
  auto dir = fs::temp_directory_path() / ("kestrum-static-" + web::newSessionId());
  fs::create_directories(dir / "js");
  std::ofstream(dir / "js" / "app.js") << std::string(5000, 'a');
  web::StaticFiles files(dir);
  auto first = files.find("/js/app.js");
  ASSERT_TRUE(first);
  // However many ways a client spells the path, the server keeps one copy of the file (and
  // its gzip form): otherwise each new spelling would hold the file in memory once more.
  const std::vector<std::string> spellings = {"/js//app.js", "//js///app.js", "/%6As/app.js",
                                             "/js/app%2Ejs?x=1", "/js/" + std::string(200, '/') + "app.js"};
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(spelling);
    auto again = files.find(spelling);
    ASSERT_TRUE(again);
    // Comparing addresses proves it is the same object, not an equal copy. Holding first
    // throughout keeps its address from being reused by a new entry.
    EXPECT_EQ(again.get(), first.get());
  }
  fs::remove_all(dir);
}
