#pragma once

#include <memory>

#include "platform/tcp_socket.h"

namespace zovk {

// TcpSocket on POSIX sockets.
class PosixTcpSocketFactory : public TcpSocketFactory {
 public:
  std::unique_ptr<TcpSocket> Create() override;
};

}  // namespace zovk
