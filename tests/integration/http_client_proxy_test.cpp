// The real client through tinyproxy with BasicAuth.
#include <memory>
#include <string>

#include "http_client_fixture.h"
#include "support/proxy.h"

namespace zovk::testing {
namespace {

class ProxyTest : public HttpClientTest {
 protected:
  void SetUp() override {
    HttpClientTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ZOVK_REQUIRE_TOOLS("tinyproxy");
    try {
      proxy_ = std::make_unique<Proxy>("zuser", "zpass");
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
  }

  std::unique_ptr<HttpClient> ProxiedClient(const std::string& password, ProxyAuth auth) {
    auto client = NewClient();
    client->SetHttpProxy("127.0.0.1");
    client->SetHttpProxyPort(proxy_->port());
    client->SetHttpProxyUsername("zuser");
    client->SetHttpProxyPassword(password);
    client->SetHttpProxyAuth(auth);
    return client;
  }

  std::unique_ptr<Proxy> proxy_;
};

TEST_F(ProxyTest, BasicAuthWithTheRightPasswordReachesTheServer) {
  app().SetAnswer("/p", {.headers = {{"X-From", "app"}}, .body = "through"});
  for (const char* listener : {"http", "https"}) {
    SCOPED_TRACE(listener);
    app().Reset();
    app().SetAnswer("/p", {.headers = {{"X-From", "app"}}, .body = "through"});
    auto client = ProxiedClient("zpass", ProxyAuth::kBasic);
    client->SetServerName("localhost");
    std::string body;
    // The proxy resolves the name itself.
    EXPECT_EQ(client->Get(app().Url(listener, "/p?q=1", "localhost"), body), 200);
    EXPECT_EQ(body, "through");
    // tinyproxy adds Via to what it relays; through a tunnel nothing of the proxy shows, not even
    // its "Connection established".
    std::vector<std::string> headers = client->ResponseHeaders();
    if (std::string(listener) == "http") {
      ASSERT_FALSE(headers.empty());
      EXPECT_EQ(headers.front().rfind("Via: 1.1 ", 0), 0u) << headers.front();
      headers.erase(headers.begin());
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"X-From: app", "Content-Length: 7"}));
    auto requests = app().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/p?q=1");
    EXPECT_FALSE(requests[0].Header("Proxy-Authorization").has_value());
    if (std::string(listener) == "https") {
      EXPECT_EQ(requests[0].sni, "localhost");
    }
  }
}

TEST_F(ProxyTest, AWrongPasswordGivesTheProxyStatusOverHttpAndRaisesOverHttps) {
  app().SetAnswer("/p", {.body = "through"});
  auto client = ProxiedClient("wrong", ProxyAuth::kBasic);
  std::string body;
  // tinyproxy answers a wrong password with 401, a missing one with 407.
  EXPECT_EQ(client->Get(app().Url("http", "/p"), body), 401);
  const std::string message =
      RaisedMessage([&] { client->Get(app().Url("https", "/p", "localhost"), body); });
  EXPECT_EQ(message, "CONNECT tunnel failed, response 401");
  EXPECT_EQ(message.find("wrong"), std::string::npos);
  EXPECT_TRUE(app().Requests().empty());
}

TEST_F(ProxyTest, OnlyTheChosenAuthenticationSendsCredentials) {
  struct Case {
    ProxyAuth auth;
    int status;
  };
  // tinyproxy offers Basic only: Digest waits for a challenge that never comes; NTLM sends its
  // first message, which tinyproxy takes for a wrong password (401).
  for (const Case& c : {Case{ProxyAuth::kBasic, 200}, Case{ProxyAuth::kNone, 407},
                        Case{ProxyAuth::kDigest, 407}, Case{ProxyAuth::kNtlm, 401}}) {
    SCOPED_TRACE(static_cast<int>(c.auth));
    app().SetAnswer("/p", {.body = "through"});
    auto client = ProxiedClient("zpass", c.auth);
    std::string body;
    EXPECT_EQ(client->Get(app().Url("http", "/p"), body), c.status);
  }
  const std::string log = proxy_->LogText();
  EXPECT_EQ(log.find("zpass"), std::string::npos);
}

TEST_F(ProxyTest, AProxyThatIsDownRaises) {
  app().SetAnswer("/p", {.body = "through"});
  auto client = ProxiedClient("zpass", ProxyAuth::kBasic);
  proxy_->Stop();
  std::string body;
  const std::string port = std::to_string(proxy_->port());
  EXPECT_EQ(WithoutElapsedTime(RaisedMessage([&] { client->Get(app().Url("http", "/p"), body); })),
            "Failed to connect to 127.0.0.1 port " + port + ": Couldn't connect to server");
  EXPECT_NE(
      RaisedMessage([&] { client->Get(app().Url("https", "/p", "localhost"), body); }).find("port " + port),
      std::string::npos);
  EXPECT_TRUE(app().Requests().empty());
}

TEST_F(ProxyTest, PortsOutsideTheRangeLeaveThePortAsItWas) {
  auto client = NewClient();
  client->SetHttpProxy("127.0.0.1");
  std::string body;
  for (int port : {0, 70000, -1}) {
    client->SetHttpProxyPort(port);
    EXPECT_NE(RaisedMessage([&] { client->Get(app().Url("http", "/p"), body); }).find("port 3128"),
              std::string::npos);
  }
  client->SetHttpProxyPort(proxy_->port());
  client->SetHttpProxyPort(65536);
  client->SetHttpProxyAuth(ProxyAuth::kBasic);
  client->SetHttpProxyUsername("zuser");
  client->SetHttpProxyPassword("zpass");
  app().SetAnswer("/p", {.body = "through"});
  EXPECT_EQ(client->Get(app().Url("http", "/p"), body), 200);
}

// The web application stands in for a proxy here, so that it records the credentials sent.
using ProxyCredentialsTest = HttpClientTest;

TEST_F(ProxyCredentialsTest, EachAuthenticationSendsItsOwnCredentialsAndNoneSendsNothing) {
  const WebAnswer basic_challenge{.status = 407, .headers = {{"Proxy-Authenticate", "Basic realm=\"z\""}}};
  const WebAnswer digest_challenge{
      .status = 407,
      .headers = {{"Proxy-Authenticate", "Digest realm=\"z\", nonce=\"abc\", qop=\"auth\", algorithm=MD5"}}};
  struct Case {
    ProxyAuth auth;
    WebAnswer challenge;
    std::string first;   // Proxy-Authorization of the first request, "" for none
    std::string second;  // of the request after the challenge, when one follows
  };
  const std::vector<Case> cases = {
      {ProxyAuth::kNone, basic_challenge, "", ""},
      {ProxyAuth::kBasic, basic_challenge, "Basic enVzZXI6enBhc3M=", ""},
      {ProxyAuth::kDigest, digest_challenge, "", "Digest username=\"zuser\", realm=\"z\""},
      {ProxyAuth::kNtlm, basic_challenge, "NTLM TlRMTVNTUAAB", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.auth));
    app().Reset();
    app().SetAnswers("*", {c.challenge, WebAnswer{.body = "ok"}});
    auto client = NewClient();
    client->SetHttpProxy("127.0.0.1");
    client->SetHttpProxyPort(app().Port("http"));
    client->SetHttpProxyUsername("zuser");
    client->SetHttpProxyPassword("zpass");
    client->SetHttpProxyAuth(c.auth);
    std::string body;
    client->Get("http://127.0.0.1:1/page", body);
    auto requests = app().Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].target, "http://127.0.0.1:1/page");
    EXPECT_EQ(requests[0].Header("Proxy-Authorization").value_or("").substr(0, c.first.size()), c.first);
    if (c.first.empty()) {
      EXPECT_FALSE(requests[0].Header("Proxy-Authorization").has_value());
    }
    if (!c.second.empty()) {
      ASSERT_EQ(requests.size(), 2u);
      EXPECT_EQ(requests[1].Header("Proxy-Authorization").value_or("").substr(0, c.second.size()), c.second);
    }
    if (c.auth == ProxyAuth::kNone) {
      EXPECT_EQ(requests.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace zovk::testing
