/*
 * Wires the platform objects into a job printer and a server exchange and routes the download and
 * printer-report commands through the exchange. The exchange reads proxy keys through
 * ReadStoredProxySetting at request time.
 */
#include "entry/main_window.h"

#include <utility>

#include "entry/proxy_setting.h"
#include "inventory/printer_inventory.h"

namespace zovk {

TfrmMain::TfrmMain(const Platform& platform, std::vector<std::string> args, int socket_timeout_ms)
    : platform_(platform),
      args_(std::move(args)),
      printer_(platform.ui, platform.printer, platform.pictures, platform.sockets, platform.processes, platform.run,
                platform.files),
      exchange_(platform.ui, platform.http, platform.run, ReadStoredProxySetting, socket_timeout_ms) {}

void TfrmMain::ProcessPrintJob(const std::string& url) {
  // Each record cut from the download comes back here to the job printer, one call per record, in
  // container order.
  exchange_.ProcessPrintJob(url, [this](std::string_view record) { ProcessClientPrintJob(record); });
}

void TfrmMain::SendInstalledPrinters(const std::string& url) {
  // Passed as a callback so the names are read again in each attempt.
  exchange_.SendInstalledPrinters(url, [this] { return GetPrinterNamesBase64(platform_.printer); });
}

void TfrmMain::SendInstalledPrintersInfo(const std::string& url) {
  // Built once, before the request reads the proxy settings; its failures are not the request's.
  exchange_.SendInstalledPrintersInfo(url, GetPrintersInfoBase64(platform_.printer, platform_.processes));
}

}  // namespace zovk
