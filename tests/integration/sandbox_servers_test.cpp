// The test servers themselves, driven with plain libcurl: what the other suites rely on.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/proxy.h"
#include "support/web_app.h"

namespace zovk::testing {
namespace {

// Outcome of one transfer: rc is libcurl's result code, and status is the HTTP code read after the
// transfer; status starts at 0.
struct Fetched {
  CURLcode rc = CURLE_OK;
  long status = 0;
  std::string body;
};

// libcurl write callback: appends the size*n bytes of each chunk to the std::string given as
// WRITEDATA and returns that count, since any other return value makes libcurl abort the transfer.
size_t Append(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// One GET on a fresh easy handle that the unique_ptr frees. An empty proxy string turns proxy use
// off, the CA file lets the sandbox certificates verify, and the 10 s timeout bounds a server that
// hangs.
Fetched Fetch(const std::string& url, const std::string& ca, const std::string& proxy = "") {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
  Fetched f;
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(h.get(), CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(h.get(), CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &f.body);
  f.rc = curl_easy_perform(h.get());
  curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &f.status);
  return f;
}

// Scripted answers for /a are used one per request: the first request gets 201, the second 202,
// and the third still gets 202 once the list is used up. A path with no script gets 404.
TEST(SandboxServers, WebAppAnswersAsScriptedAndRecordsWhatItGot) {
  ZOVK_REQUIRE_TOOLS("python3", "openssl");
  WebApp app;
  app.SetAnswers("/a", {{.status = 201, .headers = {{"X-One", "1"}}, .body = "first"},
                        {.status = 202, .body = "second"}});
  Fetched one = Fetch(app.Url("http", "/a?q=%2F+x&y"), app.CaFile());
  Fetched two = Fetch(app.Url("https", "/a", "localhost"), app.CaFile());
  Fetched three = Fetch(app.Url("https12", "/a"), app.CaFile());
  Fetched unscripted = Fetch(app.Url("http", "/other"), app.CaFile());
  EXPECT_EQ(one.status, 201);
  EXPECT_EQ(one.body, "first");
  EXPECT_EQ(two.status, 202);
  EXPECT_EQ(three.status, 202);
  EXPECT_EQ(unscripted.status, 404);

  auto requests = app.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].target, "/a?q=%2F+x&y");
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].listener, "http");
  EXPECT_FALSE(requests[0].sni.has_value());
  // The 29 bytes cover the request line, its CRLF and the start of the Host header, which shows
  // the target is recorded as sent, percent escapes included.
  EXPECT_EQ(requests[0].head.substr(0, 29), "GET /a?q=%2F+x&y HTTP/1.1\r\nHo");
  EXPECT_EQ(requests[1].sni, "localhost");
  EXPECT_EQ(requests[1].tls_version, "TLSv1.3");
  EXPECT_FALSE(requests[2].sni.has_value());  // curl sends no server name for an IP literal
  EXPECT_EQ(requests[2].tls_version, "TLSv1.2");

  // Index 1 is the https connection to localhost; its ClientHello is recorded, and TLSv1.3 is the
  // first version it offered.
  auto connections = app.Connections();
  ASSERT_EQ(connections.size(), 4u);
  EXPECT_TRUE(connections[1].hello_seen);
  ASSERT_TRUE(connections[1].hello_versions.has_value());
  EXPECT_EQ(connections[1].hello_versions->front(), "TLSv1.3");

  app.Reset();
  EXPECT_TRUE(app.Requests().empty());
}

TEST(SandboxServers, TinyproxyWantsItsPassword) {
  ZOVK_REQUIRE_TOOLS("python3", "openssl", "tinyproxy");
  WebApp app;
  app.SetAnswer("/p", {.body = "through"});
  Proxy proxy("zuser", "zpass");
  const std::string at = "127.0.0.1:" + std::to_string(proxy.port());
  Fetched good = Fetch(app.Url("http", "/p"), app.CaFile(), "http://zuser:zpass@" + at);
  // Without credentials the proxy answers 407 itself, so only the authenticated request reaches
  // the app, and that request carries the Via header the proxy added.
  Fetched none = Fetch(app.Url("http", "/p"), app.CaFile(), "http://" + at);
  EXPECT_EQ(good.status, 200);
  EXPECT_EQ(good.body, "through");
  EXPECT_EQ(none.status, 407);
  ASSERT_EQ(app.Requests().size(), 1u);
  EXPECT_TRUE(app.Requests()[0].Header("Via").has_value());
}

}  // namespace
}  // namespace zovk::testing
