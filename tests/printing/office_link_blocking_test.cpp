/*
 * Tests SettingsWithLinksBlocked, which takes the text of a registry-style settings file and
 * returns a rewritten file containing kBlockLinksItem, or no value when nothing needs changing.
 * The constants are fragments that the cases join into whole files: a header, the closing tag and
 * single item lines. Items that are not affected keep their order, an item setting the same
 * property to another value is dropped, and the new item goes just before the closing tag. Empty,
 * cut-off or unreadable input is replaced by a fresh file holding only the header, the item and
 * the tail.
 */
#include "printing/office_link_blocking.h"

#include <gtest/gtest.h>

#include <string>

namespace zovk {
namespace {

// The header of a freshly written file. When the input already has this header, the expected
// output keeps it word for word.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
const std::string kTail = "</oor:items>\n";
// The item with its own newline, so expected files keep one item per line.
const std::string kItem = std::string(kBlockLinksItem) + "\n";
// Settings of the user's, as LibreOffice writes them: one item a line.
const std::string kMisc =
    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" "
    "oor:op=\"fuse\"><value>false</value></prop></item>\n";
const std::string kSave =
    "<item oor:path=\"/org.openoffice.Office.Common/Save/Document\"><prop oor:name=\"CreateBackup\" "
    "oor:op=\"fuse\"><value>true</value></prop></item>\n";
// Sets the same property as kItem but with the opposite value. Every expected output drops it
// instead of keeping both.
const std::string kAllowed =
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop "
    "oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>false</value></prop></item>\n";
// Another setting of the same group stays.
const std::string kMacros =
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop "
    "oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value></prop></item>\n";

// In the one-line case, the input's own root tag is kept and no header is added; the item gets a
// line of its own before the closing tag. Both cut-off cases lose even the complete kMisc item,
// because the whole file is replaced.
TEST(SettingsWithLinksBlocked, AddsTheSettingAndKeepsEveryOtherOne) {
  const struct {
    const char* why;
    std::string current;
    std::string blocked;
  } cases[] = {
      {"no settings file yet", "", kHead + kItem + kTail},
      {"the user's settings", kHead + kMisc + kSave + kTail, kHead + kMisc + kSave + kItem + kTail},
      {"links allowed", kHead + kMisc + kAllowed + kMacros + kTail, kHead + kMisc + kMacros + kItem + kTail},
      {"the setting twice", kHead + kItem + kMisc + kAllowed + kTail, kHead + kMisc + kItem + kTail},
      {"all on one line", "<oor:items>" + kMisc.substr(0, kMisc.size() - 1) + "</oor:items>",
       "<oor:items>" + kMisc.substr(0, kMisc.size() - 1) + "\n" + kItem + "</oor:items>"},
      {"cut off", kHead + kMisc + "<item oor:pa", kHead + kItem + kTail},
      {"cut off inside the setting", kHead + kMisc + kAllowed.substr(0, 150), kHead + kItem + kTail},
      {"not settings at all", std::string("\0\x01garbage", 9), kHead + kItem + kTail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::optional<std::string> blocked = SettingsWithLinksBlocked(c.current);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(*blocked, c.blocked);
    // Once blocked, the file is left as it is.
    EXPECT_FALSE(SettingsWithLinksBlocked(*blocked));
  }
}

// Wherever kItem sits among the other items, the result is no value.
TEST(SettingsWithLinksBlocked, LeavesAFileThatBlocksLinksAlreadyWherever) {
  // LibreOffice writes its items back in an order of its own.
  for (const std::string& current : {kHead + kItem + kMisc + kSave + kTail, kHead + kMisc + kItem + kTail,
                                     kHead + kMisc + kSave + kItem + kTail}) {
    EXPECT_FALSE(SettingsWithLinksBlocked(current)) << current;
  }
}

}  // namespace
}  // namespace zovk
