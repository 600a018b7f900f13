// The requests on the real libcurl client against the recording web application and tinyproxy.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/error_report.h"
#include "inventory/printer_inventory.h"
#include "platform/curl_http_client.h"
#include "platform/miscutils.h"
#include "platform/text.h"
#include "support/fakes.h"
#include "support/job_records.h"
#include "support/proxy.h"
#include "support/recording_exchange.h"
#include "support/sandbox.h"
#include "support/web_app.h"

namespace zovk::testing {
namespace {

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
  // Binding to port 0 lets the kernel choose a free loopback port, and getsockname reads back
  // which one. Closing the socket without ever listening leaves that port with no listener for
  // UnreachablePort.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Form encoding as a browser would do it for one field: unreserved bytes stay, the rest %XX.
std::string FormValue(std::string_view value) {
  // A byte outside letters, digits and -._~ becomes '%' plus two hex digits; for example a space,
  // byte 0x20, becomes %20. The high four bits give the first digit and HexDigit of the whole byte
  // the second.
  std::string out;
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += HexDigit(b >> 4u);
      out += HexDigit(b);
    }
  }
  return out;
}

class ExchangeTest : public ::testing::Test {
 protected:
  // One WebApp serves the whole suite and is created only when python3 and openssl exist; when
  // they are missing app_ stays null, and each test's SetUp meets the same tool check before the
  // null assertion.
  static void SetUpTestSuite() {
    if (!MissingTools({"python3", "openssl"}).empty()) return;
    app_ = new WebApp();
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  void SetUp() override {
    ZOVK_REQUIRE_TOOLS("python3", "openssl");
    ASSERT_NE(app_, nullptr);
    // app_ outlives single tests, so it is reset before each one.
    app_->Reset();
    // SSL_CERT_FILE points at the app's CA file so https requests to it can verify, and
    // XDG_CONFIG_HOME points at config_, where WriteProxySettings writes; both stay set until
    // TearDown.
    Remember("SSL_CERT_FILE", app_->CaFile());
    Remember("XDG_CONFIG_HOME", config_.path());
  }
  // Entries are destroyed newest first, the reverse of setting order, which matters when one name
  // is set twice, as SSL_CERT_FILE is in CertificateFailureWalksTheLadder.
  void TearDown() override {
    while (!saved_env_.empty()) saved_env_.pop_back();
  }

  void Remember(const std::string& name, const std::string& value) {
    saved_env_.push_back(std::make_unique<ScopedEnv>(name, value));
  }

  void WriteProxySettings(const std::string& attributes) {
    const auto dir = std::filesystem::path(config_.path()) / "Quillora for Linux";
    std::filesystem::create_directories(dir);
    // The file holds a single empty CONFIG element whose attributes are inserted verbatim, so
    // callers supply their own quoting, as ProxyAttributes does.
    std::ofstream(dir / "zovk4.config") << "<?xml version=\"1.0\"?>\n<CONFIG " << attributes << "/>\n";
  }

  // The default socket time-out is 600000 ms, ten minutes, so only tests that pass a small value
  // such as 300 or 700 can end on it.
  RecordingExchange Requests(int socket_timeout_ms = 600000) {
    return RecordingExchange(ui_, http_, run_, printer_, processes_, socket_timeout_ms);
  }

  static WebApp* app_;
  ScratchDir config_{"zovk-exchange-config"};
  std::vector<std::unique_ptr<ScopedEnv>> saved_env_;
  RunState run_;
  // ui_ is built from run_, so run_ must stay declared above it, since members are initialised in
  // declaration order.
  FakeUi ui_{run_};
  FakePrinter printer_;
  CurlHttpClientFactory http_;
  FakeTcpSocketFactory sockets_;
  FakeProcessRunner processes_;
};

WebApp* ExchangeTest::app_ = nullptr;

TEST_F(ExchangeTest, JobUrlFromTheCommandLineAsTheServerGetsIt) {
  app_->SetAnswer("/job", {.body = JobGroupContainer({"first", "second record"})});
  const std::string url = app_->Url("https", "/job?name=a b&x=%7E", "localhost");
  RecordingExchange form = Requests();
  // The URL holds a space and a literal %7E. After EscapeUrlChars the server sees the space as %20
  // and the percent itself as %25, so %7E arrives as %257E and is not turned into a tilde.
  form.ProcessPrintJob(EscapeUrlChars(url));

  EXPECT_EQ(form.records, (std::vector<std::string>{"first", "second record"}));
  EXPECT_TRUE(ui_.events.empty());
  EXPECT_TRUE(form.Closed());
  const auto requests = app_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/job?name=a%20b&x=%257E");
  EXPECT_EQ(r.version, "HTTP/1.1");
  EXPECT_EQ(r.Header("User-Agent"), "ZOVK/4.0.18.601(Linux)");
  EXPECT_EQ(r.Header("Accept-Encoding"), "gzip, deflate");
  EXPECT_EQ(r.sni, "localhost");
}

TEST_F(ExchangeTest, IpLiteralGetsNoServerNameAndGzipIsDecoded) {
  // The body is sent gzip-compressed; the one record must equal the bytes shown exactly, which
  // holds only if the client decoded the body.
  const std::string container = std::string("cpj\x02", 4) + LeInt32(2) + LeInt32(4) + "ab\x01P";
  app_->SetAnswer("/job", {.body = container, .gzip = true});
  RecordingExchange form = Requests();
  form.ProcessPrintJob(app_->Url("https", "/job"));
  EXPECT_EQ(form.records, std::vector<std::string>{LeInt32(2) + "ab\x01P"});
  const auto requests = app_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Url was given no host name here, so the request goes to an address, and no server name may be
  // sent.
  EXPECT_FALSE(requests[0].sni.has_value());
}

TEST_F(ExchangeTest, Tls13OnlyServerAnswersTheFirstAttempt) {
  app_->SetAnswer("/job", {.body = JobGroupContainer({"over TLS 1.3"})});
  RecordingExchange form = Requests();
  // The https13 listener is the TLS 1.3 one; a single recorded request means the first attempt
  // succeeded with no fallback.
  form.ProcessPrintJob(app_->Url("https13", "/job", "localhost"));
  EXPECT_EQ(form.records, std::vector<std::string>{"over TLS 1.3"});
  const auto requests = app_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].tls_version, "TLSv1.3");
}

