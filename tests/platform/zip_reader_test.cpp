/*
 * Builds zip archives with python3's zipfile, the zip tool or raw bytes in a scratch directory,
 * then runs ExtractZipArchive into base/out.dir. It compares the whole resulting tree, file
 * contents and modes against what each case expects. The cases cover names kept as stored, entries
 * and planted links that reach outside, libzip error messages with no leaked descriptors, and code
 * page 437 names. They also cover the byte limit counted while writing and the UnpackBudget shared
 * across calls. Each Tree listing marks links and directories so a link that replaced a directory,
 * or anything written outside, shows in the comparison.
 */
#include "platform/zip_reader.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/posix_process.h"
#include "platform/temp_files.h"
#include "support/sandbox.h"

namespace zovk {
namespace {

namespace fs = std::filesystem;

// Every path under `root`, links not followed, with its kind; to see what an extraction touched.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // A trailing "@" marks a symlink and "/" a directory. The iterator does not descend through
    // directory links by default, so a planted link shows as one entry and nothing behind it.
    out.insert(e.path().string() + (e.is_symlink() ? "@" : e.is_directory() ? "/" : ""));
  }
  return out;
}

// Counts the entries of /proc/self/fd. The directory iterator's own descriptor is counted on every
// call alike, so two counts can be compared.
size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class ZipReader : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = scratch_.path();
    fs::create_directory(work_ + "/base");
    // The output sits two levels below work_, so an entry climbing "../../" would land directly in
    // work_, where Tree(work_) sees it.
    out_ = work_ + "/base/out.dir";
  }
  testing::ScratchDir scratch_{"zovk-zip"};

  // Writes an archive with Python's zipfile: `body` runs with `z`, the open ZipFile (deflated).
  std::string MakeZip(const std::string& name, const std::string& body) {
    const std::string path = work_ + "/" + name;
    std::string script =
        "import sys, zipfile, warnings\nwarnings.simplefilter('ignore')\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n";
    std::istringstream lines(body);
    // Each body line is indented four spaces so it runs inside the script's with-block, where z is
    // open.
    for (std::string line; std::getline(lines, line);) script += "    " + line + "\n";
    // The archive path is passed as argv[1] rather than pasted into the script, so no quoting is
    // needed. EXPECT rather than ASSERT lets the caller still get the path back.
    EXPECT_EQ(runner_.Run({"python3", "-c", script, path}), 0) << script;
    return path;
  }
  std::string Bytes(const std::string& name, const std::string& bytes) {
    const std::string path = work_ + "/" + name;
    // Binary mode writes the bytes unchanged, including NULs and an empty string.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Returns the ZipError text, or "(no ZipError)" when extraction succeeded. Exceptions of any
  // other type propagate to the test.
  std::string ErrorOf(const std::string& archive, std::uint64_t limit = kZipUnpackLimit) {
    try {
      ExtractZipArchive(archive, out_, limit);
    } catch (const ZipError& e) {
      return e.what();
    }
    return "(no ZipError)";
  }

  PosixProcessRunner runner_;
  std::string work_;
  std::string out_;
};

TEST_F(ZipReader, TreeIsUnpackedOwnerOnlyWithNamesAsStored) {
  // The backslash in 'win\\back.txt' is a literal character inside the Python string, and zipfile
  // stores the non-ASCII name as UTF-8 with the UTF-8 flag set.
  const std::string zip = MakeZip("tree.zip", R"(z.writestr('b.pdf', b'%PDF-1.4 b')
z.writestr('docs/', b'')
z.writestr('docs/a.pdf', b'A' * 70000)
z.writestr('deep/er/c.wtxt', b'text')
z.writestr('.hidden', b'h')
z.writestr('win\\back.txt', b'bs')
z.writestr('empty', b'')
z.writestr('x_PRINT_TO_srvBACKSLASHCHARhp PFC=2.pdf', b'opt')
z.writestr('caf\u00e9.txt', b'utf8'))");
  ExtractZipArchive(zip, out_);
  // "deep/" and "deep/er/" come only from the path of "deep/er/c.wtxt", so parent directories are
  // created without their own entries.
  const std::set<std::string> want = {
      out_ + "/b.pdf",          out_ + "/docs/",
      out_ + "/docs/a.pdf",     out_ + "/deep/",
      out_ + "/deep/er/",       out_ + "/deep/er/c.wtxt",
      out_ + "/.hidden",        out_ + "/win\\back.txt",
      out_ + "/empty",          out_ + "/x_PRINT_TO_srvBACKSLASHCHARhp PFC=2.pdf",
      out_ + "/caf\xc3\xa9.txt"};
  EXPECT_EQ(Tree(out_), want);
  EXPECT_EQ(testing::ReadFileText(out_ + "/docs/a.pdf"), std::string(70000, 'A'));
  EXPECT_EQ(testing::ReadFileText(out_ + "/win\\back.txt"), "bs");
  EXPECT_EQ(testing::ReadFileText(out_ + "/empty"), "");
  // Directories are created 0700 and files 0600, whatever modes the archive records.
  EXPECT_EQ(testing::FileMode(out_), 0700u);
  EXPECT_EQ(testing::FileMode(out_ + "/deep/er"), 0700u);
  EXPECT_EQ(testing::FileMode(out_ + "/deep/er/c.wtxt"), 0600u);
  EXPECT_EQ(testing::FileMode(out_ + "/b.pdf"), 0600u);
}

