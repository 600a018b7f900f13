// File groups from real ZIP archives (written by python3's zipfile and Debian's zip): unpacked by
// the real reader, printed through a recording command runner.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "platform/int_text.h"
#include "platform/posix_process.h"
#include "platform/temp_files.h"
#include "platform/zip_reader.h"
#include "printing/printing_fixture.h"
#include "support/sandbox.h"
#include "support/zip_maker.h"

namespace zovk::testing {
namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

// Fixture for groups given as "zovPFG:" plus ZIP bytes to form.PrintFileGroup. temp_dir_, Runs()
// and MessageTexts() are used here without being declared in this class. Printed() and GroupDir()
// read the results back from the recorded process runs and the temporary directory.
class FileGroups : public PrintingTest {
 protected:
  void SetUp() override {
    ZOVK_REQUIRE_TOOLS("python3", "zip");
    cache_ = std::make_unique<ScratchDir>("zovk-cache");
    // The optional is emplaced only after cache_ exists because it needs that path. Since cache_
    // is declared first, it is destroyed last, so the variable is restored before its directory
    // goes.
    cache_env_.emplace("XDG_CACHE_HOME", cache_->path());
    // Index -1 picks no printer. The expectations below show that unnamed entries then go to
    // Office_Laser.
    fp.printer.SetPrinterIndex(-1);
  }
  // Builds the group form PrintFileGroup takes: the marker followed directly by the raw archive
  // bytes. ArchivesTheReaderRefusesPrintNothing builds the same form by hand for archives ZipBytes
  // would not write.
  static std::string Group(const std::vector<ZipEntry>& entries) { return "zovPFG:" + ZipBytes(entries); }
  // The one unpacking directory of the temporary directory.
  std::string GroupDir() const {
    // Stays empty when no "ZOVK4-*.dir" entry exists. The budget tests rely on that to prove a
    // refused group's directory was removed.
    std::string found;
    // Only the top level of temp_dir_ is scanned, so the group's own sub-directories never count
    // as a second match.
    for (const auto& e : fs::directory_iterator(temp_dir_)) {
      const std::string name = e.path().filename();
      if (name.starts_with("ZOVK4-") && name.ends_with(".dir")) {
        EXPECT_TRUE(found.empty()) << "two group directories";
        found = e.path();
      }
    }
    return found;
  }
  // The printer queue and the file of every lpr run, as "queue file copies".
  std::vector<std::string> Printed() const {
    std::vector<std::string> out;
    for (const Argv& a : Runs()) {
      // Assumes the plain lpr layout {"lpr", "-#N", "-PQueue", file}, and substr(2) drops "-#" and
      // "-P". For example {"lpr","-#1","-POffice_Laser",".../2.txt"} gives "Office_Laser 2.txt 1".
      // Runs with "-o" options at index 2 do not fit this layout, so those are checked through
      // Runs() directly.
      out.push_back(a[2].substr(2) + " " + fs::path(a.back()).filename().string() + " " + a[1].substr(2));
    }
    return out;
  }

