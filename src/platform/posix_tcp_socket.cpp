#include "platform/posix_tcp_socket.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/c_resource.h"

namespace zovk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long long kMaxProgressCheckMs = 100;

using AddrInfoPtr = CResource<addrinfo, ::freeaddrinfo>;

AddrInfoPtr Resolve(const std::string& address, int port) {
  if (port < 0 || port > 65535) {
    throw SocketError(EINVAL, "Invalid port number " + std::to_string(port));
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc == EAI_SYSTEM) {
    const int err = errno;
    throw SocketError(err, std::strerror(err));
  }
  if (rc != 0) throw SocketError(rc, ::gai_strerror(rc));
  return AddrInfoPtr(list);
}

// One non-blocking connect attempt; 0 and a blocking descriptor in `fd`, or an errno value.
int ConnectOne(const addrinfo& ai, Clock::time_point deadline, int& fd) {
  const int s = ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
  if (s < 0) return errno;
  int err = 0;
  if (::connect(s, ai.ai_addr, ai.ai_addrlen) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      err = ETIMEDOUT;
      for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{s, POLLOUT, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          err = errno;
          break;
        }
        if (n == 0) break;
        socklen_t len = sizeof err;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        break;
      }
    }
  }
  if (err == 0) {
    const int flags = ::fcntl(s, F_GETFL);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) {
    ::close(s);
    return err;
  }
  fd = s;
  return 0;
}

// "600 s", or "250 ms" for limits that are no whole number of seconds.
std::string DurationText(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

class PosixTcpSocket : public TcpSocket {
 public:
  explicit PosixTcpSocket(int send_inactivity_ms) : send_inactivity_ms_(send_inactivity_ms) {}
  ~PosixTcpSocket() override { Close(true); }
  PosixTcpSocket(const PosixTcpSocket&) = delete;
  PosixTcpSocket& operator=(const PosixTcpSocket&) = delete;

  int Connect(const std::string& address, int port, int timeout_ms) override {
    Close(true);
    const AddrInfoPtr list = Resolve(address, port);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int err = ETIMEDOUT;
    for (const addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
      err = ConnectOne(*ai, deadline, fd_);
      if (err == 0 || Clock::now() >= deadline) break;
    }
    return err;
  }

  // Progress is what the peer acknowledged, not what the kernel took: its send buffer grows to
  // megabytes and would take a whole job from a printer that reads nothing. The send returns
  // once every byte is acknowledged; a stall of the inactivity limit ends it with SocketError.
  void Send(std::string_view data) override {
    if (fd_ < 0) return;
    size_t handed = 0;
    size_t acknowledged = 0;
    auto last_progress = Clock::now();
    long long check_ms = 1;
    for (;;) {
      while (handed < data.size()) {
        const ssize_t n =
            ::send(fd_, data.data() + handed, data.size() - handed, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
          handed += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          break;
        } else {
          return;
        }
      }
      int queued = 0;
      if (::ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;  // cannot tell: count what left
      const size_t now_acknowledged = handed - std::min(handed, static_cast<size_t>(queued));
      if (now_acknowledged > acknowledged) {
        acknowledged = now_acknowledged;
        last_progress = Clock::now();
        check_ms = 1;
      }
      if (acknowledged == data.size()) {
        sent_all_ = true;
        return;
      }
      const auto idle =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_progress).count();
      if (idle >= send_inactivity_ms_) {
        throw SocketError(ETIMEDOUT, "The printer took no data for " + DurationText(send_inactivity_ms_) +
                                         "; sending stopped after " + std::to_string(acknowledged) + " of " +
                                         std::to_string(data.size()) + " bytes");
      }
      // Acknowledgements raise no event of their own once everything is handed over (nor while
      // the buffer stays full), so the queue is looked at again: soon after progress, as the last
      // bytes of a job are usually acknowledged within a round trip, then less often.
      pollfd p{fd_, static_cast<short>(handed < data.size() ? POLLOUT : 0), 0};
      const int n =
          ::poll(&p, 1, static_cast<int>(std::min<long long>(send_inactivity_ms_ - idle, check_ms)));
      check_ms = std::min(check_ms * 2, kMaxProgressCheckMs);
      if (n < 0 && errno != EINTR) return;
      // The connection broke: the outcome of a send is not reported.
      if (n > 0 && (p.revents & (POLLERR | POLLHUP)) != 0) return;
    }
  }

  void Close(bool forced) override {
    if (fd_ < 0) return;
    if (sent_all_) {
      // Unread bytes from the peer would make close() reset the connection and drop what is
      // still queued for it, so they are read away first.
      char sink[4096];
      while (::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) > 0) {
      }
      ::shutdown(fd_, SHUT_WR);
      if (!forced) SetLinger(true, 10);
    } else {
      SetLinger(true, 0);
    }
    ::close(fd_);
    fd_ = -1;
    sent_all_ = false;
  }

 private:
  void SetLinger(bool on, int seconds) {
    const linger l{on ? 1 : 0, seconds};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }

  const int send_inactivity_ms_;
  int fd_ = -1;
  bool sent_all_ = false;
};

}  // namespace

std::unique_ptr<TcpSocket> PosixTcpSocketFactory::Create() {
  return std::make_unique<PosixTcpSocket>(send_inactivity_ms_);
}

}  // namespace zovk