TEST_F(ZipReader, EntriesReachingOutsideAreSkippedAndNothingIsWrittenOutside) {
  // A sibling of the scratch directory, outside work_, so it is checked separately below.
  const std::string abs = work_ + "-absolute";
  // create_system 3 with file type bits 0120000 in the high half of external_attr make "link" and
  // "abslink" symlink entries pointing at ".." and at work_.
  const std::string zip = MakeZip("evil.zip", R"(z.writestr('../../escaped', b'x')
z.writestr('docs/../../escaped2', b'x')
z.writestr('..', b'x')
z.writestr(')" + abs + R"(', b'x')
z.writestr('//double', b'x')
link = zipfile.ZipInfo('link')
link.create_system = 3
link.external_attr = 0o120777 << 16
z.writestr(link, '..')
z.writestr('link/through.txt', b'inside')
abslink = zipfile.ZipInfo('abslink')
abslink.create_system = 3
abslink.external_attr = 0o120777 << 16
z.writestr(abslink, ')" + work_ + R"(')
z.writestr('./ok.txt', b'ok'))");
  const std::set<std::string> before = Tree(work_);
  ExtractZipArchive(zip, out_);
  std::set<std::string> want = before;
  // Only out_ itself, ok.txt (its "./" dropped) and link/through.txt are created. "link" becomes a
  // plain directory because the symlink entry is not made, and every climbing or absolute name is
  // skipped.
  want.insert({out_ + "/", out_ + "/link/", out_ + "/link/through.txt", out_ + "/ok.txt"});
  EXPECT_EQ(Tree(work_), want);
  EXPECT_FALSE(fs::exists(fs::symlink_status(abs)));
  EXPECT_EQ(testing::ReadFileText(out_ + "/link/through.txt"), "inside");
  EXPECT_FALSE(fs::is_symlink(out_ + "/link"));
}

TEST_F(ZipReader, LinksAlreadyInTheDirectoryAreNotFollowed) {
  fs::create_directory(out_);
  fs::create_directory(work_ + "/victim");
  // Links planted in the output before extraction, one to a directory and one to a file, both
  // outside out_.
  fs::create_directory_symlink(work_ + "/victim", out_ + "/sub");
  std::ofstream(work_ + "/victim-file") << "keep";
  fs::create_symlink(work_ + "/victim-file", out_ + "/file.txt");
  const std::set<std::string> before = Tree(work_);
  // Each archive tries to write through one of the planted links.
  EXPECT_THROW(ExtractZipArchive(MakeZip("d.zip", "z.writestr('sub/evil.txt', b'x')"), out_), FileError);
  // Both extractions must raise FileError and write nothing through the links; the later Tree
  // comparison allows only the two new archives.
  EXPECT_THROW(ExtractZipArchive(MakeZip("f.zip", "z.writestr('file.txt', b'evil')"), out_), FileError);
  std::set<std::string> want = before;
  want.insert({work_ + "/d.zip", work_ + "/f.zip"});
  EXPECT_EQ(Tree(work_), want);
  EXPECT_EQ(testing::ReadFileText(work_ + "/victim-file"), "keep");
}

