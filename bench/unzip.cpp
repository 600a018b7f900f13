// Unpacks one ZIP archive with ExtractZipArchive; prints the time the extraction took and the
// peak resident memory before and after it (bench/unzip.sh runs it).
//
//   bench_unzip ARCHIVE DIR
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "peak_rss.h"
#include "platform/zip_reader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ARCHIVE DIR\n", argv[0]);
    return 2;
  }
  const long baseline = PeakRssKb();
  const auto start = std::chrono::steady_clock::now();
  try {
    zovk::ExtractZipArchive(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  std::printf("extract_ns=%lld baseline_rss_kb=%ld peak_rss_kb=%ld\n", static_cast<long long>(ns.count()),
              baseline, PeakRssKb());
  return 0;
}
