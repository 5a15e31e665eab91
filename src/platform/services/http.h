// HTTP transfers (on a worker thread) and the state of the system's Internet connection.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ludora {

struct HttpRequest {
  enum class Body { None, ToText, ToFile };  // None: status and announced length only
  bool secure = false;
  std::string host;
  int port = 80;
  std::string path = "/";  // from the "/" after the host; bytes as the script gave them
  std::string verb = "GET";
  std::string agent, referrer, user, password;
  int timeoutMs = 0;       // 0: the system's defaults
  std::string postData;    // sent as application/x-www-form-urlencoded with "POST"
  Body body = Body::ToText;
  std::string file;        // native path of the file a download writes
};

struct HttpResult {
  bool ok = false;
  bool cancelled = false;
  int status = 0;
  long long length = 0;  // announced content length, 0 when absent
  std::string text;      // the body of Body::ToText, also after a failure
  std::string error;     // the error text when !ok and not cancelled
};

// One running transfer. Its callbacks run on the worker thread.
class HttpTransfer {
 public:
  virtual ~HttpTransfer() = default;
  // Asks the transfer to stop (any thread); the result then reads cancelled.
  virtual void Cancel() = 0;
  // Waits for the worker thread to end (the transfer finished or was cancelled).
  virtual void Join() = 0;
  virtual HttpResult TakeResult() = 0;
};

class HttpService {
 public:
  virtual ~HttpService() = default;
  virtual bool Available() const = 0;
  // True when the system has a way to the outside.
  virtual bool Connected() = 0;
  // Starts the request on a worker thread. progress(value) is called after each block with the
  // share received in percent, or minus the bytes received when no length was announced; it
  // returns false to cancel. finished() is called last, on the worker thread.
  virtual std::unique_ptr<HttpTransfer> Start(const HttpRequest& request, std::function<bool(long long)> progress,
                                              std::function<void()> finished) = 0;
};

class NullHttp : public HttpService {
 public:
  bool Available() const override { return false; }
  bool Connected() override { return false; }
  std::unique_ptr<HttpTransfer> Start(const HttpRequest&, std::function<bool(long long)>,
                                      std::function<void()>) override {
    return nullptr;
  }
};

}  // namespace ludora
