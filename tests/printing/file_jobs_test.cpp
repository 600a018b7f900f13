/*
 * Drives the print form through single-file jobs, PDF job files, raw commands and job records,
 * then checks the exact lpr and LibreOffice command lines recorded, the files left in the
 * temporary directory and the messages shown. A single-file job is "zovPF:", a name, "|" and the
 * data. The name is cleaned, any PFC=n is cut out as the copy count, the data is written
 * owner-only, and the extension picks lpr, a LibreOffice conversion, drawing, or a .wpdf job whose
 * PDF part gets its own lpr options. XDG_CACHE_HOME is pointed at a cache under the temporary
 * directory for each test and restored afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "platform/int_text.h"
#include "platform/temp_files.h"
#include "printing/office_link_blocking.h"
#include "printing/pdf_job_options.h"
#include "printing/printing_fixture.h"

namespace zovk::testing {
namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

// The message expected whenever an office conversion does not leave a new PDF behind.
const char kOfficeMissing[] = "LibreOffice software is required for printing this kind of document.";

class FileJobs : public PrintingTest {
 protected:
  FileJobs() {
    cache_ = temp_dir_ + "/cache";
    // The previous value is kept so the destructor can restore it, or unset the variable if there
    // was none.
    if (const char* old = ::getenv("XDG_CACHE_HOME")) old_cache_ = old;
    ::setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
    fp.printer.SetPrinterIndex(-1);  // as the record's printer kind would
    fp.printer.selections.clear();
  }
  ~FileJobs() override {
    if (old_cache_) {
      ::setenv("XDG_CACHE_HOME", old_cache_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
  }
  std::string Temp(const std::string& name) const { return temp_dir_ + "/" + name; }
  // The lpr command expected for a plain file: copies after -#, queue after -P, then the path.
  static Argv LprFile(int copies, const std::string& queue, const std::string& path) {
    return {"lpr", "-#" + std::to_string(copies), "-P" + queue, path};
  }
  static std::string Single(const std::string& name, const std::string& data) {
    return "zovPF:" + name + "|" + data;
  }
  // The names in the temporary directory, the LibreOffice cache left out.
  std::vector<std::string> TempNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(temp_dir_)) {
      if (e.path().filename() != "cache") names.push_back(e.path().filename());
    }
    // Sorted so the result compares equal regardless of directory order.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string cache_;

 private:
  std::optional<std::string> old_cache_;
};

TEST_F(FileJobs, SingleFileWrittenCleanedAndDispatchedByExtension) {
  // PFC=n is removed wherever it sits and sets the copies, and "/" and "\" become "-" so a name
  // cannot leave the directory. The queue is the printer name with its space turned into "_",
  // "x_PRINT_TO_" in a name does not pick a printer here, and shell characters pass through
  // verbatim because lpr gets an argument vector.
  const struct {
    std::string name;
    std::string written;
    Argv lpr;  // empty: no lpr
    std::vector<std::string> messages;
  } cases[] = {
      {"report.pdf", "report.pdf", LprFile(1, "Office_Laser", Temp("report.pdf")), {}},
      {"reportPFC=3.pdf", "report.pdf", LprFile(3, "Office_Laser", Temp("report.pdf")), {}},
      {"PFC=2invoice.PDF", "invoice.PDF", LprFile(2, "Office_Laser", Temp("invoice.PDF")), {}},
      {"noext", "noext", LprFile(1, "Office_Laser", Temp("noext")), {}},
      {"dot.", "dot.", LprFile(1, "Office_Laser", Temp("dot.")), {}},
      {"x_PRINT_TO_Front Desk.ps",
       "x_PRINT_TO_Front Desk.ps",
       LprFile(1, "Office_Laser", Temp("x_PRINT_TO_Front Desk.ps")),
       {}},
      {"../../etc/x.txt", "..-..-etc-x.txt", LprFile(1, "Office_Laser", Temp("..-..-etc-x.txt")), {}},
      // Drawn on the canvas: this text job's settings line "data|with|bars" has no alignment.
      {"a/b\\c.wtxt",
       "a-b-c.wtxt",
       {},
       {"Printer Name: \"Office Laser\" - Error: \"with\" is an invalid integer"}},
      {"photoPFC=2.PNG", "photo.PNG", {}, {}},
      {"$(id);`x`.txt", "$(id);`x`.txt", LprFile(1, "Office_Laser", Temp("$(id);`x`.txt")), {}},
  };
  // Gives the picture a size so the PNG case is drawn rather than failing to load.
  fp.pictures.sizes[Temp("photo.PNG")] = {4, 2};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fp.processes.runs.clear();
    fp.ui.messages.clear();
    form.PrintSingleFile(Single(c.name, "data|with|bars"));
    EXPECT_EQ(ReadFile(Temp(c.written)), "data|with|bars");
    // An empty lpr field marks the cases drawn on the canvas, .wtxt and .PNG, which run no
    // command.
    if (c.lpr.empty()) {
      EXPECT_TRUE(Runs().empty());
    } else {
      EXPECT_EQ(Runs(), std::vector<Argv>{c.lpr});
    }
    EXPECT_EQ(MessageTexts(), c.messages);
  }
  const auto& events = fp.printer.events;
  // Canvas jobs are titled by the cleaned name; "Copies 2" comes from photoPFC=2.PNG.
  EXPECT_NE(std::find(events.begin(), events.end(), "Title a-b-c.wtxt"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "Title photo.PNG"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "Copies 2"), events.end());
  EXPECT_TRUE(fp.run.Terminating());           // the text job's failure ends the run
  EXPECT_TRUE(fp.printer.selections.empty());  // a single file never selects a printer itself
}

TEST_F(FileJobs, AnImageIsGivenTheRecordsOwnBytesBesideItsJobFile) {
  const std::string content = Single("photoPFC=2.jpg", "JPEG|bytes");
  fp.pictures.sizes[Temp("photo.jpg")] = {4, 2};
  form.PrintSingleFile(content);
  EXPECT_EQ(fp.pictures.loads, std::vector<std::string>{Temp("photo.jpg")});
  ASSERT_EQ(fp.pictures.bytes.size(), 1u);
  // The bytes handed on must start just past the "|" inside the content string itself.
  EXPECT_EQ(fp.pictures.bytes[0].data(), content.data() + content.find('|') + 1) << "a view, not a copy";
  EXPECT_EQ(fp.pictures.bytes[0], "JPEG|bytes");
  EXPECT_EQ(ReadFile(Temp("photo.jpg")), "JPEG|bytes");
}

TEST_F(FileJobs, SingleFileIsOwnerOnlyAndNeverWrittenThroughALink) {
  form.PrintSingleFile(Single("a.txt", "x"));
  struct stat st {};
  // lstat inspects the written path itself, so a link there would not report its target's mode.
  ASSERT_EQ(::lstat(Temp("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string target = temp_dir_ + "/target";
  std::ofstream(target) << "keep";
  ASSERT_EQ(::symlink(target.c_str(), Temp("link.txt").c_str()), 0);
  fp.processes.runs.clear();
  // The name already exists as a link, so writing must fail with FileError, leave the target as it
  // was and run nothing.
  EXPECT_THROW(form.PrintSingleFile(Single("link.txt", "evil")), FileError);
  EXPECT_EQ(ReadFile(target), "keep");
  EXPECT_TRUE(Runs().empty());
}

TEST_F(FileJobs, BadSingleFileNamesFailBeforeAnythingPrints) {
  // An empty name, "." or ".." would name a directory, as would a name that is empty once "PFC=1"
  // is removed. A 4 KB name is refused too; all of these raise FileError.
  const struct {
    std::string content;
    const char* why;
  } file_errors[] = {
      {"zovPF:|data", "empty name: the temporary directory itself"},
      {"zovPF:..|data", "\"..\" names a directory"},
      {"zovPF:.|data", "\".\" names a directory"},
      {"zovPF:PFC=1|data", "empty once the copies are taken out"},
      {"zovPF:" + std::string(4096, 'n') + ".pdf|data", "a name of 4 KB"},
  };
  for (const auto& c : file_errors) {
    SCOPED_TRACE(c.why);
    EXPECT_THROW(form.PrintSingleFile(c.content), FileError);
  }
  // A copy count that is empty, not a digit, or beyond int32_t (99999999999) raises ConvertError
  // instead.
  for (const std::string content :
       {"zovPF:xPFC=.pdf|data", "zovPF:xPFC=a.pdf|data", "zovPF:xPFC=99999999999.pdf|d"}) {
    SCOPED_TRACE(content);
    EXPECT_THROW(form.PrintSingleFile(content), ConvertError);
  }
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(MessageTexts().empty());
  // Not even the data file is left behind for any rejected name.
  EXPECT_EQ(TempNames(), std::vector<std::string>{});
}

TEST_F(FileJobs, SingleFileWithoutABarIsRefused) {
  // Without a "|" the name cannot be split from the data. The job is refused with a message and
  // ends the run, while nothing is written.
  form.PrintSingleFile("zovPF:report.pdf%PDF-1.4 no bar at all");
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{
                "The single file job is not valid: no \"|\" ends its file name. Nothing was printed."});
  EXPECT_EQ(fp.ui.messages[0].caption, "Quillora Error");
  EXPECT_TRUE(fp.run.Terminating());
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(TempNames(), std::vector<std::string>{});
}

TEST_F(FileJobs, CopiesBounds) {
  // 9,999 copies is the most accepted; 10,000 and INT32_MAX are refused with a message. Zero
  // copies prints nothing and says nothing, for plain, office and .wpdf files alike, and the data
  // is a valid PDF job so the .wpdf case fails only on its count.
  const struct {
    std::string name;
    std::vector<Argv> runs;
    std::vector<std::string> messages;
  } cases[] = {
      {"aPFC=9999.txt", {LprFile(9999, "Office_Laser", Temp("a.txt"))}, {}},
      {"aPFC=10000.txt",
       {},
       {"The job asks for 10000 copies; at most 9999 copies can be printed. Nothing was printed."}},
      {"aPFC=2147483647.docx",
       {},
       {"The job asks for 2147483647 copies; at most 9999 copies can be printed. Nothing was printed."}},
      {"aPFC=0.txt", {}, {}},  // nothing asked, nothing printed, nothing to say
      {"aPFC=0.docx", {}, {}},
      {"aPFC=0.wpdf", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fp.processes.runs.clear();
    fp.ui.messages.clear();
    form.PrintSingleFile(Single(c.name, "x|y|A|0|0\n%PDF"));
    EXPECT_EQ(Runs(), c.runs);
    EXPECT_EQ(MessageTexts(), c.messages);
  }
  // A .wpdf job with zero copies does not even write its PDF part.
  EXPECT_FALSE(fs::exists(Temp("a.wpdf.pdf")));
  EXPECT_FALSE(fp.run.Terminating());
}

// Before a dialog is confirmed, the name's PFC=5 sets the copies; afterwards the dialog's count
// replaces it, for .wpdf jobs too. A dialog count of 10,000 is refused like one from a name.
TEST_F(FileJobs, CopiesFromTheDialogOnceItWasConfirmed) {
  fp.printer.SetCopies(2);
  form.PrintSingleFile(Single("aPFC=5.txt", "x"));
  form.PrinterChosenByDialog = true;
  form.PrintSingleFile(Single("bPFC=5.txt", "x"));
  form.PrintSingleFile(Single("cPFC=5.wpdf", "x|y|A|0|0\n%PDF"));
  fp.printer.SetCopies(10000);
  form.PrintSingleFile(Single("d.txt", "x"));
  ASSERT_EQ(Runs().size(), 3u);
  EXPECT_EQ(Runs()[0], LprFile(5, "Office_Laser", Temp("a.txt")));
  EXPECT_EQ(Runs()[1], LprFile(2, "Office_Laser", Temp("b.txt")));
  // Only the copy option is checked; the rest of a .wpdf command is covered below.
  EXPECT_EQ(Runs()[2][1], "-#2");
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{
                "The job asks for 10000 copies; at most 9999 copies can be printed. Nothing was printed."});
}

TEST_F(FileJobs, FailedLprIsShownOncePerCommandWithItsErrorText) {
  fp.processes.run_result = 1;
  fp.processes.run_error_text = "lpr: Error - The printer or class does not exist.\n";
  form.PrintSingleFile(Single("a.txt", "x"));
  form.PrintSingleFile(Single("b.txt", "x"));
  // The trailing newline of lpr's error text is dropped and the text is joined to the heading with
  // CRLF. Each failing command shows its own message and does not end the run.
  const std::string text =
      "The print command \"lpr\" failed.\r\nError Description: lpr: Error - The printer or class does not "
      "exist.";
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{text, text}));
  EXPECT_EQ(Runs().size(), 2u);
  EXPECT_FALSE(fp.run.Terminating());

  // No error text at all: the exit status stands in for it.
  fp.ui.messages.clear();
  fp.processes.run_result = 127;
  fp.processes.run_error_text = "";
  form.PrintSingleFile(Single("c.txt", "x"));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                "The print command \"lpr\" failed.\r\nError Description: exit status 127"});
}

TEST_F(FileJobs, OfficeDocumentsAreConvertedOnTheUsersOwnProfile) {
  // argv[6] is the value after -outdir, so the fake conversion writes its PDF where the real one
  // would.
  fp.processes.on_run = [](const Argv& argv) {
    if (argv[0] == "libreoffice") std::ofstream(argv[6] + "/Offer Copy.pdf") << "%PDF converted";
  };
  // Index 1 selects the printer whose queue is Front_Desk.
  fp.printer.SetPrinterIndex(1);
  form.PrintSingleFile(Single("Offer CopyPFC=2.DOCX", "PK docx"));
  const std::string profile = cache_ + "/zovk4/libreoffice-profile";
  ASSERT_EQ(Runs().size(), 2u);
  // The copies are cut from the name first, so LibreOffice converts "Offer Copy.DOCX". lpr then
  // prints "Offer Copy.pdf" with the 2 copies.
  EXPECT_EQ(Runs()[0], (Argv{"libreoffice", "-env:UserInstallation=file://" + profile, "--headless",
                             "--convert-to", "pdf", "-outdir", temp_dir_, Temp("Offer Copy.DOCX")}));
  EXPECT_EQ(Runs()[1], LprFile(2, "Front_Desk", Temp("Offer Copy.pdf")));
  // LibreOffice reads the page's document: offline and owner-only; lpr as any command.
  EXPECT_EQ(fp.processes.offline_runs, std::vector<Argv>{Runs()[0]});
  EXPECT_TRUE(MessageTexts().empty());
  struct stat st {};
  ASSERT_EQ(::stat(profile.c_str(), &st), 0);
  // The profile directory is created owner-only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FileJobs, OfficeProfileFetchesNoLinksAndKeepsTheUsersSettings) {
  const std::string user = cache_ + "/zovk4/libreoffice-profile/user";
  const std::string settings = user + "/registrymodifications.xcu";
  // A setting of the user's own that must survive the edit.
  const std::string mine =
      "<item oor:path=\"/org.openoffice.Office.Common/Save/Document\"><prop oor:name=\"CreateBackup\" "
      "oor:op=\"fuse\"><value>true</value></prop></item>\n";
  fs::create_directories(user);
  std::ofstream(settings) << "<?xml version=\"1.0\"?>\n<oor:items>\n" << mine << "</oor:items>\n";
  std::string seen_by_libreoffice;
  fp.processes.on_run = [&](const Argv& argv) {
    if (argv[0] == "libreoffice") seen_by_libreoffice = ReadFile(settings);
  };
  form.PrintSingleFile(Single("a.odt", "x"));
  // The block-links item is inserted just before the closing tag, after the existing items.
  const std::string blocked =
      "<?xml version=\"1.0\"?>\n<oor:items>\n" + mine + kBlockLinksItem + "\n</oor:items>\n";
  EXPECT_EQ(seen_by_libreoffice, blocked);
  struct stat st {};
  ASSERT_EQ(::stat(settings.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const ino_t inode = st.st_ino;
  ASSERT_EQ(::stat(user.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Already blocked: the next conversion leaves the file alone.
  form.PrintSingleFile(Single("b.odt", "x"));
  EXPECT_EQ(seen_by_libreoffice, blocked);
  ASSERT_EQ(::stat(settings.c_str(), &st), 0);
  // An unchanged inode shows the already blocked file was not written again.
  EXPECT_EQ(st.st_ino, inode);
}

TEST_F(FileJobs, ProfilePathIsOneArgumentAsAFileUrl) {
  // A space, "%", "$" and parentheses in the cache path must be percent-encoded as %20, %25, %24,
  // %28 and %29. The profile then stays one valid file URL argument.
  cache_ = temp_dir_ + "/cache dir %$(x)";
  fs::create_directories(cache_);
  ::setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
  form.PrintSingleFile(Single("a.odt", "x"));
  ASSERT_FALSE(Runs().empty());
  EXPECT_EQ(Runs()[0][1], "-env:UserInstallation=file://" + temp_dir_ +
                              "/cache%20dir%20%25%24%28x%29/zovk4/libreoffice-profile");
}

TEST_F(FileJobs, OfficeConversionCountsOnlyWhenANewPdfIsThere) {
  // A conversion counts only with exit 0 and a PDF written by this run. A failing exit, no PDF, a
  // stale PDF from before, or a PDF with a non-zero exit each show the office message and print
  // nothing.
  const struct {
    const char* why;
    int status;
    bool writes_pdf;
    bool stale_pdf;
  } cases[] = {
      {"libreoffice missing or failing", 1, false, false},
      {"exit 0 without a PDF", 0, false, false},
      {"exit 0 leaving a stale PDF", 0, false, true},
      {"a PDF written but a non-zero exit", 77, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove(Temp("doc.pdf"));
    fp.processes.runs.clear();
    fp.ui.messages.clear();
    if (c.stale_pdf) std::ofstream(Temp("doc.pdf")) << "old";
    fp.processes.run_result = c.status;
    fp.processes.on_run = [&c, this](const Argv&) {
      if (c.writes_pdf) std::ofstream(Temp("doc.pdf")) << "new";
    };
    form.PrintSingleFile(Single("doc.xlsx", "x"));
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_EQ(Runs()[0][0], "libreoffice");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kOfficeMissing});
    if (c.stale_pdf) {
      // The stale PDF stays as it was and is not printed.
      EXPECT_EQ(ReadFile(Temp("doc.pdf")), "old");
    }
  }
  EXPECT_FALSE(fp.run.Terminating());  // the caller goes on with its next file
}

TEST_F(FileJobs, OnlyTheNineOfficeExtensionsAreConverted) {
  fp.processes.on_run = [this](const Argv& argv) {
    if (argv[0] == "libreoffice") std::ofstream(Temp("f.pdf")) << "%PDF";
  };
  // The nine extensions match regardless of case, as ".ODT" shows; each is converted and its PDF
  // printed.
  for (const char* ext :
       {".doc", ".docx", ".rtf", ".xls", ".xlsx", ".ppt", ".pps", ".pptx", ".odt", ".ODT"}) {
    SCOPED_TRACE(ext);
    fs::remove(Temp("f.pdf"));
    fp.processes.runs.clear();
    form.PrintSingleFile(Single(std::string("f") + ext, "x"));
    ASSERT_EQ(Runs().size(), 2u);
    EXPECT_EQ(Runs()[1], LprFile(1, "Office_Laser", Temp("f.pdf")));
  }
  // Other extensions, even other office formats, go to lpr as they are.
  for (const char* ext : {".ods", ".odp", ".csv", ".txt", ".pdf"}) {
    SCOPED_TRACE(ext);
    fp.processes.runs.clear();
    form.PrintSingleFile(Single(std::string("g") + ext, "x"));
    EXPECT_EQ(Runs(), std::vector<Argv>{LprFile(1, "Office_Laser", Temp(std::string("g") + ext))});
  }
}

TEST_F(FileJobs, PdfJobPrintsItsPdfPartAndRemovesItAfterLpr) {
  // The length is given explicitly so the embedded NUL and the following bytes are kept.
  const std::string pdf("%PDF-1.4\n\0\xff binary", 19);
  std::string seen;
  // The part is read while lpr runs, before it is removed.
  fp.processes.on_run = [&seen](const Argv& argv) { seen = ReadFile(argv.back()); };
  form.PrintSingleFile(Single("doc.wpdf", "x|y|A|0|0\n" + pdf));
  // Header fields "A" and "0" add no page range or reverse order, and the last field 0 gives
  // orientation-requested=3. fit-to-page and nopdfAutoRotate are always passed.
  const Argv lpr = {"lpr",
                    "-#1",
                    "-o",
                    "orientation-requested=3",
                    "-o",
                    "fit-to-page",
                    "-o",
                    "nopdfAutoRotate",
                    "-P",
                    "Office_Laser",
                    Temp("doc.wpdf.pdf")};
  EXPECT_EQ(Runs(), std::vector<Argv>{lpr});
  EXPECT_EQ(seen, pdf);
  // Only the extracted .pdf part is removed; the .wpdf job file stays.
  EXPECT_TRUE(fs::exists(Temp("doc.wpdf")));
  EXPECT_FALSE(fs::exists(Temp("doc.wpdf.pdf")));
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(FileJobs, PdfJobUsesTheJobsPaperAndTray) {
  form.JobPaperName = "A4";
  form.JobTrayName = "Tray2";
  fp.printer.SetPrinterIndex(1);
  // Copies come from the argument, 4. The media option joins the paper and tray names, "1-3,5"
  // becomes page-ranges, the fourth field 1 gives reverse order and the last field 3 gives
  // orientation-requested=4.
  form.PrintPdfFile(fp.files.SaveBytesToTempFile("j.wpdf", "x|y|1-3,5|1|3\n%PDF"), 4);
  const Argv lpr = {"lpr",
                    "-#4",
                    "-o",
                    "media=A4,Tray2",
                    "-o",
                    "page-ranges=1-3,5",
                    "-o",
                    "outputorder=reverse",
                    "-o",
                    "orientation-requested=4",
                    "-o",
                    "fit-to-page",
                    "-o",
                    "nopdfAutoRotate",
                    "-P",
                    "Front_Desk",
                    Temp("j.wpdf.pdf")};
  EXPECT_EQ(Runs(), std::vector<Argv>{lpr});
}

TEST_F(FileJobs, PdfJobWhoseLprFailsKeepsItsPdf) {
  fp.processes.run_result = 1;
  fp.processes.run_error_text = "lpr: Error - Bad page-ranges values 5-1.\n";
  form.PrintSingleFile(Single("doc.wpdf", "x|y|5-1|0|0\n%PDF"));
  // When lpr fails, the PDF part is kept with its content.
  EXPECT_EQ(ReadFile(Temp("doc.wpdf.pdf")), "%PDF");
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"The print command \"lpr\" failed.\r\nError Description: lpr: "
                                     "Error - Bad page-ranges values 5-1."});
  struct stat st {};
  ASSERT_EQ(::lstat(Temp("doc.wpdf.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileJobs, BadPdfJobsLeaveNoPdfAndPrintNothing) {
  // Each bad header raises PdfJobReadError, ConvertError or std::out_of_range; the last is raised
  // when the header has too few fields for index 4. A CR before the LF, a non-numeric orientation
  // and a paper size of "." are refused as well.
  const struct {
    const char* why;
    std::string file;
    std::string paper;
  } cases[] = {
      {"no line feed", "x|y|A|0|0", ""},
      {"empty file", "", ""},
      {"four fields", "x|y|A|0\n%PDF", ""},
      {"CR before the LF", "x|y|A|0|0\r\n%PDF", ""},
      {"orientation not a number", "x|y|A|0|up\n%PDF", ""},
      {"a lone point as size", "x|y|A|0|0\n%PDF", "PW=."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    form.JobPaperName = c.paper;
    const std::string path = fp.files.SaveBytesToTempFile("bad.wpdf", c.file);
    try {
      form.PrintPdfFile(path, 1);
      ADD_FAILURE() << "no error";
    } catch (const PdfJobReadError&) {
    } catch (const ConvertError&) {
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "List index (4) out of bounds");
    }
    // No bad job leaves a PDF part behind.
    EXPECT_FALSE(fs::exists(path + ".pdf"));
  }
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_THROW(form.PrintPdfFile(Temp("missing.wpdf"), 1), FileError);
}

TEST_F(FileJobs, PdfJobEdgeSizesOfItsPdfPart) {
  // A header with nothing after it still yields a zero-byte PDF part.
  form.PrintSingleFile(Single("empty.wpdf", "x|y|A|0|0\n"));
  ASSERT_EQ(Runs().size(), 1u);  // an empty PDF still goes to lpr
  EXPECT_EQ(Runs()[0].back(), Temp("empty.wpdf.pdf"));

  // 100 MiB are written whole, measured at lpr time, and removed after.
  const std::string big(100u << 20, 'P');
  size_t seen = 0;
  fp.processes.on_run = [&seen](const Argv& argv) { seen = static_cast<size_t>(fs::file_size(argv.back())); };
  form.PrintSingleFile(Single("big.wpdf", "x|y|A|0|0\n" + big));
  EXPECT_EQ(seen, big.size());
  EXPECT_FALSE(fs::exists(Temp("big.wpdf.pdf")));
}

TEST_F(FileJobs, PdfPartNeverWrittenThroughALink) {
  const std::string target = temp_dir_ + "/victim";
  std::ofstream(target) << "keep";
  const std::string path = fp.files.SaveBytesToTempFile("l.wpdf", "x|y|A|0|0\n%PDF");
  // A link planted where the PDF part would be written must make the job fail with FileError and
  // leave its target unchanged.
  ASSERT_EQ(::symlink(target.c_str(), (path + ".pdf").c_str()), 0);
  EXPECT_THROW(form.PrintPdfFile(path, 1), FileError);
  EXPECT_EQ(ReadFile(target), "keep");
  EXPECT_TRUE(Runs().empty());
}

// Without a printer the queue name is empty: "lpr -P" would read the next argument (the file,
// or "-o") as the queue. Nothing runs, not even a conversion, and no PDF part is left.
TEST_F(FileJobs, NoPrinterInstalledRunsNothingOnEveryLprPath) {
  // An empty printer list with no index leaves the queue name empty.
  fp.printer = FakePrinter(std::vector<std::string>{});
  fp.printer.SetPrinterIndex(-1);
  const std::string refusal = "No printer is installed in this machine. Nothing was printed.";
  // Each print path must refuse with the same message before running anything, conversion
  // included.
  const struct {
    const char* why;
    std::function<void()> print;
  } cases[] = {
      {"raw data", [&] { form.PrintRawCommands("PCC=2|abc"); }},
      {"plain file", [&] { form.PrintSingleFile(Single("aPFC=3.txt", "x")); }},
      {"office document", [&] { form.PrintSingleFile(Single("b.docx", "x")); }},
      {"PDF job", [&] { form.PrintSingleFile(Single("c.wpdf", "x|y|A|0|0\n%PDF")); }},
      {"file given its printer name", [&] { form.PrintFileWithLpr(Temp("aPFC=3.txt"), "", 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fp.ui.messages.clear();
    c.print();
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{refusal});
  }
  // The PDF job was refused before its PDF part was written.
  EXPECT_FALSE(fs::exists(Temp("c.wpdf.pdf")));
  // No copies asks for nothing: still nothing to say.
  fp.ui.messages.clear();
  // Zero copies, raw or from a file, asks for nothing, so no refusal is shown even without a
  // printer.
  form.PrintRawCommands("PCC=0|abc");
  form.PrintSingleFile(Single("dPFC=0.txt", "x"));
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(FileJobs, JobRecordsRouteFileContents) {
  // The record's printer name picks the queue, with its space turned into "_".
  form.ProcessClientPrintJob(JobRecordBytes(Single("r.txt", "via record"), 1, "Front Desk"));
  // A record holding only the 6-byte "zovPF:" prefix is routed as raw data, as the "raw" option on
  // its lpr run shows.
  form.ProcessClientPrintJob(JobRecordBytes("zovPF:", 0));  // 6 bytes: raw data
  PrintDialogChoice chosen;
  chosen.printer_name = "B\xC3\xBCro";
  chosen.copies = 2;
  fp.ui.dialog_answers.push_back(chosen);
  // This record takes the queued dialog answer: its printer and 2 copies replace the name's PFC=5.
  form.ProcessClientPrintJob(JobRecordBytes(Single("dPFC=5.txt", "dialog"), 5));
  form.ProcessClientPrintJob(JobRecordBytes(Single("ePFC=5.txt", "after the dialog"), 0));
  ASSERT_EQ(Runs().size(), 4u);
  EXPECT_EQ(Runs()[0], LprFile(1, "Front_Desk", Temp("r.txt")));
  EXPECT_EQ(Runs()[1][4], "raw");
  // The dialog's printer name passes through unchanged, non-ASCII bytes included.
  EXPECT_EQ(Runs()[2], LprFile(2, "B\xC3\xBCro", Temp("d.txt")));
  EXPECT_EQ(Runs()[3], LprFile(2, "Office_Laser", Temp("e.txt")));  // every later job counts as dialog
}

}  // namespace
}  // namespace zovk::testing
