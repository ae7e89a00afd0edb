/*
 * Posts JSON calls to the main stock through libcurl and turns the outcome into a reply body or an
 * ELinkError. Post passes the body to send, drops an expired token and repeats once with the
 * password, then maps a remaining bad status to an error kind. One mutex covers the token and the
 * curl handle, and send takes it itself, so Post must not hold it. Open makes a version call
 * through a command and marks the link connected after it succeeds.
 */
#include "mainlink/LinkConnection.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "foundation/routines/Messages.h"
#include "foundation/routines/QuotedText.h"
#include "foundation/session/ServerDialogs.h"
#include "mainlink/LinkCommand.h"
#include "mainlink/LinkError.h"
#include "platform/ui/Log.h"

using json = nlohmann::json;

namespace {

// libcurl's global setup must come before its handles are used; call_once makes connections
// created in parallel wait for it.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* body;
  std::size_t limit;
  CURL* handle;
  bool overflow = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * n;
  // The body is empty until the first data arrives, so the length is asked for then. An unknown
  // length (-1) or one above the limit reserves nothing.
  if (sink->body->empty()) {
    // A large reply (a package) is read into room made once.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0 &&
        static_cast<std::size_t>(announced) <= sink->limit)
      sink->body->reserve(static_cast<std::size_t>(announced));
  }
  // Checked before appending, so the body stays within the limit: with a limit of 100 and 90 bytes
  // held, 10 more fit but 20 more are refused.
  if (sink->body->size() + bytes > sink->limit) {
    // The short count makes libcurl report a general write error; send tests this flag first to
    // name the size as the cause.
    sink->overflow = true;
    return 0;  // stops the transfer
  }
  sink->body->append(data, bytes);
  return bytes;
}

// Asked by libcurl while a call runs: a non-zero answer stops it.
int stopWhenCancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

ELinkError::Kind kindOfStatus(long status) {
  switch (status) {
    case 401:
    case 403:
    case 429:
      return ELinkError::Kind::Refused;
    case 404:
      return ELinkError::Kind::NotServed;
    default:
      return ELinkError::Kind::Failed;
  }
}

// The main stock's reason ({"error": {"ar": ..., "en": ...}}) in the session's language, or
// what the server answered when it is not a main stock's refusal.
std::string refusalText(const TLinkReply& r) {
  // With exceptions off, text that is not JSON gives a discarded value; is_object is then false
  // and the raw answer is quoted below.
  json body = json::parse(r.Body, nullptr, false);
  if (body.is_object() && body.contains("error") && body["error"].is_object()) {
    const json& e = body["error"];
    const json ar = e.value("ar", json()), en = e.value("en", json());
    return QuotedText(LangText(ar.is_string() ? ar.get<std::string>() : std::string(),
                                 en.is_string() ? en.get<std::string>() : std::string()));
  }
  std::string text = QuotedText(r.Body);
  return LangText("أجاب الخادم برمز ", "The server answered HTTP ") + std::to_string(r.Status) +
         (text.empty() ? std::string(".") : ": " + text);
}

}  // namespace

// Owns the easy handle for the connection's whole life, which lets libcurl reuse an open network
// connection from one call to the next.
struct TLinkConnection::Curl {
  CURL* handle = nullptr;
  Curl() {
    initCurlOnce();
    handle = curl_easy_init();
  }
  ~Curl() {
    if (handle) curl_easy_cleanup(handle);
  }
};

TLinkConnection::TLinkConnection(std::vector<std::string> params, TLinkLogin login, std::string certificateFile,
                                 TLinkLimits limits)
    : params_(std::move(params)),
      login_(std::move(login)),
      certificateFile_(std::move(certificateFile)),
      limits_(limits),
      curl_(std::make_unique<Curl>()) {
  std::string reason;
  auto address = LinkAddressOf(params_, reason);
  if (!address) throw ELinkError(ELinkError::Kind::Settings, reason);
  address_ = *address;
  rtl_ = SessionIsRTL();
  if (!curl_->handle)
    throw ELinkError(ELinkError::Kind::Transport, LangText("تعذر تجهيز الإتصال.", "The connection could not be prepared."));
}

TLinkConnection::~TLinkConnection() = default;

void TLinkConnection::Open() {
  // Cleared first, so that a reopening that throws leaves the link marked closed.
  connected_ = false;
  auto command = CreateCommand("TMethodAdmin.GetVersion");
  command->Prepare({{TLinkType::String, TLinkDirection::Result}});
  command->ExecuteUpdate();
  serverVersion_ = command->Param(0).GetString();
  connected_ = true;
}

std::shared_ptr<TLinkConnection> TLinkConnection::Twin() const { return Twin(limits_); }

