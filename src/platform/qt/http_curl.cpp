/*
 * Runs HTTP requests through libcurl, loaded at run time, each on a thread of its own.
 * CurlHttp::Start initialises libcurl's global state and creates a CurlTransfer. Its thread builds
 * the URL and options in Run, performs the transfer, then calls finished. During the transfer,
 * OnHeader keeps the reason of the status line. OnBody hands blocks to Body, which reads the
 * status at the first block and stores the body as text or into a replaced file. OnProgress aborts
 * on cancel or a stall. Run finally folds the outcome into one HttpResult. Connected asks Qt for
 * reachability, else reads the kernel's route tables.
 */
#include "platform/qt/http_curl.h"

#include <curl/curl.h>

#include <QNetworkInformation>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/ansi.h"
#include "platform/core/replace_file.h"
#include "platform/core/shared_library.h"

namespace ludora {

namespace {

using Clock = std::chrono::steady_clock;

// The body is read from the socket in blocks of up to kReadBlock (libcurl's largest buffer) and
// a download goes to its file in blocks of at least kWriteBlock: few system calls per megabyte.
constexpr long kReadBlock = 512 * 1024;
constexpr std::size_t kWriteBlock = 256 * 1024;

// libcurl, opened at the first transfer.
struct CurlLibrary {
  // Each pointer has the exact type of the libcurl function it binds, so calls through it are
  // type-checked.
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_global_cleanup) global_cleanup = nullptr;
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  // True only when all ten functions were found. No code here calls through the pointers
  // otherwise: every path checks ok, or follows easy_init or global_init succeeding.
  bool ok = false;
};

const CurlLibrary& Curl() {
  // Loaded at the first call by a static initialisation, which C++ runs once even with several
  // threads. lib is static, so the library stays loaded.
  static const CurlLibrary api = [] {
    static SharedLibrary lib({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl-nss.so.4"});
    CurlLibrary a;
    // "&", not "&&": every function is looked up, also after a missing one.
    a.ok = lib.Bind(a.easy_cleanup, "curl_easy_cleanup") &
           lib.Bind(a.easy_getinfo, "curl_easy_getinfo") &
           lib.Bind(a.easy_init, "curl_easy_init") &
           lib.Bind(a.easy_perform, "curl_easy_perform") &
           lib.Bind(a.easy_setopt, "curl_easy_setopt") &
           lib.Bind(a.easy_strerror, "curl_easy_strerror") &
           lib.Bind(a.global_cleanup, "curl_global_cleanup") &
           lib.Bind(a.global_init, "curl_global_init") &
           lib.Bind(a.slist_append, "curl_slist_append") &
           lib.Bind(a.slist_free_all, "curl_slist_free_all");
    if (!a.ok) std::fprintf(stderr, "libcurl: %s\n", lib.loaded() ? "a function is missing" : lib.error().c_str());
    return a;
  }();
  return api;
}


// Header fields carry no line break: one in a script's agent or referrer would start a field
// of its own.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// The French texts of the failures a script meets most; curl's own text for the others.
std::string ErrorText(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return "Le d\xE9lai d'attente de l'op\xE9ration a expir\xE9.";
    case CURLE_COULDNT_RESOLVE_HOST: return "Le nom ou l'adresse du serveur n'a pas pu \xEAtre r\xE9solu.";
    case CURLE_COULDNT_CONNECT: return "Impossible d'\xE9tablir une connexion avec le serveur.";
    case CURLE_URL_MALFORMAT: return "L'URL n'est pas valide.";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR: return "Le certificat du serveur n'est pas valide ou la connexion s\xE9" "curis\xE9" "e a \xE9" "chou\xE9.";
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: return "La connexion avec le serveur a \xE9t\xE9 interrompue.";
    case CURLE_WRITE_ERROR: return "Impossible d'\xE9" "crire le fichier.";
    case CURLE_TOO_MANY_REDIRECTS: return "Trop de redirections.";
    case CURLE_OUT_OF_MEMORY:  // also curl's answer to header lines beyond its limit
    case CURLE_WEIRD_SERVER_REPLY: return "La r\xE9ponse du serveur n'est pas valide.";
    default:
      // Without the library there is no easy_strerror to ask.
      if (!Curl().ok) return "Impossible de charger la biblioth\xE8que libcurl.";
      return Curl().easy_strerror(code);
  }
}

// One request on its own thread, started by the constructor; libcurl's callbacks reach the object
// through the this pointer given as their data. result_ is written by that thread without a lock,
// so TakeResult belongs after Join or after finished was called.
class CurlTransfer : public HttpTransfer {
 public:
  CurlTransfer(HttpRequest r, std::function<bool(long long)> progress, std::function<void()> finished)
      : req_(std::move(r)), progress_(std::move(progress)), finished_(std::move(finished)) {
    // finished runs on the transfer's thread, after Run has filled result_.
    thread_ = std::thread([this] {
      Run();
      if (finished_) finished_();
    });
  }
  // Cancel makes the next progress callback abort, so Join does not wait for the whole body.
  ~CurlTransfer() override {
    Cancel();
    Join();
  }
  void Cancel() override { cancel_ = true; }
  void Join() override {
    if (thread_.joinable()) thread_.join();
  }
  HttpResult TakeResult() override { return std::move(result_); }

 private:
  // Called once per header line of each response along the redirects. Each status line resets
  // reason_, so the final response's reason remains. Example: "HTTP/1.1 404 Not Found" keeps what
  // follows the second space, passed through Trim.
  static size_t OnHeader(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    std::string_view line(data, size * n);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {  // a new response (a redirect's or the last)
      t->reason_.clear();
      auto sp = line.find(' ');
      auto sp2 = sp == std::string_view::npos ? sp : line.find(' ', sp + 1);
      if (sp2 != std::string_view::npos) t->reason_ = Trim(line.substr(sp2 + 1));
    }
    return size * n;
  }

  static size_t OnBody(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    return t->Body(std::string_view(data, size * n)) ? size * n : 0;
  }

  // A non-zero return aborts the transfer. The stall timeout counts only after the connection and
  // from the last change in bytes received. Example: with timeoutMs 5000, more than 5 s without a
  // new byte aborts and sets timedOut_.
  static int OnProgress(void* self, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<CurlTransfer*>(self);
    if (t->cancel_) return 1;
    if (t->req_.timeoutMs > 0) {
      auto tick = Clock::now();
      if (now != t->lastBytes_) {
        t->lastBytes_ = now;
        t->lastData_ = tick;
      } else if (t->connected_ && tick - t->lastData_ > std::chrono::milliseconds(t->req_.timeoutMs)) {
        t->timedOut_ = true;
        return 1;
      }
    }
    return 0;
  }

  // The first block of the answer tells the status and the announced length.
  bool Begin() {
    begun_ = true;
    long status = 0;
    Curl().easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    // A reply without an HTTP status code (0) counts as not found.
    result_.status = status < 100 ? 404 : static_cast<int>(status);
    curl_off_t length = -1;
    Curl().easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // An unknown (-1) or zero length becomes 0, so Body reports byte counts instead of percents.
    result_.length = length > 0 ? length : 0;
    // A status of 300 or more stops the body at its first block. OnBody returns 0 and libcurl ends
    // with a write error, but Run reports the status instead.
    return result_.status < 300;
  }

  bool Body(std::string_view block) {
    if (!begun_ && !Begin()) return false;
    // With no body wanted, the first block ends the transfer the same way; headersOnly_ lets Run
    // count that write error as success.
    if (req_.body == HttpRequest::Body::None) {
      headersOnly_ = true;
      return false;
    }
    if (req_.body == HttpRequest::Body::ToFile) {
      if (!WriteToFile(block)) return false;
    } else {
      result_.text.append(block);
    }
    received_ += static_cast<long long>(block.size());
    // Example: 512 KiB of a 2 MiB body gives 25; of an unknown length, -524288.
    long long value = result_.length > 0
                          ? std::llround(static_cast<double>(received_) * 100.0 / static_cast<double>(result_.length))
                          : -received_;
    // The interface hears of each new value; byte counts at most every 20 ms.
    auto tick = Clock::now();
    if (progress_ && (value != lastValue_) && (value >= 0 || tick - lastReport_ > std::chrono::milliseconds(20))) {
      lastValue_ = value;
      lastReport_ = tick;
      // A false answer from progress cancels the transfer at this block.
      if (!progress_(value)) cancel_ = true;
    }
    return !cancel_;
  }

  // Gathers the body into blocks of kWriteBlock on this (the transfer's) thread; a block that
  // large by itself is written without a copy. False on a write error (writeError_).
  bool WriteToFile(std::string_view block) {
    // Example: a 512 KiB block with nothing pending is written at once, while 16 KiB blocks gather
    // until 256 KiB.
    if (pending_.empty() && block.size() >= kWriteBlock) return Flush(block);
    if (pending_.capacity() < kWriteBlock * 2) pending_.reserve(kWriteBlock * 2);
    pending_.append(block);
    if (pending_.size() < kWriteBlock) return true;
    bool ok = Flush(pending_);
    pending_.clear();
    return ok;
  }

  bool Flush(std::string_view data) {
    // writeError_ is never reset, so after one failed write every Flush answers false.
    if (int err = file_.Write(data)) writeError_ = err;
    return writeError_ == 0;
  }

  void Run() {
    // An invalid host gives an empty URL, reported as malformed before the file or the network is
    // touched.
    std::string url = HttpUrl(req_);
    if (url.empty()) {
      result_.error = ErrorText(CURLE_URL_MALFORMAT);
      return;
    }
    if (req_.body == HttpRequest::Body::ToFile) {
      // The file is opened before libcurl, so an unwritable target fails without any transfer.
      if (int err = file_.Open(req_.file)) {
        result_.error = ErrorText(CURLE_WRITE_ERROR) + " (" + std::strerror(err) + ")";
        return;
      }
    }
    curl_ = Curl().ok ? Curl().easy_init() : nullptr;
    if (!curl_) {
      result_.error = ErrorText(CURLE_FAILED_INIT);
      return;
    }
    curl_slist* headers = nullptr;
    headers = Curl().slist_append(headers, "Accept: */*");
    headers = Curl().slist_append(headers, "Pragma: no-cache");  // always from the server
    if (req_.verb == "POST") headers = Curl().slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    std::string agent = OneLine(req_.agent), referrer = OneLine(req_.referrer);
    Curl().easy_setopt(curl_, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, for redirects too, and at most 10 redirects.
    Curl().easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().easy_setopt(curl_, CURLOPT_MAXREDIRS, 10L);
    Curl().easy_setopt(curl_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters on a thread other
    // than the main one.
    Curl().easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(curl_, CURLOPT_BUFFERSIZE, kReadBlock);
    Curl().easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    if (!agent.empty()) Curl().easy_setopt(curl_, CURLOPT_USERAGENT, agent.c_str());
    if (!referrer.empty()) Curl().easy_setopt(curl_, CURLOPT_REFERER, referrer.c_str());
    if (!req_.user.empty()) {
      Curl().easy_setopt(curl_, CURLOPT_USERNAME, req_.user.c_str());
      Curl().easy_setopt(curl_, CURLOPT_PASSWORD, req_.password.c_str());
      // CURLAUTH_ANY lets libcurl pick a method the server offers; credentials are sent only with
      // a user name.
      Curl().easy_setopt(curl_, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    if (req_.verb == "POST") {
      // libcurl does not copy POSTFIELDS; req_ is a member and outlives the transfer. The size is
      // given first, so zero bytes in the data are sent too.
      Curl().easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req_.postData.size()));
      Curl().easy_setopt(curl_, CURLOPT_POSTFIELDS, req_.postData.c_str());
    }
    // timeoutMs bounds the connection; after it, OnProgress applies the same value to stalls, and
    // the whole transfer has no limit.
    if (req_.timeoutMs > 0) Curl().easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req_.timeoutMs));
    Curl().easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    Curl().easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    Curl().easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    Curl().easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    Curl().easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
    Curl().easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    Curl().easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    // Called after the connection is made and before the request goes out; it starts the stall
    // clock.
    Curl().easy_setopt(curl_, CURLOPT_PREREQFUNCTION, &CurlTransfer::OnConnected);
    Curl().easy_setopt(curl_, CURLOPT_PREREQDATA, this);
    lastData_ = Clock::now();

    CURLcode rc = Curl().easy_perform(curl_);
    // A reply without a body never calls OnBody, so its status is read here.
    if (!begun_ && (rc == CURLE_OK || rc == CURLE_PARTIAL_FILE)) Begin();  // an answer without a body
    // The last partial block is written only on success; otherwise the file is abandoned anyway.
    if (rc == CURLE_OK && !cancel_ && !pending_.empty()) Flush(pending_);  // the last block
    bool statusFailed = begun_ && result_.status >= 300;
    // The first matching cause decides: a cancel, then a status of 300 or more, then a timeout,
    // then a write error, then curl's own code. Example: 404 with reason "Not Found" gives "404
    // Not Found".
    if (cancel_) {
      result_.cancelled = true;
    } else if (statusFailed) {
      result_.error = std::to_string(result_.status);
      if (!reason_.empty()) result_.error += " " + reason_;
      else result_.error = "Fichier introuvable !";
    } else if (timedOut_) {
      result_.error = ErrorText(CURLE_OPERATION_TIMEDOUT);
    } else if (writeError_) {
      result_.error = ErrorText(CURLE_WRITE_ERROR) + " (" + std::strerror(writeError_) + ")";
    } else if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && headersOnly_)) {
      result_.ok = true;
    } else {
      result_.error = ErrorText(rc);
    }
    if (req_.body == HttpRequest::Body::ToFile) {
      if (result_.ok) {
        // Commit puts the downloaded file in place; a failure there turns the result into a write
        // error.
        if (int err = file_.Commit(std::nullopt)) {
          result_.ok = false;
          result_.error = ErrorText(CURLE_WRITE_ERROR) + " (" + std::strerror(err) + ")";
        }
      } else {
        file_.Abort();  // the file that was there stays as it was
      }
    }
    // The header list is freed only after easy_perform, as libcurl reads it during the transfer.
    Curl().slist_free_all(headers);
    Curl().easy_cleanup(curl_);
    curl_ = nullptr;
  }

