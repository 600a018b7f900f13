/*
 * Makes sure LibreOffice's settings file on a profile holds the link-blocking item exactly once.
 * SettingsWithLinksBlocked decides from the current text. It returns nothing when the item is
 * already the only one of its setting and the items are closed. Otherwise it strips every item of
 * that setting with WithoutSetting and puts the item before the last "</oor:items>", starting from
 * a fresh skeleton when there is none. BlockOfficeLinks reads the file, calls it, and writes only
 * when a new text came back.
 */
#include "printing/office_link_blocking.h"

#include "platform/file_stamp.h"
#include "platform/replace_file.h"
#include "platform/temp_files.h"

namespace zovk {
namespace {

constexpr std::string_view kItemStart =
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"BlockUntrustedRefererLinks\"";
constexpr std::string_view kItemEnd = "</item>";
constexpr std::string_view kItemsEnd = "</oor:items>";

constexpr std::string_view kNewSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "</oor:items>\n";

// Every item of the setting, each with the line break after it.
std::string WithoutSetting(std::string_view text) {
  std::string out;
  size_t from = 0;
  // The next search starts at `from`, past the removed item, so a match inside an item already cut
  // is never seen.
  for (size_t at = text.find(kItemStart); at != std::string_view::npos; at = text.find(kItemStart, from)) {
    out.append(text.substr(from, at - from));
    const size_t end = text.find(kItemEnd, at);
    if (end == std::string_view::npos) return out;  // cut off inside the item: nothing of it stays
    from = end + kItemEnd.size();
    if (from < text.size() && text[from] == '\n') ++from;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

const char kBlockLinksItem[] =
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>true</value></prop></item>";

std::optional<std::string> SettingsWithLinksBlocked(std::string_view current) {
  const size_t first = current.find(kItemStart);
  // The first item of the setting must be the full blocking item, with no second item after it and
  // a closing tag behind it; any other value could win over it.
  if (first != std::string_view::npos && current.substr(first).starts_with(kBlockLinksItem) &&
      current.find(kItemStart, first + 1) == std::string_view::npos &&
      current.find(kItemsEnd, first) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string text = WithoutSetting(current);
  size_t end = text.rfind(kItemsEnd);
  // An empty text also lands here, so a profile without a settings file gets the skeleton.
  if (end == std::string::npos) {
    text = kNewSettings;
    end = text.rfind(kItemsEnd);
  }
  // Last, so that it wins over anything earlier that names the setting another way.
  const bool line_start = end == 0 || text[end - 1] == '\n';
  text.insert(end, (line_start ? "" : "\n") + std::string(kBlockLinksItem) + "\n");
  return text;
}

void BlockOfficeLinks(const std::string& profile) {
  MakeOwnerOnlyDirectory(profile + "/user");
  const std::string file = profile + "/user/registrymodifications.xcu";
  const std::string current = PathExists(file) ? ReadWholeFile(file) : std::string();
  if (const std::optional<std::string> blocked = SettingsWithLinksBlocked(current)) {
    ReplaceOwnerOnlyFile(file, *blocked);
  }
}

}  // namespace zovk