 private:
  std::unique_ptr<ScratchDir> cache_;
  std::optional<ScopedEnv> cache_env_;
  // Under "C" names sort by byte: ".hidden" (0x2E) before "02PFC…" before "A.pdf" before "b.pdf"
  // before "docs" before "z.txt", as the first test expects.
  ScopedEnv locale_{"LC_ALL", "C"};  // the order of names follows the user's locale
};

// Only top-level names print. After "_PRINT_TO_Front Desk" every later name goes to Front_Desk,
// with the space written as "_". "PFC=2" gives two copies, and the .wtxt entry is drawn through
// the printer object rather than by lpr.
TEST_F(FileGroups, EveryTopLevelNameInOrderWithItsOptions) {
  form.PrintFileGroup(Group({
      File("b.pdf", "b"),
      File("A.pdf", "a"),
      File("c.wtxt", "0|0|Sans|10|0|0|0|0|#000|1|1|1|1\ndrawn on the canvas\n"),
      File(".hidden", "h"),
      File("docs/a.pdf", "inside"),
      File("02PFC=2_PRINT_TO_Front Desk.pdf", "two"),
      File("z.txt", "z"),
  }));
  EXPECT_EQ(Printed(),
            (std::vector<std::string>{
                "Office_Laser .hidden 1",
                "Front_Desk 02PFC=2_PRINT_TO_Front Desk.pdf 2",
                "Front_Desk A.pdf 1",
                "Front_Desk b.pdf 1",
                "Front_Desk docs 1",  // a sub-directory goes by its own name; its files do not print
                "Front_Desk z.txt 1",
            }));
  EXPECT_TRUE(MessageTexts().empty());
  const auto& events = fp.printer.events;
  EXPECT_NE(std::find(events.begin(), events.end(), "Text 600,600 drawn on the canvas"), events.end());
  const std::string dir = GroupDir();
  // The second lpr run gets the unpacked path with the entry's name kept as written, spaces and
  // "PFC=" included.
  EXPECT_EQ(Runs()[1].back(), dir + "/02PFC=2_PRINT_TO_Front Desk.pdf");
  EXPECT_EQ(ReadFile(dir + "/docs/a.pdf"), "inside");
  // "ZOVK4-" is six characters, so this checks that the directory is the archive's path plus
  // ".dir", directly inside temp_dir_.
  EXPECT_EQ(dir.substr(0, dir.size() - 4), temp_dir_ + "/ZOVK4-" + fs::path(dir).stem().string().substr(6));
  EXPECT_TRUE(fs::is_regular_file(dir.substr(0, dir.size() - 4)));  // the archive stays beside it
  // A group that finishes without an error does not end the run; compare
  // MissingPrinterEndsTheGroupThere.
  EXPECT_FALSE(fp.run.Terminating());
}

TEST_F(FileGroups, ImagesAreReadFromTheirUnpackedFiles) {
  // The fake loader knows no picture of that path: it raises once it has seen the call.
  EXPECT_THROW(form.PrintFileGroup(Group({File("photo.jpg", "JPEG bytes")})), PrinterError);
  // Exactly one load, and it names the file on disk rather than passing bytes.
  EXPECT_EQ(fp.pictures.loads, std::vector<std::string>{GroupDir() + "/photo.jpg"});
  ASSERT_EQ(fp.pictures.bytes.size(), 1u);
  EXPECT_TRUE(fp.pictures.bytes[0].empty()) << "nothing of a group is in memory";
}

// Printer names in entries match case-insensitively, with "backslashchar" standing for "\". Both
// "DefaultPFC=3" and "default" select the default printer. The choice lasts until the next named
// printer, and index 2 is never used because the first entry names one.
TEST_F(FileGroups, PrinterChoiceStaysForTheFollowingNames) {
  fp.printer = FakePrinter({"Office Laser", "srv\\hp", "Lab"});
  fp.printer.SetPrinterIndex(2);
  form.PrintFileGroup(Group({
      File("1_PRINT_TO_srvbackslashcharhp.txt", "1"),
      File("2.txt", "2"),
      File("3_PRINT_TO_DefaultPFC=3.txt", "3"),
      File("4.txt", "4"),
      File("5_PRINT_TO_default.txt", "5"),
      File("6_PRINT_TO_srvBACKSLASHCHARhp", "6"),
  }));
  EXPECT_EQ(Printed(), (std::vector<std::string>{
                           "srv\\hp 1_PRINT_TO_srvbackslashcharhp.txt 1",
                           "srv\\hp 2.txt 1",
                           "Office_Laser 3_PRINT_TO_DefaultPFC=3.txt 3",
                           "Office_Laser 4.txt 1",
                           "Office_Laser 5_PRINT_TO_default.txt 1",
                           "srv\\hp 6_PRINT_TO_srvBACKSLASHCHARhp 1",
                       }));
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(FileGroups, PdfJobMemberOnItsPrinterAndFailedConversionsLetTheRestPrint) {
  fp.printer = FakePrinter({"Office Laser", "Lab"});
  fp.printer.SetPrinterIndex(-1);
  // Each lpr call must find its file on disk at run time, so a converted PDF exists while lpr
  // reads it.
  fp.processes.on_run = [](const Argv& argv) {
    if (argv[0] == "lpr") {
      EXPECT_TRUE(fs::exists(argv.back())) << argv.back();
    }
  };
  // Results are taken in order of process runs. Each failed conversion adds one message and the
  // group carries on.
  fp.processes.run_results = {1, 0, 1, 0};  // libreoffice fails, lpr, libreoffice fails, lpr
  form.PrintFileGroup(Group({
      File("1.docx", "not converted"),
      File("2.txt", "printed"),
      File("3.xlsx", "not converted"),
      File("4_PRINT_TO_LabPFC=2.wpdf", "x|y|A|0|1\n%PDF"),
  }));
  const std::string dir = GroupDir();
  ASSERT_EQ(Runs().size(), 4u);
  EXPECT_EQ(Runs()[0][0], "libreoffice");
  EXPECT_EQ(Runs()[1], (Argv{"lpr", "-#1", "-POffice_Laser", dir + "/2.txt"}));
  EXPECT_EQ(Runs()[2][0], "libreoffice");
  // "PFC=2" becomes "-#2", and the queue follows as a separate "-P" argument. lpr prints the
  // written "<name>.pdf" beside the job file.
  EXPECT_EQ(Runs()[3], (Argv{"lpr", "-#2", "-o", "orientation-requested=5", "-o", "fit-to-page", "-o",
                             "nopdfAutoRotate", "-P", "Lab", dir + "/4_PRINT_TO_LabPFC=2.wpdf.pdf"}));
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                "LibreOffice software is required for printing this kind of document.",
                                "LibreOffice software is required for printing this kind of document."}));
  EXPECT_FALSE(fs::exists(dir + "/4_PRINT_TO_LabPFC=2.wpdf.pdf"));  // removed after lpr
  EXPECT_FALSE(fp.run.Terminating());
}

