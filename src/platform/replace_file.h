#pragma once

#include <string>
#include <string_view>

namespace zovk {

// Replaces the file at `path` with `bytes`: written to a new owner-only (0600) file beside it, then
// renamed over it, so the file is never seen half written. A symbolic link at `path` is replaced
// itself, not followed. Raises FileError.
void ReplaceOwnerOnlyFile(const std::string& path, std::string_view bytes);

}  // namespace zovk