std::shared_ptr<TLinkConnection> TLinkConnection::Twin(const TLinkLimits& limits) const {
  auto twin = std::make_shared<TLinkConnection>(params_, login_, certificateFile_, limits);
  {
    // The token may be replaced from another thread. While a call runs here this waits for it,
    // since send holds the same mutex.
    std::lock_guard lk(mutex_);
    twin->token_ = token_;
  }
  twin->connected_ = connected_;
  twin->serverVersion_ = serverVersion_;
  // The constructor took the language of the thread it ran on; the twin must answer in this
  // connection's language instead.
  twin->rtl_ = rtl_;
  return twin;
}

std::unique_ptr<TLinkCommand> TLinkConnection::CreateCommand(const std::string& methodText) {
  ++commandsCreated_;
  return std::make_unique<TLinkCommand>(*this, methodText);
}

void TLinkConnection::SetToken(std::string token) {
  std::lock_guard lk(mutex_);
  token_ = std::move(token);
}

bool TLinkConnection::HasToken() const {
  std::lock_guard lk(mutex_);
  return !token_.empty();
}

std::string TLinkConnection::Post(const std::string& methodText, const std::string& body) {
  // A cancel stops this call only: the next one starts afresh.
  struct Clear {
    std::atomic<bool>& flag;
    // Runs on a return and on a throw alike. The flag stays up between the two sends, so a Cancel
    // landing there still stops the second.
    ~Clear() { flag = false; }
  } clear{cancelled_};
  // Kept for the 401 test: a 401 to the password itself is a refusal and is not repeated. HasToken
  // releases the mutex before send locks it, as std::mutex is not recursive.
  const bool withToken = HasToken();
  TLinkReply r = send(methodText, body, withToken);
  if (r.Status == 401 && withToken) {
    // The token ran out: log in again, once.
    SetToken({});
    r = send(methodText, body, false);
  }
  if (r.Status == 200) return std::move(r.Body);
  throw ELinkError(kindOfStatus(r.Status), refusalText(r));
}

std::string TLinkConnection::brokenText(int code, bool upload) const {
  auto pick = [this](const std::string& arabic, const std::string& english) { return rtl_ ? arabic : english; };
  const std::string where = address_.Host + ":" + std::to_string(address_.Port);
  switch (static_cast<CURLcode>(code)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      // Nothing went out: nothing changed anywhere, and trying again is safe.
      return pick("تعذر الوصول إلى المستودع الرئيسي على " + where + ": لم يرسل شيء ولم يتغير شيء، ويمكن المحاولة مرة أخرى.",
                  "The main stock could not be reached at " + where +
                      ": nothing was sent and nothing was changed; you may try again.");
    // These arise while TLS is being set up, before the request is written, so the text holds for
    // uploads too.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return pick("لم تقبل شهادة المستودع الرئيسي على " + where +
                      " (غير موثوقة أو ليست لهذا الاسم): لم يرسل شيء ولم يتغير شيء.",
                  "The main stock's certificate at " + where +
                      " was not accepted (not trusted, or not made for that name): nothing was sent and nothing was "
                      "changed.");
    // The request may already have reached the main stock, so the ending depends on whether it was
    // an upload.
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return pick("توقف المستودع الرئيسي عن الرد أثناء النقل. ", "The main stock stopped answering during the transfer. ") +
             LinkUnchangedText(upload, rtl_);
    default:
      break;
  }
  return pick("انقطع النقل مع المستودع الرئيسي. ", "The transfer with the main stock broke off. ") +
         LinkUnchangedText(upload, rtl_);
}