TEST_F(ExchangeTest, GzipThatDoesNotDecodeFailsEveryAttempt) {
  // The header claims gzip but the body is plain, so decoding fails; six requests for one print
  // job mean six attempts before the single failure message.
  app_->SetAnswer("/job", {.headers = {{"Content-Encoding", "gzip"}}, .body = JobGroupContainer({"plain"})});
  RecordingExchange form = Requests();
  const std::string url = app_->Url("http", "/job");
  form.ProcessPrintJob(url);
  EXPECT_EQ(app_->Requests().size(), 6u);
  EXPECT_TRUE(form.records.empty());
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_TRUE(ui_.messages[0].text.starts_with("Unable to connect to '" + url + "'."))
      << ui_.messages[0].text;
}

TEST_F(ExchangeTest, VersionAndPingAppendTheirQuery) {
  app_->SetAnswer("*", {.status = 204});
  RecordingExchange form = Requests();
  form.SendInstalledVersion(app_->Url("http", "/v?id=1"));
  form.Ping(app_->Url("http", "/zovkping"));
  const auto requests = app_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v?id=1&zovkVer=4.0.18.601");
  // The ping URL has no query, yet the version is still joined with '&' rather than '?', as the
  // expected target shows.
  EXPECT_EQ(requests[1].target, "/zovkping&zovkVer=4.0.18.601");
  EXPECT_TRUE(ui_.events.empty());
}

