/*
 * Checks ProxySetting against real files under a scratch home. A call with an empty value reads a
 * key, "delete" removes it, and any other value stores it as an attribute of the file's root
 * element. ProxySettingsPath picks the file from XDG_CONFIG_HOME or HOME. The cases pin down
 * owner-only modes, replacement by rename, and no write when nothing changes. They also check that
 * broken files, a FIFO, a directory and values XML cannot hold raise std::runtime_error and leave
 * the file as it was.
 */
#include "entry/proxy_setting.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>

#include "entry/program_main.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zovk {
namespace {

using testing::ScopedEnv;

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) { return testing::ReadFileText(p); }

// Binary and truncating, so exactly the given bytes land, even an empty text.
void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Inode and modification time tell a replaced or rewritten file from an untouched one; the mode is
// kept for permission checks.
struct FileId {
  ino_t ino;
  timespec mtime;
  mode_t mode;
};

FileId Id(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  // Masking with 07777 drops the file-type bits, so the mode compares directly with 0600 or 0700.
  // A failed stat is reported and leaves zeros.
  return {st.st_ino, st.st_mtim, st.st_mode & 07777};
}

bool Same(const FileId& a, const FileId& b) {
  // The mode is left out, since a write or a replacement shows in the inode or time anyway.
  return a.ino == b.ino && a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
}

// The root element's attributes, parsed back with libxml2.
std::map<std::string, std::string> Attributes(const fs::path& p, std::string* root_name = nullptr) {
  std::map<std::string, std::string> out;
  // XML_PARSE_NONET keeps libxml2 from loading anything over the network. A null result means the
  // file is not well-formed.
  xmlDocPtr doc = xmlReadFile(p.c_str(), nullptr, XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr) << "not well-formed: " << ReadFile(p);
  if (!doc) return out;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (root_name) *root_name = reinterpret_cast<const char*>(root->name);
  for (xmlAttrPtr a = root->properties; a; a = a->next) {
    // With inLine set to 1, entity references are resolved, so values come back unescaped, as
    // stored.
    xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
    out[reinterpret_cast<const char*>(a->name)] = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
  }
  xmlFreeDoc(doc);
  return out;
}

class ProxySettingTest : public ::testing::Test {
 protected:
  // HOME points at a fresh scratch directory holding .config, and XDG_CONFIG_HOME is unset, so
  // File() is where the default rules put the settings.
  void SetUp() override {
    home_ = scratch_.path();
    fs::create_directory(home_ / ".config");
    env_home_.emplace("HOME", home_.string());
    env_xdg_.emplace("XDG_CONFIG_HOME", std::nullopt);
  }
  void TearDown() override {
    env_xdg_.reset();
    env_home_.reset();
    std::error_code ec;
    // Gives the owner full access again after tests that change modes; the error_code form keeps
    // teardown from throwing.
    fs::permissions(home_, fs::perms::owner_all, ec);
  }
  fs::path Dir() const { return home_ / ".config" / "Quillora for Linux"; }
  fs::path File() const { return Dir() / "zovk4.config"; }
  // Lists the settings directory, so a temporary file left beside the settings file shows up.
  std::vector<std::string> DirEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir())) names.push_back(e.path().filename().string());
    return names;
  }

  testing::ScratchDir scratch_{"zovk-settings"};
  fs::path home_;
  std::optional<ScopedEnv> env_home_;
  std::optional<ScopedEnv> env_xdg_;
};

TEST(ProxySettingsPath, FormedFromTheEnvironment) {
  const struct {
    std::optional<std::string> xdg, home;
    // An empty XDG_CONFIG_HOME counts as unset, and a trailing slash is not doubled. With neither
    // variable set, or both empty, the path is relative to the working directory.
    std::string want;
  } cases[] = {
      {"/x/cfg", "/home/u", "/x/cfg/Quillora for Linux/zovk4.config"},
      {"/x/cfg/", std::nullopt, "/x/cfg/Quillora for Linux/zovk4.config"},
      {"", "/home/u", "/home/u/.config/Quillora for Linux/zovk4.config"},
      {std::nullopt, "/home/u/", "/home/u/.config/Quillora for Linux/zovk4.config"},
      {std::nullopt, std::nullopt, ".config/Quillora for Linux/zovk4.config"},
      {"", "", ".config/Quillora for Linux/zovk4.config"},
  };
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(ProxySettingsPath(), c.want);
  }
}

