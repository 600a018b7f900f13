#include "platform/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/temp_files.h"
#include "platform/unique_fd.h"

namespace zovk {
namespace {

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }  // read only: nothing to write back
};
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

ZipPtr OpenArchive(const std::string& archive) {
  int code = 0;
  ZipPtr z(zip_open(archive.c_str(), ZIP_RDONLY, &code));
  if (!z) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ZipError(text);
  }
  return z;
}

// The name's steps; empty when the entry must not be written (absolute name or a ".." step).
std::vector<std::string> SafeSteps(std::string_view name) {
  if (name.empty() || name.front() == '/') return {};
  std::vector<std::string> steps;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view step = name.substr(start, end - start);
    if (step == "..") return {};
    if (!step.empty() && step != ".") steps.emplace_back(step);
    if (end == name.size()) break;
    start = end + 1;
  }
  return steps;
}

bool IsSymbolicLink(zip_t* z, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0) return false;
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

class Extraction {
 public:
  Extraction(zip_t* z, const std::string& dir, std::uint64_t limit)
      : zip_(z), dir_(dir), root_(OpenOwnerOnlyDirectory(dir)), limit_(limit) {}

  void Entry(zip_uint64_t index) {
    const char* raw = zip_get_name(zip_, index, 0);
    if (!raw) throw ZipError(zip_strerror(zip_));
    const std::string_view name(raw);
    const std::vector<std::string> steps = SafeSteps(name);
    if (steps.empty() || IsSymbolicLink(zip_, index)) return;
    const bool is_directory = name.back() == '/' || name.ends_with("/.");
    const size_t parents = is_directory ? steps.size() : steps.size() - 1;

    UniqueFd held;
    int parent = root_.get();
    std::string shown = dir_;
    for (size_t i = 0; i < parents; ++i) {
      shown += "/" + steps[i];
      held = OpenOwnerOnlyDirectoryAt(parent, steps[i], shown);
      parent = held.get();
    }
    if (!is_directory) WriteFile(index, parent, steps.back(), shown + "/" + steps.back());
  }

 private:
  void WriteFile(zip_uint64_t index, int parent, const std::string& leaf, const std::string& shown) {
    ZipFilePtr in(zip_fopen_index(zip_, index, 0));
    if (!in) throw ZipError(zip_strerror(zip_));
    UniqueFd out(::openat(parent, leaf.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (!out.valid()) throw FileError("Unable to create file \"" + shown + "\": " + std::strerror(errno));
    for (;;) {
      const zip_int64_t n = zip_fread(in.get(), buffer_, sizeof buffer_);
      if (n < 0) throw ZipError(zip_file_strerror(in.get()));
      if (n == 0) break;
      const auto count = static_cast<std::uint64_t>(n);
      if (count > limit_ - written_) {
        throw ZipError("The archive unpacks to more than " + std::to_string(limit_) + " bytes");
      }
      written_ += count;
      WriteAll(out.get(), static_cast<size_t>(count), shown);
    }
    if (::close(out.release()) != 0) {
      throw FileError("Unable to write file \"" + shown + "\": " + std::strerror(errno));
    }
  }

  void WriteAll(int fd, size_t count, const std::string& shown) {
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd, buffer_ + done, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw FileError("Unable to write file \"" + shown + "\": " + std::strerror(errno));
      }
      done += static_cast<size_t>(n);
    }
  }

  zip_t* zip_;
  std::string dir_;
  UniqueFd root_;
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
  char buffer_[1 << 16];
};

}  // namespace

void ExtractZipArchive(const std::string& archive, const std::string& dir, std::uint64_t limit_bytes) {
  ZipPtr z = OpenArchive(archive);
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  if (count < 0) throw ZipError(zip_strerror(z.get()));
  auto extraction = std::make_unique<Extraction>(z.get(), dir, limit_bytes);
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) extraction->Entry(i);
}

}  // namespace zovk
