// ZIP extraction of the input as an archive, into a directory four levels down a private one,
// with a 1 MiB cap. Checks: only ZipError or FileError come out; nothing appears in the private
// directory outside the unpacking directory; inside it there are only directories (0700) and
// regular files (0600), no symbolic link, and no more bytes than the cap.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "platform/temp_files.h"
#include "platform/zip_reader.h"

using namespace zovk;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kCap = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string root = fuzz::PrivateTempDir();
  const std::string archive = root + "/in.zip";
  const std::string parent = root + "/a/b/c";
  const std::string out = parent + "/out";
  fuzz::RemoveTree(root + "/a");
  fs::create_directories(parent);
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    ExtractZipArchive(archive, out, kCap);
  } catch (const ZipError&) {
  } catch (const FileError&) {
  }

  // Nothing but the archive and the directory chain a/b/c/out.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string p = entry.path().string();
    if (p.starts_with(out + "/")) continue;
    if (p == archive || p == root + "/a" || p == root + "/a/b" || p == parent || p == out) continue;
    std::fprintf(stderr, "written outside the unpacking directory: %s\n", p.c_str());
    FUZZ_FAIL("an entry escaped the unpacking directory");
  }
  if (!fs::exists(out)) return 0;
  std::uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    struct stat st {};
    FUZZ_CHECK(::lstat(entry.path().c_str(), &st) == 0);
    if (S_ISDIR(st.st_mode)) {
      FUZZ_CHECK((st.st_mode & 07777) == 0700);
    } else {
      FUZZ_CHECK(S_ISREG(st.st_mode));
      FUZZ_CHECK((st.st_mode & 07777) == 0600);
      bytes += static_cast<std::uint64_t>(st.st_size);
    }
  }
  FUZZ_CHECK(bytes <= kCap);
  return 0;
}
