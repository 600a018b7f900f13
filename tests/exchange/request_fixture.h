/*
 * Gives each exchange test a fake platform, a RecordingExchange built on the fake's parts, and a
 * scratch directory set as XDG_CONFIG_HOME, so WriteSettings puts proxy settings there and not in
 * the user's own directory. SetUp hooks the fake's windows and the exchange's records to note how
 * many HTTP clients are alive at that moment. Tests use these notes to tell whether a client was
 * already released when the UI appeared.
 */
#pragma once

// The requests on fakes, with a private proxy settings directory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/fakes.h"
#include "support/recording_exchange.h"
#include "support/sandbox.h"

namespace zovk::testing {

class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Windows record how many HTTP clients are alive at the moment they open.
    fake_.ui.on_window = [this] { live_clients_at_window_.push_back(LiveClients()); };
    // Each printed record also adds "print" to ui.events, so prints and windows land in one
    // ordered list.
    requests_.on_record = [this] {
      live_clients_at_print.push_back(LiveClients());
      fake_.ui.events.push_back("print");
    };
  }

  // Writes the proxy settings file with `content` as it stands.
  void WriteSettings(const std::string& content) {
    const auto dir = std::filesystem::path(config_home_.path()) / "Quillora for Linux";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "zovk4.config") << content;
  }

  static RecordingExchange Requests(FakePlatform& fake) {
    return RecordingExchange(fake.ui, fake.http, fake.run, fake.printer, fake.processes);
  }
  // Clients alive are those created but not yet destroyed; 1 at a window means the request still
  // holds its client.
  int LiveClients() const { return fake_.http.clients_created - fake_.http.clients_destroyed; }
  std::vector<std::string> Urls() const {
    std::vector<std::string> urls;
    for (const auto& call : fake_.http.calls) urls.push_back(call.url);
    return urls;
  }
  static FakeHttp::Answer Raises(const std::string& message) { return {0, "", {}, message}; }
  // Six raising answers, one for each step of the version fallback ladder, with messages "failure
  // 1" to "failure 6".
  void AllAttemptsRaise() {
    for (int k = 1; k <= 6; ++k) fake_.http.answers.push_back(Raises("failure " + std::to_string(k)));
  }

  FakePlatform fake_;
  // Must stay declared after fake_, because members are initialised in declaration order and this
  // one is built from fake_'s parts.
  RecordingExchange requests_ = Requests(fake_);
  std::vector<int> live_clients_at_print;
  std::vector<int> live_clients_at_window_;

 private:
  ScratchDir config_home_{"zovk-exchange"};
  // Declared after config_home_, so the scratch directory already exists when the variable is set
  // to its path.
  ScopedEnv config_env_{"XDG_CONFIG_HOME", config_home_.path()};
};

}  // namespace zovk::testing
