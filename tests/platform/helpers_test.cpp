/*
 * Unit tests for small platform helpers: StrictSplit field rules, little-endian int reading,
 * Base64 against the RFC 4648 vectors, temp directory choice and owner-only writes, GUID text,
 * queue names, line splitting and PosixProcessRunner. The TempFiles fixture saves and restores
 * TEMP, TMP and TMPDIR, so each test may set them freely.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base64.h"
#include "platform/bytes.h"
#include "platform/posix_process.h"
#include "platform/strict_split.h"
#include "platform/temp_files.h"
#include "support/sandbox.h"

namespace zovk {
namespace {

using Fields = std::vector<std::string>;

TEST(StrictSplit, FieldRules) {
  const struct {
    std::string text;
    char delim;
    Fields want;
  } cases[] = {
      {"", '|', {}},
      {"a", '|', {"a"}},
      {"a|b", '|', {"a", "b"}},
      {"|a", '|', {"", "a"}},
      {"a|", '|', {"a", ""}},
      {"a||b", '|', {"a", "", "b"}},
      {"|", '|', {"", ""}},
      {" a ", '|', {" a "}},
      {"\"a|b\"|c", '|', {"a|b", "c"}},
      {"\"a\"\"b\"", '|', {"a\"b"}},
      {"\"ab\"cd|x", '|', {"ab", "cd", "x"}},
      {"\"ab|c", '|', {"ab|c"}},
      {"\"ab\"|", '|', {"ab", ""}},
      {"a\"b|c", '|', {"a\"b", "c"}},
      {"x  y", ' ', {"x", "", "y"}},
      {"-about \"a b\" c", ' ', {"-about", "a b", "c"}},
  };
  // Empty text gives no fields, but a lone delimiter gives two empty ones. A field that opens with
  // a quote runs to the closing quote, with a doubled quote standing for one quote. Text after the
  // closing quote starts a new field ("ab", "cd"), and an unclosed quote takes the rest of the
  // text. A quote inside a field is plain text, and blanks are not trimmed.
  for (const auto& c : cases) {
    EXPECT_EQ(StrictSplit(c.text, c.delim), c.want) << "text: " << c.text;
  }
}

TEST(ReadLeInt32, LittleEndianSignedAndWrongLengths) {
  EXPECT_EQ(ReadLeInt32(std::string("\x01\x00\x00\x00", 4)), 1);
  EXPECT_EQ(ReadLeInt32(std::string("\x78\x56\x34\x12", 4)), 0x12345678);
  EXPECT_EQ(ReadLeInt32(std::string("\xff\xff\xff\xff", 4)), -1);
  EXPECT_EQ(ReadLeInt32(std::string("\x00\x00\x00\x80", 4)), INT32_MIN);
  // Exactly four bytes are required; a string of three or of five bytes yields 0.
  EXPECT_EQ(ReadLeInt32(std::string("\x01\x00\x00", 3)), 0);
  EXPECT_EQ(ReadLeInt32(std::string("\x01\x00\x00\x00\x00", 5)), 0);
}

TEST(Base64, Rfc4648Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"A|B C", "QXxCIEM="},
      {std::string("\xfb\xff", 2), "+/8="},
  };
  for (const auto& [plain, encoded] : vectors) EXPECT_EQ(EncodeBase64(plain), encoded);
}

class TempFiles : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_{"zovk-temp"};
  testing::ScopedEnv temp_{"TEMP"};
  testing::ScopedEnv tmp_{"TMP"};
  testing::ScopedEnv tmpdir_{"TMPDIR"};
  std::string dir_ = scratch_.path();
};

TEST_F(TempFiles, DirectoryOrderAndTrailingSlash) {
  setenv("TEMP", "/a", 1);
  setenv("TMP", "/b/", 1);
  setenv("TMPDIR", "/c", 1);
  // TEMP wins, then TMP, then TMPDIR, then /tmp; an empty value counts as unset. Each result ends
  // in a single '/', including for "/b/".
  EXPECT_EQ(TempDirectory(), "/a/");
  unsetenv("TEMP");
  EXPECT_EQ(TempDirectory(), "/b/");
  setenv("TMP", "", 1);
  EXPECT_EQ(TempDirectory(), "/c/");
  unsetenv("TMP");
  unsetenv("TMPDIR");
  EXPECT_EQ(TempDirectory(), "/tmp/");
}

TEST_F(TempFiles, SaveRewritesWholeFile) {
  setenv("TEMP", dir_.c_str(), 1);
  const std::string path = dir_ + "/job";
  // The first content is longer and holds a NUL, so finding only "ab" afterwards shows the file
  // was truncated and not overwritten in place.
  WriteOwnerOnlyFile(path, std::string("long content\0x", 14));
  WriteOwnerOnlyFile(path, "ab");
  std::ifstream in(path, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "ab");
}

TEST_F(TempFiles, SaveRefusesSymlinkAndLeavesTargetAlone) {
  setenv("TEMP", dir_.c_str(), 1);
  const std::string target = dir_ + "/target";
  { std::ofstream(target) << "keep"; }
  ASSERT_EQ(symlink(target.c_str(), (dir_ + "/job").c_str()), 0);
  // Writing through a link throws FileError, and the link's target keeps its text.
  EXPECT_THROW(WriteOwnerOnlyFile(dir_ + "/job", "evil"), FileError);
  std::ifstream in(target);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "keep");
}

TEST_F(TempFiles, SaveIntoMissingDirectoryRaises) {
  EXPECT_THROW(WriteOwnerOnlyFile(dir_ + "/missing/job", "x"), FileError);
}

TEST(Guid, FormatAndUniqueness) {
  const std::string a = NewGuidText();
  const std::string b = NewGuidText();
  EXPECT_NE(a, b);
  ASSERT_EQ(a.size(), 36u);
  // 36 characters in 8-4-4-4-12 groups: uppercase hex digits, with hyphens at offsets 8, 13, 18
  // and 23.
  for (size_t i = 0; i < a.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(a[i], '-');
    } else {
      EXPECT_TRUE((a[i] >= '0' && a[i] <= '9') || (a[i] >= 'A' && a[i] <= 'F')) << a;
    }
  }
}

TEST(QueueName, BlanksBecomeUnderscores) {
  EXPECT_EQ(QueueName("Front Desk"), "Front_Desk");
  // Each blank is replaced on its own, so two blanks give two underscores.
  EXPECT_EQ(QueueName("a  b"), "a__b");
  EXPECT_EQ(QueueName("plain"), "plain");
}

TEST(SplitLines, LikeAStringList) {
  EXPECT_EQ(SplitLines(""), Fields{});
  EXPECT_EQ(SplitLines("a"), Fields{"a"});
  EXPECT_EQ(SplitLines("a\n"), Fields{"a"});
  // \r\n, a lone \r and \n each end a line. One trailing newline adds no empty line, yet a text
  // that is only "\n" gives one empty line.
  EXPECT_EQ(SplitLines("a\r\nb\rc\n\nd"), (Fields{"a", "b", "c", "", "d"}));
  EXPECT_EQ(SplitLines("\n"), Fields{""});
}

TEST(PosixProcessRunner, ArgumentsAreDataNotShell) {
  PosixProcessRunner runner;
  // printf reuses its format for each argument; "$(id)" coming back unchanged shows that no shell
  // expanded the arguments.
  const auto lines = runner.ReadToolOutput({"printf", "%s\\n", "$(id)", "a b", "'q'"});
  EXPECT_EQ(lines, (Fields{"$(id)", "a b", "'q'"}));
}

TEST(PosixProcessRunner, ExitStatusAndMissingProgram) {
  PosixProcessRunner runner;
  EXPECT_EQ(runner.Run({"true"}), 0);
  EXPECT_NE(runner.Run({"false"}), 0);
  // Run reports a missing program as a non-zero status, while ReadToolOutput throws ProcessError
  // for it.
  EXPECT_NE(runner.Run({"zovk-no-such-program-xyz"}), 0);
  EXPECT_THROW(runner.ReadToolOutput({"zovk-no-such-program-xyz"}), ProcessError);
}

TEST(PosixProcessRunner, LargeOutputAndStderrDoNotStall) {
  PosixProcessRunner runner;
  // 1 MB on stdout and on stderr: more than any pipe holds.
  const auto lines = runner.ReadToolOutput(
      {"sh", "-c", "head -c 1048576 /dev/zero | tr '\\0' x; head -c 1048576 /dev/zero >&2; echo; echo end"});
  // The first echo ends the run of x's, and "echo end" adds the second line; the 1 MB written to
  // stderr does not appear among the lines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 1048576u);
  EXPECT_EQ(lines[1], "end");
}

}  // namespace
}  // namespace zovk