TEST_F(ZipReader, UnreadableArchivesRaiseLibzipsMessageAndReleaseEverything) {
  const std::string good = MakeZip("good.zip", "z.writestr('a.txt', b'a' * 5000)\nz.writestr('b.txt', b'b')");
  const std::string whole = testing::ReadFileText(good);
  std::string damaged = whole;
  // With no extra field, a.txt's data begins at offset 35 (30-byte local header plus the 5-byte
  // name), so bytes 40–59 damage compressed data but leave every header readable.
  for (size_t i = 40; i < 60; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);  // inside a.txt's data
  // Cutting the last 30 bytes removes the 22-byte end-of-central-directory record, so libzip
  // reports "Not a zip archive" rather than a data error.
  const struct {
    std::string name;
    std::string archive;
    std::string message;
  } cases[] = {
      {"not a zip", Bytes("text.zip", "just some text, no archive\n"), "Not a zip archive"},
      {"empty file", Bytes("empty.zip", ""), "Not a zip archive"},
      {"truncated", Bytes("cut.zip", whole.substr(0, whole.size() - 30)), "Not a zip archive"},
      {"cut to its first half", Bytes("half.zip", whole.substr(0, whole.size() / 2)), "Not a zip archive"},
      {"missing file", work_ + "/missing.zip", "No such file"},
  };
  // Counted before the failing runs, so any descriptor an error path leaves open shows in the
  // final comparison.
  const size_t fds = OpenDescriptors();
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.archive), c.message) << c.name;
  }
  const std::string damage = ErrorOf(Bytes("damaged.zip", damaged));
  // Which error libzip reports depends on where the damaged stream fails, so either message is
  // accepted.
  EXPECT_TRUE(damage == "CRC error" || damage.starts_with("Zlib error")) << damage;
  EXPECT_EQ(OpenDescriptors(), fds);
}

TEST_F(ZipReader, EncryptedEntryRaises) {
  std::ofstream(work_ + "/secret.txt") << "secret";
  // work_ is passed as $1 rather than spliced into the script, so the path needs no shell quoting.
  ASSERT_EQ(runner_.Run({"sh", "-c", "cd \"$1\" && zip -q -P pw enc.zip secret.txt", "sh", work_}), 0);
  EXPECT_EQ(ErrorOf(work_ + "/enc.zip"), "No password provided");
  EXPECT_FALSE(fs::exists(out_ + "/secret.txt"));
}

TEST_F(ZipReader, NamesWithoutTheUtf8FlagAreReadAsCodePage437) {
  // "caf\x82.txt": 0x82 is "e" with an acute accent in code page 437; the name is no UTF-8.
  std::string zip = testing::ReadFileText(MakeZip("cp437.zip", "z.writestr('cafX.txt', b'old tool')"));
  // Both the local and the central header carry the name, so every "cafX" is patched. Searching
  // again from the same position is safe because the patched text no longer matches there.
  for (size_t at = zip.find("cafX"); at != std::string::npos; at = zip.find("cafX", at)) zip[at + 3] = '\x82';
  ExtractZipArchive(Bytes("cp437b.zip", zip), out_);
  EXPECT_EQ(testing::ReadFileText(out_ + "/caf\xc3\xa9.txt"), "old tool");
}

TEST_F(ZipReader, DuplicateNamesLastOneWins) {
  ExtractZipArchive(MakeZip("dup.zip", R"(z.writestr('a.pdf', b'first and longer')
z.writestr('a.pdf', b'second'))"),
                    out_);
  EXPECT_EQ(testing::ReadFileText(out_ + "/a.pdf"), "second");
}

TEST_F(ZipReader, EmptyArchiveMakesAnEmptyDirectory) {
  // A body of "pass" gives an archive with no entries; the output directory must still be created.
  ExtractZipArchive(MakeZip("none.zip", "pass"), out_);
  EXPECT_TRUE(fs::is_directory(out_));
  EXPECT_TRUE(ListDirectoryNames(out_).empty());
}

TEST_F(ZipReader, UnpackedBytesAreCountedAgainstTheLimitWhileWriting) {
  // 1 MiB, far below the 64 MiB the first archive unpacks to.
  constexpr std::uint64_t kLimit = 1 << 20;
  // 64 MiB of zeros in one entry.
  const std::string bomb = MakeZip("bomb.zip", R"(with z.open('zeros', 'w') as f:
    for _ in range(64): f.write(bytes(1 << 20)))");
  EXPECT_EQ(ErrorOf(bomb, kLimit), "The archive unpacks to more than 1048576 bytes");
  // Writing stops before the file passes the limit, rather than after the whole entry.
  EXPECT_LE(fs::file_size(out_ + "/zeros"), kLimit);

  // Declared sizes lie: 2 MiB stored as if 100 bytes, in the local and the central header.
  std::string liar = testing::ReadFileText(MakeZip("liar.zip", "z.writestr('zeros', bytes(2 << 20))"));
  for (const auto& [signature, offset] :
       {std::pair<std::string, size_t>{"PK\x03\x04", 22}, {"PK\x01\x02", 24}}) {
    // Offsets 22 and 24 are the uncompressed-size fields of the local and central headers. 0x64
    // written little-endian makes both claim 100 bytes, yet 2 MiB still unpack and the limit still
    // trips.
    const size_t at = liar.find(signature) + offset;
    liar.replace(at, 4, std::string("\x64\x00\x00\x00", 4));
  }
  // Each extraction starts without the previous output.
  fs::remove_all(out_);
  EXPECT_EQ(ErrorOf(Bytes("liar2.zip", liar), kLimit), "The archive unpacks to more than 1048576 bytes");

  // The limit is for the whole archive, not per entry; exactly the limit is allowed.
  const std::string three = MakeZip("three.zip", R"(z.writestr('1', bytes(400 << 10))
z.writestr('2', bytes(400 << 10))
z.writestr('3', bytes(400 << 10)))");
  fs::remove_all(out_);
  // Three entries of 409,600 bytes total 1,228,800, over 1,048,576 although each alone fits.
  EXPECT_EQ(ErrorOf(three, kLimit), "The archive unpacks to more than 1048576 bytes");
  fs::remove_all(out_);
  // A limit of exactly 1,228,800 lets all three through.
  ExtractZipArchive(three, out_, 3 * (400 << 10));
  EXPECT_EQ(fs::file_size(out_ + "/3"), 400u << 10);
}