TEST_F(ProxySettingTest, FirstStoreCreatesOwnerOnlyDirectoryAndFile) {
  // A first store creates the directory 0700 and the file 0600 with root element CONFIG, and
  // leaves no other entry.
  EXPECT_EQ(ProxySetting("ProxyHost", "proxy.local"), "");
  EXPECT_EQ(Id(Dir()).mode, 0700u);
  EXPECT_EQ(Id(File()).mode, 0600u);
  std::string root;
  EXPECT_EQ(Attributes(File(), &root), (std::map<std::string, std::string>{{"ProxyHost", "proxy.local"}}));
  EXPECT_EQ(root, "CONFIG");
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"zovk4.config"});
  EXPECT_EQ(ProxySetting("ProxyHost", ""), "proxy.local");
}

TEST_F(ProxySettingTest, ReadOfNothingCreatesOnlyTheDirectory) {
  EXPECT_EQ(ProxySetting("ProxyHost", ""), "");
  EXPECT_TRUE(fs::is_directory(Dir()));
  EXPECT_TRUE(DirEntries().empty());
}

TEST_F(ProxySettingTest, ValuesRoundTripEscaped) {
  // The tab and newline survive parsing only if written as character references, since an XML
  // parser turns raw ones in attribute values into blanks. The "&amp;" case checks that stored
  // text is escaped again rather than taken as an escape.
  const std::string values[] = {"p&<\"'>x", "  blanks  ", "caf\xC3\xA9 \xE2\x82\xAC", "a\tb\nc", "&amp;"};
  for (const auto& v : values) {
    ProxySetting("ProxyPass", v);
    EXPECT_EQ(ProxySetting("ProxyPass", ""), v);
    EXPECT_EQ(Attributes(File())["ProxyPass"], v);
  }
}

TEST_F(ProxySettingTest, DeleteOnlyByExactLowerCaseWord) {
  ProxySetting("ProxyHost", "h");
  ProxySetting("ProxyPass", "secret");
  ProxySetting("ProxyAuth", "BASIC");
  ProxySetting("ProxyPass", "delete");
  // Only the lowercase word deletes; "Delete" is stored as an ordinary value.
  ProxySetting("ProxyAuth", "Delete");
  EXPECT_EQ(Attributes(File()),
            (std::map<std::string, std::string>{{"ProxyHost", "h"}, {"ProxyAuth", "Delete"}}));
  EXPECT_EQ(ProxySetting("ProxyPass", ""), "");
}

TEST_F(ProxySettingTest, NoRewriteWhenNothingChanges) {
  ProxySetting("ProxyHost", "h");
  const FileId before = Id(File());
  ::usleep(20000);
  ProxySetting("ProxyHost", "h");       // same value
  ProxySetting("ProxyUser", "delete");  // key not stored
  ProxySetting("ProxyHost", "");        // read
  EXPECT_TRUE(Same(before, Id(File())));
}

TEST_F(ProxySettingTest, ChangeReplacesTheFileWholeAndOwnerOnly) {
  fs::create_directory(Dir());
  WriteFile(File(), "<CONFIG ProxyHost=\"old\"/>");
  ::chmod(File().c_str(), 0644);
  const FileId before = Id(File());
  ProxySetting("ProxyHost", "new");
  const FileId after = Id(File());
  EXPECT_NE(before.ino, after.ino);  // renamed over, never rewritten in place
  EXPECT_EQ(after.mode, 0600u);
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"zovk4.config"});
  EXPECT_EQ(Attributes(File())["ProxyHost"], "new");
}

