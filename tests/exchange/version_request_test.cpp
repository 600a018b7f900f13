/*
 * Checks SendInstalledVersion and Ping, which both append "&zovkVer=" and the version to the URL
 * as it stands and send one GET. A 2xx status shows nothing. Any other status shows an error
 * report of the status, headers and body while the client is still held. When all six ladder
 * attempts raise, a message names the URL without the version suffix. A client that cannot be
 * created throws past both calls, with no window.
 */
#include <gtest/gtest.h>

#include "exchange/error_report.h"
#include "exchange/request_fixture.h"

namespace zovk {
namespace {

using testing::FakeHttp;

class VersionRequestTest : public testing::RequestTest {};

TEST_F(VersionRequestTest, VersionAppendedToTheUrlAsItStands) {
  const struct {
    std::string url;
    std::string sent;
  } cases[] = {
      {"http://h/v?id=1", "http://h/v?id=1&zovkVer=4.0.18.601"},
      {"http://h/v", "http://h/v&zovkVer=4.0.18.601"},
      {"https://h/zovkping?a=b c", "https://h/zovkping?a=b c&zovkVer=4.0.18.601"},
  };
  // Both entry points must behave the same for every case.
  for (const bool ping : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.url);
      testing::FakePlatform fake;
      testing::RecordingExchange requests = Requests(fake);
      ping ? requests.Ping(c.url) : requests.SendInstalledVersion(c.url);
      ASSERT_EQ(fake.http.calls.size(), 1u);
      EXPECT_EQ(fake.http.calls[0].method, "GET");
      EXPECT_EQ(fake.http.calls[0].url, c.sent);
      // With no answer queued the fake answers 200, so no window opens.
      EXPECT_TRUE(fake.ui.events.empty());
      EXPECT_TRUE(requests.Closed());
      EXPECT_EQ(fake.http.clients_destroyed, 1);
    }
  }
}

TEST_F(VersionRequestTest, StatusJudgement) {
  const std::string url = "http://h/v?id=1";
  for (const bool ping : {false, true}) {
    // Only 200 to 299 succeed; 1xx and 3xx answers are reported like 404 and 500.
    for (const int status : {100, 199, 200, 250, 299, 300, 399, 404, 500}) {
      SCOPED_TRACE(std::to_string(status) + (ping ? " ping" : " version"));
      testing::FakePlatform fake;
      testing::RecordingExchange requests = Requests(fake);
      bool closed_at_report = true;
      // Notes whether the request was already closed when the report window opened.
      fake.ui.on_window = [&] { closed_at_report = requests.Closed(); };
      fake.http.answers.push_back({status, "body text", {"Server: t"}, std::nullopt});
      ping ? requests.Ping(url) : requests.SendInstalledVersion(url);
      if (status >= 200 && status <= 299) {
        EXPECT_TRUE(fake.ui.events.empty());
      } else {
        ASSERT_EQ(fake.ui.reports.size(), 1u);
        EXPECT_EQ(fake.ui.reports[0],
                  ComposeErrorReport("Quillora Error: Failed to send ZOVK Version to the URL " + url +
                                         " (Status Code: " + std::to_string(status) + ").",
                                     {"Server: t"}, "body text"));
        // The report is shown before the client is released.
        EXPECT_FALSE(closed_at_report);
        EXPECT_TRUE(fake.ui.messages.empty());
      }
      EXPECT_TRUE(requests.Closed());
    }
  }
}

TEST_F(VersionRequestTest, UnreachableAfterSixAttempts) {
  AllAttemptsRaise();
  requests_.SendInstalledVersion("http://h/v");
  std::vector<unsigned> versions;
  for (const auto& call : fake_.http.calls) versions.push_back(call.versions);
  EXPECT_EQ(versions, (std::vector<unsigned>{kTls10To12, kTls12, kTls1, kTls11, kSsl3, kSsl2}));
  // Every attempt resends the same URL with the suffix, while the message shows the URL as given.
  EXPECT_EQ(Urls(), std::vector<std::string>(6, "http://h/v&zovkVer=4.0.18.601"));
  ASSERT_EQ(fake_.ui.messages.size(), 1u);
  EXPECT_EQ(fake_.ui.messages[0].caption, "Quillora Error");
  EXPECT_EQ(fake_.ui.messages[0].text, "Could not connect to the URL 'http://h/v'.");
  // The unreachable message appears while the client is still alive.
  EXPECT_EQ(live_clients_at_window_, std::vector<int>{1});
  EXPECT_TRUE(requests_.Closed());
  EXPECT_EQ(fake_.http.clients_destroyed, 1);
}

TEST_F(VersionRequestTest, SecondAttemptAnswers404) {
  // A first attempt that raises followed by a 404 gives a status report, not the unreachable
  // message.
  fake_.http.answers = {Raises("down"), {404, "not here", {}, std::nullopt}};
  requests_.Ping("https://h/zovkping");
  EXPECT_EQ(fake_.http.calls.size(), 2u);
  ASSERT_EQ(fake_.ui.reports.size(), 1u);
  EXPECT_TRUE(fake_.ui.reports[0].starts_with(
      "Quillora Error: Failed to send ZOVK Version to the URL https://h/zovkping (Status Code: 404).\r\n"));
}

TEST_F(VersionRequestTest, GeneralFailureAfterRelease) {
  fake_.http.answers.push_back({302, "", {}, std::nullopt});
  // The report window throws, so a general failure message carrying the thrown text follows.
  fake_.ui.throw_on_report = "cannot open display";
  requests_.SendInstalledVersion("http://h/v");
  ASSERT_EQ(fake_.ui.messages.size(), 1u);
  EXPECT_EQ(fake_.ui.messages[0].text,
            "Connection to URL 'http://h/v' failed.\r\nError Description: cannot open display");
  // The report opens with the client held, and the fallback message opens only after the client is
  // released.
  EXPECT_EQ(live_clients_at_window_, (std::vector<int>{1, 0}));  // report, then message after the release
  EXPECT_TRUE(requests_.Closed());
}

TEST_F(VersionRequestTest, SetUpFailurePassesThrough) {
  fake_.http.fail_create = "no client";
  EXPECT_THROW(requests_.SendInstalledVersion("http://h/v"), std::runtime_error);
  EXPECT_THROW(requests_.Ping("http://h/zovkping"), std::runtime_error);
  EXPECT_TRUE(fake_.ui.events.empty());
  // When setup fails, the exchange is never marked closed.
  EXPECT_FALSE(requests_.Closed());
}

}  // namespace
}  // namespace zovk