TEST_F(ZipReader, DefaultLimitIsOneGibibyteOfWrittenBytes) {
  // 65 blocks of 16 MiB is 1,040 MiB, 16 MiB past the 1,024 MiB default.
  const std::string bomb = MakeZip("gib.zip", R"(with z.open('zeros', 'w', force_zip64=True) as f:
    block = bytes(1 << 24)
    for _ in range(65): f.write(block))");
  EXPECT_EQ(ErrorOf(bomb), "The archive unpacks to more than 1073741824 bytes");
  const auto written = fs::file_size(out_ + "/zeros");
  EXPECT_LE(written, 1u << 30);
  // The bytes written stay within 1 MiB below the limit, so the count follows the writes closely.
  EXPECT_GT(written, (1u << 30) - (1u << 20));
}

TEST_F(ZipReader, TenThousandEmptyEntries) {
  // 10,000 entries must fit within the default budget.
  ExtractZipArchive(MakeZip("many.zip", "for i in range(10000): z.writestr('e%05d' % i, b'')"), out_);
  const auto names = ListDirectoryNames(out_);
  EXPECT_EQ(names.size(), 10000u);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).count("e09999"), 1u);
}

TEST_F(ZipReader, EntriesPastTheBudgetAreRefusedBeforeAnythingIsWritten) {
  // Entries are d0/e for i 0–49, d1/e for 50–99 and d2/e for i = 100. That is 101 files plus their
  // directories, over an entry budget of 100.
  const std::string many = MakeZip("many.zip", "for i in range(101): z.writestr('d%d/e' % (i // 50), b'x')");
  // The aggregate order is bytes then entries, as the checks below show: 1000 bytes and 100
  // entries.
  UnpackBudget budget{1000, 100};
  try {
    ExtractZipArchive(many, out_, budget);
    ADD_FAILURE() << "no error";
  } catch (const ZipBudgetError& e) {
    EXPECT_EQ(e.limit(), ZipBudgetError::Limit::kEntries);
    EXPECT_STREQ(e.what(), "The archive holds more than 100 files to unpack");
  }
  // The count is checked before anything is created, so neither the output directory nor any
  // budget is touched.
  EXPECT_FALSE(fs::exists(out_));
  EXPECT_EQ(budget.entries, 100u);
  EXPECT_EQ(budget.bytes, 1000u);
}

// Files and the directories they need each take one entry; a directory made once costs once.
// What an extraction took stays taken, also when it fails halfway.
TEST_F(ZipReader, BudgetIsTakenAsEntriesAndBytesAreWritten) {
  const std::string three = MakeZip("three.zip", R"(z.writestr('a/1', b'12345')
z.writestr('a/2', b'12345')
z.writestr('b/', b'')
z.writestr('../skipped', b'12345'))");
  // Of 100 bytes and 10 entries, the two 5-byte files take 10 bytes; a, a/1, a/2 and b take four
  // entries. "../skipped" is skipped and costs nothing.
  UnpackBudget budget{100, 10};
  ExtractZipArchive(three, out_, budget);
  EXPECT_EQ(budget.bytes, 90u);
  EXPECT_EQ(budget.entries, 6u);  // a, a/1, a/2, b

  fs::remove_all(out_);
  // Only 7 bytes: a/1 leaves 2, then a/2 would need 5, so kBytes is raised. a, a/1 and a/2 have
  // already taken 3 of the 10 entries.
  UnpackBudget tight{7, 10};
  try {
    ExtractZipArchive(three, out_, tight);
    ADD_FAILURE() << "no error";
  } catch (const ZipBudgetError& e) {
    EXPECT_EQ(e.limit(), ZipBudgetError::Limit::kBytes);
  }
  EXPECT_EQ(tight.bytes, 2u);  // the first file's 5 bytes
  EXPECT_EQ(tight.entries, 7u);  // a, a/1, a/2 (begun)
}

}  // namespace
}  // namespace zovk