TEST_F(ExchangeTest, PrinterReportsOnTheWire) {
  printer_ = FakePrinter({">>>", "???"});
  app_->SetAnswer("*", {.status = 200});
  RecordingExchange form = Requests();
  form.SendInstalledPrinters(app_->Url("http", "/r?id=1"));
  form.SendInstalledPrintersInfo(app_->Url("https", "/r?id=1", "localhost"));

  FakePlatform other;
  other.printer = FakePrinter({">>>", "???"});
  // The expected POST payload is rebuilt from a separate platform holding the same printer names.
  const std::string payload = GetPrintersInfoBase64(other.printer, other.processes);
  ASSERT_NE(payload.find_first_of("+/="), std::string::npos);

  const auto requests = app_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/r?id=1&printers=Pj4+fD8/Pw==");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/r?id=1&printersInfo");
  EXPECT_EQ(requests[1].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[1].body, "printersInfoContent=" + FormValue(payload));
  EXPECT_TRUE(ui_.events.empty());
}

TEST_F(ExchangeTest, ErrorReportOfA404) {
  app_->SetAnswer("/gone", {.status = 404,
                            .headers = {{"X-Reason", "gone away"}, {"ETag", "\"v1\""}},
                            .body = "Not here\r\nat all"});
  RecordingExchange form = Requests();
  const std::string url = app_->Url("http", "/gone?id=1");
  form.SendInstalledVersion(url);
  form.ProcessPrintJob(url);
  ASSERT_EQ(ui_.reports.size(), 2u);
  // Content-Length is 16: Not here is 8 bytes, CR LF 2 and at all 6.
  const std::vector<std::string> headers{"X-Reason: gone away", "ETag: \"v1\"", "Content-Length: 16"};
  EXPECT_EQ(ui_.reports[0], ComposeErrorReport("Quillora Error: Failed to send ZOVK Version to the URL " +
                                                   url + " (Status Code: 404).",
                                               headers, "Not here\r\nat all"));
  // Each header is wrapped in double quotes and separated by commas, and a double quote inside a
  // header is written twice, as in the ETag entry.
  EXPECT_EQ(ui_.reports[0].substr(ui_.reports[0].find("Headers")),
            "Headers received from that URL:\r\n\r\n"
            "\"X-Reason: gone away\",\"ETag: \"\"v1\"\"\",\"Content-Length: 16\"\r\n\r\n"
            "Content received from that URL:\r\n\r\nNot here\r\nat all");
  EXPECT_EQ(ui_.reports[1],
            ComposeErrorReport("Quillora Error: The URL " + url +
                                   " is not valid (Status Code: 404). The print job process was "
                                   "cancelled.",
                               headers, "Not here\r\nat all"));
  // The failed version send yields a plain report, while the print job's report is shown as closed
  // at once.
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"report", "report(closed at once)"}));
}

TEST_F(ExchangeTest, AnswerCutShortFailsEveryAttempt) {
  // The connection is cut after 10 of the 1000 body bytes. All six attempts fail this way, and
  // only then is one message shown, with a non-empty error description after the prefix.
  app_->SetAnswer("/drop", {.body = std::string(1000, 'x'), .drop_after = 10});
  RecordingExchange form = Requests();
  const std::string url = app_->Url("http", "/drop");
  form.ProcessPrintJob(url);
  EXPECT_EQ(app_->Requests().size(), 6u);
  ASSERT_EQ(ui_.messages.size(), 1u);
  const std::string prefix =
      "Unable to connect to '" + url + "'. The print job process was cancelled.\r\nError Description: ";
  EXPECT_TRUE(ui_.messages[0].text.starts_with(prefix)) << ui_.messages[0].text;
  EXPECT_GT(ui_.messages[0].text.size(), prefix.size());
  EXPECT_TRUE(form.records.empty());
}

TEST_F(ExchangeTest, RetryAfterAnAnswerThatBrokeOff) {
  const std::string container = JobGroupContainer({"first record", "second record"});
  // The first answer breaks off after 20 bytes and the second is whole; two requests and the full
  // records show that one retry recovered without any UI event.
  app_->SetAnswers("/job", {{.body = container, .drop_after = 20}, {.body = container}});
  RecordingExchange form = Requests();
  form.ProcessPrintJob(app_->Url("http", "/job"));
  EXPECT_EQ(app_->Requests().size(), 2u);
  EXPECT_EQ(form.records, (std::vector<std::string>{"first record", "second record"}));
  EXPECT_TRUE(ui_.events.empty());
}

