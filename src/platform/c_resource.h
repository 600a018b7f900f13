#pragma once

// Ownership of C library objects: one unique_ptr type per resource, named for its free function,
// e.g. CResource<xmlDoc, xmlFreeDoc>. Resources that are not a single pointer (a cups_dest_t
// array with its count, a file descriptor, a child process) have their own small classes
// beside their one user.

#include <memory>

namespace zovk {

template <auto Free>
struct CFree {
  template <typename T>
  void operator()(T* p) const noexcept {
    if (p != nullptr) Free(p);
  }
};

template <typename T, auto Free>
using CResource = std::unique_ptr<T, CFree<Free>>;

}  // namespace zovk
