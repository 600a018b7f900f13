#pragma once

// The requests with a recording job printer: the job records a print download hands over are
// kept instead of printed. The printer reports take their payloads from the inventory.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "entry/proxy_setting.h"
#include "exchange/server_exchange.h"
#include "inventory/printer_inventory.h"
#include "platform/http_client.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/run_state.h"
#include "platform/ui.h"

namespace zovk::testing {

class RecordingExchange {
 public:
  RecordingExchange(Ui& ui, HttpClientFactory& http, RunState& run, Printer& printer,
                    ProcessRunner& processes, int socket_timeout_ms = 600000)
      : run_(run),
        printer_(printer),
        processes_(processes),
        exchange_(ui, http, run, ReadStoredProxySetting, socket_timeout_ms) {}

  void ProcessPrintJob(const std::string& url) {
    exchange_.ProcessPrintJob(url, [this](std::string_view record) { Print(record); });
  }
  void Ping(const std::string& url) { exchange_.Ping(url); }
  void SendInstalledVersion(const std::string& url) { exchange_.SendInstalledVersion(url); }
  void SendInstalledPrinters(const std::string& url) {
    exchange_.SendInstalledPrinters(url, [this] { return GetPrinterNamesBase64(printer_); });
  }
  void SendInstalledPrintersInfo(const std::string& url) {
    exchange_.SendInstalledPrintersInfo(url, GetPrintersInfoBase64(printer_, processes_));
  }
  void Close() { run_.Terminate(); }
  bool Closed() const { return run_.Terminating(); }

  std::vector<std::string> records;
  std::vector<std::string_view> views;  // as handed over; valid only during the call
  std::optional<std::size_t> fail_at_record;
  // Called with each record, to look at other fakes at that moment.
  std::function<void()> on_record;

 private:
  void Print(std::string_view record) {
    records.emplace_back(record);
    views.push_back(record);
    if (on_record) on_record();
    if (fail_at_record && records.size() == *fail_at_record) throw std::runtime_error("printer on fire");
  }

  RunState& run_;
  Printer& printer_;
  ProcessRunner& processes_;
  ServerExchange exchange_;
};

}  // namespace zovk::testing