TEST_F(ExchangeTest, UnreachablePort) {
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/v";
  RecordingExchange form = Requests();
  form.SendInstalledVersion(url);
  form.ProcessPrintJob(url);
  ASSERT_EQ(ui_.messages.size(), 2u);
  // A failed version send gives the short message; the print job adds a cancellation notice and
  // the library's error text, checked by onnect so that Connect or connect both match.
  EXPECT_EQ(ui_.messages[0].text, "Could not connect to the URL '" + url + "'.");
  EXPECT_TRUE(ui_.messages[1].text.starts_with(
      "Unable to connect to '" + url + "'. The print job process was cancelled.\r\nError Description: "))
      << ui_.messages[1].text;
  EXPECT_NE(ui_.messages[1].text.find("onnect"), std::string::npos) << ui_.messages[1].text;
}

TEST_F(ExchangeTest, CertificateFailureWalksTheLadder) {
  // Trusting another CA makes every certificate check against the app fail, so no request is ever
  // recorded, and the TLS hellos the app saw are counted instead.
  Remember("SSL_CERT_FILE", app_->OtherCaFile());
  RecordingExchange form = Requests();
  const std::string url = app_->Url("https", "/job", "localhost");
  form.ProcessPrintJob(url);

  EXPECT_TRUE(app_->Requests().empty());
  // Set-up versions, TLS 1.2, TLS 1.0, TLS 1.1; SSL 3.0 and 2.0 cannot be offered at all.
  const auto connections = app_->WaitForConnections(4);
  // Connections on listeners other than https are dropped before counting.
  std::vector<TlsConnection> https;
  for (const auto& c : connections) {
    if (c.listener == "https") https.push_back(c);
  }
  ASSERT_EQ(https.size(), 4u);
  // The first hello offers a range from TLS 1.3 down to TLS 1.0 with SNI localhost. The three
  // fallbacks name 1.2, 1.0 and 1.1 in the legacy version field, none of them offers 1.3, and all
  // keep the server name.
  ASSERT_TRUE(https[0].hello_versions.has_value());
  EXPECT_EQ(https[0].hello_versions->front(), "TLSv1.3");
  EXPECT_EQ(https[0].hello_versions->back(), "TLSv1");
  EXPECT_EQ(https[0].hello_sni, "localhost");
  EXPECT_EQ(https[1].hello_legacy, "TLSv1.2");
  EXPECT_EQ(https[2].hello_legacy, "TLSv1");
  EXPECT_EQ(https[3].hello_legacy, "TLSv1.1");
  for (std::size_t k = 1; k < https.size(); ++k) {
    EXPECT_FALSE(https[k].hello_versions.has_value() &&
                 std::find(https[k].hello_versions->begin(), https[k].hello_versions->end(), "TLSv1.3") !=
                     https[k].hello_versions->end())
        << k;
    EXPECT_EQ(https[k].hello_sni, "localhost") << k;
  }
  ASSERT_EQ(ui_.messages.size(), 1u);
  const std::string prefix =
      "Unable to connect to '" + url + "'. The print job process was cancelled.\r\nError Description: ";
  ASSERT_TRUE(ui_.messages[0].text.starts_with(prefix)) << ui_.messages[0].text;
  EXPECT_NE(ui_.messages[0].text.find("certificate", prefix.size()), std::string::npos)
      << ui_.messages[0].text;
}

TEST_F(ExchangeTest, SilentServerEndsEachAttemptAfterTheSocketTimeout) {
  app_->SetAnswer("/slow", {.silent = true});
  // With a 300 ms time-out each of the six attempts reaches the app and then ends, and the version
  // send reports its short message once.
  RecordingExchange form = Requests(300);
  const std::string url = app_->Url("http", "/slow?id=1");
  // The server never answers: every attempt reaches it and then ends by the time-out alone.
  form.SendInstalledVersion(url);
  EXPECT_EQ(app_->Requests().size(), 6u);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "Could not connect to the URL '" + url + "'.");
}

