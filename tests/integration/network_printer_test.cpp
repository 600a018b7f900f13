// Raw data to a network printer over real loopback sockets.
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <regex>
#include <set>
#include <string_view>
#include <utility>

#include "platform/posix_process.h"
#include "platform/posix_tcp_socket.h"
#include "printing/job_printer.h"
#include "support/fakes.h"
#include "support/job_records.h"
#include "support/sandbox.h"
#include "support/tcp_listener.h"

namespace zovk::testing {
namespace {

// A main window on fakes, except for the real POSIX sockets.
struct RealSockets {
  FakePlatform fp;
  PosixTcpSocketFactory sockets;
  JobPrinter form{fp.ui, fp.printer, fp.pictures, sockets, fp.processes, fp.run, fp.files};
  std::vector<std::string> Messages() const { return fp.ui.Texts(); }
};

// The real sockets, counting the connection attempts made through them.
class CountingSockets : public TcpSocketFactory {
 public:
  explicit CountingSockets(int send_inactivity_ms) : real_(send_inactivity_ms) {}
  std::unique_ptr<TcpSocket> Create() override { return std::make_unique<Counted>(real_.Create(), connects); }
  int connects = 0;

 private:
  class Counted : public TcpSocket {
   public:
    Counted(std::unique_ptr<TcpSocket> real, int& connects) : real_(std::move(real)), connects_(connects) {}
    int Connect(const std::string& address, int port, int timeout_ms) override {
      ++connects_;
      return real_->Connect(address, port, timeout_ms);
    }
    void Send(std::string_view data) override { real_->Send(data); }
    void Close(bool forced) override { real_->Close(forced); }

