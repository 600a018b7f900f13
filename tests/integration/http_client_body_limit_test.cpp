// The body a request keeps is bounded: decoded bytes count, gzip included.
#include <string>

#include "http_client_fixture.h"

namespace zovk::testing {
namespace {

using BodyLimitTest = HttpClientTest;

constexpr size_t kLimit = size_t{1} << 20;

std::unique_ptr<HttpClient> LimitedClient(size_t limit) {
  CurlHttpOptions options;
  options.max_body_bytes = limit;
  CurlHttpClientFactory factory(options);
  auto client = factory.Create();
  client->SetUseCompression(true);
  return client;
}

TEST_F(BodyLimitTest, TheDefaultIsOneGiB) { EXPECT_EQ(CurlHttpOptions{}.max_body_bytes, size_t{1} << 30); }

// A few kilobytes on the wire that decode to many times the limit.
TEST_F(BodyLimitTest, ACompressedBodyIsStoppedOnceItsDecodedSizePassesTheLimit) {
  app().SetAnswer("/bomb", {.body = std::string(8 * kLimit, '\0'), .gzip = true});
  for (const char* listener : {"http", "https"}) {
    SCOPED_TRACE(listener);
    auto client = LimitedClient(kLimit);
    std::string body;
    EXPECT_EQ(RaisedMessage([&] { client->Get(app().Url(listener, "/bomb", "localhost"), body); }),
              "The response body is larger than 1 MiB; the transfer was stopped");
    EXPECT_LE(body.size(), kLimit);
    EXPECT_LE(body.capacity(), kLimit) << "the body grew past the limit";
  }
}

TEST_F(BodyLimitTest, TheLimitItselfIsAllowed) {
  const struct {
    const char* name;
    size_t size;
    bool gzip;
    bool chunked;
    bool fits;
  } cases[] = {
      {"exactly the limit", kLimit, false, false, true},
      {"exactly the limit, gzip", kLimit, true, false, true},
      {"one byte more", kLimit + 1, false, false, false},
      {"one byte more, gzip, chunked", kLimit + 1, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sent(c.size, 'x');
    for (size_t i = 0; i < sent.size(); i += 997) sent[i] = static_cast<char>('a' + i % 26);
    app().SetAnswer("/sized", {.body = sent, .gzip = c.gzip, .chunked = c.chunked});
    auto client = LimitedClient(kLimit);
    std::string body;
    if (c.fits) {
      EXPECT_EQ(client->Get(app().Url("http", "/sized"), body), 200);
      EXPECT_TRUE(body == sent);
    } else {
      EXPECT_EQ(RaisedMessage([&] { client->Get(app().Url("http", "/sized"), body); }),
                "The response body is larger than 1 MiB; the transfer was stopped");
    }
  }
}

// What the string already holds (earlier attempts of a report) counts too.
TEST_F(BodyLimitTest, TheLimitBoundsTheWholeStringAppendedTo) {
  app().SetAnswer("/half", {.body = std::string(kLimit / 2 + 1, 'h')});
  auto client = LimitedClient(kLimit);
  std::string body;
  EXPECT_EQ(client->PostForm(app().Url("http", "/half"), {{"a", "1"}}, body), 200);
  EXPECT_EQ(RaisedMessage([&] {
              client->PostForm(app().Url("http", "/half"), {{"a", "1"}}, body);
            }),
            "The response body is larger than 1 MiB; the transfer was stopped");
  EXPECT_LE(body.size(), kLimit);
}

}  // namespace
}  // namespace zovk::testing
