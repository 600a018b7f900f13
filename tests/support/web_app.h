#pragma once

// The recording web application (tests/sandbox/webapp.py) as a test fixture.
//
//   zovk::testing::WebApp app;                       // starts it; throws when it cannot
//   app.SetAnswer("/job", {.status = 200, .body = "..."});
//   setenv("SSL_CERT_FILE", app.CaFile().c_str(), 1);  // so the client trusts the test CA
//   ... request app.Url("https", "/job?x=1") ...
//   auto requests = app.Requests();                  // what the server received, in order
//
// Listeners: "http", "https" (TLS 1.0-1.3 as OpenSSL allows), "https13" (TLS 1.3 only),
// "https12" (at most TLS 1.2), "mute" (accepts and never reads or writes). The certificate names
// localhost, 127.0.0.1 and "zovk.test" (map that name to 127.0.0.1 with CURLOPT_RESOLVE).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/sandbox.h"

namespace zovk::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A scripted answer; the fields mirror webapp.py's answer object.
struct WebAnswer {
  int status = 200;
  HeaderList headers{};     // sent in this order, before the generated ones
  std::string body{};       // any bytes
  std::string body_file{};  // instead of body: a file streamed as the body
  bool gzip = false;        // body gzip-encoded, with "Content-Encoding: gzip"
  std::string location{};   // adds "Location: ..."
  int delay_ms = 0;         // pause before answering
  bool silent = false;      // read the request, never answer, hold the connection
  bool interim = false;     // "HTTP/1.1 100 Continue" with "X-Interim: yes" first
  long drop_after = -1;     // head with the full Content-Length, this many body bytes, then close
  int trickle_ms = 0;       // pause before each piece of the body
  int trickle_bytes = 0;    // piece size for trickle_ms
  bool chunked = false;     // Transfer-Encoding: chunked
  bool close = false;       // Connection: close
};

struct RecordedRequest {
  int id = 0;
  int connection = 0;
  std::string listener;
  std::optional<std::string> sni;          // the server name the client sent (TLS only)
  std::optional<std::string> tls_version;  // "TLSv1.2", "TLSv1.3" (TLS only)
  std::string method;
  std::string target;  // path and query exactly as received
  std::string version;
  std::string head;    // request line and header lines, raw bytes with CR LF
  HeaderList headers;  // in order, as received
  std::string body;

  // The first header of that name (case-insensitive).
  std::optional<std::string> Header(const std::string& name) const;
  int HeaderCount(const std::string& name) const;
};

struct TlsConnection {
  int id = 0;
  std::string listener;
  bool tls = false;
  bool hello_seen = false;   // a ClientHello arrived
  std::string hello_legacy;  // legacy_version of the ClientHello ("TLSv1", "TLSv1.2")
  std::optional<std::vector<std::string>> hello_versions;  // supported_versions, if sent
  std::optional<std::string> hello_sni;                    // server name in the ClientHello
  std::optional<std::string> version;                      // negotiated; empty when the handshake failed
  std::optional<std::string> error;                        // the server's handshake error
};

class WebApp {
 public:
  // Makes a CA (tests/sandbox/make-ca.sh) and starts webapp.py; throws std::runtime_error.
  WebApp();
  ~WebApp();
  WebApp(const WebApp&) = delete;
  WebApp& operator=(const WebApp&) = delete;

  int Port(const std::string& listener) const;
  // scheme://host:port + path; the scheme is http for "http" and "mute", else https.
  std::string Url(const std::string& listener, const std::string& path,
                  const std::string& host = "127.0.0.1") const;
  // The test CA (for SSL_CERT_FILE) and a CA that signed nothing here.
  std::string CaFile() const { return dir_.path() + "/ca/ca.pem"; }
  std::string OtherCaFile() const { return dir_.path() + "/ca/other-ca.pem"; }
  std::string CaDir() const { return dir_.path() + "/ca"; }
  const std::string& Dir() const { return dir_.path(); }

  void SetAnswer(const std::string& path, const WebAnswer& answer);
  // Each request takes the next answer; the last one stays.
  void SetAnswers(const std::string& path, const std::vector<WebAnswer>& answers);
  // Forgets answers, requests and connections.
  void Reset();
  std::vector<RecordedRequest> Requests() const;
  std::vector<TlsConnection> Connections() const;
  // The server writes down a handshake that failed only once it saw the client go, which may be
  // after the client has moved on: waits until `count` connections are recorded, or up to
  // `timeout_ms`, and gives those recorded by then.
  std::vector<TlsConnection> WaitForConnections(size_t count, int timeout_ms = kPatienceMs) const;

 private:
  std::string Control(const std::string& method, const std::string& path, const std::string& body = "") const;

  ScratchDir dir_{"zovk-webapp"};
  ChildProcess process_;
  std::vector<std::pair<std::string, int>> ports_;
};

// JSON text of one answer, as webapp.py reads it.
std::string AnswerJson(const WebAnswer& answer);

}  // namespace zovk::testing
