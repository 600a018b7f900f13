#pragma once

#include <string>
#include <vector>

namespace zovk {

// What the command line can ask for: the operations the dispatcher calls, in the main window's
// names. The main window carries them out; dispatcher tests record them.
class Commands {
 public:
  virtual ~Commands() = default;
  virtual void ShowAboutBox() = 0;
  virtual void RegisterUrlScheme() = 0;
  virtual void StoreProxySetting(const std::string& key, const std::string& value) = 0;
  // The stored value of a proxy setting; empty when not set.
  virtual std::string ReadProxySetting(const std::string& key) = 0;
  virtual void ProcessPrintJob(const std::string& url) = 0;
  virtual void Ping(const std::string& url) = 0;
  virtual void SendInstalledVersion(const std::string& url) = 0;
  virtual void SendInstalledPrinters(const std::string& url) = 0;
  virtual void SendInstalledPrintersInfo(const std::string& url) = 0;
  // Asks the run to end once the dispatcher has returned.
  virtual void Close() = 0;
};

// Turns the command-line arguments (program name not counted) into commands and carries them out
// in order.
void DispatchCommands(const std::vector<std::string>& args, Commands& commands);

}  // namespace zovk
