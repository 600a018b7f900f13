#pragma once

#include <string>
#include <vector>

#include "platform/canvas/cairo_resource.h"

namespace zovk {

// Decodes the PNG at `path` row by row into picture bands (picture_bands.h), with the pixels
// Cairo's own reader gives: 8 bits a channel, premultiplied ARGB32 when the file has any
// transparency, RGB24 otherwise. Nothing when libpng cannot read the file or finds it of another
// size than `width` x `height`, the size its header was checked at.
std::vector<CairoSurfacePtr> ReadPngBands(const std::string& path, int width, int height);

}  // namespace zovk
