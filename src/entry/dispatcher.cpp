/*
 * Turns command-line arguments into calls on a Commands object. When the only argument contains
 * the URL scheme prefix and one of the eleven keywords, it is a command list from a page: its
 * first characters, as many as the prefix has, are dropped and the rest is split at blanks into
 * tokens. Otherwise each argument is one token. Tokens are matched by case-insensitive containment
 * and run in order. Proxy settings go through a store step that drops saved credentials when a
 * page points the proxy elsewhere. The run is closed at the end unless a print job or a
 * printers-info request ran.
 */
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app_texts.h"
#include "entry/commands.h"
#include "platform/miscutils.h"
#include "platform/strict_split.h"
#include "platform/text.h"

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

// Keyword test: anywhere in the text, letters compared without regard to case.
bool Contains(std::string_view text, std::string_view keyword) { return AsciiIContains(text, keyword); }

// The first characters are cut by the keyword's length, wherever the keyword stood.
std::string WithoutFirst(const std::string& token, std::string_view keyword) {
  // The min keeps substr from throwing when the token is shorter than the keyword; such a token
  // gives an empty result.
  return token.substr(std::min(keyword.size(), token.size()));
}

// The bare scheme is not a keyword, so a lone "quilloraiv:job" is not a command list: it stays one
// plain token and becomes a print job.
bool IsCommandList(const std::string& arg) {
  static constexpr std::array<std::string_view, 11> kKeywords = {
      kProxyHost, kProxyPort,   kProxyUser,       kProxyPass,      kProxyAuth, kPing,
      kAbout,     kGetPrinters, kGetPrintersInfo, kGetZovkVersion, kUpdate};
  if (!Contains(arg, kScheme)) return false;
  return std::any_of(kKeywords.begin(), kKeywords.end(),
                     [&](std::string_view k) { return Contains(arg, k); });
}

}  // namespace

void DispatchCommands(const std::vector<std::string>& args, Commands& commands) {
  // No arguments means nothing to do.
  if (args.empty()) {
    commands.Close();
    return;
  }
  // Matched only as the sole argument, exactly and with case, unlike every other keyword.
  if (args.size() == 1 && args[0] == kRegProtocol) {
    commands.RegisterUrlScheme();
    commands.Close();
    return;
  }

  std::vector<std::string> tokens;
  const bool from_page = args.size() == 1 && IsCommandList(args[0]);
  if (from_page) {
    // IsCommandList has found the prefix in the argument, so it is at least as long as the prefix
    // and substr cannot throw.
    tokens = StrictSplit(std::string_view(args[0]).substr(kScheme.size()), ' ');
  } else {
    tokens = args;
  }

  // Credentials stay bound to the proxy they were given for: a command list from a page that
  // points the proxy elsewhere drops the stored ones, unless it stores its own.
  bool user_stored = false;
  bool password_stored = false;
  // moves_proxy is worked out before the store, because afterwards ReadProxySetting would return
  // the new value. With stored host h1, the list "-proxyHost:h2 -proxyUser:u" first sets both
  // credentials to "delete" and then stores u. With the user token first, u is kept and only the
  // password is set to "delete".
  const auto store = [&](const char* key, const std::string& value) {
    const bool moves_proxy = from_page && !value.empty() &&
                             (std::string_view(key) == "ProxyHost" || std::string_view(key) == "ProxyPort") &&
                             commands.ReadProxySetting(key) != value;
    commands.StoreProxySetting(key, value);
    if (std::string_view(key) == "ProxyUser" && !value.empty()) user_stored = true;
    if (std::string_view(key) == "ProxyPass" && !value.empty()) password_stored = true;
    if (moves_proxy && !user_stored) commands.StoreProxySetting("ProxyUser", "delete");
    if (moves_proxy && !password_stored) commands.StoreProxySetting("ProxyPass", "delete");
  };

  bool print_ran = false;
  bool printers_info_ran = false;
  // The first matching branch wins, so a token holding the scheme is a print job even if it also
  // holds a keyword. A token matching nothing is skipped.
  for (const std::string& token : tokens) {
    // An exact "-about" ends the dispatch at once; later tokens are never run.
    if (token == kAbout) {
      commands.ShowAboutBox();
      commands.Close();
      return;
    } else if (Contains(token, kScheme)) {
      commands.ProcessPrintJob(EscapeUrlChars(WithoutFirst(token, kScheme)));
      print_ran = true;
    } else if (Contains(token, kPing)) {
      // Ping receives the whole token, keyword included.
      commands.Ping(token);
    } else if (Contains(token, kGetPrinters)) {
      commands.SendInstalledPrinters(WithoutFirst(token, kGetPrinters));
    } else if (Contains(token, kGetPrintersInfo)) {
      commands.SendInstalledPrintersInfo(WithoutFirst(token, kGetPrintersInfo));
      printers_info_ran = true;
    } else if (Contains(token, kGetZovkVersion)) {
      commands.SendInstalledVersion(WithoutFirst(token, kGetZovkVersion));
    } else if (Contains(token, kProxyHost)) {
      store("ProxyHost", WithoutFirst(token, kProxyHost));
    } else if (Contains(token, kProxyPort)) {
      store("ProxyPort", WithoutFirst(token, kProxyPort));
    } else if (Contains(token, kProxyUser)) {
      store("ProxyUser", WithoutFirst(token, kProxyUser));
    } else if (Contains(token, kProxyPass)) {
      store("ProxyPass", WithoutFirst(token, kProxyPass));
    } else if (Contains(token, kProxyAuth)) {
      store("ProxyAuth", WithoutFirst(token, kProxyAuth));
    } else if (Contains(token, kUpdate)) {
      commands.Close();
      return;
    }
  }
  // Close is left out when a print job or printers-info request ran.
  if (!print_ran && !printers_info_ran) commands.Close();
}

}  // namespace zovk
