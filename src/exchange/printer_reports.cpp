/*
 * Sends the installed printers to the web application, either as a query parameter of a GET or as
 * one posted form field. Both go through RunStatusRequest with the shared report subject.
 */
#include <string>
#include <utility>
#include <vector>

#include "exchange/server_exchange.h"

namespace zovk {
namespace {

constexpr char kPrintersReportSubject[] = "list of installed printers";

}  // namespace

void ServerExchange::SendInstalledPrinters(const std::string& url, const Payload& names_base64) {
  RequestFrame frame(http_, url, socket_timeout_ms_);
  // The payload is built inside each attempt: a failure while building it is a failed attempt.
  RunStatusRequest(frame, url, kPrintersReportSubject,
                   [&url, &names_base64](HttpClient& client, std::string& body) {
                     // The parameter is appended with '&', after whatever query the URL already
                     // carries.
                     return client.Get(url + "&printers=" + names_base64(), body);
                   });
}

void ServerExchange::SendInstalledPrintersInfo(const std::string& url, const std::string& info_base64) {
  RequestFrame frame(http_, url, socket_timeout_ms_);
  // The field list lives until RunStatusRequest returns, and each attempt holds a reference to it.
  const std::vector<std::pair<std::string, std::string>> fields{{"printersInfoContent", info_base64}};
  RunStatusRequest(frame, url, kPrintersReportSubject,
                   [&url, &fields](HttpClient& client, std::string& body) {
                     return client.PostForm(url + "&printersInfo", fields, body);
                   });
}

}  // namespace zovk