TEST_F(ExchangeTest, SlowButSteadyAnswerIsNoTimeout) {
  // 40 bytes, 2 every 100 ms: two seconds in all, never 700 ms without a byte.
  app_->SetAnswer("/trickle", {.body = std::string(40, 't'), .trickle_ms = 100, .trickle_bytes = 2});
  // The 700 ms limit is well above the 100 ms gaps, so the answer must succeed although the whole
  // body takes two seconds.
  RecordingExchange form = Requests(700);
  form.SendInstalledVersion(app_->Url("http", "/trickle?id=1"));
  EXPECT_EQ(app_->Requests().size(), 1u);
  EXPECT_TRUE(ui_.events.empty());
}

class ExchangeProxyTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    // If the base SetUp failed or skipped, this returns before any proxy is started; the proxy is
    // created with user zuser and password zpass.
    if (HasFatalFailure() || IsSkipped()) return;
    ZOVK_REQUIRE_TOOLS("tinyproxy");
    proxy_ = std::make_unique<Proxy>("zuser", "zpass");
  }
  // The password is a parameter so a test can write a wrong one; host, port and user match the
  // running proxy.
  std::string ProxyAttributes(const std::string& password) {
    return "ProxyHost=\"127.0.0.1\" ProxyPort=\"" + std::to_string(proxy_->port()) +
           "\" ProxyUser=\"zuser\" ProxyPass=\"" + password + "\" ProxyAuth=\"BASIC\"";
  }
  std::unique_ptr<Proxy> proxy_;
};

TEST_F(ExchangeProxyTest, RequestsGoThroughTheProxy) {
  WriteProxySettings(ProxyAttributes("zpass"));
  app_->SetAnswer("/job", {.body = JobGroupContainer({"via proxy"})});
  app_->SetAnswer("/v", {.status = 200});
  RecordingExchange form = Requests();
  form.SendInstalledVersion(app_->Url("http", "/v?id=1"));
  form.ProcessPrintJob(app_->Url("https", "/job", "localhost"));
  EXPECT_EQ(form.records, std::vector<std::string>{"via proxy"});
  EXPECT_TRUE(ui_.events.empty());
  const auto requests = app_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  // A Via header on the http request shows it passed the proxy; the https request still carries
  // SNI localhost.
  EXPECT_TRUE(requests[0].Header("Via").has_value());
  EXPECT_EQ(requests[1].sni, "localhost");
}

TEST_F(ExchangeProxyTest, ProxyRefusesThePassword) {
  WriteProxySettings(ProxyAttributes("wrong"));
  RecordingExchange form = Requests();
  const std::string http_url = app_->Url("http", "/v");
  const std::string https_url = app_->Url("https", "/v", "localhost");
  form.SendInstalledVersion(http_url);
  form.SendInstalledVersion(https_url);
  EXPECT_TRUE(app_->Requests().empty());
  // Over http the proxy answers itself (tinyproxy says 401); a tunnel it refuses is no answer.
  ASSERT_EQ(ui_.reports.size(), 1u);
  // Only the http request yields a report, carrying the proxy's own 401; the https one ends as a
  // connection failure message.
  EXPECT_TRUE(ui_.reports[0].starts_with("Quillora Error: Failed to send ZOVK Version to the URL " +
                                         http_url + " (Status Code: 401)."))
      << ui_.reports[0];
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "Could not connect to the URL '" + https_url + "'.");
}

TEST_F(ExchangeProxyTest, ProxyThatIsDown) {
  WriteProxySettings(ProxyAttributes("zpass"));
  // The proxy is stopped after its port was written to the settings, so the client tries a dead
  // port, and the error description must name that port.
  proxy_->Stop();
  RecordingExchange form = Requests();
  const std::string url = app_->Url("http", "/job");
  form.ProcessPrintJob(url);
  EXPECT_TRUE(app_->Requests().empty());
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_TRUE(ui_.messages[0].text.starts_with(
      "Unable to connect to '" + url + "'. The print job process was cancelled.\r\nError Description: "))
      << ui_.messages[0].text;
  EXPECT_NE(ui_.messages[0].text.find(std::to_string(proxy_->port())), std::string::npos)
      << ui_.messages[0].text;
}

}  // namespace
}  // namespace zovk::testing
