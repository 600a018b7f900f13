#include <string>
#include <utility>
#include <vector>

#include "entry/main_window.h"
#include "exchange/status_request.h"
#include "inventory/printer_inventory.h"

namespace zovk {
namespace {

constexpr char kPrintersReportSubject[] = "list of installed printers";

}  // namespace

void TfrmMain::SendInstalledPrinters(const std::string& url) {
  RequestFrame frame(platform_.http, url, SocketTimeoutMs);
  RunStatusRequest(*this, platform_.ui, frame, url, kPrintersReportSubject,
                   [this, &url](HttpClient& client, std::string& body) {
                     return client.Get(url + "&printers=" + GetPrinterNamesBase64(platform_.printer), body);
                   });
}

void TfrmMain::SendInstalledPrintersInfo(const std::string& url) {
  RequestFrame frame(platform_.http, url, SocketTimeoutMs);
  const std::vector<std::pair<std::string, std::string>> fields{
      {"printersInfoContent", GetPrintersInfoBase64(platform_.printer, platform_.processes)}};
  RunStatusRequest(*this, platform_.ui, frame, url, kPrintersReportSubject,
                   [&url, &fields](HttpClient& client, std::string& body) {
                     return client.PostForm(url + "&printersInfo", fields, body);
                   });
}

}  // namespace zovk
