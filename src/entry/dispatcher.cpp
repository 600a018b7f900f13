#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "entry/app_constants.h"
#include "entry/main_window.h"
#include "entry/miscutils.h"
#include "platform/strict_split.h"

namespace zovk {

namespace {

constexpr std::string_view kPing = "zovkping";
constexpr std::string_view kGetPrinters = "-getPrinters:";
constexpr std::string_view kGetPrintersInfo = "-getPrintersInfo:";
constexpr std::string_view kGetZovkVersion = "-getZovkVersion:";
constexpr std::string_view kProxyHost = "-proxyHost:";
constexpr std::string_view kProxyPort = "-proxyPort:";
constexpr std::string_view kProxyUser = "-proxyUser:";
constexpr std::string_view kProxyPass = "-proxyPass:";
constexpr std::string_view kProxyAuth = "-proxyAuth:";
constexpr std::string_view kUpdate = "-update:";
constexpr std::string_view kAbout = "-about";
constexpr std::string_view kRegProtocol = "-regProtocol";
constexpr std::string_view kScheme = UrlSchemePrefix;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Keyword test: anywhere in the text, letters compared without regard to case.
bool Contains(std::string_view text, std::string_view keyword) {
  return std::search(text.begin(), text.end(), keyword.begin(), keyword.end(),
                     [](char a, char b) { return Lower(a) == Lower(b); }) != text.end();
}

// The first characters are cut by the keyword's length, wherever the keyword stood.
std::string WithoutFirst(const std::string& token, std::string_view keyword) {
  return token.substr(std::min(keyword.size(), token.size()));
}

bool IsCommandList(const std::string& arg) {
  static constexpr std::array<std::string_view, 11> kKeywords = {
      kProxyHost, kProxyPort,   kProxyUser,       kProxyPass,      kProxyAuth, kPing,
      kAbout,     kGetPrinters, kGetPrintersInfo, kGetZovkVersion, kUpdate};
  if (!Contains(arg, kScheme)) return false;
  return std::any_of(kKeywords.begin(), kKeywords.end(),
                     [&](std::string_view k) { return Contains(arg, k); });
}

}  // namespace

void TfrmMain::FormShow() {
  lbl_version_ = AppVersion;
  visible_ = false;

  if (args_.empty()) {
    Close();
    return;
  }
  if (args_.size() == 1 && args_[0] == kRegProtocol) {
    RegisterUrlScheme();
    Close();
    return;
  }

  std::vector<std::string> tokens;
  if (args_.size() == 1 && IsCommandList(args_[0])) {
    tokens = StrictSplit(std::string_view(args_[0]).substr(kScheme.size()), ' ');
  } else {
    tokens = args_;
  }

  bool print_ran = false;
  bool printers_info_ran = false;
  for (const std::string& token : tokens) {
    if (token == kAbout) {
      ShowAboutBox();
      Close();
      return;
    } else if (Contains(token, kScheme)) {
      ProcessPrintJob(EscapeUrlChars(WithoutFirst(token, kScheme)));
      print_ran = true;
    } else if (Contains(token, kPing)) {
      Ping(token);
    } else if (Contains(token, kGetPrinters)) {
      SendInstalledPrinters(WithoutFirst(token, kGetPrinters));
    } else if (Contains(token, kGetPrintersInfo)) {
      SendInstalledPrintersInfo(WithoutFirst(token, kGetPrintersInfo));
      printers_info_ran = true;
    } else if (Contains(token, kGetZovkVersion)) {
      SendInstalledVersion(WithoutFirst(token, kGetZovkVersion));
    } else if (Contains(token, kProxyHost)) {
      StoreProxySetting("ProxyHost", WithoutFirst(token, kProxyHost));
    } else if (Contains(token, kProxyPort)) {
      StoreProxySetting("ProxyPort", WithoutFirst(token, kProxyPort));
    } else if (Contains(token, kProxyUser)) {
      StoreProxySetting("ProxyUser", WithoutFirst(token, kProxyUser));
    } else if (Contains(token, kProxyPass)) {
      StoreProxySetting("ProxyPass", WithoutFirst(token, kProxyPass));
    } else if (Contains(token, kProxyAuth)) {
      StoreProxySetting("ProxyAuth", WithoutFirst(token, kProxyAuth));
    } else if (Contains(token, kUpdate)) {
      Close();
      return;
    }
  }
  if (!print_ran && !printers_info_ran) Close();
}

}  // namespace zovk
