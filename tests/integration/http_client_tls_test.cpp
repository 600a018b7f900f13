// TLS of the real client as the server sees it: versions offered and negotiated, server name,
// certificate checks.
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "http_client_fixture.h"
#include "platform/posix_process.h"

namespace zovk::testing {
namespace {

using TlsTest = HttpClientTest;
using Versions = std::vector<std::string>;

// One exchange on the "https" listener with `versions`; what its only connection recorded.
struct Outcome {
  bool raised = false;
  std::string message;
  std::optional<TlsConnection> connection;
};

// Without `connects`, the exchange must raise before it reaches the server: a short look for a
// connection record then is enough, as none is awaited.
Outcome Exchange(HttpClientTest& test, WebApp& app, unsigned versions, const std::string& listener = "https",
                 bool connects = true) {
  app.Reset();
  app.SetAnswer("/v", {.body = "ok"});
  auto client = test.NewClient();
  client->SetVersions(versions);
  Outcome out;
  std::string body;
  try {
    client->Get(app.Url(listener, "/v", "zovk.test"), body);
  } catch (const HttpError& e) {
    out.raised = true;
    out.message = e.what();
  }
  client->Close();
  const auto connections = app.WaitForConnections(1, connects ? kPatienceMs : 2000);
  EXPECT_LE(connections.size(), 1u);
  if (!connections.empty()) out.connection = connections[0];
  return out;
}

TEST_F(TlsTest, EachVersionSetOffersWhatItSaysAndTheServerNegotiatesIt) {
  struct Case {
    unsigned versions;
    std::string legacy;                 // ClientHello legacy_version
    std::optional<Versions> offered;    // supported_versions, when the hello carries it
    std::optional<std::string> agreed;  // negotiated; none: the attempt raises
  };
  const std::vector<Case> cases = {
      // The set-up set: TLS 1.0 to 1.2, and TLS 1.3 besides.
      {kTls10To12, "TLSv1.2", Versions{"TLSv1.3", "TLSv1.2", "TLSv1.1", "TLSv1"}, "TLSv1.3"},
      // Single versions are pinned: nothing newer is offered.
      {kTls12, "TLSv1.2", std::nullopt, "TLSv1.2"},
      // OpenSSL's security level on Debian refuses TLS 1.0 and 1.1 handshakes.
      {kTls1, "TLSv1", std::nullopt, std::nullopt},
      {kTls11, "TLSv1.1", std::nullopt, std::nullopt},
      // A set of two spans from the lower to the higher.
      {kTls1 | kTls11, "TLSv1.1", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("versions " + std::to_string(c.versions));
    Outcome out = Exchange(*this, app(), c.versions);
    ASSERT_TRUE(out.connection.has_value());
    EXPECT_TRUE(out.connection->hello_seen);
    EXPECT_EQ(out.connection->hello_legacy, c.legacy);
    EXPECT_EQ(out.connection->hello_versions, c.offered);
    EXPECT_EQ(out.connection->version, c.agreed);
    EXPECT_EQ(out.raised, !c.agreed.has_value()) << out.message;
  }
}

TEST_F(TlsTest, Ssl3AndSsl2RaiseWithoutContactingTheServer) {
  for (unsigned versions : {unsigned{kSsl3}, unsigned{kSsl2}, kSsl3 | kTls10To12, 0u}) {
    SCOPED_TRACE("versions " + std::to_string(versions));
    Outcome out = Exchange(*this, app(), versions, "https", false);
    EXPECT_TRUE(out.raised);
    EXPECT_FALSE(out.connection.has_value());
    if (versions == kSsl2) {
      EXPECT_EQ(out.message, "SSL 2.0 cannot be offered: the TLS library does not support it");
    }
    if (versions == kSsl3) {
      EXPECT_EQ(out.message, "SSL 3.0 cannot be offered: the TLS library does not support it");
    }
  }
  // Over plain http the versions play no part.
  app().SetAnswer("/v", {.body = "ok"});
  auto client = NewClient();
  client->SetVersions(kSsl2);
  std::string body;
  EXPECT_EQ(client->Get(app().Url("http", "/v"), body), 200);
}

TEST_F(TlsTest, AnHttpRedirectToHttpsWithSsl3Raises) {
  app().SetAnswer("/up", {.status = 302, .location = app().Url("https", "/v", "localhost")});
  app().SetAnswer("/v", {.body = "ok"});
  auto client = NewClient();
  client->SetVersions(kSsl3);
  std::string body;
  EXPECT_EQ(RaisedMessage([&] { client->Get(app().Url("http", "/up"), body); }),
            "SSL 3.0 cannot be offered: the TLS library does not support it");
  EXPECT_EQ(app().Requests().size(), 1u);
}

TEST_F(TlsTest, Tls13OnlyServerTakesTheSetUpSetAndRefusesTls12) {
  Outcome set_up = Exchange(*this, app(), kTls10To12, "https13");
  EXPECT_FALSE(set_up.raised) << set_up.message;
  ASSERT_TRUE(set_up.connection.has_value());
  EXPECT_EQ(set_up.connection->version, "TLSv1.3");

  Outcome pinned = Exchange(*this, app(), kTls12, "https13");
  EXPECT_TRUE(pinned.raised);
  EXPECT_NE(pinned.message.find("protocol version"), std::string::npos) << pinned.message;
  ASSERT_TRUE(pinned.connection.has_value());
  EXPECT_FALSE(pinned.connection->version.has_value());
}

TEST_F(TlsTest, ServerNameGoesOutExactlyWhenSet) {
  struct Case {
    std::string host;
    std::optional<std::string> set;
    std::optional<std::string> seen;
  };
  const std::vector<Case> cases = {
      {"zovk.test", std::nullopt, std::nullopt},  // libcurl would send it: withheld
      {"zovk.test", "zovk.test", "zovk.test"},
      {"localhost", std::nullopt, std::nullopt},
      {"localhost", "localhost", "localhost"},
      {"127.0.0.1", "zovk.test", "zovk.test"},  // also for an address, when asked
      {"127.0.0.1", std::nullopt, std::nullopt},
  };
  app().SetAnswer("/sni", {.body = "ok"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " / " + c.set.value_or("(not set)"));
    app().Reset();
    app().SetAnswer("/sni", {.body = "ok"});
    auto client = NewClient();
    if (c.set) client->SetServerName(*c.set);
    std::string body;
    EXPECT_EQ(client->Get(app().Url("https", "/sni", c.host), body), 200);
    auto requests = app().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].sni, c.seen);
    auto connections = app().Connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].hello_sni, c.seen);  // the ClientHello bytes agree
  }
}