TLinkReply TLinkConnection::send(const std::string& methodText, const std::string& body, bool withToken) {
  // Held for the whole transfer, because an easy handle serves one thread at a time. Cancel takes
  // no lock, so it still gets through meanwhile.
  std::lock_guard lk(mutex_);
  CURL* h = curl_->handle;
  // Clears the last call's options but keeps open connections, so whatever this call relies on
  // must be set again below.
  curl_easy_reset(h);
  const std::string url = address_.UrlOf(methodText);
  TLinkReply reply;
  Sink sink{&reply.Body, limits_.MaxReplyBytes, h};
  char errorText[CURL_ERROR_SIZE] = {0};

  std::string authorization =
      withToken && !token_.empty() ? "Authorization: Bearer " + token_
                                   : "Authorization: Basic " + Base64Encode(login_.UserName + ":" + login_.Password);
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Accept: application/json");
  // A header name without a value removes it; otherwise libcurl may announce a large post and wait
  // for leave to send the body.
  headers = curl_slist_append(headers, "Expect:");
  headers = curl_slist_append(headers, authorization.c_str());

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, address_.Secure ? "https" : "http");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  // libcurl does not copy this buffer, so body must stay alive and unchanged until the transfer
  // ends.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.Connect.count()));
  // The limit includes the connect time. By the defaults a version call gets 15 seconds in all, a
  // package upload 5 minutes.
  const std::chrono::milliseconds limit = IsTransferMethod(methodText) ? limits_.Transfer : limits_.Call;
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  // A redirect comes back as its own status, which Post reports as Failed; the login is not sent
  // on.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  // The progress callback runs only with this at 0; otherwise Cancel would not stop a call.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, stopWhenCancelled);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &cancelled_);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (address_.Secure && !certificateFile_.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, certificateFile_.c_str());

  const CURLcode rc = curl_easy_perform(h);
  curl_slist_free_all(headers);
  if (sink.overflow) {
    const std::string n = std::to_string(limits_.MaxReplyBytes);
    throw ELinkError(ELinkError::Kind::Transport, LangText("رد الخادم أكبر من " + n + " بايت.",
                                                           "The server's reply is larger than " + n + " bytes."));
  }
  auto pick = [this](const std::string& arabic, const std::string& english) { return rtl_ ? arabic : english; };
  const std::string unchanged = LinkUnchangedText(IsUploadMethod(methodText), rtl_);
  if (rc == CURLE_ABORTED_BY_CALLBACK)
    throw ELinkError(ELinkError::Kind::Transport, pick("ألغيت العملية. ", "Cancelled. ") + unchanged);
  if (rc == CURLE_OPERATION_TIMEDOUT) {
    // Connected now, or over a connection kept from an earlier call (no connect time then,
    // but the request went out).
    curl_off_t connected = 0, requested = 0;
    curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connected);
    curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &requested);
    const bool answered = connected > 0 || requested > 0;
    // Rounded up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 15000 ms stays 15.
    const std::string secs = std::to_string(((answered ? limit : limits_.Connect).count() + 999) / 1000);
    throw ELinkError(ELinkError::Kind::Transport,
                     (answered ? pick("لم يرد المستودع الرئيسي خلال " + secs + " ثانية. ",
                                      "The main stock did not answer within " + secs + " seconds. ")
                               : pick("تعذر الاتصال بالمستودع الرئيسي خلال " + secs + " ثانية. ",
                                      "The main stock could not be reached within " + secs + " seconds. ")) +
                         unchanged);
  }
  if (rc != CURLE_OK) {
    // errorText stays empty when libcurl adds no details; the general text for the code then
    // serves. These words go to the log and the error's detail, not its message.
    const std::string library = *errorText ? std::string(errorText) : curl_easy_strerror(rc);
    ui::LogLine("Main stock link, " + methodText + ": " + library);
    throw ELinkError(ELinkError::Kind::Transport, brokenText(rc, IsUploadMethod(methodText)), library);
  }
  // Statuses such as 404 or 500 also arrive here, since libcurl is not told to fail on them; Post
  // judges them.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.Status);
  return reply;
}

namespace {
std::mutex limitsMutex;
TLinkLimits limitsOfNewConnections;
}  // namespace

TLinkLimits LinkLimits() {
  // The caller gets a copy, and a connection keeps the one it was built with, so SetLinkLimits
  // affects later connections.
  std::lock_guard lk(limitsMutex);
  return limitsOfNewConnections;
}

void SetLinkLimits(const TLinkLimits& limits) {
  std::lock_guard lk(limitsMutex);
  limitsOfNewConnections = limits;
}

// What a box quotes of an answer: its first few hundred characters (cut between characters),
// then "…". An answer of a megabyte is not a message anybody reads.
bool IsTransferMethod(const std::string& methodText) {
  // Matched exactly, upper and lower case included; a method not listed gets the shorter Call
  // limit.
  static const char* const transfers[] = {"TMethodAdmin.DownloadStoresData",       "TMethodAdmin.Download_Items_Data",
                                          "TMethodAdmin.Download_Items_data_Update", "TMethodAdmin.UploadAllItemStock",
                                          "TMethodAdmin.UploadItemStockChanges",
                                          "TMethodAdmin.Upload_ItemLacking_Request"};
  for (const char* t : transfers)
    if (methodText == t) return true;
  return false;
}

std::string LinkUnchangedText(bool upload, bool arabic) {
  // A package sent and not answered may have been taken all the same.
  if (upload)
    return arabic ? "لم يتغير شيء هنا؛ ربما استلم المستودع الرئيسي الحزمة، وإعادة إرسالها لا تكررها عنده."
                  : "Nothing was changed here; the main stock may have taken the package, and sending it again does "
                    "not take it twice.";
  return arabic ? "لم يتغير شيء." : "Nothing was changed.";
}

// These names also stand in IsTransferMethod's list. A new upload method belongs in both: this one
// chooses the failure text, that one the time limit.
bool IsUploadMethod(const std::string& methodText) {
  return methodText == "TMethodAdmin.UploadAllItemStock" || methodText == "TMethodAdmin.UploadItemStockChanges" ||
         methodText == "TMethodAdmin.Upload_ItemLacking_Request";
}

std::string LinkCertificateFile(const std::string& filesFolder) {
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::path(filesFolder) / "mainstock.pem";
  // The error_code overload does not throw: a missing file or a folder of that name gives "", and
  // send then leaves libcurl's default certificates in use.
  return std::filesystem::is_regular_file(file, ec) ? file.string() : std::string();
}
