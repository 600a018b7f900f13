// A redirect to another host sends that host's name as the TLS server name, by the rule the
// request set-up uses: real frame, real libcurl, the recording web application.
#include <string>

#include "exchange/request_frame.h"
#include "http_client_fixture.h"

namespace zovk::testing {
namespace {

using RedirectServerName = HttpClientTest;

TEST_F(RedirectServerName, EachConnectionNamesTheHostItContacts) {
  const std::string port = std::to_string(app().Port("https"));
  const struct {
    const char* name;
    std::string first, second;
    std::optional<std::string> first_sni, second_sni;
  } cases[] = {
      {"name to another name", "https://zovk.test:" + port + "/from", "https://localhost:" + port + "/to",
       "zovk.test", "localhost"},
      {"name to an IPv4 literal", "https://zovk.test:" + port + "/from", "https://127.0.0.1:" + port + "/to",
       "zovk.test", std::nullopt},
      {"IPv4 literal to a name", "https://127.0.0.1:" + port + "/from", "https://zovk.test:" + port + "/to",
       std::nullopt, "zovk.test"},
      {"plain http to https", app().Url("http", "/from"), "https://localhost:" + port + "/to", std::nullopt,
       "localhost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app().Reset();
    app().SetAnswer("/from", {.status = 302, .location = c.second});
    app().SetAnswer("/to", {.body = "arrived"});
    NewClient();  // the factory with zovk.test resolved to 127.0.0.1
    RequestFrame frame(*factory_, c.first, 5000);
    const int status =
        frame.RunAttempts([&](HttpClient& client, std::string& body) { return client.Get(c.first, body); });
    ASSERT_EQ(status, 200) << frame.FirstFailure();
    EXPECT_EQ(frame.Body(), "arrived");
    const auto requests = app().Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].sni, c.first_sni);
    EXPECT_EQ(requests[1].sni, c.second_sni);
  }
}

}  // namespace
}  // namespace zovk::testing
