/*
 * Provides loopback TCP servers for tests. TcpListener accepts connections and reads them on a
 * background thread with configurable delays and a one-time stall, recording each connection's
 * bytes and how it ended. StalledPort leaves a port whose accept queue is full, and ClosedPort
 * returns a port that nobody listens on. The reader thread and the test thread share conns_ under
 * mu_, and cv_ signals each connection's end to WaitForConnections. The destructor wakes the
 * thread through a pipe, joins it, and then closes the descriptors.
 */
#include "support/tcp_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>

namespace zovk::testing {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  // errno is read when the message is built, so no other system call may run between the failure
  // and Fail.
  throw std::runtime_error("tcp listener: " + what + ": " + std::strerror(errno));
}

// A socket bound to 127.0.0.1 on a free port, listening with `backlog`; a `receive_buffer` is set
// before listen() so that the connections it accepts start with it and offer a small window.
int ListenOnLoopback(int backlog, int& port, int receive_buffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("socket");
  if (receive_buffer > 0 &&
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer) != 0) {
    Fail("SO_RCVBUF");
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname then reads
  // back.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    // close may change errno, so errno is saved and restored for Fail's message.
    const int err = errno;
    ::close(fd);
    errno = err;
    Fail("bind/listen");
  }
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

TcpListener::TcpListener(const Reading& reading) : reading_(reading) {
  listen_fd_ = ListenOnLoopback(16, port_, reading_.receive_buffer);
  if (::pipe2(wake_, O_CLOEXEC) != 0) Fail("pipe");
  // The thread starts last, once the listening socket and the pipe that Loop polls both exist.
  thread_ = std::thread([this] { Loop(); });
}

TcpListener::~TcpListener() {
  const char x = 'x';
  (void)!::write(wake_[1], &x, 1);
  thread_.join();
  ::close(listen_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void TcpListener::Loop() {
  std::map<int, size_t> open;  // fd -> index in conns_
  std::map<int, std::chrono::steady_clock::time_point> read_from;
  char buf[65536];
  for (;;) {
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    const auto now = std::chrono::steady_clock::now();
    // timeout stays -1 (wait forever) unless a connection is paused. It then becomes the shortest
    // remaining pause, so pauses ending in 40 ms and 15 ms give 15 and poll wakes when the first
    // may be read again.
    int timeout = -1;
    for (const auto& [fd, idx] : open) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(read_from[fd] - now).count();
      if (wait > 0) {
        timeout = timeout < 0 ? static_cast<int>(wait) : std::min(timeout, static_cast<int>(wait));
      } else {
        // A connection is polled only after its pause has passed. Meanwhile its data stays in the
        // receive buffer, which narrows the sender's window.
        fds.push_back({fd, POLLIN, 0});
      }
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int c = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        std::lock_guard<std::mutex> lock(mu_);
        conns_.push_back({});
        open[c] = conns_.size() - 1;
        // Each new connection waits first_read_delay_ms before its first read.
        read_from[c] =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(reading_.first_read_delay_ms);
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      const int fd = fds[i].fd;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // The interrupted read is retried on the next pass, since the fd remains in the poll set.
      if (n < 0 && errno == EINTR) continue;
      std::lock_guard<std::mutex> lock(mu_);
      Connection& conn = conns_[open[fd]];
      if (n > 0) {
        const size_t before = conn.bytes.size();
        conn.bytes.append(buf, static_cast<size_t>(n));
        int wait_ms = reading_.read_pause_ms;
        // The stall applies only to the read that first crosses stop_after_bytes. With 1000, reads
        // of 600 and 600 bytes stall after the second (600 < 1000 <= 1200), and later reads use
        // read_pause_ms again.
        if (before < reading_.stop_after_bytes && conn.bytes.size() >= reading_.stop_after_bytes)
          wait_ms = reading_.stall_ms;
        // With no pause, read_from keeps a past time, so the fd is polled again right away.
        if (wait_ms > 0)
          read_from[fd] = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        continue;
      }
      // A return of 0 is an orderly close by the peer, and a negative one is an error such as a
      // reset. Either way the connection is marked ended and dropped from polling.
      conn.ended = true;
      conn.ended_by_reset = n < 0;
      ::close(fd);
      open.erase(fd);
      read_from.erase(fd);
      cv_.notify_all();
    }
  }
  // Connections still open at shutdown are closed without being marked ended.
  for (const auto& [fd, idx] : open) ::close(fd);
}

std::vector<TcpListener::Connection> TcpListener::WaitForConnections(size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  // Only connections that have ended count; one that is accepted but still open does not meet the
  // count.
  const auto done = [&] {
    size_t ended = 0;
    for (const auto& c : conns_) ended += c.ended ? 1 : 0;
    return ended >= count;
  };
  if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), done)) {
    throw std::runtime_error("tcp listener: fewer than " + std::to_string(count) +
                             " connections ended in time (" + std::to_string(conns_.size()) + " accepted)");
  }
  // Returns a copy, so the caller's result does not change while the thread keeps reading.
  return conns_;
}

std::vector<TcpListener::Connection> TcpListener::Connections() {
  std::lock_guard<std::mutex> lock(mu_);
  return conns_;
}

int TcpListener::ClosedPort() {
  int port = 0;
  ::close(ListenOnLoopback(1, port));
  return port;
}

StalledPort::StalledPort() {
  // Backlog 0 gives the smallest accept queue, and nothing ever accepts from it.
  listen_fd_ = ListenOnLoopback(0, port_);
  // Fill the accept queue; once a connect stays pending the queue is full.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port_));
  // At most eight nonblocking connects are made. One answered within 200 ms shows the queue still
  // had room; the first left unanswered shows it is full. The fillers stay open until the
  // destructor, which keeps the queue full.
  for (int i = 0; i < 8; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("socket");
    fillers_.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) continue;
    if (errno != EINPROGRESS) Fail("connect");
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 200) == 0) return;  // not answered: the queue is full
  }
  throw std::runtime_error("tcp listener: could not fill the accept queue");
}

StalledPort::~StalledPort() {
  for (int fd : fillers_) ::close(fd);
  ::close(listen_fd_);
}

}  // namespace zovk::testing
