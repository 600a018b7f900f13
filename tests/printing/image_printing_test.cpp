/*
 * Prints images through the fixture's fake printer and picture loader, and compares the events the
 * printer records. A job sets the title, copies and any bin, paper and orientation before
 * BeginDoc, draws one Stretch into a rectangle and ends with EndDoc. The cases cover fitting to
 * the page, rectangles and orientation taken from the file name, the copies limit, errors before
 * and during drawing, and a paper the queue does not list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/int_text.h"
#include "printing/printing_fixture.h"

namespace zovk::testing {
namespace {

using Events = std::vector<std::string>;

// At 300 dpi on a 2400 x 3000 page, one inch of PW or PH is 300 units.
class ImagePrinting : public PrintingTest {
 protected:
  ImagePrinting() {
    fp.printer.SetPrinterIndex(0);
    fp.printer.xdpi = 300;
    fp.printer.ydpi = 300;
    fp.printer.page_width = 2400;  // 8 x 10 inches printable
    fp.printer.page_height = 3000;
  }
  // Only registers the pixel size the fake loader reports for this path; this method writes no
  // file.
  std::string Image(const std::string& name, int w, int h) {
    const std::string path = temp_dir_ + "/" + name;
    fp.pictures.sizes[path] = {w, h};
    return path;
  }
};

// The 400 x 200 image fills the 2400-unit width and scales to 1200 high. The title is the base
// name without the directory.
TEST_F(ImagePrinting, FittedToThePageWithTheDocumentSettingsInOrder) {
  form.JobTrayName = "Tray 2";
  form.JobPaperName = "A4";
  fp.printer.papers = {"Letter", "A4"};
  form.PrintImageFile(Image("photo.png", 400, 200), {}, 2);
  EXPECT_EQ(fp.printer.events, (Events{"Title photo.png", "Copies 2", "Bin Tray 2", "Paper A4", "BeginDoc",
                                       "Stretch 0,0,2400,1200 400x200", "EndDoc"}));
  EXPECT_TRUE(fp.ui.messages.empty());
}

// CUPS refuses more than 9999 copies only when the drawn document is handed over.
TEST_F(ImagePrinting, CopiesPastTheLimitAreRefusedBeforeAnythingIsDrawn) {
  // 10000 is one past the limit. That job stops before any printer event or picture load and shows
  // a message, while the run goes on; 9999 still prints.
  form.PrintImageFile(Image("big.png", 400, 200), {}, 10000);
  EXPECT_TRUE(fp.printer.events.empty());
  EXPECT_TRUE(fp.pictures.loads.empty());
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"The job asks for 10000 copies; at most 9999 copies can be "
                                     "printed. Nothing was printed."});
  EXPECT_FALSE(fp.run.Terminating());

  fp.ui.messages.clear();
  form.PrintImageFile(Image("most.png", 400, 200), {}, 9999);
  EXPECT_EQ(fp.printer.events,
            (Events{"Title most.png", "Copies 9999", "BeginDoc", "Stretch 0,0,2400,1200 400x200", "EndDoc"}));
  EXPECT_TRUE(fp.ui.messages.empty());
}

// PW=4 gives 4 x 300 = 1200 and PX=1 gives an offset of 300. With only one of PW and PH the image
// is fitted instead: 20 x 40 into 2400 x 3000 is bound by the height, giving 1500 x 3000.
TEST_F(ImagePrinting, RectanglesFromTheFileName) {
  const struct {
    const char* name;
    int w, h;
    const char* stretch;
  } cases[] = {
      {"photoPW=4PH=3.png", 40, 20, "Stretch 0,0,1200,900 40x20"},
      {"photoPW=4PH=3PX=1PY=1.png", 40, 20, "Stretch 300,300,1200,900 40x20"},
      {"photoPW=4.png", 40, 20, "Stretch 0,0,2400,1200 40x20"},          // PH missing: fitted
      {"photoPH=3PX=1.png", 20, 40, "Stretch 0,0,1500,3000 20x40"},      // PW missing: fitted
      {"photoPW=2.5.1PH=3,5.jpg", 40, 20, "Stretch 0,0,750,900 40x20"},  // 2.5 and 3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fp.printer.events.clear();
    form.PrintImageFile(Image(c.name, c.w, c.h), {}, 1);
    EXPECT_EQ(fp.printer.events,
              (Events{std::string("Title ") + c.name, "Copies 1", "BeginDoc", c.stretch, "EndDoc"}));
  }
}

// Landscape swaps the page to 3000 x 2400, so 300 x 200 fits as 3000 x 2000. Lower-case "l"
// records no orientation event before BeginDoc and the landscape page stays; "P" records Portrait.
TEST_F(ImagePrinting, OrientationFromTheFileNameStaysForLaterImages) {
  form.PrintImageFile(Image("wide PO=L.bmp", 300, 200), {}, 1);
  EXPECT_EQ(fp.printer.events, (Events{"Title wide PO=L.bmp", "Copies 1", "Landscape", "BeginDoc",
                                       "Stretch 0,0,3000,2000 300x200", "EndDoc"}));
  fp.printer.events.clear();
  form.PrintImageFile(Image("PO=l.png", 300, 200), {}, 1);  // lower case: unchanged, still landscape
  EXPECT_EQ(fp.printer.events[2], "BeginDoc");
  EXPECT_EQ(fp.printer.events[3], "Stretch 0,0,3000,2000 300x200");
  fp.printer.events.clear();
  form.PrintImageFile(Image("xPO=P.png", 300, 200), {}, 1);
  EXPECT_EQ(fp.printer.events[2], "Portrait");
}

// 2 x 1 fitted to width 5 is 2.5 high and becomes 2; fitted to width 7 it is 3.5 high and becomes
// 4.
TEST_F(ImagePrinting, FittedSizesRoundHalvesToEven) {
  fp.printer.page_width = 5;
  fp.printer.page_height = 1000;
  form.PrintImageFile(Image("half.png", 2, 1), {}, 1);  // 5 x 2.5
  EXPECT_EQ(fp.printer.events[3], "Stretch 0,0,5,2 2x1");
  fp.printer.page_width = 7;
  fp.printer.events.clear();
  form.PrintImageFile(Image("half.png", 2, 1), {}, 1);  // 7 x 3.5
  EXPECT_EQ(fp.printer.events[3], "Stretch 0,0,7,4 2x1");
}

// No pixels, a zero height, a path with no registered size, and a PW past 32-bit device units each
// throw before any printer event or message.
TEST_F(ImagePrinting, ErrorsBeforeTheDocumentLeaveThePrinterUntouched) {
  const std::string empty = Image("empty.png", 0, 0);
  const std::string flat = Image("flat.png", 5, 0);
  try {
    form.PrintImageFile(empty, {}, 1);
    FAIL() << "no error";
  } catch (const PrinterError& e) {
    EXPECT_STREQ(e.what(), "The image \"empty.png\" has no pixels (0x0)");
  }
  EXPECT_THROW(form.PrintImageFile(flat, {}, 1), PrinterError);
  EXPECT_THROW(form.PrintImageFile(temp_dir_ + "/unreadable.png", {}, 1),
               PrinterError);  // the loader refuses
  EXPECT_THROW(form.PrintImageFile(Image("PW=99999999PH=1.png", 4, 4), {}, 1), ConvertError);
  EXPECT_TRUE(fp.printer.events.empty());
  EXPECT_TRUE(fp.ui.messages.empty());
}

// A picture whose drawing fails: it raises once the canvas asks for its size while drawing.
class FailingPicture : public Picture {
 public:
  // The first call succeeds so the document can begin; every later call, made while drawing,
  // throws.
  int Width() const override {
    if (++calls_ > 1) throw PrinterError("drawing failed");
    return 10;
  }
  int Height() const override { return 10; }

 private:
  // Mutable so that the const Width can count its calls.
  mutable int calls_ = 0;
};
class FailingLoader : public PictureLoader {
 public:
  // Ignores the path and data, so an unregistered path still loads.
  std::unique_ptr<Picture> LoadPicture(const std::string&, std::string_view) override {
    return std::make_unique<FailingPicture>();
  }
};

// The document is ended with EndDoc and the printer leaves the printing state before the error
// reaches the caller; no Stretch is recorded.
TEST_F(ImagePrinting, ADrawingErrorStillEndsTheDocumentThenPassesOn) {
  FailingLoader loader;
  JobPrinter f(fp.ui, fp.printer, loader, fp.sockets, fp.processes, fp.run, fp.files);
  try {
    f.PrintImageFile(temp_dir_ + "/x.png", {}, 1);
    FAIL() << "no error";
  } catch (const PrinterError& e) {
    EXPECT_STREQ(e.what(), "drawing failed");
  }
  EXPECT_EQ(fp.printer.events, (Events{"Title x.png", "Copies 1", "BeginDoc", "EndDoc"}));
  EXPECT_FALSE(fp.printer.Printing());
}

// A failing EndDoc is passed on as a PrinterError and still leaves the printer out of the printing
// state.
TEST_F(ImagePrinting, FailedHandOverIsPassedOn) {
  fp.printer.fail_end_doc = "Unable to queue the document";
  EXPECT_THROW(form.PrintImageFile(Image("a.png", 10, 10), {}, 1), PrinterError);
  EXPECT_FALSE(fp.printer.Printing());
}

// The paper list comes from lpoptions for the queue named with underscores. A5 is not in it, so a
// message is shown and the run is marked to end, yet the 10 x 10 image still prints, fitted to
// 2400 x 2400.
TEST_F(ImagePrinting, AnUnknownPaperIsReportedAndTheImageStillPrints) {
  form.JobPaperName = "A5";
  fp.processes.outputs[FakeProcessRunner::Join({"lpoptions", "-p", "Office_Laser", "-l"})] = {
      "PageSize/Size: Letter A4"};
  form.PrintImageFile(Image("a.png", 10, 10), {}, 1);
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{
                "Printer Name: \"Office Laser\" - Error: Paper Size Name \"A5\" not supported."});
  EXPECT_TRUE(fp.run.Terminating());
  EXPECT_EQ(fp.printer.events,
            (Events{"Title a.png", "Copies 1", "BeginDoc", "Stretch 0,0,2400,2400 10x10", "EndDoc"}));
}

}  // namespace
}  // namespace zovk::testing
