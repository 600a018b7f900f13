#pragma once

// A local TCP "network printer" for integration tests: accepts on 127.0.0.1 (a free port) and
// records each connection's bytes and how it ended.
//
//   TcpListener printer;                          // or TcpListener printer(300): read 300 ms late
//   TcpListener stuck({.stop_after_bytes = 128 << 10, .stall_ms = 30000, .receive_buffer = 4096});
//   ... send to 127.0.0.1:printer.Port() ...
//   auto conns = printer.WaitForConnections(3);   // the first three connections, once ended
//   conns[0].bytes, conns[0].ended_by_reset

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/sandbox.h"

namespace zovk::testing {

class TcpListener {
 public:
  struct Connection {
    std::string bytes;
    bool ended = false;           // the peer closed (EOF) or reset the connection
    bool ended_by_reset = false;  // ECONNRESET instead of an orderly EOF
  };

  struct Reading {
    // Every connection waits that long before its first read, like a slow printer, so that data
    // queues up on the sender's side; a long one stands for a printer that never reads.
    int first_read_delay_ms = 0;
    // Wait that long again after every read (of at most 64 KiB), like a printer that keeps
    // reading slowly.
    int read_pause_ms = 0;
    // Once a connection has read that many bytes it reads nothing for `stall_ms`, like a printer
    // that takes the start of a job and then hangs.
    size_t stop_after_bytes = SIZE_MAX;
    int stall_ms = 0;
    // SO_RCVBUF of the accepted connections (0: the system's), so that little of a job is
    // acknowledged beyond what was read.
    int receive_buffer = 0;
  };

  explicit TcpListener(int first_read_delay_ms = 0, int read_pause_ms = 0)
      : TcpListener(Reading{first_read_delay_ms, read_pause_ms}) {}
  explicit TcpListener(const Reading& reading);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  int Port() const { return port_; }

  // Waits until at least `count` connections have ended; returns all seen so far, in the order
  // they were accepted. Raises std::runtime_error on time-out.
  std::vector<Connection> WaitForConnections(size_t count, int timeout_ms = kPatienceMs);
  std::vector<Connection> Connections();

  // A loopback port with nothing listening on it.
  static int ClosedPort();

 private:
  void Loop();

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  Reading reading_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Connection> conns_;
  std::thread thread_;
};

// A loopback port whose accept queue is full, so that a further connect is never answered and
// runs into its time-out.
class StalledPort {
 public:
  StalledPort();
  ~StalledPort();
  StalledPort(const StalledPort&) = delete;
  StalledPort& operator=(const StalledPort&) = delete;
  int Port() const { return port_; }

 private:
  int listen_fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

}  // namespace zovk::testing