TEST_F(ProxySettingTest, KeepsWhateverElseTheFileHolds) {
  fs::create_directory(Dir());
  WriteFile(File(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- kept -->\n"
            "<CONFIG Other=\"1\" ProxyHost=\"old\">\n  <Child a=\"b\">text</Child>\n</CONFIG>\n");
  ProxySetting("ProxyHost", "new");
  ProxySetting("ProxyPort", "8080");
  // The comment, the child element and the unrelated attribute all survive two stores.
  const std::string text = ReadFile(File());
  EXPECT_NE(text.find("<!-- kept -->"), std::string::npos) << text;
  EXPECT_NE(text.find("<Child a=\"b\">text</Child>"), std::string::npos) << text;
  EXPECT_EQ(Attributes(File()), (std::map<std::string, std::string>{
                                    {"Other", "1"}, {"ProxyHost", "new"}, {"ProxyPort", "8080"}}));
}

// A default declared in a DTD is no stored setting: it is neither read, deleted nor kept.
TEST_F(ProxySettingTest, DtdDefaultsAreNoSettings) {
  fs::create_directory(Dir());
  WriteFile(File(),
            "<?xml version=\"1.0\"?>\n<!DOCTYPE CONFIG [<!ATTLIST CONFIG ProxyPass CDATA \"x\">]>\n"
            "<CONFIG ProxyHost=\"h\"/>\n");
  const FileId before = Id(File());
  // The declared default for ProxyPass is not read, and deleting it writes nothing. Storing the
  // same text "x" then writes a real attribute, which a later delete removes.
  EXPECT_EQ(ProxySetting("ProxyPass", ""), "");
  ProxySetting("ProxyPass", "delete");
  EXPECT_TRUE(Same(before, Id(File()))) << "nothing was deleted, so nothing is written";
  ProxySetting("ProxyPass", "x");
  EXPECT_EQ(ProxySetting("ProxyPass", ""), "x");
  EXPECT_EQ(Attributes(File())["ProxyPass"], "x");
  ProxySetting("ProxyPass", "delete");
  EXPECT_EQ(Attributes(File()).count("ProxyPass"), 0u);
  EXPECT_EQ(ProxySetting("ProxyHost", ""), "h");
}

TEST_F(ProxySettingTest, AnotherRootElementTakesTheKeys) {
  fs::create_directory(Dir());
  // A root with another name keeps that name and receives the new key.
  WriteFile(File(), "<SETTINGS ProxyHost=\"h\"/>");
  EXPECT_EQ(ProxySetting("ProxyHost", ""), "h");
  ProxySetting("ProxyPort", "1");
  std::string root;
  EXPECT_EQ(Attributes(File(), &root).at("ProxyPort"), "1");
  EXPECT_EQ(root, "SETTINGS");
}

TEST_F(ProxySettingTest, BrokenFilesRaiseOnEveryCallAndStayUntouched) {
  // Empty, blank-only, unterminated, two roots, no XML at all, and an invalid byte inside an
  // element.
  const std::string broken[] = {"",
                                "   ",
                                "<CONFIG ProxyHost=\"h\"",
                                "<CONFIG ProxyHost=\"h\"/><x/>",
                                "not xml",
                                "<CONFIG>\xFF</CONFIG>"};
  fs::create_directory(Dir());
  for (const auto& text : broken) {
    SCOPED_TRACE("file: " + text);
    WriteFile(File(), text);
    // Read, store and delete each raise on every call, naming the file in the message. The file
    // keeps its bytes, with no temporary file beside it.
    for (const char* value : {"", "x", "delete"}) {
      try {
        ProxySetting("ProxyHost", value);
        ADD_FAILURE() << "no exception for value " << value;
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("zovk4.config"), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(ReadFile(File()), text);
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"zovk4.config"});
  }
}

TEST_F(ProxySettingTest, SettingsPathThatIsADirectoryRaises) {
  // A directory at the settings path raises for a read as well as for a store.
  fs::create_directories(File());
  EXPECT_THROW(ProxySetting("ProxyHost", ""), std::runtime_error);
  EXPECT_THROW(ProxySetting("ProxyHost", "h"), std::runtime_error);
}

TEST_F(ProxySettingTest, MissingConfigDirectoryReadsEmptyButStoreRaises) {
  fs::remove(home_ / ".config");
  // With .config absent, a read returns empty, while a store raises with the file's path in its
  // message.
  EXPECT_EQ(ProxySetting("ProxyHost", ""), "");
  try {
    ProxySetting("ProxyPass", "s3cr3t-value");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find(File().string()), std::string::npos) << msg;
    EXPECT_EQ(msg.find("s3cr3t"), std::string::npos) << msg;  // the password never shows
  }
  EXPECT_FALSE(fs::exists(home_ / ".config"));  // parents are never created
}

TEST_F(ProxySettingTest, XdgConfigHomeWithoutSlash) {
  // An XDG_CONFIG_HOME without a trailing slash is joined with a separator.
  const fs::path xdg = home_ / "xdg";
  fs::create_directory(xdg);
  ScopedEnv env("XDG_CONFIG_HOME", xdg.string());
  ProxySetting("ProxyHost", "h");
  EXPECT_EQ(Attributes(xdg / "Quillora for Linux" / "zovk4.config")["ProxyHost"], "h");
}

