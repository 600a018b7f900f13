#pragma once

// A main window on fakes for the request tests, with a private proxy settings directory.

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

namespace zovk::testing {

// Records the job records it is handed instead of printing them.
class RecordingForm : public TfrmMain {
 public:
  explicit RecordingForm(FakePlatform& fake) : TfrmMain(fake.platform(), {}), fake_(fake) {}

  void ProcessClientPrintJob(std::string_view record) override {
    records.emplace_back(record);
    views.push_back(record);
    live_clients_at_print.push_back(fake_.http.clients_created - fake_.http.clients_destroyed);
    fake_.ui.events.push_back("print");
    if (fail_at_record && records.size() == *fail_at_record) throw std::runtime_error("printer on fire");
  }

  std::vector<std::string> records;
  std::vector<std::string_view> views;  // as handed over; valid only during the call
  std::vector<int> live_clients_at_print;
  std::optional<std::size_t> fail_at_record;

 private:
  FakePlatform& fake_;
};

class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zovk-exchange-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    config_home_ = pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_config_home_ = old;
    setenv("XDG_CONFIG_HOME", config_home_.c_str(), 1);
    // Windows record how many HTTP clients are alive at the moment they open.
    fake_.ui.on_window = [this] { live_clients_at_window_.push_back(LiveClients()); };
  }
  void TearDown() override {
    if (old_config_home_) {
      setenv("XDG_CONFIG_HOME", old_config_home_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::remove_all(config_home_);
  }

  // Writes the proxy settings file with `content` as it stands.
  void WriteSettings(const std::string& content) {
    const auto dir = std::filesystem::path(config_home_) / "Quillora for Linux";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "zovk4.config") << content;
  }

  int LiveClients() const { return fake_.http.clients_created - fake_.http.clients_destroyed; }
  std::vector<std::string> Urls() const {
    std::vector<std::string> urls;
    for (const auto& call : fake_.http.calls) urls.push_back(call.url);
    return urls;
  }
  static FakeHttp::Answer Raises(const std::string& message) { return {0, "", {}, message}; }
  void AllAttemptsRaise() {
    for (int k = 1; k <= 6; ++k) fake_.http.answers.push_back(Raises("failure " + std::to_string(k)));
  }

  FakePlatform fake_;
  RecordingForm form_{fake_};
  std::vector<int> live_clients_at_window_;

 private:
  std::string config_home_;
  std::optional<std::string> old_config_home_;
};

}  // namespace zovk::testing