TEST_F(FileGroups, MissingPrinterEndsTheGroupThere) {
  // An empty name after "_PRINT_TO_" is looked up as printer "". The lookup fails, so c.txt is
  // never reached and the run is marked as terminating.
  form.PrintFileGroup(Group({
      File("a.txt", "a"),
      File("b_PRINT_TO_.txt", "b"),
      File("c.txt", "c"),
  }));
  EXPECT_EQ(Printed(), std::vector<std::string>{"Office_Laser a.txt 1"});
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{
                "The specified printer name \"\" does not exist or is not installed in this machine."});
  EXPECT_TRUE(fp.run.Terminating());
}

TEST_F(FileGroups, CopiesErrorEndsTheGroup) {
  // The empty "PFC=" value throws out of PrintFileGroup. a.txt, already printed, stays printed.
  EXPECT_THROW(form.PrintFileGroup(Group({
                   File("a.txt", "a"),
                   File("bPFC=.txt", "b"),
                   File("c.txt", "c"),
               })),
               ConvertError);
  EXPECT_EQ(Printed(), std::vector<std::string>{"Office_Laser a.txt 1"});
}

TEST_F(FileGroups, EntriesReachingOutsideAreSkippedTheRestPrints) {
  // The process id keeps the escape names apart between concurrent test runs.
  const std::string outside = "zovk-escape-" + std::to_string(::getpid());
  form.PrintFileGroup(Group({
      File("../../" + outside, "escaped"),
      File("/tmp/" + outside + "-abs", "absolute"),
      Symlink("link", "/etc/passwd"),
      File("ok.txt", "ok"),
      File("d.txt", "first"),
      File("d.txt", "second"),
      File("a\\b.txt", "backslash"),
  }));
  // The ".." path, the absolute path and the symlink are dropped. The duplicate d.txt prints once,
  // and a backslash stays part of the file name, not a separator.
  EXPECT_EQ(Printed(), (std::vector<std::string>{"Office_Laser a\\b.txt 1", "Office_Laser d.txt 1",
                                                 "Office_Laser ok.txt 1"}));
  const std::string dir = GroupDir();
  EXPECT_EQ(ReadFile(dir + "/d.txt"), "second");  // of two entries of one name the last one counts
  EXPECT_EQ(ReadFile(dir + "/a\\b.txt"), "backslash");
  EXPECT_FALSE(fs::exists("/tmp/" + outside));
  EXPECT_FALSE(fs::exists(temp_dir_ + "/" + outside));
  EXPECT_FALSE(fs::exists("/tmp/" + outside + "-abs"));
  EXPECT_FALSE(fs::exists(dir + "/link"));
}

