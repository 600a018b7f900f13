// One GET with the real client and compression on, as a request makes it. Prints the figures
// body_memory.sh turns into ratios: outcome, body bytes and peak resident memory.
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "peak_rss.h"
#include "platform/curl_http_client.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  zovk::CurlHttpClientFactory http;
  auto client = http.Create();
  client->SetUseCompression(true);
  const long baseline = PeakRssKb();
  std::string body;
  std::string outcome = "ok";
  try {
    client->Get(argv[1], body);
  } catch (const zovk::HttpError& e) {
    outcome = std::string("raised: ") + e.what();
  }
  std::printf("body_bytes=%zu capacity=%zu peak_rss_kb=%ld baseline_rss_kb=%ld outcome=%s\n", body.size(),
              body.capacity(), PeakRssKb(), baseline, outcome.c_str());
  return 0;
}
