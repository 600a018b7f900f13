/*
 * Checks RequestFrame, which creates an HTTP client for one URL and sets its server name, TLS
 * versions, timeout, user agent, compression and proxy. RunAttempts runs a caller's request; when
 * an attempt throws, it retries on the next rung of a ladder of TLS version sets. Across attempts
 * it keeps the first failure message, the collected body and the answering headers. Release closes
 * and frees the client once, and ApplyProxy reads proxy keys through a reader callback before a
 * request is sent.
 */
#include "exchange/request_frame.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "platform/int_text.h"
#include "support/fakes.h"

namespace zovk {
namespace {

using testing::FakeHttp;

// Sends a GET through RunAttempts and returns its status, or -1 once every attempt has raised.
int Get(RequestFrame& frame, const std::string& url) {
  return frame.RunAttempts([&url](HttpClient& client, std::string& body) { return client.Get(url, body); });
}

// An answer that carries an error message, which the fake turns into a raising attempt; its status
// and body are never seen.
FakeHttp::Answer Raises(const std::string& message) { return {0, "", {}, message}; }

TEST(RequestFrame, SetUpOfTheClient) {
  const struct {
    std::string url;
    bool server_name_set;
    std::string server_name;
  } cases[] = {
      {"https://example.com/job", true, "example.com"},
      {"HTTPS://Example.com/job", true, "Example.com"},
      {"Https://example.com/job", false, ""},
      {"https://192.168.1.20/job", false, ""},
      {"https://10.0.0.256/job", true, "10.0.0.256"},
      {"https://[::1]:8443/job", true, "::1"},
      {"http://example.com/job", false, ""},
      {"example.com/job", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    FakeHttp http;
    RequestFrame frame(http, c.url, 1234);
    ASSERT_EQ(Get(frame, c.url), 200);
    const auto& call = http.calls.at(0);
    EXPECT_EQ(call.server_name_set, c.server_name_set);
    EXPECT_EQ(call.server_name, c.server_name);
    // The host a redirect leads to is named by the same rule.
    ASSERT_TRUE(call.server_name_rule);
    // A redirect's host is named by the rule stored on the client, applied here to the same URL.
    EXPECT_EQ(call.server_name_rule(c.url), c.server_name);
    EXPECT_EQ(call.versions, kTls10To12);
    EXPECT_EQ(call.timeout_ms, 1234);
    EXPECT_EQ(call.user_agent, "ZOVK/4.0.18.601(Linux)");
    EXPECT_TRUE(call.compression);
    // No proxy is set until ApplyProxy is called.
    EXPECT_EQ(call.proxy_host, "");
  }
}

TEST(RequestFrame, FallbackLadder) {
  // Each raising attempt moves to the next version set: for example, raising 3 gives four calls,
  // and the fourth answers 404. After six raising attempts nothing is left to try and the result
  // is -1.
  const struct {
    const char* name;
    int raising;  // attempts that raise before the answer
    std::vector<unsigned> versions;
    int status;
  } cases[] = {
      {"first attempt answers", 0, {kTls10To12}, 404},
      {"TLS 1.2 answers", 1, {kTls10To12, kTls12}, 404},
      {"TLS 1.1 answers", 3, {kTls10To12, kTls12, kTls1, kTls11}, 404},
      {"SSL 2.0 answers", 5, {kTls10To12, kTls12, kTls1, kTls11, kSsl3, kSsl2}, 404},
      {"all raise", 6, {kTls10To12, kTls12, kTls1, kTls11, kSsl3, kSsl2}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttp http;
    for (int k = 0; k < c.raising; ++k) http.answers.push_back(Raises("failure " + std::to_string(k + 1)));
    // Used once the queued answers run out.
    http.fallback = {404, "x", {}, std::nullopt};
    RequestFrame frame(http, "https://example.com/", 1);
    EXPECT_EQ(Get(frame, "https://example.com/"), c.status);
    std::vector<unsigned> versions;
    for (const auto& call : http.calls) {
      versions.push_back(call.versions);
      // A step changes the versions only.
      EXPECT_EQ(call.server_name, "example.com");
    }
    EXPECT_EQ(versions, c.versions);
    // Only the first message is kept: "failure 1" even when later attempts fail too.
    EXPECT_EQ(frame.FirstFailure(), c.raising ? "failure 1" : "");
  }
}

// The ladder runs for plain http as well, and the body of a failed attempt ("partial-") stays
// ahead of the next one's. Headers come from the answering attempt only.
TEST(RequestFrame, LadderRunsForHttpAndKeepsEveryBody) {
  FakeHttp http;
  http.answers = {{0, "partial-", {}, "dropped"}, {300, "answer", {"A: 1"}, std::nullopt}};
  RequestFrame frame(http, "http://example.com/", 1);
  EXPECT_EQ(Get(frame, "http://example.com/"), 300);
  EXPECT_EQ(http.calls.size(), 2u);
  EXPECT_EQ(http.calls.at(1).versions, kTls12);
  EXPECT_EQ(frame.Body(), "partial-answer");
  EXPECT_EQ(frame.ResponseHeaders(), std::vector<std::string>{"A: 1"});
}

// Any exception type thrown by the request counts as a failed attempt; its what() becomes the
// failure message.
TEST(RequestFrame, AnyExceptionOfAnAttemptFailsIt) {
  FakeHttp http;
  RequestFrame frame(http, "http://h/", 1);
  int calls = 0;
  const int status = frame.RunAttempts([&calls](HttpClient&, std::string&) -> int {
    if (++calls < 3) throw std::logic_error("payload failed");
    return 201;
  });
  EXPECT_EQ(status, 201);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(frame.FirstFailure(), "payload failed");
}

// A second Release does nothing, and the destructor does not free the client again.
TEST(RequestFrame, ReleaseClosesAndFreesOnce) {
  FakeHttp http;
  {
    RequestFrame frame(http, "http://h/", 1);
    Get(frame, "http://h/");
    frame.Release();
    EXPECT_EQ(http.clients_closed, 1);
    EXPECT_EQ(http.clients_destroyed, 1);
    frame.Release();
  }
  EXPECT_EQ(http.clients_closed, 1);
  EXPECT_EQ(http.clients_destroyed, 1);

  { RequestFrame frame(http, "http://h/", 1); }
  EXPECT_EQ(http.clients_closed, 2);
  EXPECT_EQ(http.clients_destroyed, 2);
}

// A failure to create the client is thrown from the constructor and never turned into an attempt.
TEST(RequestFrame, SetUpFailurePassesThrough) {
  FakeHttp http;
  http.fail_create = "no client";
  EXPECT_THROW(RequestFrame(http, "http://h/", 1), std::runtime_error);
}

// The proxy keys as the settings store would give them, with every read recorded.
struct Settings {
  std::map<std::string, std::string> values;
  std::vector<std::string> reads;
  // The returned reader captures this, so the Settings must outlive it; a missing key reads as an
  // empty string.
  ProxySettingReader Reader() {
    return [this](const std::string& key) {
      reads.push_back(key);
      const auto it = values.find(key);
      return it == values.end() ? std::string() : it->second;
    };
  }
};

// Without a host nothing else is applied. A port may carry a sign and is passed on without any
// range check. Only the exact upper-case words BASIC, NTLM and DIGEST select an auth scheme; any
// other spelling gives kNone.
TEST(ApplyProxySettings, Rules) {
  const struct {
    const char* name;
    std::map<std::string, std::string> values;
    std::string host;
    int port;
    std::string user;
    std::string password;
    ProxyAuth auth;
  } cases[] = {
      {"no host", {{"ProxyPort", "8080"}, {"ProxyUser", "u"}}, "", 0, "", "", ProxyAuth::kNone},
      {"host only", {{"ProxyHost", "proxy"}}, "proxy", 0, "", "", ProxyAuth::kNone},
      {"everything",
       {{"ProxyHost", "proxy"},
        {"ProxyPort", "8080"},
        {"ProxyUser", "u"},
        {"ProxyPass", "p"},
        {"ProxyAuth", "BASIC"}},
       "proxy",
       8080,
       "u",
       "p",
       ProxyAuth::kBasic},
      {"port 0 handed over as it is",
       {{"ProxyHost", "proxy"}, {"ProxyPort", "0"}},
       "proxy",
       0,
       "",
       "",
       ProxyAuth::kNone},
      {"port 70000 handed over as it is",
       {{"ProxyHost", "proxy"}, {"ProxyPort", "70000"}},
       "proxy",
       70000,
       "",
       "",
       ProxyAuth::kNone},
      {"port 65535",
       {{"ProxyHost", "proxy"}, {"ProxyPort", "65535"}},
       "proxy",
       65535,
       "",
       "",
       ProxyAuth::kNone},
      {"port +1", {{"ProxyHost", "proxy"}, {"ProxyPort", "+1"}}, "proxy", 1, "", "", ProxyAuth::kNone},
      {"NTLM", {{"ProxyHost", "proxy"}, {"ProxyAuth", "NTLM"}}, "proxy", 0, "", "", ProxyAuth::kNtlm},
      {"DIGEST",
       {{"ProxyHost", "proxy"}, {"ProxyAuth", "DIGEST"}},
       "proxy",
       0,
       "",
       "",
       ProxyAuth::kDigest},
      {"ntlm in lower case",
       {{"ProxyHost", "proxy"}, {"ProxyAuth", "ntlm"}},
       "proxy",
       0,
       "",
       "",
       ProxyAuth::kNone},
      {"Basic", {{"ProxyHost", "proxy"}, {"ProxyAuth", "Basic"}}, "proxy", 0, "", "", ProxyAuth::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttp http;
    Settings settings{c.values, {}};
    RequestFrame frame(http, "http://h/", 1);
    frame.ApplyProxy(settings.Reader());
    Get(frame, "http://h/");
    const auto& call = http.calls.at(0);
    EXPECT_EQ(call.proxy_host, c.host);
    EXPECT_EQ(call.proxy_port, c.port);
    EXPECT_EQ(call.proxy_user, c.user);
    EXPECT_EQ(call.proxy_password, c.password);
    EXPECT_EQ(call.proxy_auth, c.auth);
  }
}

// Without a host only ProxyHost is read, so a bad port such as "80a" never raises.
TEST(ApplyProxySettings, OtherKeysUnreadWithoutHost) {
  FakeHttp http;
  Settings settings{{{"ProxyPort", "80a"}}, {}};
  RequestFrame frame(http, "http://h/", 1);
  frame.ApplyProxy(settings.Reader());
  EXPECT_EQ(settings.reads, std::vector<std::string>{"ProxyHost"});

  Settings all{{{"ProxyHost", "p"}}, {}};
  // With a host, all five keys are read in this order.
  frame.ApplyProxy(all.Reader());
  EXPECT_EQ(all.reads,
            (std::vector<std::string>{"ProxyHost", "ProxyPort", "ProxyUser", "ProxyPass", "ProxyAuth"}));
}

TEST(ApplyProxySettings, PortThatIsNoInteger) {
  // The port must be a plain decimal integer: hex, surrounding blanks, fractions, a lone sign and
  // out-of-range values all raise ConvertError.
  for (const std::string port : {"80a", "0x1F", " 80", "80 ", "1.5", "99999999999", "-"}) {
    SCOPED_TRACE(port);
    FakeHttp http;
    Settings settings{{{"ProxyHost", "p"}, {"ProxyPort", port}}, {}};
    RequestFrame frame(http, "http://h/", 1);
    try {
      frame.ApplyProxy(settings.Reader());
      ADD_FAILURE() << "no exception";
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "\"" + port + "\" is an invalid integer");
    }
  }
}

}  // namespace
}  // namespace zovk
