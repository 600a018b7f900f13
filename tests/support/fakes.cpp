/*
 * Implements the socket and HTTP client objects handed out by FakeTcpSocketFactory and FakeHttp.
 * Each object holds a reference to its factory and writes into the factory's public logs, so the
 * factory must outlive every object it creates. Tests inspect the factory after the code under
 * test has dropped its clients. A socket records a Connection on Connect and applies the address's
 * Script. An HTTP client keeps its settings and copies them into each Call it records, answering
 * from the factory's shared queue.
 */
#include "support/fakes.h"

namespace zovk::testing {
namespace {

class FakeTcpSocket : public TcpSocket {
 public:
  explicit FakeTcpSocket(FakeTcpSocketFactory& f) : f_(f) {}
  ~FakeTcpSocket() override { ++f_.destroyed; }
  int Connect(const std::string& address, int port, int timeout_ms) override {
    int earlier = 0;
    // Counts earlier connections to the same address. The script applies from connection number
    // `after` on: with after = 1 the first connect returns 0 and the second follows the script.
    for (const auto& c : f_.connections) earlier += c.address == address ? 1 : 0;
    f_.connections.push_back({address, port, timeout_ms, 0, {}, false, false});
    // Stores an index rather than a pointer, because later push_backs may move the vector's
    // elements.
    index_ = f_.connections.size() - 1;
    const auto it = f_.scripts.find(address);
    if (it != f_.scripts.end() && earlier >= it->second.after) {
      script_ = &it->second;
      // Raises after the connection is recorded, so the failed attempt still appears in
      // connections.
      if (script_->raise) throw *script_->raise;
      if (script_->raise_other) throw std::runtime_error(*script_->raise_other);
      f_.connections[index_].connect_result = script_->connect_result;
      return script_->connect_result;
    }
    return 0;
  }
  void Send(std::string_view data) override {
    // Data sent before Connect leaves no record. raise_on_send fires only after the data is
    // logged.
    if (index_ != npos) f_.connections[index_].sent.emplace_back(data);
    if (script_ != nullptr && script_->raise_on_send) throw *script_->raise_on_send;
  }
  void Close(bool forced) override {
    if (index_ != npos) {
      f_.connections[index_].closed = true;
      f_.connections[index_].forced = forced;
    }
  }

 private:
  static constexpr size_t npos = static_cast<size_t>(-1);
  FakeTcpSocketFactory& f_;
  size_t index_ = npos;
  const FakeTcpSocketFactory::Script* script_ = nullptr;
};

class FakeHttpClient : public HttpClient {
 public:
  explicit FakeHttpClient(FakeHttp& h) : h_(h) {}
  ~FakeHttpClient() override { ++h_.clients_destroyed; }

  void SetVersions(unsigned versions) override { s_.versions = versions; }
  unsigned Versions() const override { return s_.versions; }
  void SetServerName(const std::string& host) override {
    s_.server_name = host;
    s_.server_name_set = true;
  }
  void SetServerNameRule(ServerNameRule rule) override { s_.server_name_rule = std::move(rule); }
  void SetSocketTimeout(int ms) override { s_.timeout_ms = ms; }
  void SetUserAgent(const std::string& ua) override { s_.user_agent = ua; }
  void SetUseCompression(bool on) override { s_.compression = on; }
  void SetHttpProxy(const std::string& host) override { s_.proxy_host = host; }
  void SetHttpProxyPort(int port) override { s_.proxy_port = port; }
  void SetHttpProxyUsername(const std::string& u) override { s_.proxy_user = u; }
  void SetHttpProxyPassword(const std::string& p) override { s_.proxy_password = p; }
  void SetHttpProxyAuth(ProxyAuth a) override { s_.proxy_auth = a; }

  int Get(const std::string& url, std::string& body) override { return Exchange("GET", url, {}, body); }
  int PostForm(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
               std::string& body) override {
    return Exchange("POST", url, fields, body);
  }
  const std::vector<std::string>& ResponseHeaders() const override { return headers_; }
  void Close() override { ++h_.clients_closed; }

 private:
  int Exchange(const std::string& method, const std::string& url,
               const std::vector<std::pair<std::string, std::string>>& fields, std::string& body) {
    // A snapshot of the settings at call time, so later setter calls do not alter recorded calls.
    FakeHttp::Call call = s_;
    call.method = method;
    call.url = url;
    call.fields = fields;
    h_.calls.push_back(call);
    FakeHttp::Answer a = h_.fallback;
    if (!h_.answers.empty()) {
      a = h_.answers.front();
      h_.answers.pop_front();
    }
    body += a.body;  // with `raise`: the part that came before the failure
    if (a.raise) throw HttpError(*a.raise);
    // Headers are replaced only by an answer that does not raise, so after a raise ResponseHeaders
    // still shows the previous answer's headers.
    headers_ = a.headers;
    return a.status;
  }

  FakeHttp& h_;
  FakeHttp::Call s_{"", "", {}, kTls10To12, "", false, 0, "", false, "", 0, "", "", ProxyAuth::kNone};
  std::vector<std::string> headers_;
};

}  // namespace

std::unique_ptr<TcpSocket> FakeTcpSocketFactory::Create() {
  ++created;
  return std::make_unique<FakeTcpSocket>(*this);
}

std::unique_ptr<HttpClient> FakeHttp::Create() {
  if (fail_create) throw std::runtime_error(*fail_create);
  ++clients_created;
  return std::make_unique<FakeHttpClient>(*this);
}

}  // namespace zovk::testing