TEST_F(ProxySettingTest, NeitherHomeNorXdgUsesTheWorkingDirectory) {
  ScopedEnv home("HOME", std::nullopt);
  const fs::path old = fs::current_path();
  // The relative path lands in the scratch home because the process-wide working directory is
  // moved there for the call and restored before checking.
  fs::current_path(home_);
  ProxySetting("ProxyHost", "rel");
  fs::current_path(old);
  EXPECT_EQ(Attributes(File())["ProxyHost"], "rel");
}

TEST_F(ProxySettingTest, ValuesXmlCannotCarryAreRefused) {
  ProxySetting("ProxyHost", "h");
  const std::string before = ReadFile(File());
  // An invalid UTF-8 byte, a control byte and a key containing a blank are each refused, and the
  // file stays byte for byte.
  EXPECT_THROW(ProxySetting("ProxyUser", "bad\xFF"), std::runtime_error);
  EXPECT_THROW(ProxySetting("ProxyUser", std::string("a\x01") + "b"), std::runtime_error);
  EXPECT_THROW(ProxySetting("Bad Key", "v"), std::runtime_error);
  EXPECT_EQ(ReadFile(File()), before);
}

// libxml2's own UTF-8 check passes these, but its parser refuses them: stored, they would leave a
// file that no later run can read.
TEST_F(ProxySettingTest, ValuesTheParserWouldRefuseAreRefusedAndTheFileStaysReadable) {
  ProxySetting("ProxyHost", "h");
  const std::string before = ReadFile(File());
  const std::string bad[] = {
      "\xF6\x83\x83\x8B",  // past U+10FFFF
      "a\xED\xA0\x80",      // a surrogate
      "\xC0\xAF",            // an overlong form
      "\xEF\xBF\xBE",       // U+FFFE, no XML character
      "x\xEF\xBF\xBFy",     // U+FFFF
  };
  for (const std::string& v : bad) {
    EXPECT_THROW(ProxySetting("ProxyUser", v), std::runtime_error) << v;
    EXPECT_EQ(ReadFile(File()), before);
    // After each refusal the file still parses and reads back.
    EXPECT_EQ(ProxySetting("ProxyHost", ""), "h");
  }
  // Valid sequences that the parser accepts are stored and read back unchanged.
  const std::string good = "\xF0\x9F\x98\x80 \xEF\xBF\xBD \xF4\x8F\xBF\xBF";
  ProxySetting("ProxyUser", good);
  EXPECT_EQ(ProxySetting("ProxyUser", ""), good);
}

// Runs `fn` in a child process as user "nobody" (root passes every permission check) and
// returns its exit status.
template <typename Fn>
int AsNobody(Fn fn) {
  // Only the child changes its user, so the test process keeps its own rights.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group is dropped before the user, since after setuid the child could no longer change
    // its group. Exit 90 marks a failed drop; a child not running as root keeps its user.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    ::_exit(fn());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // 99 stands for a child that did not exit normally, such as one ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(ProxySettingTest, UnwritableDirectoryRaisesAndLeavesTheFile) {
  ProxySetting("ProxyHost", "h");
  const std::string before = ReadFile(File());
  ::chmod(home_.c_str(), 0755);
  ::chmod((home_ / ".config").c_str(), 0755);
  ::chmod(Dir().c_str(), 0755);
  ::chmod(File().c_str(), 0644);
  // The modes let another user read every level but write none, so the child's read succeeds and
  // its store must fail. Exit codes 1 to 3 name the step that went wrong.
  const int status = AsNobody([] {
    try {
      if (ProxySetting("ProxyHost", "") != "h") return 1;  // reading still works
      ProxySetting("ProxyHost", "other");
      return 2;
    } catch (const std::runtime_error& e) {
      return std::string(e.what()).find("Cannot write settings file") != std::string::npos ? 0 : 3;
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(File()), before);
  // The failed store left no temporary file behind.
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"zovk4.config"});
}

