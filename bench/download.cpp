// Downloads one job container with the print request and hands its records on, as a run does,
// without printing them. Prints the figures download.sh turns into ratios:
//   records=N record_bytes=B seconds=T peak_rss_kb=K baseline_rss_kb=K0
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "entry/proxy_setting.h"
#include "exchange/server_exchange.h"
#include "peak_rss.h"
#include "platform/curl_http_client.h"
#include "platform/lazy_gtk_ui.h"

namespace {

struct Counter {
  void Count(std::string_view record) {
    ++records;
    bytes += record.size();
    // Touch the record as a printer path would read it.
    if (!record.empty())
      checksum += static_cast<unsigned char>(record.front()) + static_cast<unsigned char>(record.back());
  }
  long records = 0;
  unsigned long long bytes = 0;
  unsigned long checksum = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  zovk::RunState run;
  zovk::LazyGtkUi ui(run);
  zovk::CurlHttpClientFactory http;
  zovk::ServerExchange exchange(ui, http, run, zovk::ReadStoredProxySetting);
  Counter form;
  const long baseline = PeakRssKb();

  const auto start = std::chrono::steady_clock::now();
  exchange.ProcessPrintJob(argv[1], [&form](std::string_view record) { form.Count(record); });
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  if (form.records == 0) {
    std::fprintf(stderr, "no record was handed on\n");
    return 1;
  }
  std::printf("records=%ld record_bytes=%llu seconds=%.4f peak_rss_kb=%ld baseline_rss_kb=%ld checksum=%lu\n",
              form.records, form.bytes, seconds.count(), PeakRssKb(), baseline, form.checksum);
  return 0;
}
