/*
 * Unpacks a ZIP archive into an owner-only directory while charging a caller's UnpackBudget.
 * ExtractZipArchive first counts, from the archive's directory alone, the entries that will be
 * written and refuses the archive when they pass the entry budget. Only then does an Extraction
 * open the target directory and take each entry in turn. WrittenSteps splits the name and drops
 * absolute names, ".." steps and links; parent directories are opened one step at a time relative
 * to the previous descriptor, and file data are streamed through a 64 KiB buffer while bytes and
 * entries are charged. The budget is held by reference, so what was taken stays taken after a
 * failure.
 */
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

// zip_discard closes the archive without writing any change back.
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
  // On failure zip_open leaves a libzip error code in code, which is turned into libzip's text
  // below.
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
  // "a/./b//c" gives {a, b, c}; "a/../b", "/etc/x" and "" give nothing.
  if (name.empty() || name.front() == '/') return {};
  std::vector<std::string> steps;
  size_t start = 0;
  for (;;) {
    // For the last step find returns npos, which min clamps to the end of the name.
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
  // Unix archives keep st_mode in the high 16 bits of the external attributes; entries made on
  // other systems never count as links.
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// The entry's steps when it is to be written; empty when it is skipped.
std::vector<std::string> WrittenSteps(zip_t* z, zip_uint64_t index, std::string_view& name) {
  const char* raw = zip_get_name(z, index, 0);
  if (!raw) throw ZipError(zip_strerror(z));
  // name is a view of libzip's string, not a copy.
  name = raw;
  std::vector<std::string> steps = SafeSteps(name);
  if (IsSymbolicLink(z, index)) steps.clear();
  return steps;
}

[[noreturn]] void RaiseEntryLimit(std::uint64_t left) {
  throw ZipBudgetError(ZipBudgetError::Limit::kEntries,
                       "The archive holds more than " + std::to_string(left) + " files to unpack");
}

class Extraction {
 public:
  Extraction(zip_t* z, const std::string& dir, UnpackBudget& budget)
      : zip_(z), dir_(dir), budget_(budget), bytes_at_start_(budget.bytes), root_(OpenOwnerOnlyDirectory(dir)) {}

  void Entry(zip_uint64_t index) {
    std::string_view name;
    const std::vector<std::string> steps = WrittenSteps(zip_, index, name);
    if (steps.empty()) return;
    // steps is non-empty, so name has a last character. "a/b/" makes two directories; "a/b.txt"
    // makes one and writes b.txt.
    const bool is_directory = name.back() == '/' || name.ends_with("/.");
    const size_t parents = is_directory ? steps.size() : steps.size() - 1;

    // held keeps the current parent open; each assignment closes the previous one only after
    // openat has used it.
    UniqueFd held;
    int parent = root_.get();
    std::string shown = dir_;
    for (size_t i = 0; i < parents; ++i) {
      shown += "/" + steps[i];
      // A directory costs an entry only when it is new: many files in one directory make it once.
      if (::faccessat(parent, steps[i].c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0) TakeEntry();
      held = OpenOwnerOnlyDirectoryAt(parent, steps[i], shown);
      parent = held.get();
    }
    if (!is_directory) WriteFile(index, parent, steps.back(), shown + "/" + steps.back());
  }

 private:
  void TakeEntry() {
    if (budget_.entries == 0) RaiseEntryLimit(0);
    --budget_.entries;
  }

  void WriteFile(zip_uint64_t index, int parent, const std::string& leaf, const std::string& shown) {
    // The entry is opened before TakeEntry, so an entry libzip cannot open raises ZipError before
    // it is charged.
    ZipFilePtr in(zip_fopen_index(zip_, index, 0));
    if (!in) throw ZipError(zip_strerror(zip_));
    TakeEntry();
    // O_TRUNC lets a later entry of the same name replace an earlier one; O_NOFOLLOW refuses a
    // link as the file.
    UniqueFd out(::openat(parent, leaf.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (!out.valid()) throw FileError("Unable to create file \"" + shown + "\": " + std::strerror(errno));
    for (;;) {
      const zip_int64_t n = zip_fread(in.get(), buffer_, sizeof buffer_);
      if (n < 0) throw ZipError(zip_file_strerror(in.get()));
      if (n == 0) break;
      const auto count = static_cast<std::uint64_t>(n);
      // Bytes are charged as they are read, so declared sizes play no part: with 100000 bytes
      // left, a first 65536-byte chunk leaves 34464 and the next full chunk raises. The message
      // names the budget at the start.
      if (count > budget_.bytes) {
        throw ZipBudgetError(ZipBudgetError::Limit::kBytes,
                             "The archive unpacks to more than " + std::to_string(bytes_at_start_) + " bytes");
      }
      // The charge comes before the write, so a chunk whose write fails stays counted.
      budget_.bytes -= count;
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
  UnpackBudget& budget_;
  std::uint64_t bytes_at_start_;
  UniqueFd root_;
  // Extraction is made with make_unique, so this buffer is on the heap rather than the stack.
  char buffer_[1 << 16];
};

}  // namespace

void ExtractZipArchive(const std::string& archive, const std::string& dir, UnpackBudget& budget) {
  ZipPtr z = OpenArchive(archive);
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  if (count < 0) throw ZipError(zip_strerror(z.get()));
  const auto entries = static_cast<zip_uint64_t>(count);
  // Refused from the directory alone: a page's 100,000 empty entries cost no 10,000 files first.
  std::uint64_t to_write = 0;
  for (zip_uint64_t i = 0; i < entries; ++i) {
    std::string_view name;
    if (!WrittenSteps(z.get(), i, name).empty()) ++to_write;
    // Skipped entries are not counted. With 10000 left, the 10001st written entry raises before
    // any directory is made.
    if (to_write > budget.entries) RaiseEntryLimit(budget.entries);
  }
  // The constructor makes and opens dir, only after the count has passed.
  auto extraction = std::make_unique<Extraction>(z.get(), dir, budget);
  for (zip_uint64_t i = 0; i < entries; ++i) extraction->Entry(i);
}

void ExtractZipArchive(const std::string& archive, const std::string& dir, std::uint64_t limit_bytes) {
  // Each call gets a fresh budget, so nothing carries over between archives.
  UnpackBudget budget{limit_bytes, kZipEntryLimit};
  ExtractZipArchive(archive, dir, budget);
}

}  // namespace zovk
