#pragma once

#include <cstdint>
#include <string_view>

namespace zovk {

// Options written into an image's file name, converted to device units (0 when absent).
// `right` and `bottom` are the coordinates of the rectangle's edges, not a width and height.
struct ImageOptions {
  std::int32_t right = 0;   // "PW="
  std::int32_t bottom = 0;  // "PH=", read only when "PW=" has a value
  std::int32_t left = 0;    // "PX="
  std::int32_t top = 0;     // "PY="
  char orientation = 0;     // the character after "PO=", 0 when there is none
};

// Reads the options from `file_name` (no directory part) at the given resolutions.
// Raises ConvertError for a value that is no number or does not fit in device units.
ImageOptions ParseImageOptions(std::string_view file_name, int xdpi, int ydpi);

struct DeviceRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const DeviceRect&) const = default;
};

// The picture scaled by the smaller of the two page/picture ratios, at the top left corner.
// Both picture sides must be positive.
DeviceRect FitToPage(int page_width, int page_height, int picture_width, int picture_height);

}  // namespace zovk
