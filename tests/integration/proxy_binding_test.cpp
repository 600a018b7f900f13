// A page that names its own proxy must not receive the proxy credentials the user stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/posix_process.h"
#include "support/sandbox.h"
#include "support/web_app.h"

namespace zovk::testing {
namespace {

class ProxyBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOVK_REQUIRE_TOOLS("python3", "openssl");
    const char* binary = std::getenv("ZOVK_BINARY");
    // GTEST_FAIL returns from SetUp, so nothing below it runs without a binary.
    if (binary == nullptr) GTEST_FAIL() << "ZOVK_BINARY is not set (run through ctest)";
    binary_ = binary;
    // The page's listener plays the proxy: every request that reaches it is recorded, headers and all.
    listener_ = std::make_unique<WebApp>();
    listener_->SetAnswer("*", {.status = 200});
    const auto dir = std::filesystem::path(config_.path()) / "Quillora for Linux";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "zovk4.config") << "<?xml version=\"1.0\"?>\n<CONFIG ProxyHost=\"127.0.0.1\" "
                                           "ProxyPort=\"9\" ProxyUser=\"ann\" ProxyPass=\"s3cret\" "
                                           "ProxyAuth=\"BASIC\"/>\n";
  }

  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{binary_};
    argv.insert(argv.end(), args.begin(), args.end());
    return PosixProcessRunner().Run(argv);
  }
  std::string ListenerPort() const {
    const std::string url = listener_->Url("http", "/");  // http://127.0.0.1:PORT/
    return url.substr(17, url.size() - 18);
  }
  std::string Settings() const { return ReadFileText(config_.path() + "/Quillora for Linux/zovk4.config"); }

  std::string binary_;
  std::unique_ptr<WebApp> listener_;
  ScratchDir config_{"zovk-proxy-binding"};
  ScopedEnv config_env_{"XDG_CONFIG_HOME", config_.path()};
  ScopedEnv no_display_{"DISPLAY", std::nullopt};
};

// All switches arrive inside one quilloraiv: argument. The single recorded request must carry the
// full target but no Proxy-Authorization, and the stored ProxyUser and ProxyPass must be gone from
// the config file afterwards.
TEST_F(ProxyBinding, PageThatMovesTheProxyGetsNoStoredCredentials) {
  const std::string target = "http://127.0.0.1:9/version?id=1";
  EXPECT_EQ(
      Run({"quilloraiv:-proxyHost:127.0.0.1 -proxyPort:" + ListenerPort() + " -getZovkVersion:" + target}),
      0);
  const auto requests = listener_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].target.starts_with(target)) << requests[0].target;
  EXPECT_FALSE(requests[0].Header("Proxy-Authorization").has_value()) << requests[0].head;
  const std::string settings = Settings();
  EXPECT_EQ(settings.find("ProxyUser"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("ProxyPass"), std::string::npos) << settings;
}

// The switches are separate arguments and only the port is overridden, so the stored ann/s3cret
// pair is sent to the proxy.
TEST_F(ProxyBinding, SwitchesTypedInAShellKeepTheCredentials) {
  const std::string target = "http://127.0.0.1:9/version?id=2";
  EXPECT_EQ(Run({"-proxyPort:" + ListenerPort(), "-getZovkVersion:" + target}), 0);
  const auto requests = listener_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  // "ann:s3cret"
  EXPECT_EQ(requests[0].Header("Proxy-Authorization"), "Basic YW5uOnMzY3JldA==");
}

// The credentials given in the argument replace the stored ones in the Basic header.
TEST_F(ProxyBinding, PageThatGivesItsOwnCredentialsUsesThem) {
  const std::string target = "http://127.0.0.1:9/version?id=3";
  EXPECT_EQ(Run({"quilloraiv:-proxyUser:bob -proxyPort:" + ListenerPort() +
                 " -proxyPass:pw -getZovkVersion:" + target}),
            0);
  const auto requests = listener_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("Proxy-Authorization"), "Basic Ym9iOnB3");  // "bob:pw"
}

}  // namespace
}  // namespace zovk::testing