  static int OnConnected(void* self, char*, char*, int, int) {
    auto* t = static_cast<CurlTransfer*>(self);
    t->connected_ = true;
    t->lastData_ = Clock::now();
    return CURL_PREREQFUNC_OK;
  }

  HttpRequest req_;
  std::function<bool(long long)> progress_;
  std::function<void()> finished_;
  // Set by Cancel from other threads and by Body, and read by the transfer's callbacks.
  std::atomic<bool> cancel_{false};
  HttpResult result_;
  CURL* curl_ = nullptr;
  ReplacingWriter file_;
  std::string pending_;  // the part of the body not yet written to the file
  std::string reason_;
  // These flags are touched only on the transfer's thread.
  bool begun_ = false, headersOnly_ = false, timedOut_ = false, connected_ = false;
  int writeError_ = 0;
  long long received_ = 0, lastValue_ = 0;
  curl_off_t lastBytes_ = 0;
  Clock::time_point lastData_, lastReport_;
  std::thread thread_;
};

// The whole file as text; empty when it cannot be read.
std::string ReadSmallFile(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Letters, digits and the characters of names, IPv4 addresses and bracketed IPv6 addresses. A
// space, "/" or "@" refuses the URL, so the host cannot carry a path or credentials.
bool ValidHost(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']')) return false;
  }
  return true;
}

}  // namespace

