#include "support/proxy.h"

#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace zovk::testing {

Proxy::Proxy(const std::string& user, const std::string& password) {
  // The script picks a free port and then tinyproxy binds it; another suite may take it in
  // between, so tinyproxy counts as ready only once it holds the port itself, and a start that
  // dies is tried again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::string port_file = dir_.path() + "/port";
    unlink(port_file.c_str());
    process_.Start({"bash", SandboxScript("proxybox.sh"), dir_.path(), user, password},
                   dir_.path() + "/stdout.log");
    if (!WaitForFile(port_file, process_, kPatienceMs)) {
      process_.Stop();
      continue;
    }
    port_ = std::stoi(ReadFileText(port_file));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (process_.Running() && std::chrono::steady_clock::now() < deadline) {
      if (ListensOn(process_.pid(), port_)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    process_.Stop();
  }
  throw std::runtime_error("tinyproxy did not start: " + LogText() +
                           ReadFileText(dir_.path() + "/stdout.log"));
}

Proxy::~Proxy() { Stop(); }

void Proxy::Stop() { process_.Stop(); }

std::string Proxy::LogText() const { return ReadFileText(dir_.path() + "/tinyproxy.log"); }

}  // namespace zovk::testing
