/*
 * Tests ProcessPrintJob, which downloads a job container from a URL, parses it and prints each
 * record, using the fake HTTP and UI objects of the request fixture. A 2xx answer whose body
 * parses is printed only after the HTTP client is released. Any other answer opens the error
 * report while the client is still alive. Connection failures are retried up to six times, then
 * one message shows the first reason. Failures in client set-up or in printing propagate without
 * the exchange being closed.
 */
#include <gtest/gtest.h>

#include "exchange/error_report.h"
#include "exchange/request_fixture.h"
#include "support/job_records.h"

namespace zovk {
namespace {

using testing::FakeHttp;
using testing::JobGroup;
using testing::LeInt32;
using testing::SingleJob;

// The escaped space stays as written, so every message quotes the URL unchanged.
const std::string kUrl = "https://jobs.example.com/print?id=7%20x";

// First line of the report for a refused answer, holding the HTTP status code received.
std::string InvalidLine(int status) {
  return "Quillora Error: The URL " + kUrl + " is not valid (Status Code: " + std::to_string(status) +
         "). The print job process was cancelled.";
}

class ProcessPrintJobTest : public testing::RequestTest {};

TEST_F(ProcessPrintJobTest, SingleJobPrintsAfterTheClientIsReleased) {
  // The bytes after the 5-byte rest are not part of the record. live_clients_at_print holds the
  // count of open clients when each record printed, and here it is zero.
  fake_.http.answers.push_back({200, SingleJob(3, 5, "abc\x01P") + "extra bytes", {}, std::nullopt});
  requests_.ProcessPrintJob(kUrl);

  EXPECT_EQ(Urls(), std::vector<std::string>{kUrl});
  EXPECT_EQ(requests_.records, std::vector<std::string>{LeInt32(3) + "abc\x01P"});
  EXPECT_EQ(live_clients_at_print, std::vector<int>{0});
  EXPECT_EQ(fake_.http.clients_closed, 1);
  EXPECT_TRUE(fake_.ui.messages.empty());
  EXPECT_TRUE(fake_.ui.reports.empty());
  EXPECT_TRUE(requests_.Closed());
}

TEST_F(ProcessPrintJobTest, GroupRecordsInOrder) {
  const std::string data = std::string(10, 'a') + std::string(15, 'b') + std::string(15, 'c');
  // Status 299 still counts as success. The refused cases show that 199 and 300 fall outside the
  // accepted range.
  fake_.http.answers.push_back({299, JobGroup({10, 25, 40}, data + "ignored"), {}, std::nullopt});
  requests_.ProcessPrintJob(kUrl);

  EXPECT_EQ(requests_.records,
            (std::vector<std::string>{std::string(10, 'a'), std::string(15, 'b'), std::string(15, 'c')}));
  EXPECT_EQ(live_clients_at_print, (std::vector<int>{0, 0, 0}));
  ASSERT_EQ(requests_.views.size(), 3u);
  // Views into one body, not copies.
  EXPECT_EQ(requests_.views[1].data(), requests_.views[0].data() + 10);
  EXPECT_EQ(requests_.views[2].data(), requests_.views[1].data() + 15);
  EXPECT_TRUE(requests_.Closed());
}

TEST_F(ProcessPrintJobTest, GroupWithoutJobsPrintsNothingAndCloses) {
  // A group with count 0 is a valid container: nothing prints, no window opens, and the exchange
  // still closes.
  fake_.http.answers.push_back({200, JobGroup({}, "abc", 0), {}, std::nullopt});
  requests_.ProcessPrintJob(kUrl);
  EXPECT_TRUE(requests_.records.empty());
  EXPECT_TRUE(fake_.ui.events.empty());
  EXPECT_TRUE(requests_.Closed());
}

// A non-2xx status refuses even a valid container, and a 2xx body that fails to parse is refused
// too. Each report carries the full body and the received headers.
TEST_F(ProcessPrintJobTest, RefusedAnswersOpenTheErrorReport) {
  const std::string container = SingleJob(1, 1, "x");
  const struct {
    const char* name;
    int status;
    std::string body;
  } cases[] = {
      {"404 carrying a container", 404, container},
      {"199", 199, container},
      {"300", 300, container},
      {"empty body", 200, ""},
      {"only c", 200, "c"},
      {"c and no marker", 200, "cpx" + std::string(20, 'x')},
      {"group marker, too short", 200, std::string("cpjg\x02", 5) + LeInt32(0) + "xy"},
      {"single job: B past the end", 200, SingleJob(1, 100, "short")},
      {"single job: B negative", 200, SingleJob(1, -4, "abcd")},
      {"group: table past the end", 200, JobGroup({4}, "", 1000)},
      {"group: decreasing ends", 200, JobGroup({4, 2}, "abcd")},
      {"group: end past the end", 201, JobGroup({2, 9}, "abcd")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake for each case keeps the client counters and UI lists from adding up across
    // cases.
    testing::FakePlatform fake;
    testing::RecordingExchange requests = Requests(fake);
    std::vector<int> live;
    // Records how many clients are alive at the moment a window opens.
    fake.ui.on_window = [&] { live.push_back(fake.http.clients_created - fake.http.clients_destroyed); };
    const std::vector<std::string> headers{"Content-Type: application/octet-stream", "X:1"};
    fake.http.answers.push_back({c.status, c.body, headers, std::nullopt});

    requests.ProcessPrintJob(kUrl);

    EXPECT_TRUE(requests.records.empty());
    EXPECT_TRUE(fake.ui.messages.empty());
    ASSERT_EQ(fake.ui.reports.size(), 1u);
    EXPECT_EQ(fake.ui.reports[0], ComposeErrorReport(InvalidLine(c.status), headers, c.body));
    EXPECT_EQ(live, std::vector<int>{1});  // the report reads the client's headers
    EXPECT_EQ(fake.http.clients_destroyed, 1);
    EXPECT_TRUE(requests.Closed());
  }
}

TEST_F(ProcessPrintJobTest, UnreachableAfterSixAttempts) {
  // Every attempt raises, so all six requests of the ladder run out. One error message follows,
  // and its description is the first reason raised.
  AllAttemptsRaise();
  requests_.ProcessPrintJob(kUrl);

  EXPECT_EQ(fake_.http.calls.size(), 6u);
  EXPECT_EQ(Urls(), std::vector<std::string>(6, kUrl));
  ASSERT_EQ(fake_.ui.messages.size(), 1u);
  EXPECT_EQ(fake_.ui.messages[0].caption, "Quillora Error");
  EXPECT_EQ(fake_.ui.messages[0].kind, MessageKind::kError);
  EXPECT_EQ(fake_.ui.messages[0].text, "Unable to connect to '" + kUrl +
                                           "'. The print job process was cancelled.\r\n"
                                           "Error Description: failure 1");
  EXPECT_TRUE(requests_.records.empty());
  EXPECT_EQ(fake_.http.clients_destroyed, 1);
  EXPECT_TRUE(requests_.Closed());
}

TEST_F(ProcessPrintJobTest, ConnectionMessageCarriesTheFirstReason) {
  // Six differing reasons are raised; the message keeps the first, not the last or the most
  // frequent one.
  fake_.http.answers.push_back(Raises("SSL certificate problem: self-signed certificate"));
  for (int k = 0; k < 3; ++k) fake_.http.answers.push_back(Raises("tlsv1 alert protocol version"));
  for (int k = 0; k < 2; ++k) fake_.http.answers.push_back(Raises("SSL 2.0 cannot be offered"));
  requests_.ProcessPrintJob(kUrl);
  EXPECT_EQ(fake_.http.calls.size(), 6u);
  ASSERT_EQ(fake_.ui.messages.size(), 1u);
  EXPECT_EQ(fake_.ui.messages[0].text,
            "Unable to connect to '" + kUrl +
                "'. The print job process was cancelled.\r\n"
                "Error Description: SSL certificate problem: self-signed certificate");
}

TEST_F(ProcessPrintJobTest, LaterLadderStepSucceeds) {
  // Three failures come before a success, so the fourth call is the fourth ladder step, which
  // offers kTls11, and the job prints once.
  for (int k = 0; k < 3; ++k) fake_.http.answers.push_back(Raises("down"));
  fake_.http.answers.push_back({200, SingleJob(1, 1, "x"), {}, std::nullopt});
  requests_.ProcessPrintJob(kUrl);
  EXPECT_EQ(fake_.http.calls.size(), 4u);
  EXPECT_EQ(fake_.http.calls.at(3).versions, kTls11);
  EXPECT_EQ(requests_.records, std::vector<std::string>{LeInt32(1) + "x"});
  EXPECT_TRUE(fake_.ui.events == std::vector<std::string>{"print"});
  EXPECT_TRUE(requests_.Closed());
}

TEST_F(ProcessPrintJobTest, AnswerThatBrokeOffIsNotPartOfTheContainer) {
  const std::string container = JobGroup({3, 6}, "aaabbb");
  // This answer breaks off after 14 bytes with an error, so it counts as a failed attempt. The
  // second, whole answer is the one parsed; the cut body is never treated as a container.
  fake_.http.answers.push_back({200, container.substr(0, 14), {}, "connection reset"});
  fake_.http.answers.push_back({200, container, {}, std::nullopt});
  requests_.ProcessPrintJob(kUrl);
  EXPECT_EQ(requests_.records, (std::vector<std::string>{"aaa", "bbb"}));
  EXPECT_TRUE(fake_.ui.messages.empty());
}

TEST_F(ProcessPrintJobTest, PrintingFailurePassesThrough) {
  const std::string data = "aaabbbccc";
  fake_.http.answers.push_back({200, JobGroup({3, 6, 9}, data), {}, std::nullopt});
  // Printing throws at record index 2, so two records were printed and the exception leaves
  // ProcessPrintJob. The client is still destroyed, but Close is never reached.
  requests_.fail_at_record = 2;
  EXPECT_THROW(requests_.ProcessPrintJob(kUrl), std::runtime_error);
  EXPECT_EQ(requests_.records, (std::vector<std::string>{"aaa", "bbb"}));
  EXPECT_TRUE(fake_.ui.messages.empty());
  EXPECT_FALSE(requests_.Closed());
  EXPECT_EQ(fake_.http.clients_destroyed, 1);
}

TEST_F(ProcessPrintJobTest, SetUpFailurePassesThrough) {
  // A client that cannot be created throws out of ProcessPrintJob, with no window opened and no
  // Close.
  fake_.http.fail_create = "no client";
  EXPECT_THROW(requests_.ProcessPrintJob(kUrl), std::runtime_error);
  EXPECT_TRUE(fake_.ui.events.empty());
  EXPECT_FALSE(requests_.Closed());
}

TEST_F(ProcessPrintJobTest, GeneralFailures) {
  // General failures share one message: the URL is not valid, followed by the exception text as
  // the description.
  const std::string prefix = "The URL '" + kUrl + "' is not valid. The print job process was cancelled.\r\n";
  {
    SCOPED_TRACE("the error report fails");
    testing::FakePlatform fake;
    testing::RecordingExchange requests = Requests(fake);
    fake.http.answers.push_back({500, "oops", {}, std::nullopt});
    // Status 500 asks for a report, the report throws, and its text becomes the description.
    fake.ui.throw_on_report = "no display";
    requests.ProcessPrintJob(kUrl);
    ASSERT_EQ(fake.ui.messages.size(), 1u);
    EXPECT_EQ(fake.ui.messages[0].text, prefix + "Error Description: no display");
    EXPECT_TRUE(requests.Closed());
  }
  {
    SCOPED_TRACE("proxy port that is no integer");
    // A proxy port that is not an integer fails before any request is sent, and the client is
    // already released when the message opens.
    WriteSettings(R"(<?xml version="1.0"?><CONFIG ProxyHost="127.0.0.1" ProxyPort="80a"/>)");
    testing::FakePlatform fake;
    testing::RecordingExchange requests = Requests(fake);
    std::vector<int> live;
    fake.ui.on_window = [&] { live.push_back(fake.http.clients_created - fake.http.clients_destroyed); };
    requests.ProcessPrintJob(kUrl);
    EXPECT_TRUE(fake.http.calls.empty());
    ASSERT_EQ(fake.ui.messages.size(), 1u);
    EXPECT_EQ(fake.ui.messages[0].text, prefix + "Error Description: \"80a\" is an invalid integer");
    EXPECT_EQ(live, std::vector<int>{0});  // released before the message
    EXPECT_TRUE(requests.Closed());
  }
  {
    SCOPED_TRACE("settings file cut short");
    // A truncated settings file fails while it is read. The text after the prefix comes from the
    // XML reader, so only the prefix is checked.
    WriteSettings(R"(<?xml version="1.0"?><CONFIG ProxyHost=)");
    testing::FakePlatform fake;
    testing::RecordingExchange requests = Requests(fake);
    requests.ProcessPrintJob(kUrl);
    EXPECT_TRUE(fake.http.calls.empty());
    ASSERT_EQ(fake.ui.messages.size(), 1u);
    EXPECT_TRUE(fake.ui.messages[0].text.starts_with(prefix + "Error Description: "))
        << fake.ui.messages[0].text;
    EXPECT_TRUE(requests.Closed());
  }
}

TEST_F(ProcessPrintJobTest, StoredProxyReachesTheClient) {
  // Each proxy setting from the file reaches the client on the first call, with ProxyAuth BASIC
  // mapped to ProxyAuth::kBasic.
  WriteSettings(
      R"(<?xml version="1.0"?><CONFIG ProxyHost="proxy.lan" ProxyPort="8080" ProxyUser="u" ProxyPass="p" ProxyAuth="BASIC"/>)");
  fake_.http.answers.push_back({200, JobGroup({}, "abc", 0), {}, std::nullopt});
  requests_.ProcessPrintJob(kUrl);
  const auto& call = fake_.http.calls.at(0);
  EXPECT_EQ(call.proxy_host, "proxy.lan");
  EXPECT_EQ(call.proxy_port, 8080);
  EXPECT_EQ(call.proxy_user, "u");
  EXPECT_EQ(call.proxy_password, "p");
  EXPECT_EQ(call.proxy_auth, ProxyAuth::kBasic);
}

TEST_F(ProcessPrintJobTest, ReportAfterTheMainWindowWasClosedEndsAtOnce) {
  // With the main window already closed, the report window is recorded as closed at once instead
  // of waiting.
  requests_.Close();
  fake_.http.answers.push_back({404, "", {}, std::nullopt});
  requests_.ProcessPrintJob(kUrl);
  EXPECT_EQ(fake_.ui.events, std::vector<std::string>{"report(closed at once)"});
}

}  // namespace
}  // namespace zovk
