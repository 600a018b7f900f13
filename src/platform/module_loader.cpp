/*
 * Finds a shared module relative to the running executable and returns one symbol from it, trying
 * the executable's own directory first and ../lib/zovk4/ second, and gathering each failure into
 * one error text.
 */
#include "platform/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace zovk {
namespace {

std::string ProgramDirectory() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  // Without /proc/self/exe or on a read error it falls back to the current directory.
  if (n <= 0) return ".";
  std::string path(buf.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

void* LoadModuleSymbol(const std::string& file_name, const char* symbol) {
  const std::string dir = ProgramDirectory();
  std::string errors;
  for (const std::string& path : {dir + "/" + file_name, dir + "/../lib/zovk4/" + file_name}) {
    // Never unloaded: neither the toolkit nor the font machinery can be torn down within a process.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      // dlerror may return null, in which case the path itself names the failure.
      errors += std::string(errors.empty() ? "" : "; ") + (why ? why : path);
      continue;
    }
    if (void* found = ::dlsym(handle, symbol)) return found;
    errors += (errors.empty() ? "" : "; ") + path + ": no " + symbol;
  }
  throw std::runtime_error(errors);
}

}  // namespace zovk
