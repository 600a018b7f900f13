// Exchanges that go wrong raise HttpError with libcurl's words; redirects stay within bounds.
#include <chrono>
#include <string>

#include "http_client_fixture.h"

namespace zovk::testing {
namespace {

using FailureTest = HttpClientTest;

TEST_F(FailureTest, ASilentServerEndsAfterTheInactivityLimit) {
  app().SetAnswer("/silent", {.silent = true});
  auto client = NewClient();
  client->SetSocketTimeout(300);
  for (const char* listener : {"http", "https"}) {
    SCOPED_TRACE(listener);
    std::string body;
    // The message names the limit that ended it, not a total-transfer or default one.
    const std::string message =
        RaisedMessage([&] { client->Get(app().Url(listener, "/silent", "localhost"), body); });
    EXPECT_EQ(message, "Timeout was reached: nothing was sent or received for 300 ms");
  }
}

TEST_F(FailureTest, AConnectionThatNeverSpeaksEndsAfterTheLimit) {
  auto client = NewClient();
  client->SetSocketTimeout(300);
  std::string body;
  // The "mute" listener accepts and never answers: https hangs in the handshake.
  const std::string url = "https://127.0.0.1:" + std::to_string(app().Port("mute")) + "/";
  const std::string message = RaisedMessage([&] { client->Get(url, body); });
  EXPECT_EQ(message, "Timeout was reached: nothing was sent or received for 300 ms");
}

TEST_F(FailureTest, TheLimitAppliesToEachPauseNotToTheWholeTransfer) {
  // Eight pieces, 150 ms apart: 1.2 s in all, longer than the 600 ms limit.
  app().SetAnswer("/trickle", {.body = "abcdefgh", .trickle_ms = 150, .trickle_bytes = 1});
  auto client = NewClient();
  client->SetSocketTimeout(600);
  std::string body;
  EXPECT_EQ(client->Get(app().Url("http", "/trickle"), body), 200);
  EXPECT_EQ(body, "abcdefgh");
}

TEST_F(FailureTest, AConnectionDroppedMidBodyRaises) {
  for (bool chunked : {false, true}) {
    for (const char* listener : {"http", "https"}) {
      SCOPED_TRACE(std::string(listener) + (chunked ? " chunked" : " with length"));
      app().SetAnswer("/drop", {.body = std::string(50000, 'd'), .drop_after = 1000, .chunked = chunked});
      auto client = NewClient();
      std::string body;
      const std::string message =
          RaisedMessage([&] { client->Get(app().Url(listener, "/drop", "localhost"), body); });
      EXPECT_FALSE(message.empty());
      if (!chunked && std::string(listener) == "http") {
        EXPECT_EQ(message, "transfer closed with 49000 bytes remaining to read");
      }
    }
  }
}

TEST_F(FailureTest, ClosedPortsAndForeignSchemesRaise) {
  auto client = NewClient();
  std::string body;
  EXPECT_EQ(WithoutElapsedTime(RaisedMessage([&] { client->Get("http://127.0.0.1:1/", body); })),
            "Failed to connect to 127.0.0.1 port 1: Couldn't connect to server");
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
    EXPECT_NE(RaisedMessage([&] { client->Get(url, body); }).find("not supported or disabled"),
              std::string::npos)
        << url;
  }
  EXPECT_TRUE(body.empty());
}

TEST_F(FailureTest, RedirectsFollowHttpToHttpsButNoFurtherThanFive) {
  app().SetAnswer("/to-https", {.status = 301, .location = app().Url("https", "/landing", "localhost")});
  app().SetAnswer("/landing", {.headers = {{"X-Landed", "yes"}}, .body = "landed"});
  app().SetAnswer("/loop", {.status = 302, .location = "/loop"});
  app().SetAnswer("/to-file", {.status = 302, .location = "file:///etc/passwd"});
  auto client = NewClient();
  std::string body;
  EXPECT_EQ(client->Get(app().Url("http", "/to-https"), body), 200);
  EXPECT_EQ(body, "landed");
  EXPECT_EQ(client->ResponseHeaders(), (std::vector<std::string>{"X-Landed: yes", "Content-Length: 6"}));

  EXPECT_EQ(RaisedMessage([&] { client->Get(app().Url("http", "/loop"), body); }),
            "Maximum (5) redirects followed");
  EXPECT_NE(RaisedMessage([&] {
              client->Get(app().Url("http", "/to-file"), body);
            }).find("not supported or disabled"),
            std::string::npos);
  EXPECT_EQ(body, "landed");

  auto requests = app().Requests();
  ASSERT_EQ(requests.size(), 1u + 1u + 6u + 1u);
  EXPECT_EQ(requests[1].listener, "https");
}

TEST_F(FailureTest, CredentialsAreNotCarriedToAnotherHost) {
  app().SetAnswer("/same", {.status = 302, .location = "/there"});
  app().SetAnswer("/away", {.status = 302, .location = app().Url("http", "/there", "localhost")});
  app().SetAnswer("/there", {.body = "ok"});
  auto client = NewClient();
  std::string body;
  const std::string with_user = "http://user:secret@127.0.0.1:" + std::to_string(app().Port("http"));
  EXPECT_EQ(client->Get(with_user + "/same", body), 200);
  EXPECT_EQ(client->Get(with_user + "/away", body), 200);

  auto requests = app().Requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::string basic = "Basic dXNlcjpzZWNyZXQ=";
  EXPECT_EQ(requests[0].Header("Authorization"), basic);
  EXPECT_EQ(requests[1].Header("Authorization"), basic);  // same host: kept
  EXPECT_EQ(requests[2].Header("Authorization"), basic);
  EXPECT_EQ(requests[3].target, "/there");
  EXPECT_EQ(requests[3].Header("Host"), "localhost:" + std::to_string(app().Port("http")));
  EXPECT_FALSE(requests[3].Header("Authorization").has_value());  // another host: dropped
}

TEST_F(FailureTest, CloseEndsTheConnectionAndTheClientStaysUsable) {
  app().SetAnswer("/k", {.body = "ok"});
  auto client = NewClient();
  std::string body;
  EXPECT_EQ(client->Get(app().Url("http", "/k"), body), 200);
  EXPECT_EQ(client->Get(app().Url("http", "/k"), body), 200);
  client->Close();
  EXPECT_EQ(client->Get(app().Url("http", "/k"), body), 200);
  auto requests = app().Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].connection, requests[1].connection);  // kept alive between requests
  EXPECT_NE(requests[1].connection, requests[2].connection);  // closed in between
}

}  // namespace
}  // namespace zovk::testing
