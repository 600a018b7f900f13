/*
 * Sends the installed program version as a GET request, where only the answer's status is judged.
 */
#include <string>

#include "app_texts.h"
#include "exchange/server_exchange.h"

namespace zovk {

void ServerExchange::SendInstalledVersion(const std::string& url) {
  RequestFrame frame(http_, url, socket_timeout_ms_);
  RunStatusRequest(frame, url, "ZOVK Version", [&url](HttpClient& client, std::string& body) {
    // The version is appended to the URL as given, after an "&".
    return client.Get(url + "&zovkVer=" + AppVersion, body);
  });
}

// A ping is the same version request.
void ServerExchange::Ping(const std::string& url) { SendInstalledVersion(url); }

}  // namespace zovk