// libcurl (and the TLS library under it) starts with the first transfer, not with the player.
CurlHttp::CurlHttp() = default;
CurlHttp::~CurlHttp() {
  if (initialised_) Curl().global_cleanup();
}

// The port is always written. Path bytes outside printable ASCII, or among the listed characters,
// become %XX: a space gives %20, and the UTF-8 bytes C3 A9 give %C3%A9. "%" and "?" pass
// unchanged, so an encoded path or a query stays as given.
std::string HttpUrl(const HttpRequest& r) {
  if (!ValidHost(r.host)) return {};
  static const char* kHex = "0123456789ABCDEF";
  std::string url = r.secure ? "https://" : "http://";
  url += r.host + ":" + std::to_string(r.port);
  std::string path = r.path.empty() ? "/" : r.path;
  for (char c : path) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127 || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' ||
        c == '}' || c == '|') {
      url += '%';
      url += kHex[u >> 4];
      url += kHex[u & 15];
    } else {
      url += c;
    }
  }
  return url;
}

// In /proc/net/route, destination 00000000 with flag bit 1 (up) on an interface other than lo is a
// default route. In ipv6_route, the route must be ::/0, up, off lo, with a non-zero next hop.
bool HasDefaultRoute(const std::string& route, const std::string& ipv6Route) {
  std::istringstream v4(route);
  std::string line;
  std::getline(v4, line);  // the column titles
  while (std::getline(v4, line)) {
    std::istringstream f(line);
    std::string iface, dest, gateway, flags;
    if (!(f >> iface >> dest >> gateway >> flags)) continue;
    unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
    if (dest == "00000000" && (fl & 1) && iface != "lo") return true;  // RTF_UP
  }
  std::istringstream v6(ipv6Route);
  while (std::getline(v6, line)) {
    std::istringstream f(line);
    std::string dest, destLen, src, srcLen, next, metric, ref, use, flags, iface;
    if (!(f >> dest >> destLen >> src >> srcLen >> next >> metric >> ref >> use >> flags >> iface)) continue;
    unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
    if (destLen == "00" && dest == std::string(32, '0') && (fl & 1) && iface != "lo" &&
        next != std::string(32, '0'))
      return true;
  }
  return false;
}

// NetworkManager's (or another backend's) reachability when the system reports one: "online"
// only. Without a backend that knows (no NetworkManager, a container), a default route in the
// kernel's tables counts as a way to the outside.
bool CurlHttp::Connected() {
  // The backend is loaded once, at the first call; when it knows nothing, the route tables decide.
  static bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  if (loaded && QNetworkInformation::instance()) {
    auto r = QNetworkInformation::instance()->reachability();
    if (r != QNetworkInformation::Reachability::Unknown) return r == QNetworkInformation::Reachability::Online;
  }
  return HasDefaultRoute(ReadSmallFile("/proc/net/route"), ReadSmallFile("/proc/net/ipv6_route"));
}

std::unique_ptr<HttpTransfer> CurlHttp::Start(const HttpRequest& request, std::function<bool(long long)> progress,
                                              std::function<void()> finished) {
  // global_init is tried at each Start until it succeeds, and the destructor undoes it only then.
  // Without libcurl the transfer is still created, and its Run reports the failure.
  if (!initialised_ && Curl().ok) initialised_ = Curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return std::make_unique<CurlTransfer>(request, std::move(progress), std::move(finished));
}

}  // namespace ludora