TEST_F(ProxySettingTest, ExceptionReachingStartUpIsShownAndExitsNonZero) {
  const fs::path not_a_dir = home_ / "plain-file";
  WriteFile(not_a_dir, "x");
  // XDG_CONFIG_HOME points at a plain file, so the settings directory cannot be made and storing
  // -proxyHost fails.
  ScopedEnv env("XDG_CONFIG_HOME", not_a_dir.string());
  testing::FakePlatform fake;
  // The exception reaches ProgramMain, which shows it and returns 1.
  EXPECT_EQ(ProgramMain(fake.platform(), {"-proxyHost:h", "-getPrinters:http://127.0.0.1/p"}), 1);
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_EQ(fake.ui.messages[0].kind, MessageKind::kError);
  EXPECT_NE(fake.ui.messages[0].text.find("Cannot write settings file"), std::string::npos)
      << fake.ui.messages[0].text;
  EXPECT_TRUE(fake.http.calls.empty());  // the later command did not run
}

// A FIFO where the file should be: refused at once, for reads and stores alike. A call that
// blocks is released by the test (a writer that opens and closes) and counts as a failure.
TEST_F(ProxySettingTest, AFifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
  fs::create_directory(Dir());
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  for (const char* value : {"", "proxy.local"}) {
    SCOPED_TRACE(std::string("value \"") + value + "\"");
    // The call runs on its own thread, so one stuck opening the FIFO cannot hang the test past the
    // five-second wait.
    auto call = std::async(std::launch::async, [value]() -> std::string {
      try {
        ProxySetting("ProxyHost", value);
        return "no exception";
      } catch (const std::runtime_error& e) {
        return e.what();
      }
    });
    if (call.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      const int w = ::open(File().c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
      ADD_FAILURE() << "the call waited on the FIFO";
    }
    // The read and the store fail with the same message.
    EXPECT_EQ(call.get(), "Cannot open settings file \"" + File().string() + "\": not a regular file");
  }
  // The FIFO is neither removed nor replaced.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(File())));
}

// A settings file that is a symbolic link stays one: the store replaces the file it leads to.
TEST_F(ProxySettingTest, AStoreThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
  const fs::path dotfiles = home_ / "dotfiles";
  const struct {
    const char* name;
    std::string link_text;  // what File() points to
    fs::path second_link;   // made as a further link when not empty
    fs::path target;        // the regular file at the end
    bool target_exists;
  } cases[] = {
      {"absolute link", (dotfiles / "a.config").string(), {}, dotfiles / "a.config", true},
      {"relative link", "../../dotfiles/b.config", {}, dotfiles / "b.config", true},
      {"chain of two links", (dotfiles / "c.link").string(), dotfiles / "c.link",
       dotfiles / "sub" / "c.config", true},
      {"link to a file not yet made", (dotfiles / "d.config").string(), {}, dotfiles / "d.config", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty dotfiles tree and an empty settings directory.
    fs::remove_all(dotfiles);
    fs::remove_all(Dir());
    fs::create_directories(c.target.parent_path());
    fs::create_directory(Dir());
    if (c.target_exists) WriteFile(c.target, "<?xml version=\"1.0\"?>\n<CONFIG ProxyUser=\"u\"/>\n");
    if (!c.second_link.empty()) fs::create_symlink(c.target, c.second_link);
    // The link is made last. A relative link text resolves from Dir(), so
    // "../../dotfiles/b.config" climbs from the settings directory to the scratch home.
    fs::create_symlink(c.link_text, File());

    EXPECT_EQ(ProxySetting("ProxyHost", "proxy.local"), "");
    ASSERT_TRUE(fs::is_symlink(File()));
    // The link text is kept exactly, not replaced by a resolved path.
    EXPECT_EQ(fs::read_symlink(File()).string(), c.link_text);
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(c.target)));
    std::map<std::string, std::string> want{{"ProxyHost", "proxy.local"}};
    if (c.target_exists) want["ProxyUser"] = "u";
    EXPECT_EQ(Attributes(c.target), want);
    // The target, not the link, gets mode 0600.
    EXPECT_EQ(Id(c.target).mode, 0600u);
    EXPECT_EQ(ProxySetting("ProxyHost", ""), "proxy.local");
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"zovk4.config"});  // no temporary file left
    for (const auto& e : fs::directory_iterator(c.target.parent_path())) {
      // rfind with position 0 finds only a name that begins with the target's name and a dot; such
      // a name counts as left over.
      EXPECT_NE(e.path().filename().string().rfind(c.target.filename().string() + ".", 0), 0u)
          << "left over beside the target: " << e.path();
    }
  }
}

}  // namespace
}  // namespace zovk