TEST_F(TlsTest, CertificatesAreVerifiedAgainstTheTrustThatIsConfigured) {
  app().SetAnswer("/c", {.body = "ok"});
  const std::string url = app().Url("https", "/c", "zovk.test");
  auto get = [&](const std::string& target) {
    auto client = NewClient();
    std::string body;
    return client->Get(target, body);
  };

  EXPECT_EQ(get(url), 200);  // SSL_CERT_FILE names the test CA

  unsetenv("SSL_CERT_FILE");
  EXPECT_EQ(RaisedMessage([&] { get(url); }),
            "SSL certificate problem: unable to get local issuer certificate");

  setenv("SSL_CERT_FILE", app().OtherCaFile().c_str(), 1);
  EXPECT_EQ(RaisedMessage([&] { get(url); }),
            "SSL certificate problem: unable to get local issuer certificate");

  // SSL_CERT_DIR: a hashed directory holding the CA.
  unsetenv("SSL_CERT_FILE");
  const std::string dir = app().Dir() + "/certdir";
  PosixProcessRunner runner;
  ASSERT_EQ(runner.Run({"mkdir", "-p", dir}), 0);
  ASSERT_EQ(runner.Run({"cp", app().CaFile(), dir + "/ca.pem"}), 0);
  ASSERT_EQ(runner.Run({"openssl", "rehash", dir}), 0);
  setenv("SSL_CERT_DIR", dir.c_str(), 1);
  EXPECT_EQ(get(url), 200);
  unsetenv("SSL_CERT_DIR");

  setenv("SSL_CERT_FILE", app().CaFile().c_str(), 1);
  EXPECT_EQ(RaisedMessage([&] { get(app().Url("https", "/c", "wrong.test")); }),
            "SSL: no alternative certificate subject name matches target host name 'wrong.test'");

  setenv("SSL_CERT_FILE", (app().Dir() + "/missing.pem").c_str(), 1);
  EXPECT_NE(RaisedMessage([&] { get(url); }).find("missing.pem"), std::string::npos);

  // Nothing reached the application through a failed check.
  EXPECT_EQ(app().Requests().size(), 2u);
}

TEST_F(TlsTest, HttpsToAPlainPortRaises) {
  auto client = NewClient();
  std::string body;
  const std::string message = RaisedMessage(
      [&] { client->Get("https://127.0.0.1:" + std::to_string(app().Port("http")) + "/", body); });
  EXPECT_NE(message.find("wrong version number"), std::string::npos) << message;
}

}  // namespace
}  // namespace zovk::testing