   private:
    std::unique_ptr<TcpSocket> real_;
    int& connects_;
  };
  PosixTcpSocketFactory real_;
};

// A printer that takes the start of a job into a small receive buffer and then reads nothing
// for 30 s, far past the 1 s limit the tests give the sender.
TcpListener::Reading Hanging() {
  return {.stop_after_bytes = 128 << 10, .stall_ms = 30000, .receive_buffer = 4096};
}

TEST(PosixTcpSocket, ConnectsSendsAndClosesWithoutReset) {
  TcpListener printer;
  PosixTcpSocketFactory factory;
  auto socket = factory.Create();
  ASSERT_EQ(socket->Connect("127.0.0.1", printer.Port(), 1500), 0);
  socket->Send(
      std::string("\x1b"
                  "E\x00\xff",
                  4));
  socket->Close(true);
  const auto conns = printer.WaitForConnections(1);
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_EQ(conns[0].bytes, std::string("\x1b"
                                        "E\x00\xff",
                                        4));
  EXPECT_FALSE(conns[0].ended_by_reset);
}

TEST(PosixTcpSocket, HostNameIsResolved) {
  TcpListener printer;
  PosixTcpSocketFactory factory;
  auto socket = factory.Create();
  ASSERT_EQ(socket->Connect("localhost", printer.Port(), 1500), 0);
  socket->Send("x");
  socket->Close(true);
  EXPECT_EQ(printer.WaitForConnections(1)[0].bytes, "x");
}

TEST(PosixTcpSocket, ErrorCodes) {
  PosixTcpSocketFactory factory;
  EXPECT_EQ(factory.Create()->Connect("127.0.0.1", TcpListener::ClosedPort(), 1500), ECONNREFUSED);
  try {
    factory.Create()->Connect("127.0.0.1", 70000, 1500);
    FAIL() << "no SocketError";
  } catch (const SocketError& e) {
    EXPECT_EQ(e.code(), EINVAL);
    EXPECT_STREQ(e.what(), "Invalid port number 70000");
  }
}

TEST(PosixTcpSocket, UnansweredConnectTimesOut) {
  StalledPort stalled;
  PosixTcpSocketFactory factory;
  EXPECT_EQ(factory.Create()->Connect("127.0.0.1", stalled.Port(), 1500), ETIMEDOUT);
}

// The close must not throw away what the kernel still holds for a slow printer.
TEST(PosixTcpSocket, LargeJobReachesASlowPrinterWhole) {
  TcpListener printer(/*first_read_delay_ms=*/400);
  std::string data(16 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 % 251);
  PosixTcpSocketFactory factory;
  auto socket = factory.Create();
  ASSERT_EQ(socket->Connect("127.0.0.1", printer.Port(), 1500), 0);
  socket->Send(data);
  socket->Close(true);
  const auto conns = printer.WaitForConnections(1, 30000);
  EXPECT_FALSE(conns[0].ended_by_reset);
  EXPECT_EQ(conns[0].bytes.size(), data.size());
  EXPECT_TRUE(conns[0].bytes == data);
}

TEST(NetworkPrinter, EveryCopyOnAConnectionOfItsOwn) {
  TcpListener printer;
  RealSockets s;
  s.form.ProcessClientPrintJob(
      JobRecordBytes("PCC=3|\x1b%-12345X@PJL JOB\r\n", 4, "|127.0.0.1|" + std::to_string(printer.Port())));
  const auto conns = printer.WaitForConnections(3);
  ASSERT_EQ(conns.size(), 3u);
  for (const auto& c : conns) {
    EXPECT_EQ(c.bytes, "\x1b%-12345X@PJL JOB\r\n");
    EXPECT_FALSE(c.ended_by_reset);
  }
  EXPECT_TRUE(s.fp.ui.messages.empty());
  EXPECT_FALSE(s.fp.run.Terminating());
}

// A refused port ends the record at its first copy: one message, one connection attempt.
TEST(NetworkPrinter, ARefusedPortEndsTheRecordWithOneMessage) {
  FakePlatform fp;
  CountingSockets sockets(PosixTcpSocketFactory::kSendInactivityMs);
  JobPrinter form{fp.ui, fp.printer, fp.pictures, sockets, fp.processes, fp.run, fp.files};
  const int port = TcpListener::ClosedPort();
  form.ProcessClientPrintJob(JobRecordBytes("PCC=5|data", 4, "127.0.0.1||" + std::to_string(port)));
  EXPECT_EQ(fp.ui.Texts(), std::vector<std::string>{"Could not connect to \"127.0.0.1\". Connection Error: "
                                                    "111\r\nCopies sent: 0 of 5"});
  EXPECT_EQ(fp.ui.messages[0].caption, "Quillora Error");
  EXPECT_EQ(sockets.connects, 1);
  EXPECT_TRUE(fp.run.Terminating());
}

TEST(NetworkPrinter, PortOutsideTheTcpRange) {
  RealSockets s;
  EXPECT_FALSE(s.form.PrintToNetworkPrinter("127.0.0.1", 70000, "data"));
  EXPECT_EQ(s.Messages(),
            std::vector<std::string>{
                "Could not connect to \"127.0.0.1\".\r\nError: 22 - Invalid port number 70000"});
}

// Name resolution failing must send nothing: the case runs again in a network namespace that
// has nothing but loopback, so no query can leave the machine.
TEST(NetworkPrinter, UnresolvableNameInANamespaceWithOnlyLoopback) {
  if (std::getenv("ZOVK_IN_NETNS") == nullptr) {
    if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0) {
      if (RunningUnderCi()) FAIL() << "needs root and unshare (CI=true)";
      GTEST_SKIP() << "needs root and unshare to make a network namespace";
    }
    ::setenv("ZOVK_IN_NETNS", "1", 1);
    PosixProcessRunner runner;
    const int rc = runner.Run({"unshare", "-n", "--", "/bin/sh", "-c",
                               "ip link set lo up && exec \"$0\" \"$@\"", TestProgramPath(),
                               "--gtest_filter=NetworkPrinter.UnresolvableNameInANamespaceWithOnlyLoopback"});
    ::unsetenv("ZOVK_IN_NETNS");
    EXPECT_EQ(rc, 0) << "the run inside the namespace failed (its output is above)";
    return;
  }

  // Inside the namespace: prove it has only loopback.
  ifaddrs* list = nullptr;
  ASSERT_EQ(::getifaddrs(&list), 0);
  std::set<std::string> names;
  for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) names.insert(a->ifa_name);
  ::freeifaddrs(list);
  ASSERT_EQ(names, std::set<std::string>{"lo"});

  RealSockets s;
  EXPECT_FALSE(s.form.PrintToNetworkPrinter("printer.zovk-test.invalid", 9100, "PCC=2|data"));
  ASSERT_EQ(s.fp.ui.messages.size(), 1u);
  const std::regex form(
      "Could not connect to \"printer\\.zovk-test\\.invalid\"\\.\r\nError: (-?[0-9]+) - (.+)\r\nCopies sent: "
      "0 of 2");
  std::smatch m;
  const std::string text = s.fp.ui.messages[0].text;
  ASSERT_TRUE(std::regex_match(text, m, form)) << text;
  const int code = std::stoi(m[1]);
  EXPECT_TRUE(code == EAI_NONAME || code == EAI_AGAIN) << code;
  EXPECT_EQ(m[2], ::gai_strerror(code));
  std::cout << "resolver answer: " << text.substr(text.find("Error: ")) << "\n";
}