TEST_F(FileGroups, ArchivesTheReaderRefusesPrintNothing) {
  const ScratchDir scratch("zovk-badzip");
  // The 5000-byte entry makes the archive long enough that half of it cuts through entry data.
  const std::string good = ZipBytes({File("a.txt", "a"), File("b.txt", std::string(5000, 'b'))});
  // An encrypted entry, written by zip -P.
  std::ofstream(scratch.path() + "/secret.txt") << "secret";
  PosixProcessRunner runner;
  // The "cd" stores the entry as plain "secret.txt". "-P" makes zip encrypt it.
  ASSERT_EQ(runner.Run({"sh", "-c", "cd '" + scratch.path() + "' && zip -q -P pw enc.zip secret.txt"}), 0);
  std::ifstream enc_in(scratch.path() + "/enc.zip", std::ios::binary);
  const std::string encrypted(std::istreambuf_iterator<char>(enc_in), {});

  const struct {
    const char* why;
    std::string archive;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"central directory cut off", good.substr(0, good.size() - 10)},
      {"not a zip", "just some bytes"},
      {"one byte", "x"},
      {"encrypted entry", encrypted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_THROW(form.PrintFileGroup("zovPFG:" + c.archive), ZipError);
  }
  // Every one of the five archives is refused before any process starts or any message shows.
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(FileGroups, EntryNameTooLongForTheFileSystemPrintsNothing) {
  // "a.txt" sorts first, yet nothing runs, so every entry is unpacked before the first print. A
  // 4096-byte name is longer than file systems allow for one name.
  EXPECT_THROW(
      form.PrintFileGroup(Group({File("a.txt", "a"), File(std::string(4096, 'n') + ".txt", "long")})),
      FileError);
  EXPECT_TRUE(Runs().empty());
}

// The message of a group refused by the run's budget; nothing of it printed, nothing of it left.
std::string BudgetRefusal(const std::function<void()>& print) {
  // Returns "no error" when nothing throws, so a mismatch shows plainly in EXPECT_EQ. Other
  // exception types pass through.
  try {
    print();
  } catch (const JobBudgetError& e) {
    return e.what();
  }
  return "no error";
}

TEST_F(FileGroups, ZipBombPastTheLimitPrintsNothingAndLeavesNothing) {
  // 1 GiB and one byte of zeros after a small file: unpacking stops at the limit, before any print.
  EXPECT_EQ(BudgetRefusal([&] {
              // The zeros are 2^30 + 1 = 1073741825 bytes, one past the limit counted on unpacked
              // bytes.
              form.PrintFileGroup(
                  Group({File("a.txt", "small"), Zeros("zeros.bin", (std::uint64_t{1} << 30) + 1)}));
            }),
            "The file group unpacks past the limit of 1073741824 bytes for all file groups of one print job. "
            "Nothing of the group was printed.");
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(GroupDir(), "");  // the partial file went with its directory
}

// One budget for the whole run: what one group unpacked, also a refused one, is not there for the
// next; a group past it prints nothing and leaves no file.
TEST_F(FileGroups, OneBudgetForEveryGroupOfTheRun) {
  // A budget of 1000 unpacked bytes and 50 files, shared by every group f prints.
  JobFiles limited({}, JobFileLimits{.unpacked_bytes = 1000, .files = 50});
  JobPrinter f(fp.ui, fp.printer, fp.pictures, fp.sockets, fp.processes, fp.run, limited);
  // 400 + 400 = 800 bytes used.
  f.PrintFileGroup(Group({File("1.txt", std::string(400, '1')), File("2.txt", std::string(400, '2'))}));
  EXPECT_EQ(Printed(), (std::vector<std::string>{"Office_Laser 1.txt 1", "Office_Laser 2.txt 1"}));

  // 800 + 400 = 1200 > 1000, so the group is refused.
  EXPECT_EQ(BudgetRefusal([&] { f.PrintFileGroup(Group({File("3.txt", std::string(400, '3'))})); }),
            "The file group unpacks past the limit of 1000 bytes for all file groups of one print job. "
            "Nothing of the group was printed.");
  EXPECT_EQ(Runs().size(), 2u);
  // Bytes count as written: the refused group wrote none, so 200 are still there.
  f.PrintFileGroup(Group({File("4.txt", std::string(200, '4'))}));
  // After 4.txt, 800 + 200 = 1000 is exactly the limit and was allowed. One more byte makes 1001.
  EXPECT_EQ(BudgetRefusal([&] { f.PrintFileGroup(Group({File("5.txt", "5")})); }),
            "The file group unpacks past the limit of 1000 bytes for all file groups of one print job. "
            "Nothing of the group was printed.");
  EXPECT_EQ(Printed(), (std::vector<std::string>{"Office_Laser 1.txt 1", "Office_Laser 2.txt 1",
                                                 "Office_Laser 4.txt 1"}));
  std::vector<std::string> dirs;
  for (const auto& e : fs::directory_iterator(limited.Directory())) {
    if (e.is_directory()) dirs.push_back(e.path().filename());
  }
  // The refused groups' directories were removed; their archives are not directories.
  EXPECT_EQ(dirs.size(), 2u);  // only the printed groups'

  JobFiles few({}, JobFileLimits{.unpacked_bytes = 1000, .files = 5});
  JobPrinter g(fp.ui, fp.printer, fp.pictures, fp.sockets, fp.processes, fp.run, few);
  // Five entries plus the archive itself make six job files, one past the limit of 5.
  EXPECT_EQ(BudgetRefusal([&] { g.PrintFileGroup(Group({Many("e", 5, ".txt")})); }),
            "The file group holds more files than the limit of 5 job files of one print job allows. "
            "Nothing of the group was printed.");
  // Runs() still holds the three lpr runs through f; g added none.
  EXPECT_EQ(Runs().size(), 3u);
  EXPECT_EQ(ListDirectoryNames(few.Directory()).size(), 1u);  // the archive alone
}

TEST_F(FileGroups, AsManyEmptyEntriesAsTheRunAllows) {
  // The archive is one of the run's 10,000 job files.
  form.PrintFileGroup(Group({Many("e", 9999, ".txt")}));
  // 9999 entries plus the archive fill the run's 10000 files. A second group is refused for the
  // run as a whole, with a message that differs from the per-group one.
  ASSERT_EQ(Runs().size(), 9999u);
  EXPECT_EQ(fs::path(Runs()[0].back()).filename(), "e0.txt");
  EXPECT_EQ(fs::path(Runs()[1].back()).filename(), "e1.txt");
  // Byte order puts "e10.txt" right after "e1.txt"; the order is not numeric.
  EXPECT_EQ(fs::path(Runs()[2].back()).filename(), "e10.txt");
  EXPECT_EQ(fs::path(Runs().back().back()).filename(), "e9998.txt");

  // The run has no file left for a second group.
  EXPECT_EQ(BudgetRefusal([&] { form.PrintFileGroup(Group({File("more.txt", "x")})); }),
            "The print job needs more than the limit of 10000 job files in one run. The rest of the print "
            "job was not printed.");
}

TEST_F(FileGroups, TooManyEntriesAreRefusedBeforeAnyIsWritten) {
  // The entry count is checked against the limit before anything is written, so no directory is
  // left.
  EXPECT_EQ(BudgetRefusal([&] { form.PrintFileGroup(Group({Many("e", 100000, "")})); }),
            "The file group holds more files than the limit of 10000 job files of one print job allows. "
            "Nothing of the group was printed.");
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(GroupDir(), "");
}

TEST_F(FileGroups, EmptyArchivePrintsNothingAndSaysNothing) {
  // An archive with no entries is not an error and does not end the run.
  form.PrintFileGroup(Group({}));
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_FALSE(fp.run.Terminating());
}

TEST_F(FileGroups, EachGroupUnpacksIntoADirectoryOfItsOwn) {
  form.PrintFileGroup(Group({File("first.txt", "1")}));
  form.PrintFileGroup(Group({File("second.txt", "2")}));
  ASSERT_EQ(Runs().size(), 2u);
  EXPECT_EQ(fs::path(Runs()[1].back()).filename(), "second.txt");
  // Each group gets a fresh directory, so equal names in different groups cannot collide.
  EXPECT_NE(fs::path(Runs()[0].back()).parent_path(), fs::path(Runs()[1].back()).parent_path());
  // The unpacked files are owner-only.
  EXPECT_EQ(fs::status(Runs()[0].back()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Owner-only is 0600 for the files and 0700 for their directory.
  EXPECT_EQ(fs::status(fs::path(Runs()[0].back()).parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);
}

}  // namespace
}  // namespace zovk::testing
