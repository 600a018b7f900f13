#pragma once

// The real libcurl client against the recording web application of the sandbox.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <regex>
#include <string>

#include "platform/curl_http_client.h"
#include "support/sandbox.h"
#include "support/web_app.h"

namespace zovk::testing {

class HttpClientTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  void SetUp() override {
    ZOVK_REQUIRE_TOOLS("python3", "openssl");
    if (app_ == nullptr) {
      try {
        app_ = new WebApp();
      } catch (const std::exception& e) {
        FAIL() << "web application: " << e.what();
      }
    }
    app_->Reset();
    cert_file_.emplace("SSL_CERT_FILE", app_->CaFile());
    cert_dir_.emplace("SSL_CERT_DIR", std::nullopt);
  }

  void TearDown() override {
    cert_dir_.reset();
    cert_file_.reset();
  }

  std::optional<ScopedEnv> cert_file_;
  std::optional<ScopedEnv> cert_dir_;

  std::unique_ptr<CurlHttpClientFactory> factory_;

 public:
  WebApp& app() { return *app_; }

  // "zovk.test" (named by the certificate) and "wrong.test" (not named) lead to 127.0.0.1.
  std::unique_ptr<HttpClient> NewClient() {
    CurlHttpOptions options;
    for (const char* listener : {"http", "https", "https12", "https13"}) {
      const std::string port = std::to_string(app_->Port(listener));
      options.resolve.push_back("zovk.test:" + port + ":127.0.0.1");
      options.resolve.push_back("wrong.test:" + port + ":127.0.0.1");
    }
    factory_ = std::make_unique<CurlHttpClientFactory>(options);
    return factory_->Create();
  }

  static inline WebApp* app_ = nullptr;
};

// Runs `call`, expects HttpError, and gives its message ("" and a test failure otherwise).
template <typename Call>
std::string RaisedMessage(Call&& call) {
  try {
    call();
  } catch (const HttpError& e) {
    return e.what();
  }
  ADD_FAILURE() << "no HttpError raised";
  return "";
}

// libcurl's connect failure tells how long the attempt took: the machine's speed, not the
// client's doing, so that part is cut out before a comparison.
inline std::string WithoutElapsedTime(const std::string& message) {
  static const std::regex elapsed(" after [0-9]+ ms:");
  return std::regex_replace(message, elapsed, ":");
}

}  // namespace zovk::testing