// A printer that accepts, takes the start of the job (or nothing) and then hangs: the send ends
// after the inactivity limit, whether the rest of the job still fits the kernel's send buffer
// (the send must not count it as delivered) or not. The printer reads again after 30 s: a send
// that waited for it would succeed and the test fail.
TEST(PosixTcpSocket, APrinterThatStopsReadingEndsTheSendAfterTheInactivityLimit) {
  const struct {
    const char* name;
    TcpListener::Reading reading;
    size_t size;
    size_t min_acknowledged;  // what the printer read and holds in its buffer, not what the
    size_t max_acknowledged;  // sender's kernel took
  } cases[] = {
      {"stops after 128 KiB, job fits the send buffer", Hanging(), 2 << 20, 128 << 10, 1 << 20},
      {"stops after 128 KiB, job larger than the send buffer", Hanging(), 16 << 20, 128 << 10, 1 << 20},
      {"never reads, system's receive buffer", {.first_read_delay_ms = 30000}, 64 << 20, 0, 63 << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TcpListener printer(c.reading);
    PosixTcpSocketFactory factory(/*send_inactivity_ms=*/1000);
    auto socket = factory.Create();
    ASSERT_EQ(socket->Connect("127.0.0.1", printer.Port(), 1500), 0);
    const std::string data(c.size, 'j');
    try {
      socket->Send(data);
      ADD_FAILURE() << "the send to a printer that stopped reading returned";
    } catch (const SocketError& e) {
      EXPECT_EQ(e.code(), ETIMEDOUT);
      std::smatch m;
      const std::string text = e.what();
      ASSERT_TRUE(std::regex_match(text, m,
                                   std::regex("The printer took no data for 1 s; sending stopped after "
                                              "([0-9]+) of " +
                                              std::to_string(c.size) + " bytes")))
          << text;
      const size_t acknowledged = std::stoul(m[1]);
      EXPECT_GE(acknowledged, c.min_acknowledged);
      EXPECT_LT(acknowledged, c.max_acknowledged);
    }
    socket->Close(true);
  }
}

// The limit is on each stall, not on the whole send: a printer that keeps reading slowly gets
// every byte, long after the limit has passed.
TEST(PosixTcpSocket, APrinterThatKeepsReadingSlowlyGetsEveryByte) {
  TcpListener printer(/*first_read_delay_ms=*/0, /*read_pause_ms=*/20);
  PosixTcpSocketFactory factory(/*send_inactivity_ms=*/1500);
  std::string data(8 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 % 251);
  auto socket = factory.Create();
  ASSERT_EQ(socket->Connect("127.0.0.1", printer.Port(), 1500), 0);
  socket->Send(data);
  socket->Close(true);
  const auto conns = printer.WaitForConnections(1, 120000);
  EXPECT_FALSE(conns[0].ended_by_reset);
  EXPECT_EQ(conns[0].bytes.size(), data.size());
  EXPECT_TRUE(conns[0].bytes == data);
}

// The user sees the send's reason once, with how many copies went out; the record ends there.
TEST(NetworkPrinter, APrinterThatStopsReadingEndsTheRecordWithOneMessage) {
  TcpListener printer(Hanging());
  FakePlatform fp;
  CountingSockets sockets(/*send_inactivity_ms=*/1000);
  JobPrinter form{fp.ui, fp.printer, fp.pictures, sockets, fp.processes, fp.run, fp.files};
  EXPECT_FALSE(form.PrintToNetworkPrinter("127.0.0.1", printer.Port(), "PCC=3|" + std::string(8 << 20, 'j')));
  ASSERT_EQ(fp.ui.messages.size(), 1u);
  EXPECT_TRUE(std::regex_match(fp.ui.messages[0].text,
                               std::regex("Could not connect to \"127\\.0\\.0\\.1\"\\.\r\nError: 110 - "
                                          "The printer took no data for 1 s; sending stopped "
                                          "after [0-9]+ of 8388608 bytes\r\nCopies sent: 0 of 3")))
      << fp.ui.messages[0].text;
  EXPECT_EQ(sockets.connects, 1);
}

}  // namespace
}  // namespace zovk::testing
