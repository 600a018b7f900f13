// Pictures read by the drawing module (through LazyPictureLoader, as the program reads them):
// every printed format by content, the readers' errors, and images too large to decode.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <cstdint>

#include "integration/canvas_fixture.h"
#include "platform/lazy_picture_loader.h"
#include "support/sandbox.h"

namespace zovk::testing {
namespace {

// Returns the process's peak resident size, which getrusage reports in kilobytes on Linux; because
// it is a peak and never falls, the difference of two readings only shows how much higher the peak
// went between them.
long MaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Each test gets its own scratch directory and one loader; Write stores the bytes and returns
// their path, so a result can go straight to LoadPicture.
class PictureLoading : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    WriteFile(Path(name), bytes);
    return Path(name);
  }
  // The loader's error text for the file, or "(loaded)".
  std::string ErrorOf(const std::string& path) {
    // Only PrinterError becomes a message; any other exception escapes and fails the test.
    try {
      loader_.LoadPicture(path, {});
      return "(loaded)";
    } catch (const PrinterError& e) {
      return e.what();
    }
  }

  ScratchDir dir_{"zovk-pictures"};
  LazyPictureLoader loader_;
};

TEST_F(PictureLoading, EveryPrintedFormatByItsContent) {
  // MakeImage returns the file's bytes, and those bytes are written again below under other names.
  const std::string png = MakeImage(Path("made.png"), 40, 20, "png");
  const std::string jpeg = MakeImage(Path("made.jpg"), 33, 17, "jpeg");
  const std::string bmp = MakeImage(Path("made.bmp"), 7, 5, "bmp");
  const std::string ico = MakeImage(Path("made.ico"), 16, 16, "ico");
  const struct {
    std::string name;
    std::string bytes;
    int width, height;
  } cases[] = {
      {"a.png", png, 40, 20},
      {"a.jpg", jpeg, 33, 17},
      {"a.jpeg", jpeg, 33, 17},
      {"a.bmp", bmp, 7, 5},
      {"a.ico", ico, 16, 16},
      {"a.ppm", std::string("P6\n3 2\n255\n") + std::string(18, '\x40'), 3, 2},
      {"a.pgm", "P2\n2 2\n255\n0 64\n128 255\n", 2, 2},
      {"a.pbm", "P1\n4 1\n0 1 0 1\n", 4, 1},
      {"a.pnm", std::string("P5\n5 1\n255\n") + std::string(5, '\x10'), 5, 1},
      {"a.xpm",
       "/* XPM */\nstatic char *x[] = {\n\"3 2 2 1\",\n\"a c #000000\",\n\"b c "
       "#FFFFFF\",\n\"aba\",\n\"bab\"};\n",
       3, 2},
      {"png-named.jpg", png, 40, 20},
      {"jpeg-named.png", jpeg, 33, 17},
      {"bmp-named.png", bmp, 7, 5},
  };
  // The last three cases carry one format's bytes under another format's extension, so the
  // expected sizes can only come from reading the content.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto picture = loader_.LoadPicture(Write(c.name, c.bytes), {});
    EXPECT_EQ(picture->Width(), c.width);
    EXPECT_EQ(picture->Height(), c.height);
  }
}

