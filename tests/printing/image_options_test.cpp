#include "printing/image_options.h"

#include <gtest/gtest.h>

#include "platform/int_text.h"

namespace zovk {
namespace {

TEST(ImageOptions, ReadFromTheFileName) {
  const struct {
    const char* name;
    int dpi;
    ImageOptions want;
  } cases[] = {
      {"photo.png", 300, {}},
      {"photoPW=4PH=3.png", 300, {1200, 900, 0, 0, 0}},
      {"photoPW=4PH=3PX=1PY=1.png", 300, {1200, 900, 300, 300, 0}},
      {"PW=2.5.1PH=1.png", 300, {750, 300, 0, 0, 0}},
      {"PW=3,5PH=1.png", 300, {900, 300, 0, 0, 0}},
      {"pw=4ph=3px=1py=1po=L.png", 300, {}},
      // "PH=" is read only after "PW=" gave a value.
      {"PH=3PX=1.png", 300, {0, 0, 300, 0, 0}},
      {"PW=4.png", 300, {1200, 0, 0, 0, 0}},
      {"xPW=4PH=3xPW=9.png", 300, {1200, 900, 0, 0, 0}},  // the first occurrence counts
      {"PO=Lphoto.png", 300, {0, 0, 0, 0, 'L'}},
      {"PO=lphoto.png", 300, {0, 0, 0, 0, 'l'}},
      {"photoPO=", 300, {}},
      {"PW=0.5PH=1.5.png", 5, {2, 8, 0, 0, 0}},  // 2.5 and 7.5, halves to even
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageOptions got = ParseImageOptions(c.name, c.dpi, c.dpi);
    EXPECT_EQ(got.right, c.want.right);
    EXPECT_EQ(got.bottom, c.want.bottom);
    EXPECT_EQ(got.left, c.want.left);
    EXPECT_EQ(got.top, c.want.top);
    EXPECT_EQ(got.orientation, c.want.orientation);
  }
}

TEST(ImageOptions, EachDirectionUsesItsOwnResolution) {
  const ImageOptions o = ParseImageOptions("PW=2PH=2PX=1PY=1.jpg", 300, 600);
  EXPECT_EQ(o.right, 600);
  EXPECT_EQ(o.bottom, 1200);
  EXPECT_EQ(o.left, 300);
  EXPECT_EQ(o.top, 600);
}

TEST(ImageOptions, ValuesThatAreNoNumberOrTooLargeRaise) {
  // A lone point is no number; a value past 32 bits of device units is refused, not wrapped.
  for (const char* name : {"PW=.png", "PW=4PH=.png", "PX=99999999999.png", "PW=3579139.5PH=1.png"}) {
    EXPECT_THROW(ParseImageOptions(name, 600, 600), ConvertError) << name;
  }
}

TEST(ImageOptions, FittedPicturesKeepTheirProportionsAtTheTopLeft) {
  EXPECT_EQ(FitToPage(4800, 6400, 100, 50), (DeviceRect{0, 0, 4800, 2400}));
  EXPECT_EQ(FitToPage(4800, 6400, 50, 100), (DeviceRect{0, 0, 3200, 6400}));
  EXPECT_EQ(FitToPage(200, 100, 2, 1), (DeviceRect{0, 0, 200, 100}));  // equal factors
  // Scaled heights of 2.5 and 3.5 units round to the even neighbour.
  EXPECT_EQ(FitToPage(5, 1000, 2, 1), (DeviceRect{0, 0, 5, 2}));
  EXPECT_EQ(FitToPage(7, 1000, 2, 1), (DeviceRect{0, 0, 7, 4}));
  EXPECT_EQ(FitToPage(1000, 5, 1, 2), (DeviceRect{0, 0, 2, 5}));
  // A huge picture shrinks without overflow.
  EXPECT_EQ(FitToPage(4800, 6400, 32767, 32767), (DeviceRect{0, 0, 4800, 4800}));
}

}  // namespace
}  // namespace zovk
