/*
 * Turns image placement options written in a file name into device units, and computes a
 * fit-to-page rectangle for when no explicit size is given.
 */
#include "printing/image_options.h"

#include <string>

#include "printing/device_units.h"

namespace zovk {
namespace {

std::int32_t Read(std::string_view name, std::string_view marker, int dpi) {
  const std::string_view text = MarkerValueText(name, marker);
  if (text.empty()) return 0;
  return InchesToDeviceUnits(StrToFloat(text), dpi);
}

}  // namespace

ImageOptions ParseImageOptions(std::string_view file_name, int xdpi, int ydpi) {
  ImageOptions o;
  if (!MarkerValueText(file_name, "PW=").empty()) {
    o.right = Read(file_name, "PW=", xdpi);
    o.bottom = Read(file_name, "PH=", ydpi);
  }
  o.left = Read(file_name, "PX=", xdpi);
  o.top = Read(file_name, "PY=", ydpi);
  const size_t po = file_name.find("PO=");
  // A character must follow "PO="; a name that ends with the marker leaves the orientation at 0.
  if (po != std::string_view::npos && po + 3 < file_name.size()) o.orientation = file_name[po + 3];
  return o;
}

DeviceRect FitToPage(int page_width, int page_height, int picture_width, int picture_height) {
  const double sx = static_cast<double>(page_width) / picture_width;
  const double sy = static_cast<double>(page_height) / picture_height;
  // The smaller ratio keeps the whole picture on the page: for a 1000x2000 page and a 500x500
  // picture the ratios are 2 and 4, giving 1000x1000.
  const double s = sx > sy ? sy : sx;
  return {0, 0, RoundHalfEven(picture_width * s), RoundHalfEven(picture_height * s)};
}

}  // namespace zovk
