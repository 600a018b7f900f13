/*
 * Drives DispatchCommands with argument lists and checks which operations run, in what order, with
 * which arguments, and whether the window ends closed. The checks go through a recording Commands
 * double that logs each call. The double keeps proxy settings in a map under the stored-setting
 * rules. On request, it closes after request operations or throws on a proxy store.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "entry/commands.h"
#include "entry/main_window.h"
#include "support/fakes.h"

namespace zovk {
namespace {

using Calls = std::vector<std::string>;

// Records every operation the dispatcher calls, with its argument. Like the real requests, the
// operations may close the window when `ops_close` is set.
class RecordingCommands : public Commands {
 public:
  void ShowAboutBox() override { Record("about", ""); }
  void RegisterUrlScheme() override { Record("register", ""); }
  // Logs before it can throw, so a failing store still shows in `calls`. "delete" erases the key,
  // an empty value stores nothing and any other value is stored.
  void StoreProxySetting(const std::string& key, const std::string& value) override {
    Record("proxy", key + "=" + value);
    if (throw_on_proxy) throw std::runtime_error("settings file broken");
    if (value == "delete") {
      settings.erase(key);
    } else if (!value.empty()) {
      settings[key] = value;
    }
  }
  std::string ReadProxySetting(const std::string& key) override {
    const auto it = settings.find(key);
    // A key never stored reads as empty.
    return it == settings.end() ? "" : it->second;
  }
  void ProcessPrintJob(const std::string& url) override { Request("print", url); }
  void Ping(const std::string& url) override { Request("ping", url); }
  void SendInstalledVersion(const std::string& url) override { Request("version", url); }
  void SendInstalledPrinters(const std::string& url) override { Request("printers", url); }
  void SendInstalledPrintersInfo(const std::string& url) override { Request("info", url); }
  void Close() override { run.Terminate(); }
  bool Closed() const { return run.Terminating(); }

  Calls calls;
  std::map<std::string, std::string> settings;  // the stored proxy settings
  bool ops_close = false;
  // Makes every proxy store throw right after it is logged.
  bool throw_on_proxy = false;
  RunState run;

 private:
  void Record(const std::string& op, const std::string& arg) {
    // The " after close" suffix shows that Close had already run when this call arrived.
    calls.push_back(op + "(" + arg + ")" + (Closed() ? " after close" : ""));
  }
  void Request(const std::string& op, const std::string& url) {
    Record(op, url);
    // Only the five request operations close; about, register and proxy stores never do.
    if (ops_close) Close();
  }
};

struct DispatchRun {
  RecordingCommands main;
  std::vector<std::string> args;
  explicit DispatchRun(std::vector<std::string> a) : args(std::move(a)) {}
  // Dispatching is a separate step, so a test can set recorder flags or settings after
  // construction.
  void Dispatch() { DispatchCommands(args, main); }
};

// The table fixes these rules. -regProtocol counts only as the sole argument, and it and -about
// match only in that exact case, while -getPrinters and the scheme prefix match in any case.
// -about ends the list, and an -update: inside any argument, in any case, leaves everything
// undone. A value starts after as many characters as the switch and its colon have, counted from
// the argument's start, so x-proxyPort:8080 stores :8080. An argument holding zovkping in any case
// becomes a ping with the whole argument.
TEST(Dispatcher, DispatchTable) {
  const struct {
    std::vector<std::string> args;
    Calls calls;
    bool closed_at_end;  // operations here never close the window themselves
  } cases[] = {
      {{}, {}, true},
      {{"-regProtocol"}, {"register()"}, true},
      {{"-REGPROTOCOL"}, {}, true},
      {{"-regProtocol", "x"}, {}, true},
      {{"x", "-regProtocol"}, {}, true},
      // Not a keyword of the command list: the whole argument is a print job.
      {{"quilloraiv:-regProtocol"}, {"print(-regProtocol)"}, false},
      {{"-about", "-proxyHost:h"}, {"about()"}, true},
      {{"-proxyHost:h", "-about", "-proxyPort:1"}, {"proxy(ProxyHost=h)", "about()"}, true},
      {{"-About"}, {}, true},
      {{"x-about"}, {}, true},
      {{"quilloraiv:-about"}, {"about()"}, true},
      {{"quilloraiv:-ABOUT"}, {}, true},
      {{"quilloraiv:http://h/job?id=1 2&n=a_b"}, {"print(http://h/job?id=1%202&n=a%5Fb)"}, false},
      {{"QUILLORAIV:http://h/j"}, {"print(http://h/j)"}, false},
      {{"quilloraiv:http://h/\xC3\xA9"}, {"print(http://h/%C3%A9)"}, false},
      // The first 11 characters go, wherever the scheme stood.
      {{"xquilloraiv:abc"}, {"print(:abc)"}, false},
      {{"quilloraiv:http://h/zovkping?x=1"}, {"ping(http://h/zovkping?x=1)"}, true},
      {{"http://h/ZOVKPING"}, {"ping(http://h/ZOVKPING)"}, true},
      {{"quilloraiv:http://h/job?a=-update:1"}, {}, true},
      {{"quilloraiv:http://h/job?a=-UPDATE:1 -proxyHost:h"}, {}, true},
      {{"-update:", "-proxyHost:h"}, {}, true},
      {{"x-proxyPort:8080"}, {"proxy(ProxyPort=:8080)"}, true},
      {{"-getPrinters:http://h/zovkping"}, {"ping(-getPrinters:http://h/zovkping)"}, true},
      {{"-getPrinters:http://p"}, {"printers(http://p)"}, true},
      {{"-GETPRINTERS:http://p"}, {"printers(http://p)"}, true},
      {{"-getPrintersInfo:http://i"}, {"info(http://i)"}, false},
      {{"-getZovkVersion:http://v"}, {"version(http://v)"}, true},
      {{"-proxyHost:"}, {"proxy(ProxyHost=)"}, true},
      {{"-proxyHost:h", "-proxyPort:8080", "-proxyUser:u", "-proxyPass:delete", "-proxyAuth:Delete"},
       {"proxy(ProxyHost=h)", "proxy(ProxyPort=8080)", "proxy(ProxyUser=u)", "proxy(ProxyPass=delete)",
        "proxy(ProxyAuth=Delete)"},
       true},
      {{"quilloraiv:\"-proxyUser:a b\"  -proxyPort:1"},
       {"proxy(ProxyUser=a b)", "proxy(ProxyPort=1)", "proxy(ProxyPass=delete)"},
       true},
      {{"quilloraiv:-getZovkVersion:http://v -getPrinters:http://p"},
       {"version(http://v)", "printers(http://p)"},
       true},
      {{"-getZovkVersion:http://v", "-getPrinters:http://p"},
       {"version(http://v)", "printers(http://p)"},
       true},
      {{"quilloraiv:http://a/1", "quilloraiv:http://a/2"}, {"print(http://a/1)", "print(http://a/2)"}, false},
      {{"quilloraiv:http://a/1", "junk"}, {"print(http://a/1)"}, false},
      {{"-getPrintersInfo:http://i", "-getPrinters:http://p"},
       {"info(http://i)", "printers(http://p)"},
       false},
      {{""}, {}, true},
      {{"hello", ""}, {}, true},
  };
  // Each argument is shown in brackets in the trace, so an empty argument reads as [].
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += "[" + a + "]";
    SCOPED_TRACE(label);
    DispatchRun run(c.args);
    run.Dispatch();
    EXPECT_EQ(run.main.calls, c.calls);
    // Print jobs and -getPrintersInfo leave the window open; every other outcome, including no
    // command at all, closes it.
    EXPECT_EQ(run.main.Closed(), c.closed_at_end);
  }
}

// A page may point the proxy elsewhere, but the stored credentials do not follow it there unless
// the same command list gives them; shell switches store exactly what they say.
TEST(Dispatcher, CredentialsStayWithTheirProxy) {
  // Each case starts from these four stored settings, copied into the recorder before dispatch.
  const std::map<std::string, std::string> stored = {
      {"ProxyHost", "proxy.lan"}, {"ProxyPort", "3128"}, {"ProxyUser", "ann"}, {"ProxyPass", "secret"}};
  // In a scheme command list, a host or port differing from the stored one deletes each credential
  // the list has not yet given, right after that switch. A credential given later is then stored.
  // The same host or an empty value deletes nothing, and shell switches never delete.
  const struct {
    std::vector<std::string> args;
    Calls calls;
    std::map<std::string, std::string> after;
  } cases[] = {
      {{"quilloraiv:-proxyHost:evil.example -getZovkVersion:http://v"},
       {"proxy(ProxyHost=evil.example)", "proxy(ProxyUser=delete)", "proxy(ProxyPass=delete)",
        "version(http://v)"},
       {{"ProxyHost", "evil.example"}, {"ProxyPort", "3128"}}},
      {{"quilloraiv:-proxyPort:8080 -about"},
       {"proxy(ProxyPort=8080)", "proxy(ProxyUser=delete)", "proxy(ProxyPass=delete)", "about()"},
       {{"ProxyHost", "proxy.lan"}, {"ProxyPort", "8080"}}},
      // The list gives its own credentials, before or after the host.
      {{"quilloraiv:-proxyHost:other -proxyUser:bob -proxyPass:pw -about"},
       {"proxy(ProxyHost=other)", "proxy(ProxyUser=delete)", "proxy(ProxyPass=delete)",
        "proxy(ProxyUser=bob)", "proxy(ProxyPass=pw)", "about()"},
       {{"ProxyHost", "other"}, {"ProxyPort", "3128"}, {"ProxyUser", "bob"}, {"ProxyPass", "pw"}}},
      {{"quilloraiv:-proxyUser:bob -proxyPass:pw -proxyHost:other -about"},
       {"proxy(ProxyUser=bob)", "proxy(ProxyPass=pw)", "proxy(ProxyHost=other)", "about()"},
       {{"ProxyHost", "other"}, {"ProxyPort", "3128"}, {"ProxyUser", "bob"}, {"ProxyPass", "pw"}}},
      {{"quilloraiv:-proxyUser:bob -proxyHost:other -about"},
       {"proxy(ProxyUser=bob)", "proxy(ProxyHost=other)", "proxy(ProxyPass=delete)", "about()"},
       {{"ProxyHost", "other"}, {"ProxyPort", "3128"}, {"ProxyUser", "bob"}}},
      // The same proxy again, or no value: nothing moves.
      {{"quilloraiv:-proxyHost:proxy.lan -proxyPort: -about"},
       {"proxy(ProxyHost=proxy.lan)", "proxy(ProxyPort=)", "about()"},
       stored},
      // Typed in a shell: exactly the switches.
      {{"-proxyHost:evil.example", "-getZovkVersion:http://v"},
       {"proxy(ProxyHost=evil.example)", "version(http://v)"},
       {{"ProxyHost", "evil.example"}, {"ProxyPort", "3128"}, {"ProxyUser", "ann"}, {"ProxyPass", "secret"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    DispatchRun run(c.args);
    run.main.settings = stored;
    run.Dispatch();
    EXPECT_EQ(run.main.calls, c.calls);
    EXPECT_EQ(run.main.settings, c.after);
  }
}

TEST(Dispatcher, CommandsAfterAClosingOneStillRun) {
  DispatchRun run({"-getZovkVersion:http://v", "-getPrinters:http://p", "-proxyHost:h"});
  run.main.ops_close = true;
  // A close from the first operation does not stop dispatching: both later commands still run,
  // marked after close.
  run.Dispatch();
  EXPECT_EQ(run.main.calls,
            (Calls{"version(http://v)", "printers(http://p) after close", "proxy(ProxyHost=h) after close"}));
  EXPECT_TRUE(run.main.Closed());
}

TEST(Dispatcher, ExceptionLeavesAtOnceWithoutClosing) {
  DispatchRun run({"-proxyHost:h", "-getPrinters:http://p"});
  run.main.throw_on_proxy = true;
  // The exception from the first store leaves DispatchCommands at once, so the printers request is
  // never made and nothing closes.
  EXPECT_THROW(run.Dispatch(), std::runtime_error);
  EXPECT_EQ(run.main.calls, Calls{"proxy(ProxyHost=h)"});
  EXPECT_FALSE(run.main.Closed());
}

TEST(Dispatcher, CloseTwiceEndsTheRunOnce) {
  testing::FakePlatform fake;
  TfrmMain main(fake.platform(), {});
  main.Close();
  // A second Close on a closed window is allowed, and the run stays terminating.
  main.Close();
  EXPECT_TRUE(fake.run.Terminating());
}

}  // namespace
}  // namespace zovk
