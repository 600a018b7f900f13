#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zovk {

// A failure of the socket layer: an error code and the system's message text.
class SocketError : public std::runtime_error {
 public:
  SocketError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// One TCP client connection to a network printer.
class TcpSocket {
 public:
  virtual ~TcpSocket() = default;
  // Resolves `address` (IPv4 literal or host name) and connects within `timeout_ms`.
  // 0 when connected, otherwise an error code; raises SocketError when the name cannot be resolved.
  virtual int Connect(const std::string& address, int port, int timeout_ms) = 0;
  // Hands the whole buffer to the connection and waits until the peer acknowledged it; the
  // outcome is not reported, except that a peer that acknowledges no data for the inactivity
  // limit raises SocketError.
  virtual void Send(std::string_view data) = 0;
  // Closes at once; `forced`: without waiting for an orderly shutdown with the peer.
  virtual void Close(bool forced) = 0;
};

class TcpSocketFactory {
 public:
  virtual ~TcpSocketFactory() = default;
  virtual std::unique_ptr<TcpSocket> Create() = 0;
};

}  // namespace zovk
