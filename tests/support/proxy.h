#pragma once

// tinyproxy with BasicAuth on 127.0.0.1 (tests/sandbox/proxybox.sh) as a test fixture.
//
//   zovk::testing::Proxy proxy("proxyuser", "proxypass");   // throws when it cannot start
//   client.SetHttpProxy("127.0.0.1"); client.SetHttpProxyPort(proxy.port()); ...
//
// tinyproxy 1.11 answers a missing password with 407 but a wrong one with 401.

#include <string>

#include "support/sandbox.h"

namespace zovk::testing {

class Proxy {
 public:
  Proxy(const std::string& user, const std::string& password);
  ~Proxy();
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  int port() const { return port_; }
  std::string LogText() const;
  void Stop();

 private:
  ScratchDir dir_{"zovk-proxy"};
  ChildProcess process_;
  int port_ = 0;
};

}  // namespace zovk::testing
