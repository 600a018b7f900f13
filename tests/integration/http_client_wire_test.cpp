// What the real client puts on the wire and what it makes of the answers.
#include <string>
#include <vector>

#include "http_client_fixture.h"

namespace zovk::testing {
namespace {

using WireTest = HttpClientTest;

std::string Host(WebApp& app, const char* listener) {
  return "127.0.0.1:" + std::to_string(app.Port(listener));
}

TEST_F(WireTest, GetSendsExactlyTheRequestLineAndHeadersOfHttp11) {
  app().SetAnswer("/job", {.body = "payload"});
  auto client = NewClient();
  client->SetUserAgent("ZOVK/4.0.18.601(Linux)");
  client->SetUseCompression(true);
  std::string body;
  // Path and query go out as given: "..", "+", "%2F" and a missing "?" are not touched.
  EXPECT_EQ(client->Get(app().Url("http", "/job&x=a+b/../%2F"), body), 404);
  // The target differs from "/job" only by its query, and the test expects the "/job" answer (200)
  // for it, while the first target without "?" gets 404.
  EXPECT_EQ(client->Get(app().Url("http", "/job?id=7&t=a+b%2F=="), body), 200);

  auto requests = app().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/job&x=a+b/../%2F");
  // The head is compared byte for byte, so the header order, the CRLF endings and the absence of
  // any other header are all checked; with compression on, gzip and deflate are offered.
  EXPECT_EQ(requests[1].head,
            "GET /job?id=7&t=a+b%2F== HTTP/1.1\r\n"
            "Host: " +
                Host(app(), "http") +
                "\r\n"
                "User-Agent: ZOVK/4.0.18.601(Linux)\r\n"
                "Accept: */*\r\n"
                "Accept-Encoding: gzip, deflate\r\n"
                "\r\n");
  // Only the last 7 bytes are checked because Get appends to body, and the 404 answer from the
  // first call may already be in it.
  EXPECT_EQ(body.substr(body.size() - 7), "payload");
}

TEST_F(WireTest, WithoutUserAgentOrCompressionNeitherHeaderIsSent) {
  app().SetAnswer("/plain", {.body = "x"});
  auto client = NewClient();
  std::string body;
  EXPECT_EQ(client->Get(app().Url("http", "/plain"), body), 200);
  auto requests = app().Requests();
  ASSERT_EQ(requests.size(), 1u);
  // A count of zero means the header is not sent at all, rather than sent with an empty value.
  EXPECT_EQ(requests[0].HeaderCount("User-Agent"), 0);
  EXPECT_EQ(requests[0].HeaderCount("Accept-Encoding"), 0);
}

TEST_F(WireTest, PostFormSendsUrlEncodedFieldsWithoutExpect) {
  app().SetAnswer("/report&printersInfo", {.status = 201, .body = "stored"});
  auto client = NewClient();
  client->SetUserAgent("ZOVK/4.0.18.601(Linux)");
  client->SetUseCompression(true);
  const std::string base64 = "QUJD+/9=";
  std::string big(2 * 1024 * 1024, 'A');  // past libcurl's 1 MiB threshold for "Expect: 100-continue"
  std::string body;
  EXPECT_EQ(client->PostForm(app().Url("http", "/report&printersInfo"),
                             {{"printersInfoContent", base64}, {"a b", "x&y=z ~-._\xC3\xA9"}}, body),
            201);
  EXPECT_EQ(client->PostForm(app().Url("http", "/report&printersInfo"), {{"big", big}}, body), 201);
  // Both 201 answers land in the same string, so PostForm appends to body just as Get does.
  EXPECT_EQ(body, "storedstored");

  auto requests = app().Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Each name and value is percent-encoded, with a space as %20 and "~-._" left alone, and the
  // pairs are joined by "&", e.g. "QUJD+/9=" becomes "QUJD%2B%2F9%3D".
  const std::string form = "printersInfoContent=QUJD%2B%2F9%3D&a%20b=x%26y%3Dz%20~-._%C3%A9";
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/report&printersInfo");
  EXPECT_EQ(requests[0].body, form);
  EXPECT_EQ(requests[0].head,
            "POST /report&printersInfo HTTP/1.1\r\n"
            "Host: " +
                Host(app(), "http") +
                "\r\n"
                "User-Agent: ZOVK/4.0.18.601(Linux)\r\n"
                "Accept: */*\r\n"
                "Accept-Encoding: gzip, deflate\r\n"
                "Content-Length: " +
                std::to_string(form.size()) +
                "\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\n"
                "\r\n");
  EXPECT_EQ(requests[1].body, "big=" + big);
  // The 2 MiB form still goes out whole in its single exchange, with no Expect header before it.
  EXPECT_EQ(requests[1].HeaderCount("Expect"), 0);
}

TEST_F(WireTest, GzipBodiesAreDecodedAndBrokenOnesRaise) {
  const std::string text(100000, 'z');
  app().SetAnswer("/gz", {.body = text, .gzip = true});
  // The app compresses "/gz" itself, while "/bad" only claims gzip over plain text, so decoding it
  // has to fail.
  app().SetAnswer("/bad", {.headers = {{"Content-Encoding", "gzip"}}, .body = "this is not gzip at all"});
  auto client = NewClient();
  client->SetUseCompression(true);
  std::string body = "before|";
  EXPECT_EQ(client->Get(app().Url("http", "/gz"), body), 200);
  EXPECT_EQ(body, "before|" + text);

  std::string broken;
  const std::string message = RaisedMessage([&] { client->Get(app().Url("http", "/bad"), broken); });
  // The failing Get must raise, and the message it raises must mention unencoding.
  EXPECT_NE(message.find("unencoding"), std::string::npos) << message;

  // Without compression nothing is asked for and nothing is decoded.
  auto raw_client = NewClient();
  std::string raw;
  EXPECT_EQ(raw_client->Get(app().Url("http", "/gz"), raw), 200);
  // The body starts with the gzip magic bytes 0x1f 0x8b, so the app compressed it anyway and the
  // client kept it as received.
  EXPECT_EQ(raw.substr(0, 2), "\x1f\x8b");
}

TEST_F(WireTest, StatusCodesAreReturnedNotRaised) {
  auto client = NewClient();
  // The statuses cover 2xx, 3xx, 4xx and 5xx, and each comes back as Get's return value; only 204
  // has an empty body.
  for (int status : {204, 299, 300, 404, 500}) {
    app().SetAnswer("/s", {.status = status, .body = status == 204 ? "" : "refused"});
    std::string body;
    EXPECT_EQ(client->Get(app().Url("http", "/s"), body), status);
  }
}

TEST_F(WireTest, HeadersAreThoseOfTheLastResponseOnly) {
  app().SetAnswer("/hop", {.status = 302, .headers = {{"X-Hop", "1"}}, .location = "/final"});
  app().SetAnswer("/final", {.status = 404,
                             .headers = {{"X-First", "a"}, {"Set-Cookie", "k=1"}, {"Set-Cookie", "k=2"}},
                             .body = "gone",
                             .interim = true});
  auto client = NewClient();
  std::string body;
  EXPECT_EQ(client->Get(app().Url("http", "/hop"), body), 404);
  EXPECT_EQ(body, "gone");
  // Only the headers of /final are listed, so X-Hop from the redirect is gone; repeated Set-Cookie
  // lines stay separate and in order, each as one "Name: value" string.
  EXPECT_EQ(client->ResponseHeaders(), (std::vector<std::string>{"X-First: a", "Set-Cookie: k=1",
                                                                 "Set-Cookie: k=2", "Content-Length: 4"}));

  // An exchange that fails keeps nothing of the one before.
  app().SetAnswer("/drop", {.body = "0123456789", .drop_after = 2});
  RaisedMessage([&] { client->Get(app().Url("http", "/drop"), body); });
  EXPECT_EQ(client->ResponseHeaders(), (std::vector<std::string>{"Content-Length: 10", "Connection: close"}));
  // Nothing is expected to answer on port 1 of loopback, so no response arrives and the header
  // list ends up empty.
  RaisedMessage([&] { client->Get("http://127.0.0.1:1/", body); });
  EXPECT_TRUE(client->ResponseHeaders().empty());
}

TEST_F(WireTest, LargeBodyArrivesWhole) {
  std::string big(24 * 1024 * 1024, '\0');
  // Fills the body with (i * 131) >> 7 cut to a char, e.g. 1 for i = 1 and 102 for i = 100, so a
  // lost, repeated or reordered chunk breaks the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 7);
  app().SetAnswer("/big", {.body = big});
  auto client = NewClient();
  std::string body;
  EXPECT_EQ(client->Get(app().Url("https", "/big", "localhost"), body), 200);
  // EXPECT_TRUE is used so that a failure does not print two 24 MiB strings.
  EXPECT_TRUE(body == big);
}

}  // namespace
}  // namespace zovk::testing
