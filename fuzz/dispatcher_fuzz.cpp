// The command-line dispatcher with a recording Commands over a settings map. Input: the arguments,
// separated by NUL bytes. Checks: nothing runs after Close; a print job's URL carries no blank or
// control byte; a command list from a page that moves the proxy never leaves the old proxy's
// credentials stored.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "entry/commands.h"
#include "fuzz_support.h"
#include "platform/text.h"

using namespace zovk;

namespace {

class RecordingCommands : public Commands {
 public:
  void ShowAboutBox() override { Call(); }
  void RegisterUrlScheme() override { Call(); }
  void StoreProxySetting(const std::string& key, const std::string& value) override {
    Call();
    FUZZ_CHECK(key == "ProxyHost" || key == "ProxyPort" || key == "ProxyUser" || key == "ProxyPass" ||
               key == "ProxyAuth");
    if (value.empty()) return;
    if (value == "delete") {
      settings.erase(key);
    } else {
      settings[key] = value;
      stored_here[key] = true;
    }
  }
  std::string ReadProxySetting(const std::string& key) override {
    FUZZ_CHECK(!closed);
    const auto it = settings.find(key);
    return it == settings.end() ? std::string() : it->second;
  }
  void ProcessPrintJob(const std::string& url) override {
    Call();
    for (const char c : url) FUZZ_CHECK(static_cast<unsigned char>(c) > 32 && c != '"');
  }
  void Ping(const std::string&) override { Call(); }
  void SendInstalledVersion(const std::string&) override { Call(); }
  void SendInstalledPrinters(const std::string&) override { Call(); }
  void SendInstalledPrintersInfo(const std::string&) override { Call(); }
  void Close() override {
    Call();
    closed = true;
  }

  std::map<std::string, std::string> settings = {
      {"ProxyHost", "proxy.invalid"}, {"ProxyPort", "3128"}, {"ProxyUser", "u"}, {"ProxyPass", "p"}};
  std::map<std::string, bool> stored_here;
  bool closed = false;
  int calls = 0;

 private:
  void Call() {
    FUZZ_CHECK(!closed);
    ++calls;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  if (size > 0) args = fuzz::SplitAt(fuzz::AsText(data, size), '\0');
  RecordingCommands commands;
  const std::map<std::string, std::string> before = commands.settings;
  DispatchCommands(args, commands);
  if (args.empty()) FUZZ_CHECK(commands.closed && commands.calls == 1);

  // Credentials stay bound to their proxy: when a command list from a page moved the proxy, the
  // old user and password are gone unless the same list stored new ones.
  if (args.size() == 1 && AsciiIContains(args[0], "quilloraiv:")) {
    const auto value = [](const std::map<std::string, std::string>& m, const char* key) {
      const auto it = m.find(key);
      return it == m.end() ? std::string() : it->second;
    };
    const bool moved = value(commands.settings, "ProxyHost") != value(before, "ProxyHost") ||
                       value(commands.settings, "ProxyPort") != value(before, "ProxyPort");
    if (moved) {
      for (const char* key : {"ProxyUser", "ProxyPass"}) {
        FUZZ_CHECK(commands.settings.count(key) == 0 || commands.stored_here.count(key) > 0);
      }
    }
  }
  return 0;
}