TEST_F(PictureLoading, UnreadableImagesRaiseWithTheReadersMessage) {
  const std::string png = MakeImage(Path("made.png"), 40, 20, "png");
  // The length is passed explicitly because the bytes contain zeros, which would otherwise end the
  // string early.
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
      "\x00\x00\x00\x00\x01"
      "\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
      43);
  const struct {
    std::string name;
    std::string bytes;
    std::string message;  // a part of the error text
  } cases[] = {
      {"empty.png", "", "contains no data"},
      {"truncated.png", png.substr(0, png.size() / 2), "Failed to load image"},
      {"zero.png", PngClaiming(png, 0, 0), "Invalid IHDR data"},
      {"zero-wide.png", PngClaiming(png, 5, 0), "Invalid IHDR data"},
      {"zero.ppm", "P6\n0 0\n255\n", "PNM file has an image width of 0"},
      {"text.png", "just some words, no picture\n", "Not a PNG file"},
      {"animation.png", gif, "is in a format that is not printed (gif)"},
      {"missing.png", "", "No such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The missing case is never written, so its path names no file and its empty bytes go unused.
    const std::string path = c.name == "missing.png" ? Path(c.name) : Write(c.name, c.bytes);
    const std::string error = ErrorOf(path);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Every case except the animation must also name the file in its message.
    if (c.name != "animation.png") {
      EXPECT_NE(error.find(path), std::string::npos) << "names the file: " << error;
    }
  }
}

// The refused sizes include 16385 x 16384 = 268,451,840 pixels, one column more than 16384 x 16384
// (268,435,456), and a side of 32768, one more than the 32767-wide image that loads at the end.
TEST_F(PictureLoading, TooLargeImagesAreRefusedFromTheHeaderBeforeDecoding) {
  const std::string png = MakeImage(Path("made.png"), 2, 2, "png");
  const long rss_before = MaxRssKb();
  const struct {
    std::uint32_t width, height;
  } refused[] = {{20000, 20000}, {32768, 1}, {1, 40000}, {16385, 16384}};
  for (const auto& r : refused) {
    const std::string size = std::to_string(r.width) + " x " + std::to_string(r.height);
    SCOPED_TRACE(size);
    // The same name is overwritten on each pass, so each claim is tested from a fresh file.
    const std::string path = Write("claims.png", PngClaiming(png, r.width, r.height));
    EXPECT_EQ(ErrorOf(path), "Image \u201c" + path + "\u201d is too large to print (" + size + " pixels)");
  }
  // Decoding 20000 x 20000 would have taken over a gigabyte.
  EXPECT_LT(MaxRssKb() - rss_before, 100 * 1024);

  const auto wide = loader_.LoadPicture(Write("wide.png", MakeImage(Path("w.png"), 32767, 1, "png")), {});
  EXPECT_EQ(wide->Width(), 32767) << "the largest side taken";
}

// A picture gdk-pixbuf decodes holds its pixels twice while they become bands: past 512 MiB
// decoded it is refused from its header (a PNG or a JPEG of that size is never held twice).
TEST_F(PictureLoading, PicturesDecodedTwiceHaveALowerLimit) {
  const std::string bmp = MakeImage(Path("made.bmp"), 2, 2, "bmp");
  // The lambda below overwrites bytes 18 through 25, so the file must be longer than that.
  ASSERT_GT(bmp.size(), 26u);
  const auto claiming = [&bmp](std::uint32_t width, std::uint32_t height) {
    std::string out = bmp;
    for (int i = 0; i < 4; ++i) {
      // Width and height are written as four little-endian bytes each, at offsets 18 and 22 of the
      // BMP header.
      out[18 + static_cast<size_t>(i)] = static_cast<char>((width >> (8 * i)) & 0xff);
      out[22 + static_cast<size_t>(i)] = static_cast<char>((height >> (8 * i)) & 0xff);
    }
    return out;
  };
  // At four bytes a pixel, 12000 x 12000 is 576,000,000 bytes and 11585 x 11585 is 536,848,900,
  // just under 512 MiB (536,870,912).
  const std::string path = Write("claims.bmp", claiming(12000, 12000));
  EXPECT_EQ(ErrorOf(path), "Image \u201c" + path + "\u201d is too large to print (12000 x 12000 pixels)");
  // Just under the limit the header passes; this one then fails as the short file it is.
  const std::string under = Write("under.bmp", claiming(11585, 11585));
  EXPECT_EQ(ErrorOf(under).find("too large"), std::string::npos) << ErrorOf(under);
}

}  // namespace
}  // namespace zovk::testing
