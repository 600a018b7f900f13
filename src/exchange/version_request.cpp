#include <string>

#include "entry/app_constants.h"
#include "entry/main_window.h"
#include "exchange/status_request.h"

namespace zovk {

void TfrmMain::SendInstalledVersion(const std::string& url) {
  RequestFrame frame(platform_.http, url, SocketTimeoutMs);
  RunStatusRequest(*this, platform_.ui, frame, url, "ZOVK Version",
                   [&url](HttpClient& client, std::string& body) {
                     return client.Get(url + "&zovkVer=" + AppVersion, body);
                   });
}

void TfrmMain::Ping(const std::string& url) { TfrmMain::SendInstalledVersion(url); }

}  // namespace zovk
