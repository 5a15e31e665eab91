// The HTTP service over libcurl: each request on its own worker thread; the connection state
// from the system's network information, else from the routing table.
#pragma once

#include "platform/services/http.h"

namespace ludora {

class CurlHttp : public HttpService {
 public:
  CurlHttp();
  ~CurlHttp() override;
  bool Available() const override { return true; }
  bool Connected() override;
  std::unique_ptr<HttpTransfer> Start(const HttpRequest& request, std::function<bool(long long)> progress,
                                      std::function<void()> finished) override;

 private:
  bool initialised_ = false;  // curl_global_init done (on the interface thread, before any worker)
};

// A default route (IPv4 or IPv6) in the kernel's tables: the file contents of /proc/net/route
// and /proc/net/ipv6_route.
bool HasDefaultRoute(const std::string& route, const std::string& ipv6Route);

// The address curl is given: scheme, host, port and the path with the bytes that may not stand
// in an address (controls, blanks, non-ASCII) percent-encoded. Empty when the host is not a
// host name or an address.
std::string HttpUrl(const HttpRequest& request);

}  // namespace ludora
