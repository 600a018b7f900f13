#pragma once

#include <memory>

#include "platform/tcp_socket.h"

namespace zovk {

// TcpSocket on POSIX sockets.
//
// Connect resolves with getaddrinfo (IPv4 and IPv6, tried in the resolver's order within one
// time-out) and answers:
//   0                      connected;
//   an errno value         the connect failed: ECONNREFUSED (111) refused, ETIMEDOUT (110) no answer
//                          within the time-out, ENETUNREACH (101), EHOSTUNREACH (113), ...
// and raises SocketError for:
//   a name that cannot be resolved: the resolver's code (glibc's negative EAI_* value, e.g. -2
//                          "Name or service not known", -3 "Temporary failure in name resolution";
//                          for EAI_SYSTEM the errno value) and gai_strerror's text;
//   a port outside 0..65535: EINVAL (22), "Invalid port number N".
// Send hands the whole buffer over without SIGPIPE and returns once the peer has acknowledged
// every byte (the socket's unsent and unacknowledged bytes, SIOCOUTQ, are none). Failures of the
// connection are not reported, except a peer that acknowledges nothing for the send inactivity
// limit (600 s unless the factory is given another), while data is still to go or after the last
// byte was handed to the kernel: SocketError ETIMEDOUT (110), "The printer took no data for
// 600 s; sending stopped after N of M bytes", N the bytes acknowledged. A slow peer that keeps
// reading gets every byte, however long it takes.
// Close(true) returns at once without waiting for the peer: after a send that was acknowledged
// whole the connection is shut down for writing (an abortive reset could throw away what the
// peer has not read yet); a connection whose data did not all go out is reset. Close(false)
// waits up to 10 s for the data to be acknowledged.
class PosixTcpSocketFactory : public TcpSocketFactory {
 public:
  static constexpr int kSendInactivityMs = 600000;
  explicit PosixTcpSocketFactory(int send_inactivity_ms = kSendInactivityMs)
      : send_inactivity_ms_(send_inactivity_ms) {}
  std::unique_ptr<TcpSocket> Create() override;

 private:
  int send_inactivity_ms_;
};

}  // namespace zovk
