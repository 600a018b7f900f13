/*
 * Sets up one HTTP client per request and runs the request's attempts on it, stepping down through
 * single protocol versions while attempts raise. The frame owns the client and the body. Release
 * frees both and may run early; the destructor repeats it, which then does nothing.
 */
#include "exchange/request_frame.h"

#include <exception>

#include "app_texts.h"
#include "exchange/ipv4_address.h"
#include "exchange/url_parts.h"

namespace zovk {
namespace {

constexpr unsigned kFallbackLadder[] = {kTls12, kTls1, kTls11, kSsl3, kSsl2};

}  // namespace

std::string TlsServerName(const std::string& url) {
  const UrlParts parts = SplitUrl(url);
  if ((parts.protocol == "https" || parts.protocol == "HTTPS") && !IsIPv4Address(parts.host))
    return parts.host;
  return {};
}

RequestFrame::RequestFrame(HttpClientFactory& http, const std::string& url, int socket_timeout_ms)
    : client_(http.Create()) {
  const UrlParts parts = SplitUrl(url);
  // Only an https host given by name gets TLS 1.0 to 1.2 and a server name; an IPv4 literal or
  // plain http keeps the client's settings.
  if ((parts.protocol == "https" || parts.protocol == "HTTPS") && !IsIPv4Address(parts.host)) {
    client_->SetVersions(kTls10To12);
    client_->SetServerName(parts.host);
  }
  // A redirect to another host names that host, by the same rule.
  client_->SetServerNameRule(&TlsServerName);
  client_->SetSocketTimeout(socket_timeout_ms);
  client_->SetUserAgent(UserAgent);
  client_->SetUseCompression(true);
}

RequestFrame::~RequestFrame() { Release(); }

void RequestFrame::ApplyProxy(const ProxySettingReader& read) { ApplyProxySettings(*client_, read); }

int RequestFrame::RunAttempts(const Attempt& attempt) {
  const auto try_once = [&]() -> int {
    try {
      return attempt(*client_, body_);
    } catch (const std::exception& e) {
      if (first_failure_.empty()) first_failure_ = e.what();
    } catch (...) {
      if (first_failure_.empty()) first_failure_ = "Unknown failure";
    }
    return -1;
  };
  int status = try_once();
  for (const unsigned versions : kFallbackLadder) {
    // Any returned status stops the ladder, a server error code included; only an attempt that
    // raised counts as failed.
    if (status != -1) break;
    client_->SetVersions(versions);
    status = try_once();
  }
  return status;
}

void RequestFrame::Release() noexcept {
  if (client_) {
    try {
      client_->Close();
    } catch (...) {
      // A connection that cannot be closed cleanly is dropped with the client.
    }
    client_.reset();
  }
  // Swapping with an empty string frees the body's storage, which clear would keep.
  std::string().swap(body_);
}

}  // namespace zovk
