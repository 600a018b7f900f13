#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zovk {

// The item of LibreOffice's settings file that keeps it from fetching anything a document links
// (images, objects) from outside the document.
extern const char kBlockLinksItem[];

// The settings file text `current` (empty when there is none yet) with kBlockLinksItem in place of
// any other value of that setting; every other setting stays as it is. A text without the closing
// "</oor:items>" is one LibreOffice cannot read, and a new file takes its place. Empty when
// `current` holds the item already, once.
std::optional<std::string> SettingsWithLinksBlocked(std::string_view current);

// Makes LibreOffice on the user installation `profile` fetch nothing a document links, through its
// settings file user/registrymodifications.xcu, which is replaced only when it changes. Raises
// FileError.
void BlockOfficeLinks(const std::string& profile);

}  // namespace zovk
